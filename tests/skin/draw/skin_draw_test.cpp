/*
 * Tests the skin drawing routines against a small in-memory skin: image parts at natural size,
 * tiled, stretched or mirrored, frames cut at their margins, keyed transparency, regions built
 * from bitmaps, shadowed text and colour triplets. Before each test the SkinWithImage fixture adds
 * one 6 by 2 image to a CSkinDataMan. Part and Frame name a source rectangle in that image with a
 * drawing mode, and each test draws into a Surface and reads pixels back as COLORREF values. A
 * part that cannot be drawn fills the target with the given colour only when the fill flag is set.
 */
#include "skin/support/surface.h"

#include "skin/data/resource_data.h"
#include "skin/data/skin_gdi.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/skin_draw.h"
#include "skin/system/system_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Green = RGB(0, 255, 0), White = RGB(255, 255, 255);
// Key is the colour left transparent by keyed drawing and regions; Grey is the fill colour passed
// to the drawing calls.
const COLORREF Key = RGB(255, 0, 255), Grey = RGB(90, 90, 90);

// A skin with one image "strip.bmp", 6 by 2: red, blue, red, blue, key, key
// in the top row; the bottom row all green.
class SkinWithImage : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      auto image = std::make_unique<CImageSkinData>();
      strcpy(image->name, "strip.bmp");
      // A 24-bit bitmap image of 6 by 2 pixels.
      image->image.Create(6, 2, 24, CDibImage::TypeBMP);
      const COLORREF top[6] = { Red, Blue, Red, Blue, Key, Key };
      for (int x = 0; x < 6; ++x) {
        // Image rows are stored bottom-up: y 1 is the top row.
        image->image.SetPixelColor(x, 1, Quad(top[x]));
        // The bottom row is stored at y 0.
        image->image.SetPixelColor(x, 0, Quad(Green));
      }
      // The skin takes ownership of the image.
      skin.AddImage(std::move(image));
    }

    static RGBQUAD Quad(COLORREF color)
    {
      // RGBQUAD holds blue, green, red and a reserved byte, the reverse of COLORREF's byte order.
      return RGBQUAD{ GetBValue(color), GetGValue(color), GetRValue(color), 0 };
    }

    // Source right and bottom are exclusive. As the tests use them, mode 0 draws at natural size,
    // 1 tiles and 2 stretches.
    static SkinImagePart Part(int left, int top, int right, int bottom, int32_t mode, const char * name = "strip.bmp")
    {
      SkinImagePart part = {};
      strcpy(part.name, name);
      part.source = RECT{ left, top, right, bottom };
      part.mode = mode;
      return part;
    }

    // A row of the surface as colours.
    static std::vector<COLORREF> Row(const Surface & surface, int y, int width)
    {
      std::vector<COLORREF> row;
      for (int x = 0; x < width; ++x)
        row.push_back(surface.At(x, y));
      return row;
    }

    CSkinDataMan skin;
};

TEST_F(SkinWithImage, NaturalSizeShowsTheTopLeftPortionThatFits)
{
  Surface small(8, 4, White);
  // The 2 by 1 target shows only the source's top-left red and blue; the rest of the 4 by 2 source
  // is cut.
  SkinDrawImagePart(&skin, small.Dc(), RECT{ 1, 1, 3, 2 }, Part(0, 0, 4, 2, 0), Grey, true, false);
  EXPECT_EQ((std::vector<COLORREF>{ White, Red, Blue, White }), Row(small, 1, 4));
  EXPECT_EQ(White, small.At(1, 2)) << "one row fits";

  Surface large(8, 4, White);
  // In a larger target the 4 by 2 source is drawn once: column 4 stays white and the green bottom
  // row lands at y 1.
  SkinDrawImagePart(&skin, large.Dc(), RECT{ 0, 0, 8, 4 }, Part(0, 0, 4, 2, 0), Grey, true, false);
  EXPECT_EQ((std::vector<COLORREF>{ Red, Blue, Red, Blue, White }), Row(large, 0, 5));
  EXPECT_EQ(Green, large.At(3, 1));
  EXPECT_EQ(White, large.At(0, 2)) << "the rest stays untouched";
}

