// Text runs: plain text and tags laid out in lines.
#include "skin/html/html_drawer.h"

#include <algorithm>

namespace {

// Tab stops are this many pixels apart, counted from the run's left edge.
const int kTabWidth = 32;

bool IsControlTag(wchar_t c)
{
  return c == L'\n' || c == L'\r' || c == L'\t';
}

// The canonical style name of a tag that pushes and pops the current style.
struct StyleTag
{
  const wchar_t * tag;
  const wchar_t * canonical;
};

// Each tag here pushes a style and applies the named style of the same tag.
const StyleTag kNamedStyleTags[] = {
  { L"body", L"body" }, { L"h1", L"h1" },     { L"h2", L"h2" },       { L"h3", L"h3" },
  { L"h4", L"h4" },     { L"h5", L"h5" },     { L"h6", L"h6" },       { L"code", L"code" },
  { L"pre", L"pre" },   { L"big", L"big" },   { L"small", L"small" }, { L"sub", L"sub" },
  { L"sup", L"sup" },
};

// Maps an alignment tag to a value: vertical entries set verticalAlign and the others set
// textAlign. Horizontal 0, 1, 2 mean left, centre, right. Vertical 0 to 3 mean top, middle,
// bottom, baseline, matching the cases in the vertical-alignment switches.
struct AlignTag
{
  const wchar_t * tag;
  const wchar_t * canonical;
  bool vertical;
  int value;
};

const AlignTag kAlignTags[] = {
  { L"left", L"left", false, 0 },         { L"center", L"center", false, 1 },
  { L"right", L"right", false, 2 },       { L"baseline", L"baseline", true, 3 },
  { L"top", L"top", true, 0 },            { L"bottom", L"bottom", true, 2 },
  { L"middle", L"vcenter", true, 1 },     { L"vcenter", L"vcenter", true, 1 },
};

} // namespace

// Returns the plain text before the next tag and puts that tag, without its angle brackets, in
// tag. Newline, carriage return and tab count as one-character tags. A doubled "<<" yields a
// literal '<', and a '<' as the last character stays plain. A tag with no '>' takes the rest of
// the text.
std::wstring CPPHtmlDrawer::GetNextTextRun(const std::wstring & text, std::wstring & tag,
                                           size_t & pos)
{
  std::wstring plain;
  tag.clear();
  while (pos < text.size()) {
    const wchar_t c = text[pos];
    if (IsControlTag(c)) {
      ++pos;
      tag.assign(1, c);
      return plain;
    }
    if (c == L'<' && pos + 1 < text.size()) {
      if (text[pos + 1] == L'<') {
        plain += L'<';
        pos += 2;
        continue;
      }
      const size_t close = text.find(L'>', pos + 1);
      const size_t end = close == std::wstring::npos ? text.size() : close;
      tag = text.substr(pos + 1, end - pos - 1);
      pos = close == std::wstring::npos ? text.size() : close + 1;
      return plain;
    }
    plain += c;
    ++pos;
  }
  return plain;
}

std::wstring CPPHtmlDrawer::GetTagName(const std::wstring & tag, size_t & pos)
{
  SkipCharsIn(tag, pos, L" ");
  const size_t start = pos;
  FindFirstOf(tag, pos, L" =");
  return tag.substr(start, pos - start);
}

std::wstring CPPHtmlDrawer::GetNextAttributeName(const std::wstring & tag, size_t & pos)
{
  if (!FindTokenStart(tag, pos, false))
    return std::wstring();
  const size_t start = pos;
  FindFirstOf(tag, pos, L" =");
  return tag.substr(start, pos - start);
}

// Runs in a measuring pass and a drawing pass. Measuring stores a record for each line (height,
// width, alignment, percentage), and drawing reads them back by lineNumber. The returned size is
// the widest line and the total height.
SIZE CPPHtmlDrawer::DrawHtmlString(HDC dc, const std::wstring & text, const RECT & rect,
                                   bool measuring)
{
  runRect = rect;
  resultWidth = 0;
  resultHeight = 0;
  if (text.empty())
    return SIZE{ 0, 0 };
  penX = rect.left;
  penY = rect.top;
  const int firstLine = lineNumber;
  BeginLine(measuring);

  // Every run opens and closes the style "body" around its own text, so
  // that a "<" or an unfinished tag at the end of the text stays its own.
  InterpretTag(dc, L"body", L"body", 4, false, measuring);
  size_t pos = 0;
  while (pos < text.size()) {
    std::wstring tag;
    const std::wstring plain = GetNextTextRun(text, tag, pos);
    if (!plain.empty())
      ShowText(dc, plain, measuring, true);
    if (tag.empty())
      continue;
    tag = Lower(tag);
    style.name.clear();
    size_t attributes = 0;
    std::wstring name = GetTagName(tag, attributes);
    if (name.empty())
      continue;
    const bool closing = name[0] == L'/';
    if (closing)
      name.erase(0, 1);
    InterpretTag(dc, name, tag, attributes, closing, measuring);
  }
  InterpretTag(dc, L"body", L"/body", 5, true, measuring);

  NewLine(1, measuring);
  resultHeight = penY - rect.top;
  // A line holding percentage-wide rules is counted as its fixed width plus that percentage of the
  // widest line. For example, width 0 at 50% against a widest line of 200 counts as 100.
  for (int i = firstLine; i < lineNumber && i < static_cast<int>(lineRecords.size()); ++i) {
    const HtmlLine & record = lineRecords[static_cast<size_t>(i)];
    if (record.percentage != 0)
      resultWidth =
        std::max(resultWidth, record.width + MulDiv(record.percentage, resultWidth, 100));
  }
  return SIZE{ resultWidth, resultHeight };
}

