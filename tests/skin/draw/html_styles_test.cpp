/*
 * Tests the text scanners, style parsers and style sheet of CPPHtmlDrawer without drawing any
 * text. The static scanners are fed short strings together with a position that each call moves.
 * The fixture supplies an 8 by 8 surface whose DC gives the DPI for unit conversions, and Parsed
 * starts from a reset style before applying declarations. Later tests check that SetCssStyles
 * replaces the whole sheet, that closing tags restore styles from a stack, and that the font
 * selected for a style is put back.
 */
#include "skin/support/surface.h"

#include "skin/html/html_drawer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlScanners, MoveThePositionAndStopAtTheEnd)
{
  const std::wstring text = L"  +ab: c;";
  size_t pos = 0;
  // With true, only the spaces are skipped and pos stops on the plus at 2; with false the plus is
  // skipped too, so pos stops on the a at 3.
  EXPECT_TRUE(CPPHtmlDrawer::FindTokenStart(text, pos, true));
  EXPECT_EQ(2u, pos);
  pos = 0;
  EXPECT_TRUE(CPPHtmlDrawer::FindTokenStart(text, pos, false));
  EXPECT_EQ(3u, pos);
  pos = 1;
  // Starting on the semicolon at 1, no token follows, so the call fails and leaves pos at the end,
  // 2.
  EXPECT_FALSE(CPPHtmlDrawer::FindTokenStart(L"a;", pos, false));
  EXPECT_EQ(2u, pos);

  pos = 0;
  // FindFirstOf returns the first character from the set and leaves pos on it: the colon at 5.
  EXPECT_EQ(L':', CPPHtmlDrawer::FindFirstOf(text, pos, L";:"));
  EXPECT_EQ(5u, pos);
  pos = 0;
  // When no character matches, it returns 0 and pos is moved to the end.
  EXPECT_EQ(0, CPPHtmlDrawer::FindFirstOf(text, pos, L"{"));
  EXPECT_EQ(text.size(), pos);
  pos = 0;
  // SkipCharsIn returns the first character outside the set, or 0 when the string runs out.
  EXPECT_EQ(L'+', CPPHtmlDrawer::SkipCharsIn(text, pos, L" "));
  pos = 0;
  EXPECT_EQ(0, CPPHtmlDrawer::SkipCharsIn(L"   ", pos, L" "));

  pos = 0;
  // On success pos ends one past the '=' at 2, so 3; on failure pos stays on the first non-space
  // character, the x at 2.
  EXPECT_TRUE(CPPHtmlDrawer::SkipSpacesTo(L"  =x", pos, L'='));
  EXPECT_EQ(3u, pos);
  pos = 0;
  EXPECT_FALSE(CPPHtmlDrawer::SkipSpacesTo(L"  x", pos, L'='));
  EXPECT_EQ(2u, pos);
}

TEST(HtmlScanners, ValuesAfterAKey)
{
  struct Case
  {
    const wchar_t * text;
    const wchar_t * value;
    size_t end;
  } cases[] = {
    { L": red ;x", L"red ", 6 },           // trailing spaces stay
    { L" :  \"Courier New\";", L"Courier New", 17 },
    { L":\"open", L"", 1 },                 // no closing quote: nothing
    { L":;; blue", L"blue", 8 },            // terminators before the value are skipped
    { L":   ", L"", 4 },
    { L"red", L"", 0 },                     // no key
    { L":", L"", 1 },
  };
  // Each text is read from 0: the value after the colon ends at the first semicolon, and end is
  // where pos is left. In the first case pos stops on the semicolon at 6; in the quoted case it
  // stops on the semicolon at 17, just after the closing quote.
  for (const Case & c : cases) {
    size_t pos = 0;
    EXPECT_EQ(std::wstring(c.value), CPPHtmlDrawer::GetValueAfter(c.text, pos, L':', L";")) << c.text;
    EXPECT_EQ(c.end, pos) << c.text;
  }
}

