/*
 * Tests the HTML text drawer through the shared drawer fixture. The parsing helpers are checked
 * first: splitting text into plain runs and tags, and reading tag names and attribute values. The
 * rest measures or draws whole texts: line breaks and tabs, line records, rules, nested style tags
 * with CSS classes, vertical alignment, text transforms and the device context state. Most tests
 * call Measure first so the drawer's line records, link areas and current style belong to that
 * text, then draw into the fixture's surface and check pixels or link rectangles. Expected sizes
 * are built from the fixture's Extent and Metrics. A measured size is the content plus 2 in each
 * direction, a drawn size plus 1.
 */
#include "html_drawer_fixture.h"

namespace {

using HtmlText = HtmlDrawerTest;

// GetNextTextRun returns the plain text up to the next tag, writes the tag's inside into tag and
// advances pos. The loop stores both in turn, so every case lists pairs, with an empty tag when
// the text ends without one. Carriage return, line feed and tab come back as tags of their own:
// "a\r\nb" gives run "a", tag "\r", run "", tag "\n".
TEST(HtmlTextRuns, TagsPlainTextAndEscapes)
{
  struct Case
  {
    const wchar_t * text;
    std::vector<std::wstring> pieces;  // plain text, tag, plain text, tag ...
  };
  // In the last case ">" and "&" stay plain text, and "<>" gives an empty tag that adds nothing to
  // the runs.
  const Case cases[] = {
    { L"a<b>c", { L"a", L"b", L"c", L"" } },
    { L"a<<b", { L"a<b", L"" } },                 // the only escape
    { L"ab<", { L"ab<", L"" } },                  // a lone "<" at the end is text
    { L"x<font color=red", { L"x", L"font color=red" } },  // no ">": the tag runs to the end
    { L"a\r\nb\tc", { L"a", L"\r", L"", L"\n", L"b", L"\t", L"c", L"" } },
    { L"1 > 0 & <>x", { L"1 > 0 & ", L"", L"x", L"" } },
  };
  for (const Case & c : cases) {
    const std::wstring text = c.text;
    std::vector<std::wstring> pieces;
    size_t pos = 0;
    // The loop ends only because each call moves pos past what it returned.
    while (pos < text.size()) {
      std::wstring tag;
      pieces.push_back(CPPHtmlDrawer::GetNextTextRun(text, tag, pos));
      pieces.push_back(tag);
    }
    EXPECT_EQ(c.pieces, pieces) << std::string(text.begin(), text.end());
  }
}

// GetTagName skips the leading spaces and leaves pos after the name. GetNextAttributeName returns
// empty when no attribute is left, which ends the loop. GetValueAfter keeps the spaces of a quoted
// value and drops its quotes ("a b"), skips spaces around '=' ("color = red"), and gives an empty
// value when there is no '=' ("bold=").
TEST(HtmlTextRuns, TagNamesAndAttributes)
{
  const std::wstring tag = L"  font face=\"a b\" size=3 bold color = red";
  size_t pos = 0;
  EXPECT_EQ(L"font", CPPHtmlDrawer::GetTagName(tag, pos));
  std::vector<std::wstring> read;
  for (std::wstring name; !(name = CPPHtmlDrawer::GetNextAttributeName(tag, pos)).empty();)
    read.push_back(name + L"=" + CPPHtmlDrawer::GetValueAfter(tag, pos, L'=', L" "));
  EXPECT_EQ((std::vector<std::wstring>{ L"face=a b", L"size=3", L"bold=", L"color=red" }), read);

  pos = 0;
  // A tag name stops at '=', so a value on the tag itself is read with GetValueAfter; the drawer
  // reads "<br=3>" this way below.
  const std::wstring br = L"br=3";
  EXPECT_EQ(L"br", CPPHtmlDrawer::GetTagName(br, pos));
  EXPECT_EQ(L"3", CPPHtmlDrawer::GetValueAfter(br, pos, L'=', L" "));
  pos = 0;
  EXPECT_EQ(L"a", CPPHtmlDrawer::GetTagName(L"a href=\"x", pos));
  EXPECT_EQ(L"href", CPPHtmlDrawer::GetNextAttributeName(L"a href=\"x", pos));
  EXPECT_EQ(L"", CPPHtmlDrawer::GetValueAfter(L"a href=\"x", pos, L'=', L" "));  // no closing quote
}

// Count over the whole 320 by 240 surface shows that drawing changed no pixel.
TEST_F(HtmlText, EmptyTextMeasuresTwoAndDrawsNothing)
{
  const SIZE measured = Measure(L"");
  EXPECT_EQ(2, measured.cx);
  EXPECT_EQ(2, measured.cy);
  const SIZE drawn = drawer.DrawText(Dc(), L"", RECT{ 0, 0, 100, 100 });
  EXPECT_EQ(1, drawn.cx);
  EXPECT_EQ(1, drawn.cy);
  EXPECT_EQ(320 * 240, surface.Count(RGB(255, 255, 255)));
}

// Widths and heights here are content only; the loop adds the 2 that measuring adds.
TEST_F(HtmlText, LinesEndAtBreaksLineFeedsAndTheEnd)
{
  const int lineHeight = Metrics().tmHeight;
  struct Case
  {
    const wchar_t * text;
    int width;
    int height;
  };
  // "<br=3>" counts as three line ends, so "b" lands on the fourth line. A tab moves to the next
  // stop at 32 pixels, and "<t=2>" moves to the second stop at 64.
  const Case cases[] = {
    { L"ab", Extent(L"ab").cx, lineHeight },
    { L"ab<br>cde", std::max(Extent(L"ab").cx, Extent(L"cde").cx), 2 * lineHeight },
    { L"ab\r\ncde", std::max(Extent(L"ab").cx, Extent(L"cde").cx), 2 * lineHeight },
    { L"a<br=3>b", Extent(L"a").cx, 4 * lineHeight },
    { L"a<<b", Extent(L"a<b").cx, lineHeight },
    { L"x<", Extent(L"x<").cx, lineHeight },
    { L"<u>under", Extent(L"under").cx, lineHeight },  // a tag without its end
    { L"a\tb", 32 + Extent(L"b").cx, lineHeight },
    { L"<t=2>b", 64 + Extent(L"b").cx, lineHeight },
  };
  for (const Case & c : cases) {
    const SIZE size = Measure(c.text);
    // The text is narrowed character by character for the failure message; the cases are plain
    // ASCII.
    const std::string name(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(c.width + 2, size.cx) << name;
    EXPECT_EQ(c.height + 2, size.cy) << name;
  }
}

TEST_F(HtmlText, LineRecordsHoldWidthHeightAndAlignment)
{
  // Alignment reads 2 for a right-aligned line and 1 for a centred one.
  Measure(L"<right>ab</right><br><center>cd</center>");
  const std::vector<HtmlLine> & lines = drawer.LineRecords();
  ASSERT_LE(2u, lines.size());
  const TEXTMETRICW metrics = Metrics();
  EXPECT_EQ(Extent(L"ab").cx, lines[0].width);
  EXPECT_EQ(metrics.tmHeight, lines[0].height);
  EXPECT_EQ(metrics.tmDescent, lines[0].descent);
  EXPECT_EQ(2, lines[0].alignment);
  EXPECT_EQ(1, lines[1].alignment);

  // Drawing places the lines by their records: the first one against the
  // right edge, the second one centred.
  drawer.DrawHtml(Dc(), L"<right>ab</right><br><center>cd</center>", RECT{ 0, 0, 300, 100 }, false);
  // Columns are scanned left to right over the first line's height until a pixel is not white. The
  // break leaves only the inner loop, and the outer condition then stops the scan. leftmost stays
  // 300 when nothing is found.
  int leftmost = 300;
  for (int x = 0; x < 300 && leftmost == 300; ++x)
    for (int y = 0; y < metrics.tmHeight; ++y)
      if (surface.At(x, y) != RGB(255, 255, 255)) {
        leftmost = x;
        break;
      }
  // A right-aligned "ab" cannot start further left than 300 minus its width.
  EXPECT_GE(leftmost, 300 - Extent(L"ab").cx);
  EXPECT_LT(leftmost, 300);
}

TEST_F(HtmlText, RulesOfPercentWidthFollowTheWidestLine)
{
  // The rule's record holds its percentage and a width of 0, so the widest line decides the
  // measured width: the picture's 200 plus 2 gives 202.
  Measure(Picture(200, 10) + L"<br><hr width=50%>");
  const std::vector<HtmlLine> & lines = drawer.LineRecords();
  ASSERT_LE(2u, lines.size());
  EXPECT_EQ(50, lines[1].percentage);
  EXPECT_EQ(0, lines[1].width);
  EXPECT_EQ(9, lines[1].height);  // thickness 1 and 8
  EXPECT_EQ(202, Measure(Picture(200, 10) + L"<br><hr width=50%>").cx);
  // Alone, a rule of a percentage takes no width at all.
  EXPECT_EQ(2, Measure(L"<hr>").cx);
  // Size 2 plus the 8 added to the thickness gives a height of 10, and measuring adds 2 more for
  // 12.
  EXPECT_EQ(12, Measure(L"<hr size=2>").cy);

  // Drawn, the rule is a line of half the rectangle in the middle of its line.
  drawer.SetCssStyles(L"body {font-size:13px; font-family:Tahoma} hr {color:red}");
  const std::wstring rule = L"<hr width=50% size=1>";
  // In a width of 201, half the rectangle covers x 10 but not x 120. The one-pixel rule sits at y
  // 4 in the middle of its 9-pixel line, so y 8 stays white.
  drawer.DrawText(Dc(), rule, RECT{ 0, 0, 201, 50 });
  EXPECT_EQ(RGB(255, 0, 0), surface.At(10, 4));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(10, 8));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(120, 4));
}