TEST_F(SkinWithImage, TilesCutAtTheEdgesAndStretchesScale)
{
  Surface tiled(5, 3, White);
  // The red, blue tile repeats across 5 pixels and the last tile is cut after its red; row 2 is
  // the third row of tiles.
  SkinDrawImagePart(&skin, tiled.Dc(), RECT{ 0, 0, 5, 3 }, Part(0, 0, 2, 1, 1), Grey, true, false);
  EXPECT_EQ((std::vector<COLORREF>{ Red, Blue, Red, Blue, Red }), Row(tiled, 2, 5));

  Surface stretched(4, 2, White);
  // Stretching 2 by 1 to 4 by 2 doubles each source pixel.
  SkinDrawImagePart(&skin, stretched.Dc(), RECT{ 0, 0, 4, 2 }, Part(0, 0, 2, 1, 2), Grey, true, false);
  EXPECT_EQ((std::vector<COLORREF>{ Red, Red, Blue, Blue }), Row(stretched, 1, 4));

  // Mirrored tiles run right to left.
  Surface mirrored(2, 1, White);
  SkinDrawImagePart(&skin, mirrored.Dc(), RECT{ 0, 0, 2, 1 }, Part(0, 0, 2, 1, 1), Grey, true, true);
  EXPECT_EQ((std::vector<COLORREF>{ Blue, Red }), Row(mirrored, 0, 2));
}

TEST_F(SkinWithImage, MissingPicturesFillOnlyWhenAsked)
{
  struct Case { CSkinDataMan * skin; SkinImagePart part; };
  // No skin, an unknown name, a zero-width source (left 2, right 2) and an empty name: none can be
  // drawn.
  const Case cases[] = {
    { nullptr, Part(0, 0, 2, 1, 2) },
    { &skin, Part(0, 0, 2, 1, 2, "none.bmp") },
    { &skin, Part(2, 0, 2, 1, 2) },
    { &skin, Part(0, 0, 2, 1, 2, "") },
  };
  for (const Case & c : cases) {
    Surface filled(3, 3, White);
    SkinDrawImagePart(c.skin, filled.Dc(), RECT{ 0, 0, 2, 2 }, c.part, Grey, true, false);
    // With fill set, all 4 pixels of the 2 by 2 target are grey. Without it, all 9 surface pixels
    // stay white.
    EXPECT_EQ(4, filled.Count(Grey));
    Surface untouched(3, 3, White);
    SkinDrawImagePart(c.skin, untouched.Dc(), RECT{ 0, 0, 2, 2 }, c.part, Grey, false, false);
    EXPECT_EQ(9, untouched.Count(White));
  }
  EXPECT_TRUE(SkinImagePartIsEmpty(Part(2, 0, 2, 1, 0)));
  EXPECT_TRUE(SkinImagePartIsEmpty(Part(0, 0, 2, 1, 0, "")));
  EXPECT_FALSE(SkinImagePartIsEmpty(Part(0, 0, 1, 1, 0)));
}

TEST_F(SkinWithImage, StretchedMirrorShiftsOnePixelOnTheOldSystemClass)
{
  // The OS class is global to the engine and is restored before any check, so later tests see the
  // saved value.
  int saved = SkinEngineOsClass();
  SkinSetEngineOsClass(SkinOs2000);
  Surface shifted(5, 1, White);
  SkinDrawImagePart(&skin, shifted.Dc(), RECT{ 0, 0, 4, 1 }, Part(0, 0, 2, 1, 2), Grey, true, true);
  SkinSetEngineOsClass(SkinOsNT);
  Surface plain(5, 1, White);
  SkinDrawImagePart(&skin, plain.Dc(), RECT{ 0, 0, 4, 1 }, Part(0, 0, 2, 1, 2), Grey, true, true);
  SkinSetEngineOsClass(saved);
  // On SkinOs2000 the same stretched mirror lands one pixel to the right.
  EXPECT_EQ((std::vector<COLORREF>{ White, Red, Red, Blue, Blue }), Row(shifted, 0, 5));
  EXPECT_EQ((std::vector<COLORREF>{ Red, Red, Blue, Blue, White }), Row(plain, 0, 5));
}

