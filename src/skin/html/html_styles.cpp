/*
 * Keeps a table of CSS-like rules keyed by the lower-cased selector, parses declaration text into
 * an HtmlStyle record, and turns that record into a selected GDI font and DC colours. SetCssStyles
 * splits a sheet into selector and brace-block pairs; a null sheet falls back to the built-in
 * default rules. ApplyNamedStyle looks up a selector and passes its declarations to
 * ParseStyleDeclarations, which sends each property to a value parser that returns the current
 * value when it cannot use the text. StoreRestoreStyle keeps a stack of records for nested tags.
 * SelectStyleFont and RestoreFont work as a pair so that each created font is deselected and
 * deleted before the next one is made.
 */
#include "skin/html/html_drawer.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

// Built-in sheet, one rule per entry; SetDefaultCssStyles joins the entries with CRLF and parses
// them like any other sheet.
const wchar_t * const kDefaultStyleSheet[] = {
  L"body {font-size: 10pt; color:black; font-family:Verdana}",
  L"p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
  L"h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}",
  L"h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
  L"h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}",
  L"h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
  L"h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
  L"h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}",
  L"pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}",
  L"code {color:#990000; font-family:Arial}",
  L"a:link {text-decoration:none; color:blue}",
  L"a:hover {text-decoration:underline; color:blue}",
  L"sub {font-size:65%; vertical-align:bottom}",
  L"sup {font-size:65%; vertical-align:top}",
  L"big {font-size:125%}",
  L"small {font-size:75%}",
  L".cpp-comment {color:green; font-style:italic}",
};

