/*
 * Checks how CDibImage draws onto an off-screen Surface: at its own size, scaled, colour-keyed,
 * alpha-blended, clipped and tiled. It also checks conversion to an HBITMAP and back, and compares
 * a drawn palette image with ImageMagick's reading of the same image written as BMP and as TGA.
 * Halves gives a small red and blue image whose left and right halves show where each pixel
 * landed.
 */
#include "skin/support/skin_test_support.h"
#include "skin/support/surface.h"

#include "skin/draw/bitmap_dc.h"
#include "skin/image/dib_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

RGBQUAD Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
  // RGBQUAD stores blue, then green, then red, so the helper takes red first to match RGB().
  RGBQUAD color = { blue, green, red, 0 };
  return color;
}

// A 4 by 2 image: left half red, right half blue.
CDibImage Halves()
{
  CDibImage image(4, 2, 24, CDibImage::TypeBMP);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      image.SetPixelColor(x, y, x < 2 ? Rgb(255, 0, 0) : Rgb(0, 0, 255));
  return image;
}

TEST(ImageDrawing, DrawsAtItsSizeScaledAndKeyed)
{
  CDibImage image = Halves();
  Surface surface(10, 10, RGB(0, 255, 0));
  // Draw returns 1 when it draws. It returns 0 for an empty image, a null DC or a disabled image.
  EXPECT_EQ(1, image.Draw(surface.Dc(), 1, 1));
  EXPECT_EQ(RGB(255, 0, 0), surface.At(1, 1));
  EXPECT_EQ(RGB(0, 0, 255), surface.At(4, 2));
  EXPECT_EQ(RGB(0, 255, 0), surface.At(5, 1));
  // Scaled from 4 by 2 to 8 by 4, source columns 0 and 1 cover x 0 to 3, so (3, 7) is red and (4,
  // 4) is blue.
  EXPECT_EQ(1, image.Draw(surface.Dc(), 0, 4, 8, 4));
  EXPECT_EQ(RGB(255, 0, 0), surface.At(3, 7));
  EXPECT_EQ(RGB(0, 0, 255), surface.At(4, 4));

  // The transparent colour leaves the background.
  Surface keyed(10, 10, RGB(0, 255, 0));
  // With a transparency index and a key colour of blue set, blue pixels leave the green
  // background. Stretching keeps the keying, so x 6 maps to source column 3 and shows green.
  image.SetTransIndex(0);
  image.SetTransColor(Rgb(0, 0, 255));
  EXPECT_EQ(1, image.Draw(keyed.Dc(), 0, 0));
  EXPECT_EQ(RGB(255, 0, 0), keyed.At(0, 0));
  EXPECT_EQ(RGB(0, 255, 0), keyed.At(3, 0));
  EXPECT_EQ(1, image.DrawStretched(keyed.Dc(), 0, 4, 8, 4));
  EXPECT_EQ(RGB(255, 0, 0), keyed.At(1, 5));
  EXPECT_EQ(RGB(0, 255, 0), keyed.At(6, 5));

  CDibImage empty;
  EXPECT_EQ(0, empty.Draw(surface.Dc(), 0, 0));
  EXPECT_EQ(0, image.Draw(nullptr, 0, 0));
  image.Enable(false);
  EXPECT_EQ(0, image.Draw(surface.Dc(), 0, 0));
}

TEST(ImageDrawing, AlphaBlendsWithTheBackground)
{
  CDibImage image(1, 1, 24, 0);
  image.SetPixelColor(0, 0, Rgb(200, 100, 0));
  image.AlphaCreate();
  image.AlphaSet(0, 0, 128);
  Surface surface(2, 1, RGB(0, 0, 100));
  image.Draw(surface.Dc(), 0, 0);
  COLORREF blended = surface.At(0, 0);
  // At alpha 128 the expected weights are 128 and 127 out of 256: red gives 25600 / 256 = 100, and
  // the background blue gives 12700 / 256 = 49.
  EXPECT_EQ((200 * 128 + 0 * 127) / 256, GetRValue(blended));
  EXPECT_EQ((100 * 128) / 256, GetGValue(blended));
  EXPECT_EQ((0 * 128 + 100 * 127) / 256, GetBValue(blended));
}

TEST(ImageDrawing, ClipOutsideDrawsNothingAndKeepsTheClip)
{
  CDibImage image = Halves();
  image.SetTransIndex(0);
  Surface surface(10, 10, RGB(0, 255, 0));
  RECT before, after, clip = { 20, 20, 30, 30 };
  GetClipBox(surface.Dc(), &before);
  // The clip lies wholly outside the 10 by 10 surface, so nothing is drawn, and the DC's clip box
  // must be the same before and after.
  image.Draw(surface.Dc(), 0, 0, -1, -1, &clip);
  GetClipBox(surface.Dc(), &after);
  EXPECT_EQ(RGB(0, 255, 0), surface.At(0, 0));
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST(ImageDrawing, TilesCutAtTheEdges)
{
  CDibImage image(10, 10, 24, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      image.SetPixelColor(x, y, Rgb(uint8_t(x * 20), uint8_t(y * 20), 50));
  Surface surface(30, 20, RGB(1, 2, 3));
  RECT area = { 0, 0, 25, 15 };
  EXPECT_EQ(1, image.Tile(surface.Dc(), &area));
  // Image row 9 is drawn on the top surface row, since green is 9 times 20 = 180, so y in
  // SetPixelColor counts up from the bottom row. Surface column 20 starts the third tile, at image
  // column 0.
  EXPECT_EQ(RGB(0, 180, 50), surface.At(20, 0));    // third column, top row of the image
  EXPECT_EQ(RGB(80, 180, 50), surface.At(24, 10));
  EXPECT_EQ(RGB(1, 2, 3), surface.At(25, 0));
  EXPECT_EQ(RGB(1, 2, 3), surface.At(0, 15));
}

TEST(ImageDrawing, BitmapsRoundTrip)
{
  CDibImage image = Halves();
  HBITMAP bitmap = image.MakeBitmap();
  ASSERT_NE(nullptr, bitmap);
  CDibImage back;
  back.CreateFromHBITMAP(bitmap);
  DeleteObject(bitmap);
  ASSERT_TRUE(back.IsValid());
  EXPECT_EQ(255, back.GetPixelColor(0, 0).rgbRed);
  EXPECT_EQ(255, back.GetPixelColor(3, 1).rgbBlue);
}

// What the project draws, read back from the device, matches what
// ImageMagick reads from the project's encoding of the image.
TEST(ImageDrawing, ImageMagickSeesWhatWasDrawn)
{
  std::string folder = MakeWorkFolder("drawn");
  CDibImage image(31, 17, 8, CDibImage::TypeBMP);
  for (uint32_t i = 0; i < 256; ++i)
    image.SetPaletteColor(uint8_t(i), uint8_t(i), uint8_t(i * 7), uint8_t(255 - i));
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x)
      image.SetPixelIndex(x, y, uint8_t(x * 8 + y));
  Surface surface(31, 17, RGB(0, 0, 0));
  image.Draw(surface.Dc(), 0, 0);
  ASSERT_TRUE(WritePpm(folder + "/drawn.ppm", PictureOf(surface.Picture())));
  for (uint32_t type : { 1u, 2u }) {
    std::string file = folder + (type == 1 ? "/image.bmp" : "/image.tga");
    ASSERT_TRUE(WriteEncoded(image, type, file));
    // The test expects 0 from ComparePixels for each encoding.
    EXPECT_EQ(0, ComparePixels(file, folder + "/drawn.ppm")) << file;
  }
}

} // namespace
