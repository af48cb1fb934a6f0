#include "html_drawer_fixture.h"

namespace {

class HtmlTables : public HtmlDrawerTest
{
  protected:
    // A cell whose content is a picture of the size, with no spacing.
    std::wstring Cell(int width, int height, const std::wstring & attributes = L"")
    {
      return L"<td" + attributes + L">" + Picture(width, height) + L"</td>";
    }
    static std::wstring Table(const std::wstring & rows, const std::wstring & attributes = L"")
    {
      return L"<table cellpadding=0" + attributes + L">" + rows + L"</table>";
    }
    std::vector<int> Widths(size_t table = 0) const { return drawer.TableSizes()[2 * table]; }
    std::vector<int> Heights(size_t table = 0) const { return drawer.TableSizes()[2 * table + 1]; }
    const HtmlCell & At(size_t row, size_t column) const { return drawer.TableGrids()[1 + row][column]; }
};

TEST_F(HtmlTables, ColumnsTakeTheWidestCell)
{
  const SIZE size = Measure(Table(L"<tr>" + Cell(30, 10) + Cell(50, 10) + L"</tr><tr>" + Cell(40, 10) +
                                  Cell(20, 5) + L"</tr>"));
  EXPECT_EQ((std::vector<int>{ 40, 50 }), Widths());
  EXPECT_EQ((std::vector<int>{ 10, 10 }), Heights());
  EXPECT_EQ(90 + 2, size.cx);
  EXPECT_EQ(20 + 2, size.cy);
  const HtmlCell & header = drawer.TableGrids()[0][0];
  EXPECT_EQ(2, header.contentWidth);  // columns
  EXPECT_EQ(2, header.contentHeight);  // rows
}

TEST_F(HtmlTables, SpansShareTheirExtraSize)
{
  // Outer width 100 over 30 and 40: the 30 missing go 15 and 15.
  Measure(Table(L"<tr>" + Cell(30, 5) + Cell(40, 5) + L"</tr><tr>" + Cell(100, 5, L" colspan=2") + L"</tr>"));
  EXPECT_EQ((std::vector<int>{ 45, 55 }), Widths());
  // Content 60 is not above the 70 the columns give: they stay, even with
  // an outer width of 80.
  Measure(Table(L"<tr>" + Cell(30, 5) + Cell(40, 5) + L"</tr><tr>" +
                Cell(60, 5, L" colspan=2 cellpadding=10") + L"</tr>"));
  EXPECT_EQ((std::vector<int>{ 30, 40 }), Widths());
  // Outer height 45 over rows of 10 and 20: 7 each, the remainder to the first.
  Measure(Table(L"<tr>" + Cell(5, 45, L" rowspan=2") + Cell(5, 10) + L"</tr><tr>" + Cell(5, 20) + L"</tr>"));
  EXPECT_EQ((std::vector<int>{ 18, 27 }), Heights());
}

TEST_F(HtmlTables, SpansCoverTheirPlaces)
{
  Measure(Table(L"<tr>" + Cell(5, 5, L" colspan=2 rowspan=2") + Cell(5, 5) + L"</tr><tr>" + Cell(7, 5) +
                L"</tr><tr>" + Cell(5, 5) + Cell(5, 5) + Cell(5, 5) + L"</tr>"));
  EXPECT_EQ(2, At(0, 0).columnSpan);
  EXPECT_EQ(2, At(0, 0).rowSpan);
  EXPECT_EQ(-1, At(0, 1).columnSpan);
  EXPECT_EQ(-1, At(1, 0).rowSpan);
  EXPECT_EQ(1, At(1, 1).columnSpan);  // not covered: the second row's cell goes here
  EXPECT_EQ(7, At(1, 1).contentWidth);
  EXPECT_EQ(1, At(0, 2).columnSpan);
}

TEST_F(HtmlTables, CellsAndSpansBeyondTheGridAreCut)
{
  // Three columns; spans reaching past them are cut to the grid.
  const std::wstring spans = Table(L"<tr>" + Cell(5, 5, L" rowspan=9") + Cell(5, 5) + L"</tr><tr>" + Cell(6, 5) +
                                   Cell(7, 5, L" colspan=2") + L"</tr>");
  Measure(spans);
  EXPECT_EQ(2, At(0, 0).rowSpan);
  EXPECT_EQ(1, At(1, 2).columnSpan);
  EXPECT_EQ(7, At(1, 2).contentWidth);
  drawer.DrawText(Dc(), spans, RECT{ 0, 0, 200, 100 });

  // The second row has room for two cells beside the row span: the third
  // one is left out.
  const std::wstring cells = Table(L"<tr>" + Cell(5, 5, L" rowspan=2") + Cell(5, 5) + L"</tr><tr>" + Cell(6, 5) +
                                   Cell(7, 5) + Cell(80, 5) + L"</tr>");
  Measure(cells);
  EXPECT_EQ((std::vector<int>{ 5, 6, 7 }), Widths());
  drawer.DrawText(Dc(), cells, RECT{ 0, 0, 200, 100 });
  EXPECT_EQ(RGB(255, 255, 255), surface.At(30, 7));
}

TEST_F(HtmlTables, TextAfterAnEmptyTableIsPartOfIt)
{
  // The end of a table is searched from after its first tag on: an empty
  // table swallows what follows, the next table and the text after it.
  const std::wstring text = L"<table></table>" + Table(L"<tr>" + Cell(25, 10) + L"</tr>") + L"x";
  const SIZE size = Measure(text);
  EXPECT_EQ(2, size.cx);
  EXPECT_EQ(2, size.cy);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 200, 100 });
}

