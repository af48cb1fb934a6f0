/*
 * Checks CPPDrawManager's colour effects, bitmap and icon painting, gradient and tiled fills, and
 * frames and lines by drawing into DIB sections or Surface objects and reading the pixels back.
 * TestBitmap builds a 32-bit top-down bitmap from a colour function, PixelsOf reads any bitmap
 * back top row first, and HalfIcon builds an icon from a TestBitmap and a mask. Each expected
 * value is traced from channel arithmetic, for example 76 as the grey of pure red. Each test makes
 * its own manager and deletes the GDI handles it creates.
 */
#include "skin/support/surface.h"

#include "skin/html/draw_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kMagenta = RGB(255, 0, 255);
const COLORREF kGrey = RGB(128, 128, 128);

// A COLORREF keeps red in its low byte, but a 32-bit DIB pixel keeps blue low and red in bits 16
// to 23, so the bytes are swapped: RGB(255, 0, 0) becomes 0x00FF0000.
DWORD AsPixel(COLORREF color)
{
  return (static_cast<DWORD>(GetRValue(color)) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

// A 32-bit bitmap whose pixel at (x, y) has the colour the function gives.
class TestBitmap
{
  public:
    TestBitmap(int width, int height, const std::function<COLORREF(int, int)> & color)
    {
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = width;
      // A negative height makes the DIB top-down, so row y starts at pixels[y * width], which the
      // loop below relies on.
      info.bmiHeader.biHeight = -height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      void * bits = nullptr;
      // The bits belong to the section and stay valid until the destructor deletes it.
      bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      DWORD * pixels = static_cast<DWORD *>(bits);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixels[y * width + x] = AsPixel(color(x, y));
    }
    ~TestBitmap() { DeleteObject(bitmap); }
    // Copies are deleted because each copy's destructor would delete the same handle again.
    TestBitmap(const TestBitmap &) = delete;
    TestBitmap & operator=(const TestBitmap &) = delete;
    // Converts implicitly so the object can be passed wherever an HBITMAP is taken, while keeping
    // ownership.
    operator HBITMAP() const { return bitmap; }

  private:
    HBITMAP bitmap;
};

// The pixels of a 32-bit bitmap, top row first.
std::vector<DWORD> PixelsOf(HBITMAP bitmap, int width, int height)
{
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // The cast to size_t comes before the multiplication, so the product is not computed in int.
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  HDC screen = GetDC(nullptr);
  // The screen DC only gives GetDIBits a device to convert through; the negative height in the
  // header returns rows top first.
  GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// An 8 by 8 icon: left half red and opaque, right half transparent.
HICON HalfIcon()
{
  // CreateIconIndirect makes its own copies of both bitmaps, so the colour bitmap can be destroyed
  // at scope end and the mask deleted right after; the caller owns the icon and must call
  // DestroyIcon.
  TestBitmap color(8, 8, [](int x, int) { return x < 4 ? kRed : RGB(0, 0, 0); });
  const WORD rows[8] = { 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F };
  HBITMAP mask = CreateBitmap(8, 8, 1, 1, rows);
  ICONINFO info = {};
  info.fIcon = TRUE;
  info.hbmColor = color;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  return icon;
}

// The grey results equal 255 times 0.299, 0.114 and 0.587, truncated. Each changed result has a
// clear top byte. ToDarker with 0.5 halves each channel (0x80 to 0x40), and 0.0 gives black.
// ToLighter with 0.5 multiplies by 1.5 (0x80 to 0xC0), and 1.0 doubles with a cap of 255 (0xC0 to
// 0xFF, 0x40 to 0x80). Factors of 1.0 and below zero for darker, or 0.0 and above 1.0 for lighter,
// return the input unchanged, top byte included.
TEST(DrawManagerPixels, EffectsPerChannel)
{
  struct Case
  {
    DWORD result;
    DWORD expected;
  } cases[] = {
    { CPPDrawManager::ToGrey(0xFFFF0000), 0x004C4C4C },  // red: 76
    { CPPDrawManager::ToGrey(0x000000FF), 0x001D1D1D },  // blue: 29
    { CPPDrawManager::ToGrey(0x0000FF00), 0x00959595 },  // green: 149
    { CPPDrawManager::ToInverse(0xFF102030), 0x00EFDFCF },
    { CPPDrawManager::ToDarker(0xFF804020, 0.5), 0x00402010 },
    { CPPDrawManager::ToDarker(0xFF804020, 0.0), 0x00000000 },
    { CPPDrawManager::ToDarker(0xFF804020, 1.0), 0xFF804020 },
    { CPPDrawManager::ToDarker(0xFF804020, -0.5), 0xFF804020 },
    { CPPDrawManager::ToLighter(0xFF804020, 0.5), 0x00C06030 },
    { CPPDrawManager::ToLighter(0xFFC08040, 1.0), 0x00FFFF80 },  // capped
    { CPPDrawManager::ToLighter(0xFF804020, 0.0), 0xFF804020 },
    { CPPDrawManager::ToLighter(0xFF804020, 1.5), 0xFF804020 },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.expected, c.result);
}

// Each result is the share of a box, centred on the pixel, that is white, and places outside the
// mask count as white. A corner's 3 by 3 box holds 4 mask pixels and 5 outside ones, which gives
// 5/9. An edge pixel's box holds 6 mask pixels and 3 outside ones, which gives 3/9.
TEST(DrawManagerPixels, SoftenedMaskIsTheBoxMeanWithWhiteOutside)
{
  // A 3 by 3 black mask; a 3 by 3 box sees 4 of it at a corner, all at
  // the centre.
  const std::vector<DWORD> mask(9, 0);
  const std::vector<double> coverage = CPPDrawManager::SoftenMask(mask.data(), 3, 3, 3, 3);
  ASSERT_EQ(9u, coverage.size());
  EXPECT_NEAR(5.0 / 9.0, coverage[0], 1e-9);
  EXPECT_NEAR(3.0 / 9.0, coverage[1], 1e-9);
  EXPECT_NEAR(0.0, coverage[4], 1e-9);

  // A white mask covers nothing; a depth below one is one.
  const std::vector<DWORD> white(6, 0xFFFFFF);
  for (double value : CPPDrawManager::SoftenMask(white.data(), 3, 2, 5, 0))
    EXPECT_NEAR(1.0, value, 1e-9);
}

TEST(DrawManagerBitmaps, EffectBitmapAppliesMaskEffectsAndInversion)
{
  CPPDrawManager manager;
  TestBitmap source(2, 1, [](int x, int) { return x == 0 ? kMagenta : kRed; });
  struct Case
  {
    DWORD effects;
    BOOL useMask;
    COLORREF fill;
    DWORD first;
    DWORD second;
  } cases[] = {
    { 0, TRUE, kWhite, 0, AsPixel(kRed) },
    { 0, FALSE, kWhite, AsPixel(kMagenta), AsPixel(kRed) },
    { CPPDrawManager::EffectGrey, TRUE, kWhite, 0, 0x4C4C4C },
    { CPPDrawManager::EffectDarker, TRUE, kWhite, 0, 0xBF0000 },
    { CPPDrawManager::EffectMask, TRUE, kWhite, 0xFFFFFF, 0 },
    { CPPDrawManager::EffectMask, FALSE, kWhite, 0, 0 },
    { CPPDrawManager::EffectMask, TRUE, ~kGrey & 0xFFFFFF, 0xFFFFFF, 0x808080 },
    { CPPDrawManager::EffectInverse, TRUE, kWhite, 0xFFFFFF, 0x00FFFF },
  };
  for (const Case & c : cases) {
    HBITMAP made = manager.MakeEffectBitmap(source, 2, 1, c.effects, c.useMask, kMagenta, c.fill);
    ASSERT_NE(nullptr, made);
    const std::vector<DWORD> pixels = PixelsOf(made, 2, 1);
    // Only the three colour bytes are compared; the top byte of a 32-bit pixel is ignored.
    EXPECT_EQ(c.first, pixels[0] & 0xFFFFFF) << std::hex << c.effects;
    EXPECT_EQ(c.second, pixels[1] & 0xFFFFFF) << std::hex << c.effects;
    DeleteObject(made);
  }
  // A zero width gives no bitmap, and measuring a null bitmap gives zero.
  EXPECT_EQ(nullptr, manager.MakeEffectBitmap(source, 0, 1, 0, FALSE, 0, 0));
  EXPECT_EQ(2, manager.MeasureBitmap(source).cx);
  EXPECT_EQ(0, manager.MeasureBitmap(nullptr).cx);
}

TEST(DrawManagerBitmaps, MaskColourShowsTheBackgroundAndScales)
{
  CPPDrawManager manager;
  TestBitmap source(4, 4, [](int x, int) { return x < 2 ? kRed : kMagenta; });
  Surface surface(20, 20, kBlue);
  // The 4 by 4 picture lands at (1, 1), so columns 1 and 2 are red and the magenta columns 3 and 4
  // keep the blue background.
  EXPECT_TRUE(manager.PaintBitmap(surface.Dc(), 1, 1, 4, 4, source, TRUE, kMagenta, 0, FALSE, 0, 0, 0, 0, 0));
  EXPECT_EQ(kRed, surface.At(1, 1));
  EXPECT_EQ(kRed, surface.At(2, 4));
  EXPECT_EQ(kBlue, surface.At(3, 1));
  EXPECT_EQ(kBlue, surface.At(4, 4));

  // Stretched to twice the size and greyed.
  EXPECT_TRUE(manager.PaintBitmap(surface.Dc(), 10, 10, 8, 8, source, TRUE, kMagenta, CPPDrawManager::EffectGrey,
                                  FALSE, 0, 0, 0, 0, 0));
  // Stretched from 4 to 8 pixels wide, source columns 0 and 1 cover x 10 to 13. They are greyed to
  // 76, and from x 14 on the masked magenta leaves blue.
  EXPECT_EQ(RGB(76, 76, 76), surface.At(13, 17));
  EXPECT_EQ(kBlue, surface.At(14, 10));
  EXPECT_FALSE(manager.PaintBitmap(surface.Dc(), 0, 0, 4, 4, nullptr, FALSE, 0, 0, FALSE, 0, 0, 0, 0, 0));
}

TEST(DrawManagerBitmaps, ShadowDarkensOrMovesThePicture)
{
  CPPDrawManager manager;
  TestBitmap source(4, 4, [](int x, int y) { return x == 3 && y == 3 ? kMagenta : kRed; });

  // A hard shadow in grey 128 halves the white background beside the picture.
  Surface hard(10, 10, kWhite);
  // The shadow is the 4 by 4 picture moved by (2, 2), so it covers 2 to 5. At (3, 2) the picture
  // lies over it, (4, 4) is shadow only, and (5, 5) falls under the magenta source pixel (3, 3),
  // which casts none.
  manager.PaintBitmap(hard.Dc(), 0, 0, 4, 4, source, TRUE, kMagenta, CPPDrawManager::EffectShadow, TRUE, 2, 2, 0, 0,
                      kGrey);
  EXPECT_EQ(kRed, hard.At(3, 2));
  EXPECT_NEAR(128, GetRValue(hard.At(4, 4)), 1);
  EXPECT_EQ(GetRValue(hard.At(4, 4)), GetBValue(hard.At(4, 4)));
  EXPECT_EQ(kWhite, hard.At(5, 5));  // under the picture's transparent corner
  EXPECT_EQ(kWhite, hard.At(6, 6));

  // Without a shadow effect the picture itself moves.
  Surface moved(10, 10, kWhite);
  // Without EffectShadow the same offset of (2, 3) moves the picture itself.
  manager.PaintBitmap(moved.Dc(), 0, 0, 4, 4, source, TRUE, kMagenta, 0, TRUE, 2, 3, 0, 0, kGrey);
  EXPECT_EQ(kWhite, moved.At(0, 0));
  EXPECT_EQ(kRed, moved.At(2, 3));

  // A soft shadow fades out over its depth: a 10 by 10 picture, depth 3,
  // shadowed 12 pixels to the right of it.
  TestBitmap block(10, 10, [](int, int) { return kRed; });
  Surface soft(24, 10, kWhite);
  // A shaded pixel is 255 minus 127 times its dark share, truncated. One ninth gives 240.9, which
  // becomes 240, and four ninths gives 198.6, which becomes 198. Well inside the shadow the whole
  // box is dark, which gives about 128.
  manager.PaintBitmap(soft.Dc(), 0, 0, 10, 10, block, FALSE, 0, CPPDrawManager::EffectSoftShadow, TRUE, 12, 0, 3, 3,
                      kGrey);
  EXPECT_EQ(240, GetRValue(soft.At(12, 0)));  // sees 1 of its 9 box pixels dark
  EXPECT_EQ(198, GetRValue(soft.At(13, 1)));  // sees 4
  EXPECT_NEAR(128, GetRValue(soft.At(17, 5)), 1);
  EXPECT_EQ(kWhite, soft.At(11, 5));
}

// In HalfIcon's picture, columns 0 to 3 are red. Drawn at 8 pixels, (6, 1) shows the blue behind
// the transparent half. Scaled to 16 at x 10, the red and now grey columns are 10 to 17, so 16 is
// grey and 19 is blue.
TEST(DrawManagerIcons, IconsDrawThroughTheirMaskAtAnySize)
{
  CPPDrawManager manager;
  HICON icon = HalfIcon();
  ASSERT_NE(nullptr, icon);
  const SIZE size = manager.MeasureIcon(icon);
  EXPECT_EQ(8, size.cx);
  EXPECT_EQ(8, size.cy);
  EXPECT_EQ(0, manager.MeasureIcon(nullptr).cx);

  Surface surface(40, 20, kBlue);
  EXPECT_TRUE(manager.PaintIcon(surface.Dc(), 0, 0, 8, 8, icon, 0, FALSE, 0, 0, 0, 0, 0));
  EXPECT_EQ(kRed, surface.At(1, 1));
  EXPECT_EQ(kBlue, surface.At(6, 1));

  EXPECT_TRUE(manager.PaintIcon(surface.Dc(), 10, 0, 16, 16, icon, CPPDrawManager::EffectGrey, FALSE, 0, 0, 0, 0, 0));
  EXPECT_EQ(RGB(76, 76, 76), surface.At(16, 14));
  EXPECT_EQ(kBlue, surface.At(19, 14));

  // ResizeIcon returns a new icon that the caller destroys; the original stays valid.
  HICON resized = manager.ResizeIcon(icon, 16, 16);
  ASSERT_NE(nullptr, resized);
  EXPECT_EQ(16, manager.MeasureIcon(resized).cx);
  DestroyIcon(resized);
  EXPECT_FALSE(manager.PaintIcon(surface.Dc(), 0, 0, 8, 8, nullptr, 0, FALSE, 0, 0, 0, 0, 0));
  DestroyIcon(icon);
}

TEST(DrawManagerFills, GradientsRunOverBandsOfTheRectangle)
{
  CPPDrawManager manager;
  const COLORREF black = RGB(0, 0, 0);
  Surface surface(100, 30, kWhite);

  // Out from the middle: 0 to 255 over the left 50 pixels and back. At 50
  // pixels band 0 is empty: the first pixel has band 1's colour.
  const RECT middle = { 0, 0, 100, 10 };
  // The colour of band k is k times 255 / 64, truncated: band 1 gives 3 and band 63 gives 251.
  // Across 50 pixels, 64 bands leave 14 of them empty, and each of the 50 pixels gets a different
  // colour.
  manager.PaintBackground(surface.Dc(), CPPDrawManager::BackHorizontalMiddle, middle, black, 0, kRed);
  EXPECT_EQ(RGB(3, 0, 0), surface.At(0, 5));
  EXPECT_EQ(RGB(251, 0, 0), surface.At(49, 5));  // band 63 of 64
  EXPECT_EQ(RGB(251, 0, 0), surface.At(50, 5));
  EXPECT_EQ(RGB(3, 0, 0), surface.At(99, 5));
  std::set<COLORREF> left;
  for (int x = 0; x < 50; ++x)
    left.insert(surface.At(x, 5));
  EXPECT_EQ(50u, left.size());  // 14 bands are empty at this width

  // Three colours down, 10 pixels a half (bands 0 to 5 empty): begin,
  // middle at the split, towards the end.
  const RECT three = { 0, 10, 10, 30 };
  // Each half is 10 rows and bands 0 to 5 are empty, so each half starts at band 6: 255 minus 23.9
  // gives 231 for red, and 23.9 gives 23 for blue.
  manager.PaintBackground(surface.Dc(), CPPDrawManager::BackVerticalThree, three, kRed, black, kBlue);
  EXPECT_EQ(RGB(231, 0, 0), surface.At(5, 10));
  EXPECT_EQ(RGB(0, 0, 23), surface.At(5, 20));
  EXPECT_EQ(RGB(0, 0, 251), surface.At(5, 29));  // band 63 of 64

  // Anything else fills solid with the begin colour.
  const RECT solid = { 20, 10, 30, 30 };
  // Effect 9 is not one of the gradient kinds, so the rectangle is filled with the begin colour
  // and its right edge at 30 stays white.
  manager.PaintBackground(surface.Dc(), 9, solid, kBlue, kRed, kRed);
  EXPECT_EQ(kBlue, surface.At(29, 29));
  EXPECT_EQ(kWhite, surface.At(30, 29));
}

TEST(DrawManagerFills, TilesAreCutAtTheRectangle)
{
  CPPDrawManager manager;
  Surface tile(2, 2, kRed);
  SetPixel(tile.Dc(), 1, 1, kBlue);
  Surface surface(8, 8, kWhite);
  // Tiles repeat from the destination origin (1, 1), so tile pixel (1, 1) lands at (2, 2) and (4,
  // 4). The area ends at 5 on both axes, cutting the third tile to its first pixel.
  manager.RepeatBlit(surface.Dc(), 1, 1, 5, 5, tile.Dc(), 0, 0, 2, 2);
  EXPECT_EQ(kRed, surface.At(1, 1));
  EXPECT_EQ(kBlue, surface.At(2, 2));
  EXPECT_EQ(kBlue, surface.At(4, 4));
  EXPECT_EQ(kRed, surface.At(5, 5));
  EXPECT_EQ(kWhite, surface.At(6, 5));
  EXPECT_EQ(kWhite, surface.At(5, 6));
  EXPECT_EQ(kWhite, surface.At(0, 0));
  // A zero tile width must return without drawing rather than loop.
  manager.RepeatBlit(surface.Dc(), 0, 0, 8, 8, tile.Dc(), 0, 0, 0, 2);  // no tile: nothing, no hang
  EXPECT_EQ(kWhite, surface.At(0, 0));
}

TEST(DrawManagerLines, DoubleFrameDrawsTwoNestedFrames)
{
  CPPDrawManager manager;
  Surface surface(12, 12, kWhite);
  const RECT rect = { 0, 0, 10, 10 };
  // The outer frame lies on the rectangle's edge, red on the top and left and blue on the bottom
  // and right. The inner frame sits 2 pixels in, at 2 and 7, leaving white gaps at 1 and 3. The
  // right and bottom edges at 10 stay white.
  manager.PaintFrame(surface.Dc(), rect, kRed, kBlue, CPPDrawManager::PenDouble, 1);
  struct Probe
  {
    int x;
    int y;
    COLORREF color;
  } probes[] = {
    { 0, 0, kRed }, { 5, 0, kRed }, { 0, 5, kRed }, { 0, 9, kRed }, { 9, 0, kBlue }, { 9, 5, kBlue },
    { 5, 9, kBlue }, { 1, 5, kWhite }, { 2, 5, kRed }, { 5, 2, kRed }, { 7, 5, kBlue }, { 5, 7, kBlue },
    { 3, 5, kWhite }, { 10, 5, kWhite }, { 5, 10, kWhite },
  };
  for (const Probe & p : probes)
    EXPECT_EQ(p.color, surface.At(p.x, p.y)) << p.x << "," << p.y;

  Surface none(12, 12, kWhite);
  manager.PaintFrame(none.Dc(), rect, kRed, kBlue, CPPDrawManager::PenNone, 1);
  manager.PaintFrame(none.Dc(), rect, kRed, kBlue, CPPDrawManager::PenSolid, 0);
  // PenNone, and any pen of width 0, draw nothing, so all 144 pixels of the 12 by 12 surface stay
  // white.
  EXPECT_EQ(144, none.Count(kWhite));
}

TEST(DrawManagerLines, DoubleLinesAreOffsetByTwiceTheWidth)
{
  CPPDrawManager manager;
  Surface surface(12, 12, kWhite);
  // With width 1, the second line of a double pair runs 2 pixels away: y 1 and 3 for the
  // horizontal line, x 1 and 3 for the vertical one.
  manager.PaintLine(surface.Dc(), 0, 1, 10, 1, kRed, CPPDrawManager::PenDouble, 1);
  manager.PaintLine(surface.Dc(), 1, 5, 1, 11, kBlue, CPPDrawManager::PenDouble, 1);
  EXPECT_EQ(kRed, surface.At(5, 1));
  EXPECT_EQ(kWhite, surface.At(5, 2));
  EXPECT_EQ(kRed, surface.At(5, 3));
  EXPECT_EQ(kBlue, surface.At(1, 8));
  EXPECT_EQ(kWhite, surface.At(2, 8));
  EXPECT_EQ(kBlue, surface.At(3, 8));
  manager.PaintLine(surface.Dc(), 0, 10, 10, 10, kRed, CPPDrawManager::PenNone, 1);
  EXPECT_EQ(kWhite, surface.At(5, 10));
}

} // namespace
