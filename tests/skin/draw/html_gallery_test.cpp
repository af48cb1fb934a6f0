// Renders markup samples without a window, saves them for a person to look
// at (build tree: tests/skin_gallery/*.png), and checks each picture where
// its parts must show: colours in their order, rules and borders at their
// lengths, pictures with and without their masks and shadows, gradients
// running their way.
#include "html_drawer_fixture.h"

#include "common/test_paths.h"
#include "skin/support/skin_test_support.h"

#include <functional>
#include <memory>

namespace {

const COLORREF Paper = RGB(255, 255, 225);
// The samples are drawn this far in from the picture's edges.
const int Margin = 4;

// A stretch of pixels along a row or a column: its first and last place.
struct Span
{
  int first;
  int last;
  int Width() const { return last - first + 1; }
};

int Brightness(COLORREF color)
{
  return GetRValue(color) + GetGValue(color) + GetBValue(color);
}

class HtmlGallery : public HtmlDrawerTest
{
  protected:
    void Save(const char * name, const std::wstring & markup)
    {
      drawer.SetDefaultCssStyles();
      const SIZE size = drawer.MeasureText(Dc(), markup);
      width = size.cx + 2 * Margin;
      height = size.cy + 2 * Margin;
      picture.reset(new Surface(width, height, Paper));
      drawer.DrawText(picture->Dc(), markup, RECT{ Margin, Margin, size.cx + Margin, size.cy + Margin });
      CDibImage image = picture->Picture();
      const std::string folder = SKIN_GALLERY, stem = folder + "/" + name;
      RunOnHost("mkdir -p " + Quoted(folder));
      ASSERT_TRUE(WriteEncoded(image, CDibImage::TypeBMP, stem + ".bmp"));
      EXPECT_EQ(0, RunOnHost(std::string(ImageConvert) + " " + Quoted(stem + ".bmp") + " " + Quoted(stem + ".png") +
                             " && rm " + Quoted(stem + ".bmp")));
    }

    COLORREF At(int x, int y) const { return picture->At(x, y); }
    bool Holds(COLORREF color) const { return Box(color).right > 0; }
    // The smallest rectangle around every pixel of the colour; empty when
    // the picture has none.
    RECT Box(COLORREF color) const
    {
      RECT box = { width, height, 0, 0 };
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          if (At(x, y) == color) {
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
          }
      return box;
    }
    // The stretches of places 0 to count - 1 where the test holds.
    static std::vector<Span> Spans(int count, const std::function<bool(int)> & holds)
    {
      std::vector<Span> spans;
      for (int place = 0; place < count; ++place) {
        if (!holds(place))
          continue;
        if (!spans.empty() && spans.back().last == place - 1)
          spans.back().last = place;
        else
          spans.push_back(Span{ place, place });
      }
      return spans;
    }
    // The first stretch of the colour down the column.
    Span Column(int x, COLORREF color) const
    {
      const std::vector<Span> spans = Spans(height, [&](int y) { return At(x, y) == color; });
      return spans.empty() ? Span{ -1, -1 } : spans.front();
    }
    std::vector<Span> Runs(int y, COLORREF color) const
    {
      return Spans(width, [&](int x) { return At(x, y) == color; });
    }
    // Bands of rows holding ink (anything but paper), top to bottom.
    std::vector<Span> TextBands() const
    {
      return Spans(height, [&](int y) {
        for (int x = 0; x < width; ++x)
          if (At(x, y) != Paper)
            return true;
        return false;
      });
    }
    // The first and last column with ink within the rows.
    Span InkColumns(const Span & rows) const
    {
      Span columns = { width, -1 };
      for (int y = rows.first; y <= rows.last; ++y)
        for (int x = 0; x < width; ++x)
          if (At(x, y) != Paper) {
            columns.first = std::min(columns.first, x);
            columns.last = std::max(columns.last, x);
          }
      return columns;
    }