TEST_F(HtmlTables, WidthsInPercentAndAlignment)
{
  const std::wstring text = Table(L"<tr>" + Cell(100, 10) + L"</tr>", L" WIDTH=50% align=center bgcolor=red");
  EXPECT_EQ(200 + 2, Measure(text).cx);
  drawer.DrawHtml(Dc(), text, RECT{ 0, 0, 300, 100 }, false);
  EXPECT_EQ(RGB(255, 255, 255), surface.At(74, 2));
  EXPECT_EQ(RGB(255, 0, 0), surface.At(75, 2));
  EXPECT_EQ(RGB(255, 0, 0), surface.At(224, 2));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(225, 2));

  // Without a width a drawn table takes the whole width; the extra goes to
  // the columns, the remainder to the first one.
  const std::wstring plain = Table(L"<tr>" + Cell(10, 10) + Cell(10, 10, L" bgcolor=lime") + L"</tr>");
  EXPECT_EQ(20 + 2, Measure(plain).cx);
  Surface wide(101, 20, RGB(255, 255, 255));
  const SIZE drawn = drawer.DrawHtml(wide.Dc(), plain, RECT{ 0, 0, 101, 20 }, false);
  EXPECT_EQ(101 + 1, drawn.cx);
  EXPECT_EQ(RGB(255, 255, 255), wide.At(50, 5));
  EXPECT_EQ(RGB(0, 0, 255), wide.At(51, 5));  // the second cell's picture
  EXPECT_EQ(RGB(0, 255, 0), wide.At(70, 5));
  EXPECT_EQ(RGB(0, 255, 0), wide.At(100, 5));
}

TEST_F(HtmlTables, BordersWidenAndHeightenTheTable)
{
  const std::wstring text =
    Table(L"<tr>" + Cell(20, 10) + L"</tr>", L" border=2 borderstyle=double bordercolor=blue");
  const SIZE measured = Measure(text);
  EXPECT_EQ(20 + 12 + 6 + 2, measured.cx);  // the cell's own frame takes 2, 4 more for double
  EXPECT_EQ(Heights()[0] + 12 + 2, measured.cy);
  const SIZE drawn = drawer.DrawHtml(Dc(), text, RECT{ 0, 0, measured.cx - 2, 100 }, false);
  EXPECT_EQ(Heights()[0] + 12 + 1, drawn.cy);
  EXPECT_EQ(RGB(0, 0, 255), surface.At(0, 0));

  // Solid and no border.
  const std::wstring solid = Table(L"<tr>" + Cell(20, 10) + L"</tr>", L" border=1");
  EXPECT_EQ(20 + 2 + 2 + 2, Measure(solid).cx);
  const std::wstring none = Table(L"<tr>" + Cell(20, 10) + L"</tr>", L" border=1 border=0");
  EXPECT_EQ(20 + 2, Measure(none).cx);
}