bool IsAsciiAlnum(wchar_t c)
{
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool InSet(wchar_t c, const wchar_t * set)
{
  // wcschr also matches the string's terminator, so c != 0 keeps a NUL character out of every set.
  return std::wcschr(set, c) != nullptr && c != 0;
}

// The leading decimal number of the text; 0 without one.
int Decimal(const std::wstring & text)
{
  return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// The leading unsigned number in C notation (0x hexadecimal, 0 octal).
unsigned long CNumber(const std::wstring & text)
{
  return std::wcstoul(text.c_str(), nullptr, 0);
}

// A keyword parser: the result of the first keyword the value equals, or
// the current value.
struct Keyword
{
  const wchar_t * word;
  int result;
};

// The first entry whose word equals the value wins. The entries with an empty word make an empty
// value select the default keyword.
template <size_t N>
int FromKeywords(const Keyword (&keywords)[N], const std::wstring & value, int current)
{
  for (const Keyword & keyword : keywords)
    if (value == keyword.word)
      return keyword.result;
  return current;
}

} // namespace

std::wstring CPPHtmlDrawer::Lower(std::wstring text)
{
  for (wchar_t & c : text)
    c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Takes the font fields from baseFont and fixes the rest: black text on a white, transparent
// background, verticalAlign 3 (what "baseline" parses to), and margins of 2.
void CPPHtmlDrawer::ResetStyle(HtmlStyle & record) const
{
  record.name.clear();
  record.fontHeight = baseFont.lfHeight;
  record.fontWeight = baseFont.lfWeight;
  record.italic = baseFont.lfItalic;
  record.underline = baseFont.lfUnderline;
  record.strikeOut = baseFont.lfStrikeOut;
  record.overline = 0;
  record.faceName = baseFont.lfFaceName;
  record.textColor = RGB(0, 0, 0);
  record.backgroundColor = RGB(255, 255, 255);
  record.borderLightColor = RGB(0, 0, 0);
  record.borderDarkColor = RGB(0, 0, 0);
  record.backgroundMiddleColor = RGB(255, 255, 255);
  record.backgroundEndColor = RGB(255, 255, 255);
  record.backgroundMode = TRANSPARENT;
  record.backgroundEffect = -1;
  record.backgroundImage.clear();
  record.textAlign = 0;
  record.verticalAlign = 3;
  record.borderStyle = 0;
  record.borderWidth = 0;
  record.textTransform = 0;
  record.marginLeft = record.marginRight = record.marginTop = record.marginBottom = 2;
  record.paddingLeft = record.paddingRight = record.paddingTop = record.paddingBottom = 0;
  record.linkKind = 0;
  record.linkTarget.clear();
}

// Stops at the first letter, digit or '.', so class selectors such as ".cpp-comment" keep their
// dot. When nothing is found it returns false with pos at size().
bool CPPHtmlDrawer::FindTokenStart(const std::wstring & text, size_t & pos, bool operators)
{
  for (; pos < text.size(); ++pos) {
    const wchar_t c = text[pos];
    if (IsAsciiAlnum(c) || c == L'.' || (operators && InSet(c, L"+-*/")))
      return true;
  }
  return false;
}

// Returns 0 with pos at size() when no character of the set occurs; callers read 0 as end of text.
wchar_t CPPHtmlDrawer::FindFirstOf(const std::wstring & text, size_t & pos, const wchar_t * set)
{
  for (; pos < text.size(); ++pos)
    if (InSet(text[pos], set))
      return text[pos];
  return 0;
}

// Returns the first character outside the set, or 0 with pos at size().
wchar_t CPPHtmlDrawer::SkipCharsIn(const std::wstring & text, size_t & pos, const wchar_t * set)
{
  for (; pos < text.size(); ++pos)
    if (!InSet(text[pos], set))
      return text[pos];
  return 0;
}

bool CPPHtmlDrawer::SkipSpacesTo(const std::wstring & text, size_t & pos, wchar_t key)
{
  SkipCharsIn(text, pos, L" ");
  if (pos < text.size() && text[pos] == key) {
    ++pos;
    return true;
  }
  return false;
}

// Reads "key value" starting at pos. For example, with pos just after "color" in "color: red; x",
// it skips to ':', then skips spaces, and returns "red" with pos on ';'. A quoted value is
// returned without its quotes and pos moves past the closing one. A missing key or an unclosed
// quote gives an empty string.
std::wstring CPPHtmlDrawer::GetValueAfter(const std::wstring & text, size_t & pos, wchar_t key,
                                          const wchar_t * terminators)
{
  if (!SkipSpacesTo(text, pos, key))
    return std::wstring();
  const std::wstring skipped = std::wstring(terminators) + L" ";
  if (SkipCharsIn(text, pos, skipped.c_str()) == 0)
    return std::wstring();
  if (text[pos] == L'"') {
    const size_t close = text.find(L'"', pos + 1);
    if (close == std::wstring::npos)
      return std::wstring();
    const std::wstring value = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    return value;
  }
  const size_t start = pos;
  FindFirstOf(text, pos, terminators);
  return text.substr(start, pos - start);
}

void CPPHtmlDrawer::SetDefaultCssStyles()
{
  std::wstring sheet;
  for (const wchar_t * line : kDefaultStyleSheet)
    sheet += std::wstring(line) + L"\r\n";
  SetCssStyles(sheet.c_str());
}

// The old rules are always dropped first. A null sheet loads the defaults, which calls back here
// once with real text. The selector ends at a space or '{', so "a:link" stays whole. Blocks with
// nothing between the braces are skipped. A later rule with the same selector replaces the earlier
// one. pos is left on '}', and the next token search steps over it.
void CPPHtmlDrawer::SetCssStyles(const wchar_t * text)
{
  styles.clear();
  if (text == nullptr) {
    SetDefaultCssStyles();
    return;
  }
  cssText = text;
  size_t pos = 0;
  while (pos < cssText.size()) {
    if (!FindTokenStart(cssText, pos, false))
      break;
    const size_t start = pos;
    if (FindFirstOf(cssText, pos, L" {") == 0)
      break;
    const std::wstring selector = cssText.substr(start, pos - start);
    const size_t open = cssText.find(L'{', pos);
    if (open == std::wstring::npos)
      break;
    const size_t close = cssText.find(L'}', open + 1);
    if (close == std::wstring::npos)
      break;
    if (close > open + 1)
      AddStyle(selector, cssText.substr(open + 1, close - open - 1));
    pos = close;
  }
}

void CPPHtmlDrawer::AddStyle(const std::wstring & name, const std::wstring & declarations)
{
  // Keys are lower-cased here and in FindStyle, so selector lookup ignores case.
  styles[Lower(name)] = declarations;
}

const std::wstring * CPPHtmlDrawer::FindStyle(const std::wstring & name) const
{
  const auto found = styles.find(Lower(name));
  return found == styles.end() ? nullptr : &found->second;
}

void CPPHtmlDrawer::ApplyNamedStyle(HDC dc, const std::wstring & name, HtmlStyle & record)
{
  if (const std::wstring * declarations = FindStyle(name))
    ParseStyleDeclarations(dc, *declarations, record);
}

void CPPHtmlDrawer::ParseStyleDeclarations(HDC dc, const std::wstring & declarations, HtmlStyle & record)
{
  // The whole block is lower-cased, values included, so a face name like "Verdana" is stored as
  // "verdana".
  const std::wstring text = Lower(declarations);
  size_t pos = 0;
  while (pos < text.size()) {
    if (!FindTokenStart(text, pos, false))
      break;
    const size_t start = pos;
    if (FindFirstOf(text, pos, L" :") == 0)
      break;
    const std::wstring property = text.substr(start, pos - start);
    const std::wstring value = GetValueAfter(text, pos, L':', L";");

    if (property == L"font-size") {
      // The true flag lets a plain number from 1 to 7 map to the HTML font-size table in
      // GetLength.
      record.fontHeight = GetLength(dc, value, record.fontHeight, true);
    } else if (property == L"font-family") {
      if (!value.empty())
        record.faceName = value;
    } else if (property == L"font-style") {
      record.italic = GetFontStyle(value, record.italic);
    } else if (property == L"font-weight") {
      record.fontWeight = GetFontWeight(value, record.fontWeight);
    } else if (property == L"text-align") {
      record.textAlign = GetTextAlign(value, record.textAlign);
    } else if (property == L"text-transform") {
      record.textTransform = GetTextTransform(value, record.textTransform);
    } else if (property == L"color") {
      record.textColor = GetColor(value, record.textColor);
    } else if (property == L"background-color") {
      // Any value other than "transparent" makes the background opaque, even when the colour
      // itself does not parse.
      if (value == L"transparent") {
        record.backgroundMode = TRANSPARENT;
      } else {
        record.backgroundMode = OPAQUE;
        record.backgroundColor = GetColor(value, record.backgroundColor);
      }
    } else if (property == L"text-decoration") {
      GetTextDecoration(value, record);
    } else if (property == L"vertical-align") {
      record.verticalAlign = GetVerticalAlign(value, record.verticalAlign);
    } else if (property == L"border-color") {
      // A single border colour sets both the light and dark edges.
      record.borderLightColor = record.borderDarkColor = GetColor(value, record.borderLightColor);
    } else if (property == L"border-width" || property == L"size") {
      record.borderWidth = GetBorderWidth(dc, value, record.borderWidth);
    } else if (property == L"border-style") {
      record.borderStyle = GetBorderStyle(value, record.borderStyle);
    } else {
      // Pointers to members let one table cover all eight margin and padding properties with the
      // same length parsing.
      const struct
      {
        const wchar_t * name;
        int HtmlStyle::*field;
      } spacings[] = {
        { L"margin-left", &HtmlStyle::marginLeft },     { L"margin-right", &HtmlStyle::marginRight },
        { L"margin-top", &HtmlStyle::marginTop },       { L"margin-bottom", &HtmlStyle::marginBottom },
        { L"padding-left", &HtmlStyle::paddingLeft },   { L"padding-right", &HtmlStyle::paddingRight },
        { L"padding-top", &HtmlStyle::paddingTop },     { L"padding-bottom", &HtmlStyle::paddingBottom },
      };
      for (const auto & spacing : spacings)
        if (property == spacing.name)
          record.*spacing.field = GetLength(dc, value, record.*spacing.field, false);
    }
  }
}

bool CPPHtmlDrawer::IsPercent(const std::wstring & value)
{
  return !value.empty() && value.back() == L'%';
}

// A percentage is taken of current: "50%" with current 20 gives 10. A leading sign is dropped, so
// "-5px" gives 5. The unit is the last two characters: "12pt" at 96 dpi gives 12 * 96 / 72 = 16. A
// value with no known unit is read as a C-style number, and for font sizes "3" becomes 12 from the
// HTML table.
int CPPHtmlDrawer::GetLength(HDC dc, const std::wstring & value, int current, bool fontSize) const
{
  if (value.empty())
    return current;
  if (IsPercent(value))
    return MulDiv(current, Decimal(value), 100);

  std::wstring unsignedValue = value;
  if (unsignedValue[0] == L'+' || unsignedValue[0] == L'-')
    unsignedValue.erase(0, 1);
  const size_t length = unsignedValue.size();
  const int number = length > 2 ? Decimal(unsignedValue.substr(0, length - 2)) : 0;
  const std::wstring unit = length > 2 ? unsignedValue.substr(length - 2) : unsignedValue;

  if (unit == L"px")
    return number;
  if (unit == L"ex") {
    SIZE x = {};
    GetTextExtentPoint32W(dc, L"x", 1, &x);
    return number * x.cy;
  }
  if (unit == L"em")
    return number * textMetrics.tmHeight;
  const int perInch = number * GetDeviceCaps(dc, LOGPIXELSY);
  if (unit == L"in")
    return perInch;
  if (unit == L"cm")
    return static_cast<int>(perInch / 2.54);
  if (unit == L"mm")
    return static_cast<int>(perInch / 25.4);
  if (unit == L"pt")
    return perInch / 72;
  if (unit == L"pc")
    return perInch / 6;

  const int plain = static_cast<int>(CNumber(unsignedValue));
  const int htmlSizes[] = { 8, 10, 12, 14, 18, 24, 36 };
  if (fontSize && plain >= 1 && plain <= 7)
    return htmlSizes[plain - 1];
  return plain;
}

COLORREF CPPHtmlDrawer::GetColor(const std::wstring & value, COLORREF current) const
{
  if (value.empty())
    return current;
  // Only the seven-character "#rrggbb" form is accepted: "#ff9900" gives red 255, green 153 and
  // blue 0. Any other length keeps current.
  if (value[0] == L'#') {
    if (value.size() != 7)
      return current;
    auto channel = [&value](size_t at) { return std::wcstoul(value.substr(at, 2).c_str(), nullptr, 16); };
    return RGB(channel(1), channel(3), channel(5));
  }
  // A leading digit means the number is taken as a raw COLORREF, with red in the low byte.
  if (value[0] >= L'0' && value[0] <= L'9')
    return static_cast<COLORREF>(CNumber(value));
  const auto found = colorNames.find(value);
  return found == colorNames.end() ? current : found->second;
}

int CPPHtmlDrawer::GetFontStyle(const std::wstring & value, int current)
{
  const Keyword keywords[] = { { L"normal", 0 }, { L"", 0 }, { L"italic", 1 }, { L"oblique", 1 } };
  return FromKeywords(keywords, value, current);
}

int CPPHtmlDrawer::GetFontWeight(const std::wstring & value, int current)
{
  const Keyword keywords[] = {
    { L"normal", FW_NORMAL }, { L"", FW_NORMAL }, { L"bold", FW_BOLD }, { L"bolder", FW_HEAVY }, { L"lighter", FW_THIN },
  };
  const int unknown = -1;
  // Keywords map to Windows weights. Anything else is read as a decimal number, so "600" gives 600
  // and an unknown word gives 0.
  const int weight = FromKeywords(keywords, value, unknown);
  return weight == unknown ? Decimal(value) : weight;
}

int CPPHtmlDrawer::GetTextAlign(const std::wstring & value, int current)
{
  const Keyword keywords[] = { { L"left", 0 }, { L"", 0 }, { L"center", 1 }, { L"right", 2 } };
  return FromKeywords(keywords, value, current);
}

int CPPHtmlDrawer::GetVerticalAlign(const std::wstring & value, int current)
{
  const Keyword keywords[] = {
    { L"baseline", 3 }, { L"", 3 }, { L"top", 0 }, { L"middle", 1 }, { L"vcenter", 1 }, { L"bottom", 2 },
  };
  return FromKeywords(keywords, value, current);
}

int CPPHtmlDrawer::GetTextTransform(const std::wstring & value, int current)
{
  const Keyword keywords[] = {
    { L"none", 0 }, { L"", 0 }, { L"uppercase", 1 }, { L"lowercase", 2 }, { L"capitalize", 3 },
  };
  return FromKeywords(keywords, value, current);
}

int CPPHtmlDrawer::GetBorderStyle(const std::wstring & value, int current)
{
  const Keyword keywords[] = {
    { L"none", 0 }, { L"", 0 }, { L"solid", 1 }, { L"dashed", 2 }, { L"dotted", 3 }, { L"double", 6 },
  };
  return FromKeywords(keywords, value, current);
}

int CPPHtmlDrawer::GetBorderWidth(HDC dc, const std::wstring & value, int current) const
{
  // Thin and thick scale the current width: with 4, thin gives 3 and thick gives 5.
  if (value == L"thin")
    return MulDiv(75, current, 100);
  if (value == L"thick")
    return MulDiv(125, current, 100);
  if (value == L"medium")
    return current;
  return GetLength(dc, value, current, false);
}

void CPPHtmlDrawer::GetTextDecoration(const std::wstring & value, HtmlStyle & record)
{
  // An empty value acts as "none". Words are read left to right and split at spaces or commas, so
  // "none underline" leaves only the underline.
  const std::wstring text = value.empty() ? std::wstring(L"none") : value;
  size_t pos = 0;
  while (FindTokenStart(text, pos, false)) {
    const size_t start = pos;
    FindFirstOf(text, pos, L" ,");
    const std::wstring word = text.substr(start, pos - start);
    if (word == L"none")
      record.underline = record.strikeOut = record.overline = 0;
    else if (word == L"underline")
      record.underline = 1;
    else if (word == L"line-through")
      record.strikeOut = 1;
    else if (word == L"overline")
      record.overline = 1;
  }
}

// Opening pushes the current style. Closing pops only when the top record has the same name as the
// current style; a mismatched close returns false and leaves the style as it was. In every case
// the name is cleared afterwards.
bool CPPHtmlDrawer::StoreRestoreStyle(bool closing)
{
  bool done = true;
  if (!closing) {
    styleStack.push_back(style);
  } else if (!styleStack.empty() && styleStack.back().name == style.name) {
    style = styleStack.back();
    styleStack.pop_back();
  } else {
    done = false;
  }
  style.name.clear();
  return done;
}

void CPPHtmlDrawer::RestoreFont(HDC dc)
{
  // The original font is put back before the created one is deleted, so the DC never holds a
  // deleted font.
  if (savedFont != nullptr) {
    SelectObject(dc, savedFont);
    savedFont = nullptr;
  }
  if (currentFont != nullptr) {
    DeleteObject(currentFont);
    currentFont = nullptr;
  }
}

void CPPHtmlDrawer::SelectStyleFont(HDC dc)
{
  // Releasing the previous font first means only one created font exists at a time.
  RestoreFont(dc);
  LOGFONTW font = baseFont;
  font.lfHeight = style.fontHeight;
  font.lfWeight = style.fontWeight;
  font.lfItalic = static_cast<BYTE>(style.italic);
  font.lfUnderline = static_cast<BYTE>(style.underline);
  font.lfStrikeOut = static_cast<BYTE>(style.strikeOut);
  // The face field holds 31 characters and the terminator: longer names are cut.
  lstrcpynW(font.lfFaceName, style.faceName.c_str(), LF_FACESIZE);
  currentFont = CreateFontIndirectW(&font);
  // If font creation fails, savedFont stays null and the DC keeps its current font.
  if (currentFont != nullptr)
    savedFont = static_cast<HFONT>(SelectObject(dc, currentFont));
  // Metrics are refreshed after the font changes because "em" lengths in GetLength use tmHeight.
  GetTextMetricsW(dc, &textMetrics);
  SetBkMode(dc, style.backgroundMode);
  SetTextColor(dc, style.textColor);
  SetBkColor(dc, style.backgroundColor);
}