// Sets the style's name and pushes it, or pops it when closing. The return value says whether the
// push or pop happened.
bool CPPHtmlDrawer::OpenStyle(const wchar_t * name, bool closing)
{
  style.name = name;
  return StoreRestoreStyle(closing);
}

void CPPHtmlDrawer::InterpretTag(HDC dc, const std::wstring & name, const std::wstring & tag,
                                 size_t pos, bool closing, bool measuring)
{
  // Tags that push the current style on opening and pop it on closing.
  const auto styleTag = [&](const wchar_t * canonical, auto change) {
    if (!OpenStyle(canonical, closing))
      return;
    if (!closing)
      change();
    SelectStyleFont(dc);
  };

  if (name == L"b") {
    // Bold doubles the weight, capped at 900. For example, 400 becomes 800.
    styleTag(L"bold", [&] { style.fontWeight = std::min(style.fontWeight * 2, 900); });
  } else if (name == L"i" || name == L"em") {
    styleTag(L"italic", [&] { style.italic = !style.italic; });
  } else if (name == L"u") {
    styleTag(L"underline", [&] { style.underline = !style.underline; });
  } else if (name == L"s" || name == L"strike") {
    styleTag(L"strikeout", [&] { style.strikeOut = !style.strikeOut; });
  } else if (name == L"font") {
    styleTag(L"font", [&] { ApplyFontAttributes(dc, tag, pos); });
  } else if (name == L"hr") {
    ShowRule(dc, tag, pos, measuring);
  } else if (name == L"br" || name == L"\n") {
    NewLine(GetLength(dc, GetValueAfter(tag, pos, L'=', L" "), 1, false), measuring);
  } else if (name == L"t" || name == L"\t") {
    AdvanceTab(GetLength(dc, GetValueAfter(tag, pos, L'=', L" "), 1, false));
  } else if (name == L"bmp") {
    ShowBitmap(dc, tag, pos, measuring);
  } else if (name == L"icon") {
    ShowIcon(dc, tag, pos, measuring);
  } else if (name == L"ilst") {
    ShowImageListCell(dc, tag, pos, measuring);
  } else if (name == L"string") {
    ShowResourceString(dc, tag, pos, measuring);
  } else if (name == L"span") {
    if (closing) {
      styleTag(L"span", [] {});
    } else if (GetNextAttributeName(tag, pos) == L"class") {
      const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
      styleTag(L"span", [&] { ApplyNamedStyle(dc, L"." + value, style); });
    }
  } else if (name == L"a") {
    styleTag(L"link", [&] { OpenLink(dc, tag, pos); });
  } else {
    for (const AlignTag & align : kAlignTags)
      if (name == align.tag) {
        styleTag(align.canonical,
                 [&] { (align.vertical ? style.verticalAlign : style.textAlign) = align.value; });
        return;
      }
    for (const StyleTag & named : kNamedStyleTags)
      if (name == named.tag) {
        styleTag(named.canonical, [&] { ApplyNamedStyle(dc, named.tag, style); });
        return;
      }
  }
}

void CPPHtmlDrawer::ApplyFontAttributes(HDC dc, const std::wstring & tag, size_t pos)
{
  for (;;) {
    const std::wstring attribute = GetNextAttributeName(tag, pos);
    if (attribute.empty())
      return;
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    if (attribute == L"face") {
      style.faceName = value;
    } else if (attribute == L"size") {
      style.fontHeight = GetLength(dc, value, style.fontHeight, true);
    } else if (attribute == L"color") {
      style.textColor = GetColor(value, style.textColor);
    } else if (attribute == L"style") {
      ApplyStyleLetters(value);
    } else if (attribute == L"weight") {
      style.fontWeight = GetFontWeight(value, style.fontWeight);
    } else if (attribute == L"bkgnd") {
      if (value == L"transparent") {
        style.backgroundMode = TRANSPARENT;
      } else {
        style.backgroundMode = OPAQUE;
        style.backgroundColor = GetColor(value, style.backgroundColor);
      }
    }
  }
}