    // A 24 by 24 picture: a blue square on magenta, the mask colour.
    std::wstring Square()
    {
      HBITMAP bitmap = Bitmap(24, 24, RGB(255, 0, 255));
      Fill(bitmap, RECT{ 4, 4, 20, 20 }, SquareBlue);
      return Handle(bitmap);
    }
    // Four cells of 16 by 16 in a row: red, then red with a green, a blue
    // and a yellow middle.
    std::wstring Strip()
    {
      HBITMAP bitmap = Bitmap(64, 16, CellRed);
      const COLORREF colors[] = { CellGreen, CellBlue, CellYellow };
      for (int cell = 1; cell < 4; ++cell)
        Fill(bitmap, RECT{ cell * 16 + 2, 2, cell * 16 + 14, 14 }, colors[cell - 1]);
      return Handle(bitmap);
    }
    void Fill(HBITMAP bitmap, RECT rect, COLORREF color)
    {
      HDC memory = CreateCompatibleDC(Dc());
      HGDIOBJ old = SelectObject(memory, bitmap);
      HBRUSH brush = CreateSolidBrush(color);
      FillRect(memory, &rect, brush);
      DeleteObject(brush);
      SelectObject(memory, old);
      DeleteDC(memory);
    }

    static constexpr COLORREF SquareBlue = RGB(30, 60, 200);
    static constexpr COLORREF CellRed = RGB(220, 40, 40);
    static constexpr COLORREF CellGreen = RGB(40, 160, 40);
    static constexpr COLORREF CellBlue = RGB(40, 40, 220);
    static constexpr COLORREF CellYellow = RGB(230, 200, 20);