TEST_F(HtmlText, NestedStyleTagsAndTheirClosing)
{
  // A measurement leaves the current style as the text left it.
  const auto run = [&](const wchar_t * text) {
    // Drawing with a zero rectangle and true only measures. CurrentStyle then returns the style
    // the text left open.
    drawer.DrawHtml(Dc(), text, RECT{ 0, 0, 0, 0 }, true);
    return drawer.CurrentStyle();
  };
  // The run's closing body tag cannot pop past the tags left open.
  EXPECT_EQ(800, run(L"<b>x").fontWeight);
  // A second open "b" raises the weight from 800 to 900.
  EXPECT_EQ(900, run(L"<b><b>x").fontWeight);
  EXPECT_EQ(0, run(L"<em><i>x").italic);
  EXPECT_EQ(0, run(L"<em>a</i>x").italic);  // closes the open "em"
  const HtmlStyle mixed = run(L"<b><i>a</b>x");
  EXPECT_EQ(800, mixed.fontWeight);  // "b" is not the most recent tag
  EXPECT_EQ(1, mixed.italic);
  // The sign before a letter sets that style: "-u" leaves underline 0 and "+s" sets strike-out. A
  // letter without a sign, such as "b", "i" or "o", turns its style on.
  const HtmlStyle letters = run(L"<font style=\"bi-u+so\">x");
  EXPECT_EQ(700, letters.fontWeight);
  EXPECT_EQ(1, letters.italic);
  EXPECT_EQ(0, letters.underline);
  EXPECT_EQ(1, letters.strikeOut);
  EXPECT_EQ(1, letters.overline);
  const HtmlStyle font = run(L"<font face=Courier size=5 color=#00FF00 bkgnd=red>x");
  EXPECT_EQ(L"courier", font.faceName);  // tags are read lower-cased
  EXPECT_EQ(18, font.fontHeight);
  EXPECT_EQ(RGB(0, 255, 0), font.textColor);
  // A bkgnd colour switches the background mode to OPAQUE as well as setting the colour.
  EXPECT_EQ(OPAQUE, font.backgroundMode);
  EXPECT_EQ(RGB(255, 0, 0), font.backgroundColor);
  EXPECT_EQ(2, run(L"<bottom>x").verticalAlign);
  EXPECT_EQ(1, run(L"<middle>x").verticalAlign);
  EXPECT_EQ(0, run(L"<vcenter>a</middle><top>x").verticalAlign);

  drawer.SetCssStyles(L"body {font-size:13px} .note {color:red} h1 {font-size:20px}");
  // Class names are lower-cased like the rest of the tag, so "Note" matches ".note". An id does
  // not match a class selector and leaves the default black.
  EXPECT_EQ(RGB(255, 0, 0), run(L"<span class=Note>x").textColor);
  EXPECT_EQ(RGB(0, 0, 0), run(L"<span id=note>x").textColor);
  EXPECT_EQ(20, run(L"<h1>x").fontHeight);
  // An anchor without href gets link kind 2 and an empty target. With href it gets kind 1 and the
  // lower-cased target.
  const HtmlStyle link = run(L"<a>x");
  EXPECT_EQ(2, link.linkKind);
  EXPECT_EQ(L"", link.linkTarget);
  EXPECT_EQ(1, run(L"<a href=Page.html>x").linkKind);
  EXPECT_EQ(L"page.html", run(L"<a href=Page.html>x").linkTarget);
}