// A framed image over the top row: margins of one pixel left and right.
SkinImageFrame Frame(int32_t edgeMode, RECT margins)
{
  SkinImageFrame frame = {};
  strcpy(frame.name, "strip.bmp");
  frame.source = RECT{ 0, 0, 4, 1 };
  frame.margins = margins;
  frame.edgeMode = edgeMode;
  return frame;
}

TEST_F(SkinWithImage, FramesCutAtTheirMarginsByEdgeMode)
{
  // Centre source: blue, red. Edge mode 0 tiles it, 3 stretches it.
  Surface tiled(8, 1, White);
  SkinDrawImageFrame(&skin, tiled.Dc(), RECT{ 0, 0, 8, 1 }, Frame(0, RECT{ 1, 0, 1, 0 }), Grey, true, false);
  // Tiling the two-pixel centre over the 6 inner pixels gives blue, red three times between the
  // red and blue edges.
  EXPECT_EQ((std::vector<COLORREF>{ Red, Blue, Red, Blue, Red, Blue, Red, Blue }), Row(tiled, 0, 8));
  Surface stretched(8, 1, White);
  SkinDrawImageFrame(&skin, stretched.Dc(), RECT{ 0, 0, 8, 1 }, Frame(3, RECT{ 1, 0, 1, 0 }), Grey, true, false);
  // Stretching the two-pixel centre to 6 pixels gives three of each colour.
  EXPECT_EQ((std::vector<COLORREF>{ Red, Blue, Blue, Blue, Red, Red, Red, Blue }), Row(stretched, 0, 8));

  // Margins of 0 draw only the centre: the whole source stretched (mode 1).
  Surface centre(8, 1, White);
  SkinDrawImageFrame(&skin, centre.Dc(), RECT{ 0, 0, 8, 1 }, Frame(1, RECT{}), Grey, true, false);
  // Without margins the whole 4-pixel source stretches to 8, two of each pixel.
  EXPECT_EQ((std::vector<COLORREF>{ Red, Red, Blue, Blue, Red, Red, Blue, Blue }), Row(centre, 0, 8));

  // Edge mode 8: the centre in strips of its source width, stretched.
  Surface strips(7, 1, White);
  // The 5 centre pixels split into strips of 2, 2 and 1, each holding the blue, red centre
  // stretched or squeezed.
  SkinDrawImageFrame(&skin, strips.Dc(), RECT{ 0, 0, 7, 1 }, Frame(8, RECT{ 1, 0, 1, 0 }), Grey, true, false);
  std::vector<COLORREF> row = Row(strips, 0, 7);
  // The last strip squeezes the centre into one pixel: either colour.
  row[5] = Grey;
  EXPECT_EQ((std::vector<COLORREF>{ Red, Blue, Red, Blue, Red, Grey, Blue }), row);

  // The border leaves the centre alone.
  Surface border(8, 1, White);
  // Only the one-pixel edges are drawn, so the 6 centre pixels stay white.
  SkinDrawImageBorder(&skin, border.Dc(), RECT{ 0, 0, 8, 1 }, Frame(0, RECT{ 1, 0, 1, 0 }), Grey, true, false);
  EXPECT_EQ((std::vector<COLORREF>{ Red, White, White, White, White, White, White, Blue }), Row(border, 0, 8));
}

TEST_F(SkinWithImage, KeyedPartsLeaveTheKeyColourTransparent)
{
  Surface surface(4, 1, White);
  // Source columns 2 to 6 are red, blue, key, key. The key pixels are not drawn and leave white.
  SkinDrawImagePartKeyed(&skin, surface.Dc(), RECT{ 0, 0, 4, 1 }, Part(2, 0, 6, 1, 0), Key, false);
  EXPECT_EQ((std::vector<COLORREF>{ Red, Blue, White, White }), Row(surface, 0, 4));
}