class HtmlStyles : public ::testing::Test
{
  protected:
    // The members are initialised in declaration order, which must stay surface, dc, dpi because
    // each one uses the one before. dpi comes from LOGPIXELSY, so expected unit sizes follow the
    // display.
    HtmlStyles() : surface(8, 8, RGB(255, 255, 255)), dc(surface.Dc()), dpi(GetDeviceCaps(dc, LOGPIXELSY)) {}

    HtmlStyle Parsed(const std::wstring & declarations)
    {
      HtmlStyle style;
      // Reset first, so only the given declarations differ from the defaults.
      drawer.ResetStyle(style);
      drawer.ParseStyleDeclarations(dc, declarations, style);
      return style;
    }

    Surface surface;
    HDC dc;
    int dpi;
    CPPHtmlDrawer drawer;
};

TEST_F(HtmlStyles, LengthsWithUnitsPercentagesAndHtmlSizes)
{
  struct Case
  {
    const wchar_t * value;
    int current;
    bool fontSize;
    int expected;
  } cases[] = {
    { L"", 7, false, 7 },
    { L"10pt", 0, true, 10 * dpi / 72 },
    { L"+2", 0, true, 10 },
    { L"3", 0, true, 12 },
    { L"3", 0, false, 3 },
    { L"150%", 12, true, 18 },
    { L"65%", 13, true, MulDiv(13, 65, 100) },
    { L"%", 13, true, 0 },
    { L"5px", 0, false, 5 },
    { L"-5px", 0, false, 5 },
    { L"1in", 0, false, dpi },
    { L"2cm", 0, false, static_cast<int>(2 * dpi / 2.54) },
    { L"10mm", 0, false, static_cast<int>(10 * dpi / 25.4) },
    { L"2pc", 0, false, 2 * dpi / 6 },
    { L"0x10", 0, false, 16 },
    { L"010", 0, false, 8 },
    { L"12", 0, true, 12 },
    { L"px", 4, false, 0 },
  };
  // A unitless font size is an HTML size, so 3 gives 12 and +2 gives 10, while 3 as a plain length
  // is 3 pixels. Percentages scale current (150% of 12 is 18), and an empty value keeps current.
  // Numbers read as C literals, so 0x10 is 16 and 010 is 8. A minus sign is dropped, and 1in is
  // dpi pixels.
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, drawer.GetLength(dc, c.value, c.current, c.fontSize)) << c.value;

  drawer.SelectStyleFont(dc);
  // em and ex are measured with the style font selected: em is its tmHeight and ex the height of
  // the extent of x.
  EXPECT_EQ(2 * drawer.TextMetrics().tmHeight, drawer.GetLength(dc, L"2em", 0, false));
  SIZE x = {};
  GetTextExtentPoint32W(dc, L"x", 1, &x);
  EXPECT_EQ(3 * x.cy, drawer.GetLength(dc, L"3ex", 0, false));
  drawer.RestoreFont(dc);
}

TEST_F(HtmlStyles, ColoursByHexNumberAndName)
{
  const COLORREF current = RGB(1, 2, 3);
  struct Case
  {
    const wchar_t * value;
    COLORREF expected;
  } cases[] = {
    { L"", current },
    { L"#ff9900", RGB(255, 153, 0) },
    { L"#FbEdBb", RGB(0xFB, 0xED, 0xBB) },
    { L"#fff", current },
    { L"255", RGB(255, 0, 0) },
    { L"0xff0000", RGB(0, 0, 255) },
    { L"red", RGB(255, 0, 0) },
    { L"lightgrey", RGB(211, 211, 211) },
    { L"darkslategray", RGB(47, 79, 79) },
    { L"yellowgreen", RGB(154, 205, 50) },
    { L"lightgray", current },  // only the listed grey forms exist
    { L"Red", current },        // names are looked up as written
    { L"infobackground", GetSysColor(COLOR_INFOBK) },
    { L"threedface", GetSysColor(COLOR_BTNFACE) },
  };
  // Only six-digit #rrggbb is read, so #fff keeps current. A plain number is a COLORREF with red
  // in the low byte, so 255 is red and 0xff0000 is blue. System colour names follow GetSysColor.
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, drawer.GetColor(c.value, current)) << c.value;

  // SetColorName can override a built-in name as well as add a new one.
  drawer.SetColorName(L"red", RGB(1, 1, 1));
  drawer.SetColorName(L"brand", RGB(9, 8, 7));
  EXPECT_EQ(RGB(1, 1, 1), drawer.GetColor(L"red", current));
  EXPECT_EQ(RGB(9, 8, 7), drawer.GetColor(L"brand", current));
}