    std::unique_ptr<Surface> picture;
    int width = 0;
    int height = 0;
};

TEST_F(HtmlGallery, HeadingsCodeAndLinksInTheirStyleColours)
{
  Save("styles", L"<h1>Heading one</h1><br><h2>Heading two</h2><br><h3>Heading three</h3><br>"
                 L"<code>code</code> and <pre>preformatted</pre><br>x<sup>up</sup> y<sub>down</sub> "
                 L"<big>big</big> <small>small</small><br><a href=x>a link</a>");
  // Orange headings two and three, then the dark red code on the
  // preformatted text's line with its own background, the blue link last.
  const RECT headings = Box(RGB(0xff, 0x99, 0x00));
  const RECT code = Box(RGB(0x99, 0x00, 0x00));
  const RECT preformatted = Box(RGB(0xfb, 0xed, 0xbb));
  const RECT link = Box(RGB(0, 0, 255));
  ASSERT_TRUE(Holds(RGB(0xff, 0x99, 0x00)) && Holds(RGB(0x99, 0x00, 0x00)) && Holds(RGB(0, 0, 255)));
  ASSERT_TRUE(Holds(RGB(0xfb, 0xed, 0xbb)));
  EXPECT_LT(headings.bottom, code.top);
  EXPECT_LT(code.right, preformatted.left);
  EXPECT_LT(preformatted.top, code.bottom);
  EXPECT_LT(code.bottom, link.top);
  EXPECT_LE(link.left, Margin + 3) << "the last line starts at the left";
}

TEST_F(HtmlGallery, LinesCentredAndRightAligned)
{
  Save("bold_italic", L"plain <b>bold <i>bold italic <b>bolder</b></i></b> <em>em <i>not italic</i></em><br>"
                      L"<u>underline</u> <s>struck</s> <font style=o>overline</font><br>"
                      L"<center>centred line</center><br><right>right line</right>");
  const std::vector<Span> bands = TextBands();
  ASSERT_GE(bands.size(), 3u);
  const Span centred = InkColumns(bands[bands.size() - 2]);
  const Span right = InkColumns(bands.back());
  EXPECT_LE(std::abs((centred.first - Margin) - (width - Margin - 1 - centred.last)), 3)
    << centred.first << ".." << centred.last << " of " << width;
  EXPECT_GE(right.last, width - Margin - 3);
  EXPECT_GT(right.first, width / 2);
}

TEST_F(HtmlGallery, ColouredWordsInTheirOrder)
{
  Save("colors", L"<font color=red>red</font> <font color=#00aa00>green</font> <font color=navy>navy</font> "
                 L"<font bkgnd=yellow>on yellow</font><br><font face=Courier size=5>Courier, size 5</font>");
  const RECT red = Box(RGB(255, 0, 0)), green = Box(RGB(0, 0xaa, 0)), navy = Box(RGB(0, 0, 128));
  const RECT yellow = Box(RGB(255, 255, 0));
  ASSERT_TRUE(Holds(RGB(255, 0, 0)) && Holds(RGB(0, 0xaa, 0)) && Holds(RGB(0, 0, 128)) && Holds(RGB(255, 255, 0)));
  EXPECT_LE(red.left, Margin + 3);
  EXPECT_LT(red.right, green.left);
  EXPECT_LT(green.right, navy.left);
  EXPECT_LT(navy.right, yellow.left);
  // The yellow ground is a block behind its words, on the first line.
  EXPECT_EQ(RGB(255, 255, 0), At(yellow.left, yellow.top));
  EXPECT_EQ(RGB(255, 255, 0), At(yellow.left, yellow.bottom - 1));
  EXPECT_LE(yellow.top, red.top);
  const std::vector<Span> bands = TextBands();
  ASSERT_GE(bands.size(), 2u);
  EXPECT_GT(bands.back().first, yellow.bottom - 1) << "the Courier line lies below";
}

TEST_F(HtmlGallery, RulesAcrossTheWholeAndHalfTheWidth)
{
  Save("rule", L"above the rule<br><hr color=blue size=2><br><hr width=50% color=red><br>below");
  const RECT blue = Box(RGB(0, 0, 255)), red = Box(RGB(255, 0, 0));
  ASSERT_TRUE(Holds(RGB(0, 0, 255)) && Holds(RGB(255, 0, 0)));
  // The full rule spans the drawing rectangle (less its last column), its
  // 2-pixel pen reaching one pixel past either end; the other is a line
  // half as long from the left.
  const int inside = width - 2 * Margin - 1;
  EXPECT_EQ(2, blue.bottom - blue.top);
  EXPECT_EQ(Margin - 1, blue.left);
  EXPECT_EQ(Margin + inside + 1, blue.right);
  EXPECT_EQ(1, red.bottom - red.top);
  EXPECT_EQ(Margin, red.left);
  EXPECT_LE(std::abs(2 * (red.right - red.left) - inside), 2);
  EXPECT_LT(blue.bottom, red.top);
  EXPECT_EQ(1u, Runs(blue.top, RGB(0, 0, 255)).size());
  EXPECT_EQ(1u, Runs(red.top, RGB(255, 0, 0)).size());
  // The text ends before the picture's edge: the rule's width came from
  // the rectangle, not from the text.
  EXPECT_LT(InkColumns(TextBands().back()).last, blue.right - 10);
}

TEST_F(HtmlGallery, PicturesPlainMaskedShadowedGreyAndHalved)
{
  const std::wstring square = Square();
  Save("images", L"<middle>plain <bmp handle=" + square + L"> masked <bmp mask=magenta handle=" + square +
                   L"> shadow <bmp mask=magenta style=s handle=" + square + L"> grey <bmp style=g handle=" +
                   square + L"> half <bmp width=50% height=50% handle=" + square + L"></middle>");
  ASSERT_TRUE(Holds(SquareBlue));
  // The pictures stand in the middle of a line that the shadowed one makes
  // 28 pixels high: a row through the middle crosses all of them.
  const RECT squares = Box(SquareBlue);
  const int y = squares.top + 8;
  const std::vector<Span> runs = Runs(y, SquareBlue);
  ASSERT_EQ(4u, runs.size()) << "the grey picture has no blue";
  EXPECT_EQ(16, runs[0].Width());
  EXPECT_EQ(16, runs[1].Width());
  EXPECT_EQ(16, runs[2].Width());
  EXPECT_EQ(8, runs[3].Width());
  // Plain shows its magenta frame; masked lets the paper through.
  EXPECT_EQ(RGB(255, 0, 255), At(runs[0].first - 2, y));
  EXPECT_EQ(Paper, At(runs[1].first - 2, y));
  EXPECT_EQ(RGB(255, 0, 255), At(runs[3].first - 1, y));
  // The shadow lies 4 pixels down and right of the shadowed square only.
  const Span masked = Column(runs[1].first + 8, SquareBlue), shadowed = Column(runs[2].first + 8, SquareBlue);
  EXPECT_EQ(16, shadowed.Width());
  EXPECT_EQ(Paper, At(runs[1].first + 8, masked.last + 3));
  EXPECT_LT(Brightness(At(runs[2].first + 8, shadowed.last + 3)), Brightness(Paper) - 30);
  EXPECT_LT(Brightness(At(runs[2].last + 3, shadowed.first + 8)), Brightness(Paper) - 30);
  EXPECT_EQ(Paper, At(runs[2].first - 3, shadowed.first + 8)) << "nothing to the left";
  // Between the shadowed and the halved square: the grey one.
  bool grey = false;
  for (int x = runs[2].last + 8; x < runs[3].first && !grey; ++x) {
    const COLORREF pixel = At(x, y);
    grey = GetRValue(pixel) == GetGValue(pixel) && GetGValue(pixel) == GetBValue(pixel) && Brightness(pixel) < 3 * 160;
  }
  EXPECT_TRUE(grey);
}

TEST_F(HtmlGallery, CellsOfABitmapGrid)
{
  const std::wstring strip = Strip();
  Save("image_list", L"<middle>cells <ilst index=0 handle=" + strip + L" cx=16 cy=16><ilst index=2 handle=" + strip +
                       L" cx=16 cy=16><ilst index=3 style=s handle=" + strip + L" cx=16 cy=16></middle>");
  ASSERT_TRUE(Holds(CellRed) && Holds(CellBlue) && Holds(CellYellow));
  // Cell 0 is red through, 16 by 16; cells 2 and 3 follow at once with
  // their middles; cell 1 is not shown.
  const int x = Box(CellRed).left;
  const Span first = Column(x, CellRed);
  EXPECT_EQ(16, first.Width());
  const int y = first.first + 8;
  EXPECT_EQ(CellRed, At(x + 15, y));
  EXPECT_EQ(CellRed, At(x + 17, y));
  EXPECT_EQ(CellBlue, At(x + 24, y));
  EXPECT_EQ(x + 34, Box(CellYellow).left);
  EXPECT_FALSE(Holds(CellGreen));
  // Cell 3 casts its shadow 4 pixels down and right.
  const RECT yellow = Box(CellYellow);
  EXPECT_LT(Brightness(At(yellow.left + 6, yellow.bottom + 4)), Brightness(Paper) - 30);
  EXPECT_LT(Brightness(At(yellow.right + 4, yellow.top + 6)), Brightness(Paper) - 30);
}

TEST_F(HtmlGallery, TablesWithSpansBordersAndGradients)
{
  Save("table_spans", L"<table border=1 bordercolor=gray cellpadding=3>"
                      L"<tr><td colspan=2 rowspan=2 bgcolor=#ffe0e0>two by two</td><td>c</td></tr>"
                      L"<tr><td bgcolor=#e0e0ff>d</td></tr><tr><td>e</td><td>f</td><td>g</td></tr></table>");
  const RECT spanning = Box(RGB(0xff, 0xe0, 0xe0)), single = Box(RGB(0xe0, 0xe0, 0xff));
  ASSERT_TRUE(Holds(RGB(0xff, 0xe0, 0xe0)) && Holds(RGB(0xe0, 0xe0, 0xff)));
  // "two by two" covers the next place of its row and the one below it,
  // not the one below and to the right: "d" takes that place, in the second
  // row and column, with the spanning cell's ground left of it.
  EXPECT_GT(single.top, spanning.top + 5);
  EXPECT_GT(single.left, spanning.left + 5);
  EXPECT_LE(single.right, spanning.right);
  EXPECT_EQ(RGB(0xff, 0xe0, 0xe0), At(spanning.left + 2, single.top + 2));
  EXPECT_GE(spanning.bottom, single.bottom);

  Save("table_borders", L"<table border=2 borderstyle=double bordercolor=navy cellpadding=4 cellspacing=2>"
                        L"<tr><td>double</td><td borderstyle=dotted border=1>dotted</td></tr>"
                        L"<tr><td borderstyle=dashed border=1>dashed</td><td align=right>right</td></tr></table>");
  const RECT frame = Box(RGB(0, 0, 128));
  ASSERT_TRUE(Holds(RGB(0, 0, 128)));
  EXPECT_EQ(Margin, frame.left);
  EXPECT_EQ(Margin, frame.top);
  // The double border: two navy lines across its width with paper between.
  const std::vector<Span> acrossLeft = Runs((frame.top + frame.bottom) / 2, RGB(0, 0, 128));
  ASSERT_GE(acrossLeft.size(), 2u);
  EXPECT_EQ(frame.left, acrossLeft[0].first);
  EXPECT_LT(acrossLeft[0].last + 1, acrossLeft[1].first);

  Save("table_gradients",
       L"<table cellpadding=6 width=300><tr>"
       L"<td bgcolor=white bgendcolor=#4060c0 bgeffect=hgradient>horizontal</td>"
       L"<td bgcolor=white bgendcolor=#40c060 bgeffect=vgradient>vertical</td></tr>"
       L"<tr><td bgcolor=#c04040 bgmidcolor=white bgendcolor=#c04040 bgeffect=3hgradient>three colours</td>"
       L"<td bgcolor=#ffff80>solid <table border=1><tr><td>nested</td></tr></table></td></tr></table>");
  const RECT solid = Box(RGB(0xff, 0xff, 0x80));
  ASSERT_TRUE(Holds(RGB(0xff, 0xff, 0x80)));
  // The first cell darkens toward blue from left to right, on its top row.
  const int top = Margin + 1, left = Margin + 1, middle = solid.left - 3;
  EXPECT_GT(Brightness(At(left, top)), Brightness(At(middle / 2, top)));
  EXPECT_GT(Brightness(At(middle / 2, top)), Brightness(At(middle, top)));
  EXPECT_GT(GetBValue(At(middle, top)), GetRValue(At(middle, top)));
  // The second darkens toward green from top to bottom.
  const int column = (solid.left + solid.right) / 2, upper = Margin + 1, lower = solid.top - 2;
  EXPECT_GT(Brightness(At(column, upper)), Brightness(At(column, lower)));
  EXPECT_GT(GetGValue(At(column, lower)), GetRValue(At(column, lower)));
  // The third is red at its ends and white in its middle.
  const int row = (solid.top + solid.bottom) / 2;
  EXPECT_GT(GetRValue(At(left, row)), GetGValue(At(left, row)) + 80);
  EXPECT_GT(GetRValue(At(middle, row)), GetGValue(At(middle, row)) + 80);
  EXPECT_GT(Brightness(At((left + middle) / 2, row)), 3 * 230);
  // The nested table's black border stands inside the solid cell.
  const std::vector<Span> inner = Runs(row + 4, RGB(0, 0, 0));
  bool framed = false;
  for (const Span & run : inner)
    framed = framed || (run.first > solid.left && run.last < solid.right && run.Width() <= 2);
  EXPECT_TRUE(framed);
}

} // namespace