// Builds a screen-compatible bitmap by setting pixels row by row from the row-major list, which
// must hold width times height colours. The bitmap is deselected before the DC is deleted, and the
// caller owns it and must delete it.
HBITMAP BitmapOf(int width, int height, const std::vector<COLORREF> & pixels)
{
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetPixel(dc, x, y, pixels[size_t(y * width + x)]);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

TEST(SkinRegions, BitmapRegionsFollowTheKeyColour)
{
  // A bitmap made only of the key colour gives an empty region.
  HBITMAP allKey = BitmapOf(3, 2, std::vector<COLORREF>(6, Key));
  HRGN empty = SkinCreateRegionFromBitmap(allKey, Key);
  RECT box;
  EXPECT_EQ(NULLREGION, GetRgnBox(empty, &box));

  HBITMAP noKey = BitmapOf(3, 2, std::vector<COLORREF>(6, Red));
  HRGN full = SkinCreateRegionFromBitmap(noKey, Key);
  // One rectangle per row, which the system merges into the whole picture.
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(full, &box));
  RECT whole = { 0, 0, 3, 2 };
  EXPECT_TRUE(EqualRect(&box, &whole));

  HBITMAP holed = BitmapOf(3, 1, { Red, Key, Red });
  HRGN runs = SkinCreateRegionFromBitmap(holed, Key);
  EXPECT_TRUE(PtInRegion(runs, 0, 0));
  // The key pixel in the middle is cut out of the region.
  EXPECT_FALSE(PtInRegion(runs, 1, 0));
  EXPECT_TRUE(PtInRegion(runs, 2, 0));

  // Tiled over a rectangle at the step of its picture, cut to it.
  HRGN tiled = SkinClipRegion(runs, 3, 1, RECT{ 10, 10, 17, 12 });
  EXPECT_TRUE(PtInRegion(tiled, 13, 11));
  EXPECT_FALSE(PtInRegion(tiled, 14, 11));
  EXPECT_TRUE(PtInRegion(tiled, 16, 10));
  EXPECT_FALSE(PtInRegion(tiled, 17, 10));
  // Scaled by two and moved.
  HRGN scaled = SkinOffsetRegionCopy(runs, 2.0f, 2.0f, 5, 5);
  EXPECT_TRUE(PtInRegion(scaled, 6, 6));
  EXPECT_FALSE(PtInRegion(scaled, 7, 6));
  EXPECT_TRUE(PtInRegion(scaled, 9, 6));

  // Every bitmap and region created here is deleted.
  for (HGDIOBJ object : { HGDIOBJ(allKey), HGDIOBJ(noKey), HGDIOBJ(holed), HGDIOBJ(empty), HGDIOBJ(full),
                          HGDIOBJ(runs), HGDIOBJ(tiled), HGDIOBJ(scaled) })
    DeleteObject(object);
}

TEST(SkinText, ShadowOnlyWithItsFlag)
{
  // The shadow offset: x 2, y 1 (bytes of the packed value).
  const uint32_t offset = 0x0102;
  for (uint32_t flags : { 0u, 1u }) {
    Surface surface(60, 30, White);
    HFONT font = SkinCreateFont(SkinDefaultFont(SkinWindowFace));
    HGDIOBJ old = SelectObject(surface.Dc(), font);
    // Green is passed as the shadow colour and blue as the text colour, so green pixels appear
    // only when a shadow is drawn.
    SkinDrawStyledText(surface.Dc(), RECT{ 5, 5, 60, 30 }, offset, flags, Green, Blue, L"Wg", -1, DT_SINGLELINE);
    // The font is deselected before it is deleted.
    SelectObject(surface.Dc(), old);
    DeleteObject(font);
    EXPECT_GT(surface.Count(Blue), 0);
    if (flags == 0)
      EXPECT_EQ(0, surface.Count(Green)) << "no shadow without flag bit 0";
    else
      EXPECT_GT(surface.Count(Green), 0);
  }
}

TEST(SkinColours, TripletsAndColourReferences)
{
  const uint8_t rgb[3] = { 0x11, 0x22, 0x33 };
  // The triplet is read as red, green, blue, so red 0x11 lands in COLORREF's low byte.
  EXPECT_EQ(COLORREF(0x332211), SkinRgbToColorRef(rgb));
  uint8_t back[3] = {};
  // The reverse conversion splits 0x665544 into red 0x44, green 0x55 and blue 0x66.
  SkinColorRefToRgb(back, 0x665544);
  EXPECT_EQ(0x44, back[0]);
  EXPECT_EQ(0x55, back[1]);
  EXPECT_EQ(0x66, back[2]);
}

} // namespace