TEST_F(HtmlText, TextSitsOnTheLineByItsVerticalAlignment)
{
  const std::wstring text = L"<font size=30px>A</font><a><bottom>b</bottom><top>c</top><baseline>d</baseline></a>";
  Measure(text);
  drawer.DrawHtml(Dc(), text, RECT{ 0, 0, 300, 100 }, false);
  const TEXTMETRICW big = Metrics(30);
  const TEXTMETRICW body = Metrics();
  // The line height is the ascent of the 30-pixel "A" plus the larger descent of the two fonts.
  const int lineHeight = big.tmAscent + std::max(big.tmDescent, body.tmDescent);
  const std::vector<HtmlLinkArea> & areas = drawer.LinkAreas();
  ASSERT_EQ(3u, areas.size());
  // Each piece inside the anchor becomes its own link area. "b" (bottom) has its descent flush
  // with the line's bottom, "c" (top) starts at 0, and "d" (baseline) shares the big "A"'s
  // baseline, one larger descent above the bottom.
  EXPECT_EQ(lineHeight - body.tmAscent, areas[0].rect.top);  // baseline on the bottom
  EXPECT_EQ(0, areas[1].rect.top);
  EXPECT_EQ(lineHeight - body.tmAscent - std::max(big.tmDescent, body.tmDescent), areas[2].rect.top);
  EXPECT_EQ(2, areas[0].kind);
  // The first area starts right after the 30-pixel "A".
  EXPECT_EQ(Extent(L"A", 30).cx, areas[0].rect.left);
}