TEST_F(HtmlStyles, KeywordParsersKeepTheCurrentValueForUnknownText)
{
  // Some keywords map to fixed values: bolder and lighter give 900 and 100 rather than steps from
  // 400, and an empty font style gives 0 whatever the current value.
  EXPECT_EQ(1, CPPHtmlDrawer::GetFontStyle(L"oblique", 0));
  EXPECT_EQ(0, CPPHtmlDrawer::GetFontStyle(L"", 1));
  EXPECT_EQ(1, CPPHtmlDrawer::GetFontStyle(L"slanted", 1));
  EXPECT_EQ(900, CPPHtmlDrawer::GetFontWeight(L"bolder", 400));
  EXPECT_EQ(100, CPPHtmlDrawer::GetFontWeight(L"lighter", 400));
  EXPECT_EQ(600, CPPHtmlDrawer::GetFontWeight(L"600", 400));
  EXPECT_EQ(0, CPPHtmlDrawer::GetFontWeight(L"heavy", 400));
  EXPECT_EQ(1, CPPHtmlDrawer::GetTextAlign(L"center", 0));
  EXPECT_EQ(2, CPPHtmlDrawer::GetTextAlign(L"justify", 2));
  EXPECT_EQ(1, CPPHtmlDrawer::GetVerticalAlign(L"vcenter", 3));
  EXPECT_EQ(3, CPPHtmlDrawer::GetVerticalAlign(L"", 0));
  EXPECT_EQ(3, CPPHtmlDrawer::GetTextTransform(L"capitalize", 0));
  EXPECT_EQ(6, CPPHtmlDrawer::GetBorderStyle(L"double", 0));
  EXPECT_EQ(1, CPPHtmlDrawer::GetBorderStyle(L"groove", 1));
  // Border widths: thick gives 5, thin 3, medium 4 (here equal to current), and lengths are read
  // as pixels.
  EXPECT_EQ(5, drawer.GetBorderWidth(dc, L"thick", 4));
  EXPECT_EQ(3, drawer.GetBorderWidth(dc, L"thin", 4));
  EXPECT_EQ(4, drawer.GetBorderWidth(dc, L"medium", 4));
  EXPECT_EQ(7, drawer.GetBorderWidth(dc, L"7px", 4));
  EXPECT_TRUE(CPPHtmlDrawer::IsPercent(L"5%"));
  EXPECT_FALSE(CPPHtmlDrawer::IsPercent(L""));
}

