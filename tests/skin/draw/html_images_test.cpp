/*
 * Tests how the HTML drawer measures and paints pictures given by a bitmap handle, an icon handle,
 * a file or an image-list cell. The fixture builds pictures and measures one tag with Shown.
 * Drawing tests then paint the markup into the shared surface and check pixels at known points.
 * Icons made by the fixture are kept in a list and destroyed when the fixture goes, so a test can
 * first check that the drawer left them alive.
 */
#include "html_drawer_fixture.h"

#include <fstream>

namespace {

class HtmlImages : public HtmlDrawerTest
{
  protected:
    // The drawn size of a picture alone on its line: the measured size less
    // the drawer's two pixels.
    SIZE Shown(const std::wstring & markup)
    {
      // Measure reports the picture plus two pixels in each direction, so a 40 by 20 bitmap
      // measures 42 by 22 and Shown returns 40 by 20.
      SIZE size = Measure(markup);
      size.cx -= 2;
      size.cy -= 2;
      return size;
    }
    // With nothing to draw, a line is still as tall as the font's tmHeight, which is what the
    // tests expect from an unusable picture.
    int EmptyLineHeight() const { return Metrics().tmHeight; }

    // A 16 by 16 icon of one colour.
    HICON Icon(COLORREF color)
    {
      ICONINFO info = {};
      info.fIcon = TRUE;
      info.hbmColor = Bitmap(16, 16, color);
      // An all-zero AND mask marks every pixel opaque, so the colour bitmap shows unchanged; 32
      // bytes are 16 rows of 2 bytes for a 16-pixel-wide monochrome bitmap.
      static const BYTE opaque[32] = {};
      info.hbmMask = CreateBitmap(16, 16, 1, 1, opaque);
      HICON icon = CreateIconIndirect(&info);
      // CreateIconIndirect makes its own copies of the bitmaps it is given, so the mask can be
      // deleted at once.
      DeleteObject(info.hbmMask);
      // Recorded so the destructor destroys it.
      icons.push_back(icon);
      return icon;
    }
    ~HtmlImages() override
    {
      for (HICON icon : icons)
        DestroyIcon(icon);
    }
    std::vector<HICON> icons;
};

TEST_F(HtmlImages, BitmapSizesFromPercentagesPixelsAndShadow)
{
  HBITMAP wide = Bitmap(40, 20, RGB(0, 0, 255));
  const std::wstring handle = L" handle=" + Handle(wide);
  struct Case
  {
    std::wstring attributes;
    int width;
    int height;
  };
  // Percentages scale the bitmap's own size: 50% of 40 is 20 wide, and height=200% of 20 is 40,
  // while width=10 is taken as pixels. The style s adds 4 to each total (40+4, 20+4), and the
  // letters g, d and l leave the size alone.
  const Case cases[] = {
    { L"", 40, 20 },
    { L" width=50%", 20, 20 },
    { L" width=10 height=200%", 10, 40 },
    { L" style=s", 44, 24 },        // the shadow's offsets
    { L" hotstyle=s", 44, 24 },     // space even for the hot look
    { L" style=gdl", 40, 20 },
    { L" width=0", 0, 20 },  // the height still counts for the line
  };
  for (const Case & c : cases) {
    const SIZE size = Shown(L"<bmp" + handle + c.attributes + L">");
    // The attributes are narrowed to bytes only for the failure message; every case here is plain
    // ASCII.
    EXPECT_EQ(c.width, size.cx) << std::string(c.attributes.begin(), c.attributes.end());
    EXPECT_EQ(c.height, size.cy) << std::string(c.attributes.begin(), c.attributes.end());
  }
}

TEST_F(HtmlImages, PicturesWithoutAUsableSourceShowNothing)
{
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // Each tag lacks a source the drawer accepts: no handle, only a DLL name or id, a handle to
  // nothing or to the wrong kind of object, a path that is absolute, climbs above the program
  // folder or names a network share, an unknown resource id, or an image list with no handle.
  const std::wstring tags[] = {
    L"<bmp>",
    L"<bmp srcdll=x.dll>",
    L"<bmp iddll=5>",
    L"<bmp handle=12345>",                           // no such object
    L"<bmp handle=" + Handle(brush) + L">",          // not a bitmap
    L"<icon handle=" + Handle(Bitmap(16, 16, 0)) + L">",  // not an icon
    L"<bmp file=c:\\windows\\x.bmp>",                // not below the program
    L"<bmp file=..\\x.bmp>",
    L"<bmp file=pictures\\..\\..\\x.bmp>",
    L"<bmp file=\\\\server\\share\\x.bmp>",
    L"<bmp idres=4711>",                              // no such resource
    L"<ilst>",                                        // no image list
  };
  for (const std::wstring & tag : tags) {
    const SIZE size = Shown(tag);
    EXPECT_EQ(0, size.cx) << std::string(tag.begin(), tag.end());
    // Nothing is drawn, so the width is 0 but the line keeps the font's height.
    EXPECT_EQ(EmptyLineHeight(), size.cy) << std::string(tag.begin(), tag.end());
  }
  // The brush is freed only after every tag has been measured, since one tag names it.
  DeleteObject(brush);
}

TEST_F(HtmlImages, ABitmapFromTheMarkupIsDrawnAndKept)
{
  HBITMAP blue = Bitmap(10, 10, RGB(0, 0, 255));
  const std::wstring text = L"<top><bmp handle=" + Handle(blue) + L"></top>";
  // As in each drawing test here, the text is measured before DrawText paints it at the top of the
  // surface.
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 100, 100 });
  // The 10 by 10 bitmap covers pixels 0 to 9, so (10,10) lies past it and stays white.
  EXPECT_EQ(RGB(0, 0, 255), surface.At(0, 0));
  EXPECT_EQ(RGB(0, 0, 255), surface.At(9, 9));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(10, 10));
  // The handle still names a bitmap after drawing, so the drawer did not delete it.
  EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(blue)));

  // The mask colour is left out.
  HBITMAP magenta = Bitmap(10, 10, RGB(255, 0, 255));
  const std::wstring masked = L"<top><bmp mask=magenta handle=" + Handle(magenta) + L"></top>";
  Surface other(40, 40, RGB(255, 255, 255));
  drawer.DrawText(other.Dc(), masked, RECT{ 0, 0, 40, 40 });
  // With magenta named as the mask colour every pixel is left out, so all 1600 pixels of the fresh
  // 40 by 40 surface stay white.
  EXPECT_EQ(40 * 40, other.Count(RGB(255, 255, 255)));
}

