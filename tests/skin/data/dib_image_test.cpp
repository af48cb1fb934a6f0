/*
 * Tests CDibImage's in-memory pixel handling: how Create rounds depths and refuses sizes, pixel
 * and palette access with out-of-range coordinates, bit packing at 1 and 4 bits, cropping,
 * mirroring, flipping and rotating together with the alpha channel, and the difference between
 * borrowing (Ghost), moving (Transfer) and copying pixels. Ramp gives each pixel red x and green
 * y, so a check can tell where a pixel came from.
 */
#include "skin/image/dib_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

RGBQUAD Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
  RGBQUAD color = { blue, green, red, 0 };
  return color;
}

// A 24-bit image whose pixel (x, y) has red x, green y.
CDibImage Ramp(int width, int height)
{
  CDibImage image(width, height, 24, CDibImage::TypeBMP);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetPixelColor(x, y, Rgb(uint8_t(x), uint8_t(y), 7));
  return image;
}

TEST(DibImage, CreateRoundsTheBitDepth)
{
  const uint32_t asked[] = { 0, 1, 2, 3, 4, 5, 8, 16, 24, 32 };
  // Depths round up to 1, 4, 8 or 24: asked 2 gives 4, 5 gives 8, and 16 and 32 both give 24.
  const uint32_t made[] = { 1, 1, 4, 4, 4, 8, 8, 24, 24, 24 };
  for (size_t i = 0; i < sizeof asked / sizeof asked[0]; ++i) {
    CDibImage image(3, 2, asked[i], CDibImage::TypeBMP);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(made[i], image.GetBpp()) << asked[i];
    // Rows are padded to a multiple of 4 bytes.
    EXPECT_EQ(0u, image.GetEffWidth() % 4);
  }
}

TEST(DibImage, RefusesSizesBeyondItsLimit)
{
  CDibImage image;
  EXPECT_EQ(nullptr, image.Create(0, 10, 24, 0));
  EXPECT_EQ(nullptr, image.Create(10, -1, 24, 0));
  // Only the memory limit sets the error text that is checked here.
  EXPECT_EQ(nullptr, image.Create(1 << 30, 1 << 30, 24, 0));
  EXPECT_STREQ("CDIBIMAGE_MAX_MEMORY exceeded", image.GetLastError());
  // 100000 × 100000 pixels at 1 bit is 1.25e9 bytes, which is also refused.
  EXPECT_EQ(nullptr, image.Create(100000, 100000, 1, 0));
  EXPECT_FALSE(image.IsValid());
}

TEST(DibImage, PixelsOutsideAndPalettes)
{
  CDibImage image(4, 4, 8, 0);
  image.SetGrayPalette();
  EXPECT_EQ(255, image.GetPaletteColor(255).rgbRed);
  EXPECT_EQ(1, image.GetPaletteColor(1).rgbGreen);
  image.SetPixelIndex(0, 0, 77);
  image.SetPixelIndex(9, 9, 5);               // ignored
  EXPECT_EQ(77, image.GetPixelIndex(0, 0));
  EXPECT_EQ(77, image.GetPixelIndex(-1, 2));  // the first data byte
  image.SetTransIndex(3);
  // Once a transparent index is set, points outside the image return it.
  EXPECT_EQ(3, image.GetPixelIndex(10, 0));
  EXPECT_EQ(3, image.GetPixelColor(10, 0).rgbRed);
  // In a gray palette the nearest entry to (200, 201, 199) is entry 200.
  EXPECT_EQ(200, image.GetNearestIndex(Rgb(200, 201, 199)));
  image.SetPixelColor(1, 1, Rgb(10, 10, 10));
  EXPECT_EQ(10, image.GetPixelIndex(1, 1));

  CDibImage bits(9, 1, 1, 0);
  memset(bits.GetBits(), 0, bits.GetHeader().biSizeImage);
  bits.SetPixelIndex(8, 0, 1);
  bits.SetPixelIndex(0, 0, 1);
  // 1-bit pixels fill each byte from its high bit, so pixel 0 and pixel 8 both land on 0x80, in
  // bytes 0 and 1.
  EXPECT_EQ(0x80, bits.GetBits()[0]);
  EXPECT_EQ(0x80, bits.GetBits()[1]);
  CDibImage nibbles(3, 1, 4, 0);
  nibbles.SetPixelIndex(0, 0, 0xA);
  nibbles.SetPixelIndex(1, 0, 0x5);
  // 4-bit pixels fill the high nibble first: 0xA then 0x5 gives 0xA5.
  EXPECT_EQ(0xA5, nibbles.GetBits()[0]);
}

