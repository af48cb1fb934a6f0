// ImageMagick as the peer of the image codecs: files it writes in every
// depth and compression decode to the pixels it reads from them, and files
// the project writes read back in ImageMagick as the pixels they hold.
#include "skin/support/skin_test_support.h"

#include "skin/image/dib_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ImageMagick : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
      folder = MakeWorkFolder("imagemagick");
      // A picture with many colours, and reductions of it to 2, 12 and 60.
      ASSERT_EQ(0, RunOnHost(std::string(ImageConvert) + " -size 37x19 gradient:red-blue -swirl 90 " +
                             Quoted(folder + "/source.ppm") + " && cd " + Quoted(folder) + " && " +
                             ImageConvert + " source.ppm -colors 2 two.ppm && " + ImageConvert +
                             " source.ppm -colors 12 twelve.ppm && " + ImageConvert +
                             " source.ppm -colors 60 sixty.ppm"));
    }

    // Decodes a file ImageMagick wrote and compares it with ImageMagick's
    // own reading of the same file.
    void ExpectDecodedLikeImageMagick(const std::string & options, const std::string & file,
                                      const char * fuzz = nullptr)
    {
      ASSERT_EQ(0, RunOnHost("cd " + Quoted(folder) + " && " + ImageConvert + " " + options + " " + file));
      std::string name = file.substr(file.find(':') + 1);
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(ReadHostFile(folder + "/" + name, bytes));
      CDibImage image;
      ASSERT_TRUE(image.DecodeFromMemory(bytes.data(), uint32_t(bytes.size()), 0)) << name << ": "
                                                                                  << image.GetLastError();
      ASSERT_TRUE(WritePpm(folder + "/" + name + ".ppm", PictureOf(image)));
      EXPECT_EQ(0, ComparePixels(folder + "/" + name, folder + "/" + name + ".ppm", fuzz)) << name;
    }

    static std::string folder;
};

std::string ImageMagick::folder;

TEST_F(ImageMagick, DecodesEveryBmpForm)
{
  ExpectDecodedLikeImageMagick("two.ppm -type bilevel", "BMP3:b1.bmp");
  ExpectDecodedLikeImageMagick("twelve.ppm -type palette -compress none", "BMP3:b4.bmp");
  ExpectDecodedLikeImageMagick("sixty.ppm -type palette -compress none", "BMP3:b8.bmp");
  ExpectDecodedLikeImageMagick("sixty.ppm -type palette -compress RLE", "BMP3:b8rle.bmp");
  // Two million pixels in flat rows: as few run bytes as real files take.
  ExpectDecodedLikeImageMagick("-size 2000x1000 gradient:red-blue +dither -colors 60 -type palette -compress RLE",
                               "BMP3:b8flat.bmp");
  ExpectDecodedLikeImageMagick("source.ppm -type truecolor", "BMP3:b24.bmp");
  ExpectDecodedLikeImageMagick("source.ppm", "BMP2:core.bmp");
  ExpectDecodedLikeImageMagick("source.ppm -alpha set -define bmp:format=bmp4", "BMP:b32.bmp");
  // 5-bit fields widen by eight here and by 255/31 in ImageMagick.
  ExpectDecodedLikeImageMagick("source.ppm -define bmp:subtype=RGB555", "BMP:b555.bmp", "3%");
  ExpectDecodedLikeImageMagick("source.ppm -define bmp:subtype=RGB565", "BMP:b565.bmp", "3%");
}

TEST_F(ImageMagick, DecodesEveryTgaForm)
{
  ExpectDecodedLikeImageMagick("sixty.ppm -type palette", "TGA:t8.tga");
  ExpectDecodedLikeImageMagick("sixty.ppm -type palette -compress RLE", "TGA:t8rle.tga");
  ExpectDecodedLikeImageMagick("source.ppm", "TGA:t24.tga");
  ExpectDecodedLikeImageMagick("source.ppm -compress RLE", "TGA:t24rle.tga");
  ExpectDecodedLikeImageMagick("source.ppm -alpha set -compress RLE", "TGA:t32rle.tga");
  ExpectDecodedLikeImageMagick("source.ppm -alpha set", "TGA:t32.tga");
  ExpectDecodedLikeImageMagick("source.ppm -colorspace gray", "TGA:grey.tga");
  ExpectDecodedLikeImageMagick("source.ppm -colorspace gray -compress RLE", "TGA:greyrle.tga");
  ExpectDecodedLikeImageMagick("source.ppm -flip -orient TopLeft", "TGA:topdown.tga");
}

// Images the project makes and encodes read in ImageMagick as the pixels
// they hold.
TEST_F(ImageMagick, ReadsWhatTheProjectEncodes)
{
  for (uint32_t bits : { 1u, 4u, 8u, 24u }) {
    CDibImage image(23, 11, bits, 0);
    if (bits < 24) {
      for (uint32_t i = 0; i < image.GetNumColors(); ++i)
        image.SetPaletteColor(uint8_t(i), uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11));
    }
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 23; ++x) {
        if (bits < 24)
          image.SetPixelIndex(x, y, uint8_t((x * 3 + y) % image.GetNumColors()));
        else
          image.SetPixelColor(x, y, RGBQUAD{ uint8_t(x * 11), uint8_t(y * 23), uint8_t(x * y), 0 });
      }
    std::string base = folder + "/project" + std::to_string(bits);
    ASSERT_TRUE(WritePpm(base + ".ppm", PictureOf(image)));
    for (uint32_t type : { 1u, 2u }) {
      if (type == 2 && bits < 8)
        continue;
      std::string file = base + (type == 1 ? ".bmp" : ".tga");
      ASSERT_TRUE(WriteEncoded(image, type, file));
      EXPECT_EQ(0, ComparePixels(file, base + ".ppm")) << file;
    }
  }
}

} // namespace
