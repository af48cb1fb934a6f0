// Renders markup samples without a window and saves them for a person to
// look at (build tree: tests/skin_gallery/*.png). The other drawer tests
// check the layout and the pixels.
#include "html_drawer_fixture.h"

#include "common/test_paths.h"
#include "skin/support/skin_test_support.h"

namespace {

class HtmlGallery : public HtmlDrawerTest
{
  protected:
    void Save(const char * name, const std::wstring & markup)
    {
      drawer.SetDefaultCssStyles();
      const SIZE size = drawer.MeasureText(Dc(), markup);
      Surface picture(size.cx + 8, size.cy + 8, RGB(255, 255, 225));
      drawer.DrawText(picture.Dc(), markup, RECT{ 4, 4, size.cx + 4, size.cy + 4 });
      CDibImage image = picture.Picture();
      const std::string folder = SKIN_GALLERY, stem = folder + "/" + name;
      RunOnHost("mkdir -p " + Quoted(folder));
      ASSERT_TRUE(WriteEncoded(image, CDibImage::TypeBMP, stem + ".bmp"));
      EXPECT_EQ(0, RunOnHost(std::string(ImageConvert) + " " + Quoted(stem + ".bmp") + " " + Quoted(stem + ".png") +
                             " && rm " + Quoted(stem + ".bmp")));
    }
    // A 24 by 24 picture: a blue square on magenta, the mask colour.
    std::wstring Square()
    {
      HBITMAP bitmap = Bitmap(24, 24, RGB(255, 0, 255));
      HDC memory = CreateCompatibleDC(Dc());
      HGDIOBJ old = SelectObject(memory, bitmap);
      RECT inner = { 4, 4, 20, 20 };
      HBRUSH brush = CreateSolidBrush(RGB(30, 60, 200));
      FillRect(memory, &inner, brush);
      DeleteObject(brush);
      SelectObject(memory, old);
      DeleteDC(memory);
      return Handle(bitmap);
    }
    // Four cells of 16 by 16 in a row, in four colours.
    std::wstring Strip()
    {
      HBITMAP bitmap = Bitmap(64, 16, RGB(220, 40, 40));
      HDC memory = CreateCompatibleDC(Dc());
      HGDIOBJ old = SelectObject(memory, bitmap);
      const COLORREF colors[] = { RGB(40, 160, 40), RGB(40, 40, 220), RGB(230, 200, 20) };
      for (int cell = 1; cell < 4; ++cell) {
        RECT place = { cell * 16 + 2, 2, cell * 16 + 14, 14 };
        HBRUSH brush = CreateSolidBrush(colors[cell - 1]);
        FillRect(memory, &place, brush);
        DeleteObject(brush);
      }
      SelectObject(memory, old);
      DeleteDC(memory);
      return Handle(bitmap);
    }
};

TEST_F(HtmlGallery, MarkupSamples)
{
  Save("styles", L"<h1>Heading one</h1><br><h2>Heading two</h2><br><h3>Heading three</h3><br>"
                 L"<code>code</code> and <pre>preformatted</pre><br>x<sup>up</sup> y<sub>down</sub> "
                 L"<big>big</big> <small>small</small><br><a href=x>a link</a>");
  Save("bold_italic", L"plain <b>bold <i>bold italic <b>bolder</b></i></b> <em>em <i>not italic</i></em><br>"
                      L"<u>underline</u> <s>struck</s> <font style=o>overline</font><br>"
                      L"<center>centred line</center><br><right>right line</right>");
  Save("colors", L"<font color=red>red</font> <font color=#00aa00>green</font> <font color=navy>navy</font> "
                 L"<font bkgnd=yellow>on yellow</font><br><font face=Courier size=5>Courier, size 5</font>");
  Save("rule", L"above the rule<br><hr color=blue size=2><br><hr width=50% color=red><br>below");
  const std::wstring square = Square();
  Save("images", L"<middle>plain <bmp handle=" + square + L"> masked <bmp mask=magenta handle=" + square +
                   L"> shadow <bmp mask=magenta style=s handle=" + square + L"> grey <bmp style=g handle=" +
                   square + L"> half <bmp width=50% height=50% handle=" + square + L"></middle>");
  const std::wstring strip = Strip();
  Save("image_list", L"<middle>cells <ilst index=0 handle=" + strip + L" cx=16 cy=16><ilst index=2 handle=" + strip +
                       L" cx=16 cy=16><ilst index=3 style=s handle=" + strip + L" cx=16 cy=16></middle>");
  Save("table_spans", L"<table border=1 bordercolor=gray cellpadding=3>"
                      L"<tr><td colspan=2 rowspan=2 bgcolor=#ffe0e0>two by two</td><td>c</td></tr>"
                      L"<tr><td bgcolor=#e0e0ff>d</td></tr><tr><td>e</td><td>f</td><td>g</td></tr></table>");
  Save("table_borders", L"<table border=2 borderstyle=double bordercolor=navy cellpadding=4 cellspacing=2>"
                        L"<tr><td>double</td><td borderstyle=dotted border=1>dotted</td></tr>"
                        L"<tr><td borderstyle=dashed border=1>dashed</td><td align=right>right</td></tr></table>");
  Save("table_gradients",
       L"<table cellpadding=6 width=300><tr>"
       L"<td bgcolor=white bgendcolor=#4060c0 bgeffect=hgradient>horizontal</td>"
       L"<td bgcolor=white bgendcolor=#40c060 bgeffect=vgradient>vertical</td></tr>"
       L"<tr><td bgcolor=#c04040 bgmidcolor=white bgendcolor=#c04040 bgeffect=3hgradient>three colours</td>"
       L"<td bgcolor=#ffff80>solid <table border=1><tr><td>nested</td></tr></table></td></tr></table>");
}

} // namespace