TEST_F(HtmlImages, AFileBelowTheProgramFolderIsRead)
{
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder = module;
  // Cut after the last slash so the folder keeps its trailing separator.
  folder.erase(folder.find_last_of(L"\\/") + 1);
  const std::wstring path = folder + L"html_image_test.bmp";
  // A 2 by 3 pixel 24-bit BMP.
  const unsigned char bmp[] = {
    'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 24, 0,
    0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0,
  };
  // CREATE_ALWAYS replaces a file left by an earlier run.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, bmp, sizeof(bmp), &written, nullptr);
  CloseHandle(file);

  // The name is given in another case than the file was written with, and the file is still found.
  const SIZE size = Shown(L"<bmp file=HTML_image_test.bmp>");
  EXPECT_EQ(2, size.cx);
  EXPECT_EQ(3, size.cy);
  // At 500% the 2 by 3 picture is drawn 10 by 15, so (5,7) lies inside it.
  const std::wstring text = L"<top><bmp file=html_image_test.bmp width=500% height=500%></top>";
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 100, 100 });
  EXPECT_EQ(RGB(255, 0, 0), surface.At(5, 7));
  DeleteFileW(path.c_str());
}

TEST_F(HtmlImages, IconsShowAtTheirOwnSize)
{
  HICON icon = Icon(RGB(0, 128, 0));
  const SIZE size = Shown(L"<icon handle=" + Handle(icon) + L">");
  EXPECT_EQ(16, size.cx);
  EXPECT_EQ(16, size.cy);
  const std::wstring text = L"<top><icon handle=" + Handle(icon) + L"></top>";
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 100, 100 });
  EXPECT_EQ(RGB(0, 128, 0), surface.At(8, 8));
  ICONINFO info = {};
  // GetIconInfo succeeds only on a live icon; the bitmaps it returns are copies the caller must
  // free.
  ASSERT_TRUE(GetIconInfo(icon, &info));  // not destroyed by the drawer
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(HtmlImages, ImageListCellsComeFromTheGrid)
{
  // Four 16 by 16 cells in a row: red, green, blue, black.
  HBITMAP strip = Bitmap(64, 16, RGB(255, 0, 0));
  HDC memory = CreateCompatibleDC(Dc());
  HGDIOBJ old = SelectObject(memory, strip);
  const COLORREF colors[] = { RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0) };
  // Cell 0 keeps the red fill; cells 1 to 3 are painted with colors[cell - 1].
  for (int cell = 1; cell < 4; ++cell) {
    RECT place = { cell * 16, 0, cell * 16 + 16, 16 };
    HBRUSH brush = CreateSolidBrush(colors[cell - 1]);
    FillRect(memory, &place, brush);
    DeleteObject(brush);
  }
  // The strip is deselected before the memory DC is deleted, so it can later be selected into
  // another DC for drawing.
  SelectObject(memory, old);
  DeleteDC(memory);

  // cx and cy set the cell size, so the 64-pixel-wide strip holds cells 0 to 3.
  const std::wstring source = L" handle=" + Handle(strip) + L" cx=16 cy=16";
  // width=50% halves the 16-pixel cell to 8, and the height stays 16.
  const SIZE shown = Shown(L"<ilst index=3 width=50%" + source + L">");
  EXPECT_EQ(8, shown.cx);
  EXPECT_EQ(16, shown.cy);
  EXPECT_EQ(0, Shown(L"<ilst index=4" + source + L">").cx);  // past the last cell
  // The cx=0 placed after the first cx leaves a zero-width cell, so nothing is shown.
  EXPECT_EQ(0, Shown(L"<ilst index=1" + source + L" cx=0>").cx);
  const std::wstring text = L"<top><ilst index=2" + source + L"><ilst index=3" + source + L"></top>";
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 100, 100 });
  // Cell 2 (blue) is drawn at x 0 to 15 and cell 3 (black) at 16 to 31, so x 40 lies past both.
  EXPECT_EQ(RGB(0, 0, 255), surface.At(8, 8));
  EXPECT_EQ(RGB(0, 0, 0), surface.At(24, 8));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(40, 8));
}