TEST_F(HtmlStyles, DeclarationsSetTheStyleRecord)
{
  // Property names match in any case, the face name is lowered, and the unknown property is
  // ignored.
  const HtmlStyle style = Parsed(L"Font-Size: 10pt; COLOR:#FF9900; font-family:\"Courier New\"; font-weight:bold;"
                                 L" font-style:italic; text-align:right; vertical-align:top; border-color:red;"
                                 L" border-width:3px; border-style:dashed; margin-left:5px; padding-bottom:4px;"
                                 L" text-transform:uppercase; unknown:thing");
  EXPECT_EQ(10 * dpi / 72, style.fontHeight);
  EXPECT_EQ(RGB(255, 153, 0), style.textColor);
  EXPECT_EQ(L"courier new", style.faceName);
  EXPECT_EQ(700, style.fontWeight);
  EXPECT_EQ(1, style.italic);
  EXPECT_EQ(2, style.textAlign);
  EXPECT_EQ(0, style.verticalAlign);
  // border-color sets both the light and the dark border colours.
  EXPECT_EQ(RGB(255, 0, 0), style.borderLightColor);
  EXPECT_EQ(RGB(255, 0, 0), style.borderDarkColor);
  EXPECT_EQ(3, style.borderWidth);
  EXPECT_EQ(2, style.borderStyle);
  EXPECT_EQ(5, style.marginLeft);
  EXPECT_EQ(2, style.marginRight);
  EXPECT_EQ(4, style.paddingBottom);
  EXPECT_EQ(1, style.textTransform);

  // An unclosed quote gives no value, so the face stays Verdana.
  EXPECT_EQ(L"Verdana", Parsed(L"font-family:\"Courier").faceName);  // no closing quote
  EXPECT_EQ(RGB(0, 0, 0), Parsed(L"color:#fff").textColor);
  // The same +2 gives 10, as in GetLength's table.
  EXPECT_EQ(10, Parsed(L"font-size:+2").fontHeight);
  EXPECT_EQ(0, Parsed(L"size:thin").borderWidth);

  // A background colour makes the background opaque; transparent then changes only the mode and
  // keeps the colour.
  const HtmlStyle opaque = Parsed(L"background-color:lime");
  EXPECT_EQ(OPAQUE, opaque.backgroundMode);
  EXPECT_EQ(RGB(0, 255, 0), opaque.backgroundColor);
  HtmlStyle see = opaque;
  drawer.ParseStyleDeclarations(dc, L"background-color:transparent", see);
  EXPECT_EQ(TRANSPARENT, see.backgroundMode);
  EXPECT_EQ(RGB(0, 255, 0), see.backgroundColor);

  // Decorations may be listed with commas, each setting its own flag; a later declaration adds
  // flags, until none clears all three.
  HtmlStyle decorated = Parsed(L"text-decoration:underline, overline");
  EXPECT_EQ(1, decorated.underline);
  EXPECT_EQ(1, decorated.overline);
  EXPECT_EQ(0, decorated.strikeOut);
  drawer.ParseStyleDeclarations(dc, L"text-decoration:line-through", decorated);
  EXPECT_EQ(1, decorated.strikeOut);
  EXPECT_EQ(1, decorated.underline);
  drawer.ParseStyleDeclarations(dc, L"text-decoration:none", decorated);
  EXPECT_EQ(0, decorated.underline + decorated.overline + decorated.strikeOut);
}

TEST_F(HtmlStyles, StyleSheetsReplaceAllStyles)
{
  // The default sheet.
  ASSERT_NE(nullptr, drawer.FindStyle(L"body"));
  // FindStyle returns the stored declaration text of a selector, or nullptr.
  EXPECT_EQ(L"font-size: 10pt; color:black; font-family:Verdana", *drawer.FindStyle(L"body"));
  EXPECT_NE(nullptr, drawer.FindStyle(L"A:Hover"));
  EXPECT_NE(nullptr, drawer.FindStyle(L".cpp-comment"));
  EXPECT_NE(nullptr, drawer.FindStyle(L"p"));
  HtmlStyle pre;
  drawer.ResetStyle(pre);
  // ApplyNamedStyle parses the stored declarations of a selector into the style; an unknown name
  // leaves the style unchanged.
  drawer.ApplyNamedStyle(dc, L"pre", pre);
  EXPECT_EQ(L"courier", pre.faceName);
  EXPECT_EQ(RGB(0xFB, 0xED, 0xBB), pre.backgroundColor);
  HtmlStyle unknown = pre;
  drawer.ApplyNamedStyle(dc, L"nothing", unknown);
  EXPECT_EQ(pre.faceName, unknown.faceName);

  // The new sheet replaces the default one entirely, so body is gone. TD and td count as one
  // selector and the later rule wins. An empty rule is not stored, and the last rule, which has no
  // closing brace, is dropped.
  drawer.SetCssStyles(L"TD {color:red}\r\ntd{color:blue}\r\nempty {}\r\nth color:red\r\nspan x {color:lime}\r\nlast {");
  EXPECT_EQ(nullptr, drawer.FindStyle(L"body"));
  ASSERT_NE(nullptr, drawer.FindStyle(L"td"));
  EXPECT_EQ(L"color:blue", *drawer.FindStyle(L"td"));
  EXPECT_EQ(nullptr, drawer.FindStyle(L"empty"));
  // Text between a selector and its "{" is skipped, a line without braces too.
  ASSERT_NE(nullptr, drawer.FindStyle(L"th"));
  EXPECT_EQ(L"color:lime", *drawer.FindStyle(L"th"));
  EXPECT_EQ(nullptr, drawer.FindStyle(L"span"));
  EXPECT_EQ(nullptr, drawer.FindStyle(L"last"));

  // nullptr brings back the default sheet, whose text starts with the body rule.
  drawer.SetCssStyles(nullptr);
  EXPECT_NE(nullptr, drawer.FindStyle(L"body"));
  EXPECT_EQ(0u, drawer.GetCssStyles().find(L"body {font-size: 10pt;"));
}