TEST_F(HtmlText, TextTransformsAndTablesInCapitals)
{
  drawer.SetCssStyles(L"body {font-size:13px; font-family:Tahoma} .up {text-transform:uppercase} "
                      L".cap {text-transform:capitalize}");
  // Uppercase measures as "ABC". Capitalize raises the first letter of each word and lowers the
  // rest, so "aB cD" becomes "Ab Cd".
  EXPECT_EQ(Extent(L"ABC").cx + 2, Measure(L"<span class=up>abc</span>").cx);
  EXPECT_EQ(Extent(L"Ab Cd").cx + 2, Measure(L"<span class=cap>aB cD</span>").cx);
  // Not a table: the search is case-sensitive and the run ignores the tags.
  EXPECT_EQ(Extent(L"x").cx + 2, Measure(L"<TABLE><TR><TD>x</TD></TR></TABLE>").cx);
  EXPECT_TRUE(drawer.TableGrids().empty());
}

TEST_F(HtmlText, CallsLeaveTheDeviceContextAsTheyFoundIt)
{
  // The context gets a font, colours and an OPAQUE mode that differ from what the text sets, so
  // any leftover change shows.
  HFONT font = Font(20, FW_BOLD);
  HGDIOBJ old = SelectObject(Dc(), font);
  SetTextColor(Dc(), RGB(1, 2, 3));
  SetBkColor(Dc(), RGB(4, 5, 6));
  SetBkMode(Dc(), OPAQUE);
  const std::wstring text = L"<b>a<font bkgnd=red color=blue>b<table><tr><td>c</td></tr></table>";
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 200, 100 });
  EXPECT_EQ(font, GetCurrentObject(Dc(), OBJ_FONT));
  EXPECT_EQ(RGB(1, 2, 3), GetTextColor(Dc()));
  EXPECT_EQ(RGB(4, 5, 6), GetBkColor(Dc()));
  EXPECT_EQ(OPAQUE, GetBkMode(Dc()));
  // The font is deselected before it is deleted, since it is still selected into the context.
  SelectObject(Dc(), old);
  DeleteObject(font);
}

TEST_F(HtmlText, DrawingAnUnmeasuredTextMeasuresItFirst)
{
  const std::wstring text = L"<center><font color=red>middle</font></center><br>x";
  Surface measuredFirst(200, 60, RGB(255, 255, 255));
  drawer.MeasureText(measuredFirst.Dc(), text);
  const SIZE expected = drawer.DrawText(measuredFirst.Dc(), text, RECT{ 0, 0, 200, 60 });

  // Measuring a different three-line text leaves records that do not fit the next text. Drawing
  // must measure again, which the same height and the same count of red pixels show.
  drawer.MeasureText(Dc(), L"another<br>text<br>of three lines");
  Surface direct(200, 60, RGB(255, 255, 255));
  const SIZE drawn = drawer.DrawText(direct.Dc(), text, RECT{ 0, 0, 200, 60 });
  EXPECT_EQ(expected.cy, drawn.cy);
  EXPECT_GT(direct.Count(RGB(255, 0, 0)), 0);
  EXPECT_EQ(measuredFirst.Count(RGB(255, 0, 0)), direct.Count(RGB(255, 0, 0)));
}

TEST_F(HtmlText, StringResourcesThatAreMissingGiveNothing)
{
  // Unknown resource ids give an empty string, so a string tag adds nothing and the text measures
  // only the bare 2.
  EXPECT_EQ(L"", drawer.LoadResourceString(0));
  EXPECT_EQ(L"", drawer.LoadResourceString(54321));
  EXPECT_EQ(L"", drawer.GetResourceStringLine(54321, 1));
  EXPECT_EQ(2, Measure(L"<string idres=54321>").cx);
}

} // namespace