TEST_F(HtmlTables, CellBackgroundsAndTheirEffects)
{
  // Cells of 10 by 10 pixels with a small picture in their middle.
  const std::wstring text = Table(L"<tr>" + Cell(2, 2, L" cellpadding=4 bgcolor=#0000ff") +
                                  Cell(2, 2, L" cellpadding=4 bgcolor=red bgeffect=transparent") +
                                  Cell(2, 2, L" cellpadding=4 bgcolor=black bgendcolor=white bgeffect=hgradient") +
                                  Cell(2, 2, L" cellpadding=4 BGCOLOR=red") + L"</tr>");
  Measure(text);
  EXPECT_EQ((std::vector<int>{ 10, 10, 10, 10 }), Widths());
  drawer.DrawHtml(Dc(), text, RECT{ 0, 0, 40, 20 }, false);
  EXPECT_EQ(RGB(0, 0, 255), surface.At(1, 8));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(11, 8));
  EXPECT_LT(GetRValue(surface.At(21, 8)), GetRValue(surface.At(28, 8)));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(31, 8));  // capitals are not read
}

TEST_F(HtmlTables, TheEndOfATableAndNestedTables)
{
  struct Case
  {
    const wchar_t * text;
    size_t start;
    size_t end;
  };
  const Case cases[] = {
    { L"<table><tr></tr></table>x", 6, 24 },
    { L"<table><table></table></table>x", 6, 22 },  // the inner tag is passed unseen
    { L"<table><tr><td><table></table></td></tr></table>x", 6, 48 },
    { L"<table><tr><td>x", 6, 16 },                 // no end: the end of the text
  };
  for (const Case & c : cases) {
    size_t pos = c.start;
    CPPHtmlDrawer::SkipToTableEnd(c.text, pos);
    EXPECT_EQ(c.end, pos) << std::string(c.text, c.text + wcslen(c.text));
  }

  // A nested table is measured inside its cell, after its outer table.
  const std::wstring nested = Table(L"<tr><td>" + Table(L"<tr>" + Cell(30, 10) + Cell(20, 10) + L"</tr>") + L"</td></tr>");
  const SIZE size = Measure(nested + L"after");
  EXPECT_EQ((std::vector<int>{ 50 }), Widths(0));
  EXPECT_EQ((std::vector<int>{ 30, 20 }), Widths(1));
  EXPECT_EQ(std::max(50, static_cast<int>(Extent(L"after").cx)) + 2, size.cx);
  EXPECT_EQ(10 + Metrics().tmHeight + 2, size.cy);

  // A table without its end takes the rest of the text; a row without its
  // end counts no columns, so the table is empty.
  EXPECT_EQ(Extent(L"a").cx + 2, Measure(L"a<table><tr>" + Cell(90, 9) + L"xyz").cx);
  EXPECT_TRUE(Widths().empty());
}

TEST_F(HtmlTables, CellTextIsAlignedInTheCell)
{
  const std::wstring text = Table(L"<tr><td align=right valign=bottom><a>x</a></td>" + Cell(10, 40) + L"</tr>",
                                  L" width=100");
  Measure(text);
  drawer.DrawHtml(Dc(), text, RECT{ 0, 0, 300, 100 }, false);
  ASSERT_EQ(1u, drawer.LinkAreas().size());
  const RECT area = drawer.LinkAreas()[0].rect;
  // The spare width is shared by the columns; the text hangs its descent
  // below the cell's bottom line.
  const int spare = 100 - Extent(L"x").cx - 10;
  EXPECT_EQ(Extent(L"x").cx + spare / 2 + spare % 2, area.right);
  EXPECT_EQ(40 - Metrics().tmAscent, area.top);
}

} // namespace