// Each letter sets its flag. A '-' clears the flag of the letter right after it, and then setting
// resumes. For example, "b-i" sets bold and clears italic.
void CPPHtmlDrawer::ApplyStyleLetters(const std::wstring & value)
{
  bool set = true;
  for (const wchar_t c : value) {
    switch (c) {
    case L'b': style.fontWeight = set ? FW_BOLD : FW_NORMAL; break;
    case L'i': style.italic = set; break;
    case L'u': style.underline = set; break;
    case L's': style.strikeOut = set; break;
    case L'o': style.overline = set; break;
    case L'+': break;
    case L'-': set = false; continue;
    default: continue;
    }
    set = true;
  }
}

void CPPHtmlDrawer::OpenLink(HDC dc, const std::wstring & tag, size_t pos)
{
  style.linkKind = 2;
  style.linkTarget.clear();
  for (;;) {
    const std::wstring attribute = GetNextAttributeName(tag, pos);
    if (attribute.empty())
      break;
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    // href gives link kind 1 and msg gives kind 2. With neither attribute, the kind stays 2 and
    // the target empty.
    if (attribute == L"href" || attribute == L"msg") {
      style.linkKind = attribute == L"href" ? 1 : 2;
      style.linkTarget = value;
    }
  }
  ++linkCounter;
  // The link whose number equals hotLinkNumber gets the hover style. Numbers run in order of
  // appearance, so both passes must see the links in the same order.
  ApplyNamedStyle(dc, linkCounter == hotLinkNumber ? L"a:hover" : L"a:link", style);
}

void CPPHtmlDrawer::ShowRule(HDC dc, const std::wstring & tag, size_t pos, bool measuring)
{
  HtmlStyle rule = style;
  rule.borderWidth = 1;
  ApplyNamedStyle(dc, L"hr", rule);
  int thickness = rule.borderWidth;
  COLORREF color = rule.textColor;
  int width = 100;
  bool percent = true;
  for (;;) {
    const std::wstring attribute = GetNextAttributeName(tag, pos);
    if (attribute.empty())
      break;
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    if (attribute == L"width") {
      percent = IsPercent(value);
      width = GetLength(dc, value, 100, false);
    } else if (attribute == L"size") {
      thickness = GetLength(dc, value, thickness, false);
    } else if (attribute == L"color") {
      color = GetColor(value, color);
    }
  }
  int fixed = width;
  // A percentage width has no fixed size while measuring; it adds to the line's percentage
  // instead. When drawing, it is the percentage of the run's width.
  if (percent) {
    fixed = 0;
    if (measuring)
      line.percentage += width;
    else
      fixed = MulDiv(runRect.right - runRect.left, width, 100);
  }
  if (measuring) {
    // The line is at least 8 pixels taller than the rule, which is drawn through the line's
    // middle.
    line.height = std::max(line.height, thickness + 8);
    line.alignment = style.textAlign;
  } else {
    const int middle = penY + line.height / 2;
    drawManager.PaintLine(dc, penX, middle, penX + fixed, middle, color, CPPDrawManager::PenSolid,
                          thickness);
  }
  penX += fixed;
}

void CPPHtmlDrawer::ShowResourceString(HDC dc, const std::wstring & tag, size_t pos,
                                       bool measuring)
{
  int id = 0;
  for (;;) {
    const std::wstring attribute = GetNextAttributeName(tag, pos);
    if (attribute.empty())
      break;
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    if (attribute == L"idres")
      id = GetLength(dc, value, id, false);
    else if (attribute == L"iddll")
      id = GetLength(dc, value, 0, false);
  }
  if (id == 0)
    return;
  const std::wstring text = LoadResourceString(static_cast<UINT>(id));
  if (!text.empty())
    ShowText(dc, text, measuring, false);
}

void CPPHtmlDrawer::ShowText(HDC dc, std::wstring text, bool measuring, bool styled)
{
  // Transform 1 upper-cases. Transform 2 lower-cases, and 3 also capitalises a-z at the start or
  // after a space.
  if (styled && style.textTransform == 1) {
    CharUpperW(&text[0]);
  } else if (styled && (style.textTransform == 2 || style.textTransform == 3)) {
    CharLowerW(&text[0]);
    if (style.textTransform == 3)
      for (size_t i = 0; i < text.size(); ++i)
        if ((i == 0 || text[i - 1] == L' ') && text[i] >= L'a' && text[i] <= L'z')
          text[i] = static_cast<wchar_t>(text[i] - L'a' + L'A');
  }
  const SIZE extent = GetTextExtent(dc, text);
  const POINT at = AlignTextVertically(extent.cy, measuring);
  if (measuring) {
    line.alignment = style.textAlign;
  } else {
    AddLinkArea(RECT{ at.x, at.y, at.x + extent.cx, at.y + extent.cy });
    TextOutW(dc, at.x, at.y, text.c_str(), static_cast<int>(text.size()));
    // The overline is drawn along penY, the line's top, and is 2 pixels thick for bold text.
    if (styled && style.overline) {
      HPEN pen = CreatePen(PS_SOLID, style.fontWeight >= FW_BOLD ? 2 : 1, style.textColor);
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, penX, penY, nullptr);
      LineTo(dc, penX + extent.cx, penY);
      SelectObject(dc, old);
      DeleteObject(pen);
    }
  }
  penX += extent.cx;
}