TEST_F(HtmlImages, StyleLettersGiveEffectFlags)
{
  EXPECT_EQ(DWORD(CPPDrawManager::EffectGrey | CPPDrawManager::EffectDarker | CPPDrawManager::EffectLighter),
            drawer.GetImageStyleFlags(L"gdlx"));
  EXPECT_EQ(DWORD(CPPDrawManager::EffectSoftShadow), drawer.GetImageStyleFlags(L"s"));
  drawer.SetImageShadow(4, 4, 50, false, 7, 7);
  EXPECT_EQ(DWORD(CPPDrawManager::EffectShadow), drawer.GetImageStyleFlags(L"s"));
  drawer.SetImageShadow(0, 0, 150, false, 7, 7);
  EXPECT_EQ(0u, drawer.GetImageStyleFlags(L"s"));  // no offset, no shadow
}

TEST_F(HtmlImages, AShadowDarkensBesideThePicture)
{
  HBITMAP blue = Bitmap(16, 16, RGB(0, 0, 255));
  const std::wstring text = L"<top><bmp style=s handle=" + Handle(blue) + L"></top>";
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 100, 100 });
  EXPECT_EQ(RGB(0, 0, 255), surface.At(2, 2));
  const COLORREF shade = surface.At(17, 12);
  EXPECT_LT(GetRValue(shade), 255);
  EXPECT_EQ(GetRValue(shade), GetGValue(shade));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(40, 40));
}

} // namespace