TEST_F(HtmlStyles, ClosingRestoresOnlyTheMostRecentOpening)
{
  // CurrentStyle is a reference, so it keeps showing the drawer's style as StoreRestoreStyle
  // pushes and pops. Storing with false pushes the style under its tag name and clears the name;
  // closing with true pops only when the name matches the top entry.
  HtmlStyle & current = drawer.CurrentStyle();
  current.name = L"b";
  EXPECT_TRUE(drawer.StoreRestoreStyle(false));
  EXPECT_TRUE(current.name.empty());
  current.fontWeight = 700;
  current.name = L"i";
  EXPECT_TRUE(drawer.StoreRestoreStyle(false));
  current.italic = 1;

  current.name = L"b";  // not the top
  // On a mismatch nothing is restored, but the name is still cleared.
  EXPECT_FALSE(drawer.StoreRestoreStyle(true));
  EXPECT_EQ(1, current.italic);
  EXPECT_TRUE(current.name.empty());

  current.name = L"i";
  EXPECT_TRUE(drawer.StoreRestoreStyle(true));
  // Popping i brings back the style saved before italic was set, with weight 700; popping b then
  // brings back 400.
  EXPECT_EQ(0, current.italic);
  EXPECT_EQ(700, current.fontWeight);
  current.name = L"b";
  EXPECT_TRUE(drawer.StoreRestoreStyle(true));
  EXPECT_EQ(400, current.fontWeight);
  current.name = L"b";
  EXPECT_FALSE(drawer.StoreRestoreStyle(true));  // empty stack
}

TEST_F(HtmlStyles, StyleFontIsSelectedAndTheOldOneRestored)
{
  HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
  HtmlStyle & current = drawer.CurrentStyle();
  current.fontHeight = 20;
  current.textColor = RGB(0, 0, 255);
  current.backgroundMode = OPAQUE;
  // 40 characters exceed the 32-character face field of LOGFONTW, so the font keeps the first 31
  // and a terminator.
  current.faceName = std::wstring(40, L'x');  // longer than a face name can be
  drawer.SelectStyleFont(dc);
  HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_NE(before, selected);
  LOGFONTW font = {};
  ASSERT_NE(0, GetObjectW(selected, sizeof(font), &font));
  EXPECT_EQ(std::wstring(31, L'x'), font.lfFaceName);
  EXPECT_EQ(20, font.lfHeight);
  EXPECT_EQ(RGB(0, 0, 255), GetTextColor(dc));
  EXPECT_EQ(OPAQUE, GetBkMode(dc));

  // Selecting twice replaces the first font but keeps the font saved by the first call, so
  // RestoreFont brings back the original.
  drawer.SelectStyleFont(dc);  // again: the first font goes, the original stays saved
  drawer.RestoreFont(dc);
  EXPECT_EQ(before, GetCurrentObject(dc, OBJ_FONT));
}

} // namespace