TEST(DibImage, CropCountsFromTheTopAndClamps)
{
  CDibImage image = Ramp(10, 8);
  CDibImage crop;
  ASSERT_TRUE(image.Crop(7, 5, 2, 1, &crop));  // corners swapped
  EXPECT_EQ(5u, crop.GetWidth());
  // The crop is 7 − 2 = 5 wide and 5 − 1 = 4 high.
  EXPECT_EQ(4u, crop.GetHeight());
  // Top-left of the crop is picture row 1 from the top, stored row 6.
  EXPECT_EQ(2, crop.GetPixelColor(0, 3).rgbRed);
  EXPECT_EQ(6, crop.GetPixelColor(0, 3).rgbGreen);
  EXPECT_EQ(3, crop.GetPixelColor(0, 0).rgbGreen);
  // A right edge of 50 is clamped to the width of 10, leaving 10 − 8 = 2 columns.
  ASSERT_TRUE(image.Crop(8, 0, 50, 2, &crop));
  EXPECT_EQ(2u, crop.GetWidth());
  // A crop of zero width fails and leaves the source untouched.
  EXPECT_FALSE(image.Crop(3, 0, 3, 5, &crop));
  EXPECT_TRUE(image.IsValid());

  CDibImage nibbles(5, 2, 4, 0);
  nibbles.SetPixelIndex(3, 1, 9);
  // A crop starting at an odd 4-bit column moves its pixel into the first position.
  ASSERT_TRUE(nibbles.Crop(3, 0, 5, 1, &crop));
  EXPECT_EQ(9, crop.GetPixelIndex(0, 0));
}

TEST(DibImage, MirrorFlipAndRotate)
{
  CDibImage image = Ramp(5, 3);
  image.AlphaCreate();
  image.AlphaSet(0, 0, 9);
  ASSERT_TRUE(image.Mirror());
  EXPECT_EQ(4, image.GetPixelColor(0, 0).rgbRed);
  // The alpha channel moves with the pixels.
  EXPECT_EQ(9, image.AlphaGet(4, 0));
  ASSERT_TRUE(image.Flip());
  EXPECT_EQ(2, image.GetPixelColor(0, 0).rgbGreen);
  EXPECT_EQ(9, image.AlphaGet(4, 2));

  CDibImage turned;
  ASSERT_TRUE(Ramp(5, 3).Rotate(90, &turned));
  EXPECT_EQ(4u, turned.GetWidth());
  EXPECT_EQ(6u, turned.GetHeight());
  CDibImage half = Ramp(5, 3);
  ASSERT_TRUE(half.Rotate180());
  EXPECT_EQ(4, half.GetPixelColor(0, 0).rgbRed);
  EXPECT_EQ(2, half.GetPixelColor(0, 0).rgbGreen);
  CDibImage empty;
  EXPECT_FALSE(empty.Rotate(90));
  EXPECT_FALSE(empty.Mirror());
}

TEST(DibImage, GhostBorrowsAndTransferMoves)
{
  CDibImage source = Ramp(4, 4);
  {
    CDibImage ghost;
    ghost.Ghost(source);
    EXPECT_EQ(source.GetBits(), ghost.GetBits());
    // Destroying the ghost does not free the pixels it borrowed from source.
    ghost.Destroy();
  }
  EXPECT_TRUE(source.IsValid());
  EXPECT_EQ(3, source.GetPixelColor(3, 0).rgbRed);
  CDibImage target;
  // Transfer moves the pixels, leaving the source empty.
  target.Transfer(source);
  EXPECT_FALSE(source.IsValid());
  EXPECT_EQ(3, target.GetPixelColor(3, 0).rgbRed);
  CDibImage copy(target);
  // The copy constructor gives the copy pixels of its own.
  EXPECT_NE(copy.GetBits(), target.GetBits());
  EXPECT_EQ(2, copy.GetPixelColor(1, 2).rgbGreen);
}

} // namespace