SIZE CPPHtmlDrawer::GetTextExtent(HDC dc, const std::wstring & text) const
{
  SIZE extent = { 0, 0 };
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  return extent;
}

// Only text inside a link adds a hit area, keyed by the link's number and target.
void CPPHtmlDrawer::AddLinkArea(const RECT & rect)
{
  if (style.linkKind != 0)
    linkAreas.push_back(HtmlLinkArea{ rect, style.linkKind, linkCounter, style.linkTarget });
}

// Measuring starts an empty record with the current alignment. Drawing loads the stored record,
// turns its percentage into pixels of the run's width, and places penX by alignment.
void CPPHtmlDrawer::BeginLine(bool measuring)
{
  if (measuring) {
    line = HtmlLine{ 0, 0, 0, 0, style.textAlign };
    return;
  }
  // Drawing without a record (a text never measured) lays the line out flat.
  const size_t index = static_cast<size_t>(lineNumber);
  line = index < lineRecords.size() ? lineRecords[index] : HtmlLine{ 0, 0, 0, 0, 0 };
  if (line.percentage != 0)
    line.width += MulDiv(runRect.right - runRect.left, line.percentage, 100);
  GetLineStartX();
}

void CPPHtmlDrawer::GetLineStartX()
{
  if (line.alignment == 1)
    penX = runRect.left + (runRect.right - line.width - runRect.left) / 2;
  else if (line.alignment == 2)
    penX = runRect.right - line.width;
  else
    penX = runRect.left;
}

// While measuring, an empty line takes the font's height, the descent is added below the ascent,
// and the record is stored under lineNumber. Both passes advance lineNumber, so drawing finds the
// same record.
void CPPHtmlDrawer::NewLine(int count, bool measuring)
{
  if (measuring) {
    if (line.height == 0)
      line.height = textMetrics.tmHeight;
    resultWidth = std::max(resultWidth, static_cast<int>(penX - runRect.left));
    line.height += line.descent;
    line.width = penX - runRect.left;
    const size_t index = static_cast<size_t>(lineNumber);
    if (lineRecords.size() <= index)
      lineRecords.resize(index + 1);
    lineRecords[index] = line;
  }
  // A count below 1 still advances one line.
  penY += std::max(count, 1) * line.height;
  ++lineNumber;
  penX = runRect.left;
  BeginLine(measuring);
}

POINT CPPHtmlDrawer::AlignTextVertically(int textHeight, bool measuring)
{
  POINT at = { penX, penY };
  if (measuring) {
    // Measuring keeps the tallest ascent in height and the deepest descent separately. NewLine
    // adds the two together.
    line.descent = std::max(line.descent, textHeight - static_cast<int>(textMetrics.tmAscent));
    line.height = std::max(line.height, static_cast<int>(textMetrics.tmAscent));
    return at;
  }
  switch (style.verticalAlign) {
  case 1: at.y += (line.height - textMetrics.tmHeight) / 2; break;
  case 2: at.y += line.height - textMetrics.tmAscent; break;
  case 3: at.y += line.height - textMetrics.tmAscent - line.descent; break;
  default: break;
  }
  return at;
}

POINT CPPHtmlDrawer::AlignImageVertically(int imageHeight, bool measuring)
{
  POINT at = { penX, penY };
  if (measuring) {
    line.height = std::max(line.height, imageHeight);
    return at;
  }
  switch (style.verticalAlign) {
  case 1: at.y += (line.height - imageHeight) / 2; break;
  case 2: at.y += line.height - imageHeight; break;
  case 3: at.y += line.height - line.descent - imageHeight; break;
  default: break;
  }
  return at;
}

// The first step only reaches the next tab stop when the pen sits between stops. For example, at
// offset 40, one tab moves to 64 and two tabs move to 96.
void CPPHtmlDrawer::AdvanceTab(int count)
{
  count = std::max(count, 1);
  const int offset = penX - runRect.left;
  if (offset % kTabWidth != 0) {
    penX = runRect.left + (offset / kTabWidth + 1) * kTabWidth;
    --count;
  }
  penX += kTabWidth * count;
}
