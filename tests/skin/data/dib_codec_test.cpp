/*
 * Tests the BMP and TGA codecs of CDibImage by encoding images and decoding them again, and by
 * decoding files built byte by byte with RecordBytes, including bare DIBs with no file header,
 * run-length forms and damaged files. Many tests build files that declare more pixels than their
 * bytes can supply and check that the decode refuses them before allocating the pixel memory.
 * ExpectRefusedBeforeAllocating checks this by stopping a decode through its escape flag. Type 0
 * lets the decoder find the format itself.
 */
#include "skin/image/dib_file.h"
#include "skin/image/dib_image.h"
#include "skin/data/record_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

RGBQUAD Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
  // RGBQUAD stores blue, green, red and then a reserved byte, so this helper takes its arguments
  // in reading order and reorders them.
  RGBQUAD color = { blue, green, red, 0 };
  return color;
}

std::vector<uint8_t> Encoded(CDibImage & image, uint32_t type)
{
  // EncodeToMemory fills these in with a block it allocates. The block is copied into the vector
  // and released with free.
  void * buffer = nullptr;
  int32_t size = 0;
  EXPECT_TRUE(image.EncodeToMemory(buffer, size, type)) << image.GetLastError();
  std::vector<uint8_t> bytes(static_cast<uint8_t *>(buffer), static_cast<uint8_t *>(buffer) + size);
  free(buffer);
  return bytes;
}

bool Decode(CDibImage & image, const std::vector<uint8_t> & bytes, uint32_t type)
{
  return image.DecodeFromMemory(bytes.data(), uint32_t(bytes.size()), type);
}

// BITMAPINFOHEADER fields as a file holds them.
RecordBytes InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t colors = 0)
{
  RecordBytes bytes;
  // The fields are the header size (40), width, height (negative for top-down rows), planes, bit
  // count and compression, which come to 20 bytes.
  bytes.U32(40).U32(uint32_t(width)).U32(uint32_t(height)).Raw("\x01\x00", 2).Raw(&bits, 2).U32(compression);
  // The image size, two resolution fields, colours used and colours important make up the other 20
  // of the 40 bytes.
  return bytes.U32(0).U32(2835).U32(2835).U32(colors).U32(0);
}

TEST(DibCodecs, EncodedImagesDecodeToTheSamePixels)
{
  // Every depth the encoder writes is covered. The depths below 24 need a palette to map their
  // indices to colours.
  for (uint32_t bits : { 1u, 4u, 8u, 24u }) {
    CDibImage image(7, 5, bits, CDibImage::TypeBMP);
    if (bits < 24)
      image.SetGrayPalette();
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        image.SetPixelColor(x, y, bits < 24 ? image.GetPaletteColor(uint8_t((x + y) % (1 << (bits < 8 ? bits : 8))))
                                            : Rgb(uint8_t(x * 30), uint8_t(y * 40), 9));
    for (uint32_t type : { 1u, 2u }) {
      // TGA is skipped below 8 bits, because its encoder refuses 1 and 4 bits (see
      // TgaKeepsAlphaAndRefusesSmallDepths).
      if (type == 2 && bits < 8)
        continue;
      CDibImage back;
      ASSERT_TRUE(Decode(back, Encoded(image, type), type)) << back.GetLastError();
      ASSERT_EQ(image.GetBpp(), back.GetBpp());
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
          EXPECT_EQ(image.GetPixelIndex(x, y) + image.GetPixelColor(x, y).rgbRed * 256,
                    back.GetPixelIndex(x, y) + back.GetPixelColor(x, y).rgbRed * 256) << bits << " " << type;
    }
  }
}

TEST(DibCodecs, TgaKeepsAlphaAndRefusesSmallDepths)
{
  CDibImage image(3, 2, 24, CDibImage::TypeTGA);
  // Adding an alpha channel to a 24-bit image makes the TGA encoder write 32 bits per pixel.
  image.AlphaCreate();
  image.AlphaSet(2, 1, 128);
  std::vector<uint8_t> bytes = Encoded(image, 2);
  // Byte 16 is the same offset where TgaHeader writes the pixel depth: 2 + 1 + 9 + 2 + 2.
  EXPECT_EQ(32, bytes[16]);
  CDibImage back;
  ASSERT_TRUE(Decode(back, bytes, 2));
  EXPECT_EQ(128, back.AlphaGet(2, 1));
  for (uint32_t bits : { 1u, 4u }) {
    CDibImage small(2, 2, bits, 0);
    void * buffer = nullptr;
    int32_t size = 0;
    EXPECT_FALSE(small.EncodeToMemory(buffer, size, 2));
    EXPECT_STREQ("Bit depth must be 8 or 24", small.GetLastError());
  }
  // An image with no pixels cannot be encoded in any format.
  CDibImage empty;
  void * buffer = nullptr;
  int32_t size = 0;
  EXPECT_FALSE(empty.EncodeToMemory(buffer, size, 1));
  EXPECT_STREQ("null image!!!", empty.GetLastError());
  CDibImage some(1, 1, 24, 0);
  // Type 7 is not a format the encoder knows.
  EXPECT_FALSE(some.EncodeToMemory(buffer, size, 7));
  EXPECT_STREQ("Encode: Unknown format", some.GetLastError());
}

RecordBytes & AppendRecord(RecordBytes & bytes, const RecordBytes & more)
{
  // Appends the bytes of another record, for example an info header placed after a file header.
  return bytes.Raw(more.Data().data(), more.Data().size());
}

TEST(DibCodecs, BmpForms)
{
  // A bare DIB, top-down, 16 bits without masks (5-5-5).
  RecordBytes bare = InfoHeader(2, -2, 16, 0);
  bare.Raw("\xff\x7f\x00\x00\x00\x7c\x1f\x00", 8);
  CDibImage image;
  ASSERT_TRUE(Decode(image, bare.Data(), 1)) << image.GetLastError();
  // 16-bit input is widened to a 24-bit image when it is decoded.
  EXPECT_EQ(24u, image.GetBpp());
  RGBQUAD white = image.GetPixelColor(0, 1);  // top row, stored last
  // A full-scale 5-bit field comes out as 31 × 8 = 248, not 255.
  EXPECT_EQ(248, white.rgbRed);
  EXPECT_EQ(248, white.rgbGreen);
  EXPECT_EQ(248, white.rgbBlue);
  EXPECT_EQ(248, image.GetPixelColor(0, 0).rgbRed);
  EXPECT_EQ(0, image.GetPixelColor(0, 0).rgbBlue);
  EXPECT_EQ(248, image.GetPixelColor(1, 0).rgbBlue);

  // RLE8 and RLE4 with runs, a delta, literal runs and an early end.
  RecordBytes rle8 = InfoHeader(4, 3, 8, 1, 4);
  // The 16 zero bytes are the palette: 4 colours × 4 bytes each, matching colors = 4 in the
  // header. Compression 1 is RLE8.
  rle8.Zeros(16).Raw("\x03\x02\x00\x00\x00\x02\x01\x01\x00\x03\x01\x02\x03\x00\x00\x01", 16);
  ASSERT_TRUE(Decode(image, rle8.Data(), 1)) << image.GetLastError();
  EXPECT_EQ(2, image.GetPixelIndex(2, 0));
  EXPECT_EQ(0, image.GetPixelIndex(3, 0));
  EXPECT_EQ(1, image.GetPixelIndex(1, 2));
  EXPECT_EQ(3, image.GetPixelIndex(3, 2));
  RecordBytes rle4 = InfoHeader(5, 1, 4, 2, 16);
  // The 64 zero bytes are the palette of 16 colours × 4 bytes. Compression 2 is RLE4.
  rle4.Zeros(64).Raw("\x03\x12\x00\x03\x45\x60\x00\x01", 8);
  ASSERT_TRUE(Decode(image, rle4.Data(), 1)) << image.GetLastError();
  EXPECT_EQ(1, image.GetPixelIndex(0, 0));
  EXPECT_EQ(2, image.GetPixelIndex(1, 0));
  EXPECT_EQ(1, image.GetPixelIndex(2, 0));
  EXPECT_EQ(4, image.GetPixelIndex(3, 0));
  EXPECT_EQ(5, image.GetPixelIndex(4, 0));
}

TEST(DibCodecs, TgaRunsCrossRowsAndTypeZeroFallsBack)
{
  RecordBytes tga;
  // The two raw pieces make up the 18-byte TGA header that TgaHeader builds field by field.
  tga.Raw("\x00\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12).Raw("\x02\x00\x02\x00\x18\x20", 6);
  tga.Raw("\x82\x01\x02\x03", 4).Raw("\x00\x09\x08\x07", 4);
  CDibImage image;
  // Type 0 detects the format on its own and records it as the image's type.
  ASSERT_TRUE(Decode(image, tga.Data(), 0)) << image.GetLastError();
  EXPECT_EQ(uint32_t(CDibImage::TypeTGA), image.GetType());
  // Top-down: the first stored row is the top one.
  EXPECT_EQ(3, image.GetPixelColor(0, 1).rgbRed);
  EXPECT_EQ(3, image.GetPixelColor(1, 1).rgbRed);
  EXPECT_EQ(3, image.GetPixelColor(0, 0).rgbRed);  // the run's third pixel
  EXPECT_EQ(7, image.GetPixelColor(1, 0).rgbRed);
  CDibImage none;
  // Three bytes match no known format, so detection fails with its own message.
  EXPECT_FALSE(Decode(none, std::vector<uint8_t>{ 1, 2, 3 }, 0));
  EXPECT_STREQ("Decode: Unknown or wrong format", none.GetLastError());
}

TEST(DibCodecs, MemoryFileBounds)
{
  CDibMemFile file("abc", 3);
  // Seeking beyond the end is allowed. The failure shows only on the next read, which returns 0
  // items and sets both the error and the end-of-file flags.
  EXPECT_TRUE(file.Seek(10, 0));
  char byte;
  EXPECT_EQ(0u, file.Read(&byte, 1, 1));
  EXPECT_TRUE(file.Error());
  EXPECT_TRUE(file.Eof());
  // A negative position is refused, and so is an origin of 3.
  EXPECT_FALSE(file.Seek(-1, 0));
  EXPECT_FALSE(file.Seek(0, 3));
  CDibMemFile grown;
  // A file opened with no buffer grows as it is written to.
  ASSERT_TRUE(grown.Open());
  std::vector<uint8_t> block(5000, 1);
  // Write counts whole items, so one item of 5000 bytes returns 1.
  EXPECT_EQ(1u, grown.Write(block.data(), block.size(), 1));
  EXPECT_EQ(5000, grown.Size());
  // A file that was never opened reports a size of -1.
  EXPECT_EQ(-1, CDibMemFile().Size());
}

TEST(DibCodecs, ImagesLargerThanTheirFileAreRefusedBeforeAllocating)
{
  // 91 bytes declaring 3 x 8388355 pixels of 32 bits (about 100 MB).
  RecordBytes huge;
  // This is the file header: "BM", a stated size of 91, the reserved field, and a pixel offset of
  // 54 = 14 + 40.
  huge.Raw("BM", 2).U32(91).U32(0).U32(54);
  // 14 + 40 + 37 = 91 bytes in all, against 3 × 8388355 × 4 bytes of declared pixels.
  AppendRecord(huge, InfoHeader(3, 0x007fff03, 32, 0)).Zeros(37);
  ASSERT_EQ(91u, huge.Data().size());
  CDibImage image;
  EXPECT_FALSE(Decode(image, huge.Data(), 1));
  EXPECT_STREQ("BMP image larger than its file", image.GetLastError());

  // The pixels one byte short, with and without a file header; exactly
  // there, they decode.
  struct Case { int32_t width, height; uint16_t bits; size_t pixelBytes; };
  // Each case gives the exact number of pixel bytes with rows padded to 4 bytes. For 3 × 2 at 32
  // bits: 12 bytes × 2 rows = 24. For 3 px at 24 bits: 9 bytes padded to 12, × 2 = 24. For 5 px at
  // 16 bits: 10 bytes padded to 12, × 2 = 24. For 9 px at 1 bit: 2 bytes padded to 4, × 3 rows =
  // 12.
  const Case cases[] = { { 3, 2, 32, 24 }, { 3, -2, 24, 24 }, { 5, 2, 16, 24 }, { 9, 3, 1, 12 } };
  for (const Case & c : cases) {
    for (bool withFileHeader : { false, true }) {
      // The palette takes 4 bytes per colour, 4 × 2^bits. For 1 bit that is 4 << 1 = 8 bytes, and
      // depths above 8 have none.
      const uint32_t palette = c.bits <= 8 ? 4u << c.bits : 0;
      RecordBytes file;
      if (withFileHeader)
        file.Raw("BM", 2).U32(0).U32(0).U32(54 + palette);
      AppendRecord(file, InfoHeader(c.width, c.height, c.bits, 0)).Zeros(palette + c.pixelBytes - 1);
      CDibImage shortOne;
      EXPECT_FALSE(Decode(shortOne, file.Data(), 1)) << c.bits << " " << withFileHeader;
      // Without a pixel offset the palette's bytes count as room too: such
      // a file fails when its pixels are read.
      if (withFileHeader || palette == 0) {
        EXPECT_STREQ("BMP image larger than its file", shortOne.GetLastError()) << c.bits;
      }
      // Adding the one missing byte makes the pixels fit exactly.
      file.Zeros(1);
      CDibImage exact;
      EXPECT_TRUE(Decode(exact, file.Data(), 1)) << c.bits << " " << withFileHeader << exact.GetLastError();
    }
  }
}

// A decode asked to stop reports "Cancelled" once its image is allocated, so
// a file refused with another reason was refused before that allocation.
void ExpectRefusedBeforeAllocating(const std::vector<uint8_t> & bytes, uint32_t type, const char * why,
                                   const char * what)
{
  CDibImage cancelled;
  // The escape flag is what makes a decode that reaches its allocation report "Cancelled".
  cancelled.SetEscape(1);
  EXPECT_FALSE(Decode(cancelled, bytes, type)) << what;
  EXPECT_STREQ(why, cancelled.GetLastError()) << what;
  // A second decode without escape must fail for the same reason and leave no image behind.
  CDibImage image;
  EXPECT_FALSE(Decode(image, bytes, type)) << what;
  EXPECT_STREQ(why, image.GetLastError()) << what;
  EXPECT_FALSE(image.IsValid()) << what;
}

// An 18-byte TGA header: image type, size, bits per pixel, no colour map.
RecordBytes TgaHeader(uint8_t imageType, uint16_t width, uint16_t height, uint8_t bits)
{
  RecordBytes bytes;
  // Layout: two zero bytes, the image type at offset 2, nine zero bytes, then width at 12, height
  // at 14, bits at 16, and a zero descriptor byte at 17.
  bytes.Raw("\x00\x00", 2).Raw(&imageType, 1).Zeros(9).Raw(&width, 2).Raw(&height, 2).Raw(&bits, 1).Zeros(1);
  return bytes;
}

TEST(DibCodecs, RunLengthImagesLargerThanTheirBytesAreRefusedBeforeAllocating)
{
  // 380 bytes of run-length TGA declaring 6168 x 6168 pixels: 90 packets
  // expand to 11,520 pixels at most.
  RecordBytes tga = TgaHeader(10, 6168, 6168, 24);
  for (int i = 0; i < 90; ++i)
    tga.Raw("\xff\x01\x02\x03", 4);
  tga.Zeros(2);
  // 18 header bytes + 90 packets × 4 bytes + 2 = 380. Image type 10 marks run-length pixels.
  ASSERT_EQ(380u, tga.Size());
  ExpectRefusedBeforeAllocating(tga.Data(), CDibImage::TypeTGA, "corrupted TGA", "TGA 6168 x 6168");

  // 1,096 bytes of RLE8 BMP declaring 4 x 8,388,608 pixels, and the same
  // turned on its side: four deltas and an end climb 1,020 rows at most.
  for (bool tall : { true, false }) {
    RecordBytes bmp;
    // The pixel offset is 14 + 40 + 1024, where 1024 is 256 colours × 4 bytes.
    bmp.Raw("BM", 2).U32(1096).U32(0).U32(14 + 40 + 1024);
    AppendRecord(bmp, InfoHeader(tall ? 4 : 0x800000, tall ? 0x800000 : 4, 8, BI_RLE8, 256)).Zeros(1024);
    for (int i = 0; i < 4; ++i)
      bmp.Raw("\x00\x02\x00\xff", 4);
    bmp.Raw("\x00\x01", 2);
    // 1078 bytes up to the pixels + 4 deltas × 4 bytes + 2 = 1096.
    ASSERT_EQ(1096u, bmp.Size());
    ExpectRefusedBeforeAllocating(bmp.Data(), CDibImage::TypeBMP, "BMP image larger than its file",
                                  tall ? "BMP 4 x 8388608" : "BMP 8388608 x 4");
  }

  // 166 bytes of RLE8 BMP declaring 6,600 x 6,600 pixels: neither side is
  // out of its bytes' reach, but 104 bytes set 13,260 pixels at most.
  RecordBytes square;
  // The pixel offset is 14 + 40 + 8, where 8 is a palette of 2 colours × 4 bytes.
  square.Raw("BM", 2).U32(166).U32(0).U32(14 + 40 + 8);
  // The 104 run bytes can hold at most 52 two-byte runs × 255 = 13,260 pixels, against 6600 × 6600
  // = 43,560,000 declared. 62 + 104 = 166.
  AppendRecord(square, InfoHeader(6600, 6600, 8, BI_RLE8, 2)).Zeros(8 + 104);
  ASSERT_EQ(166u, square.Size());
  ExpectRefusedBeforeAllocating(square.Data(), CDibImage::TypeBMP, "BMP image larger than its file",
                                "BMP 6600 x 6600");
}

TEST(DibCodecs, RunLengthBmpAsLargeAsItsRunsCanSetDecodes)
{
  // One row of 4,200 runs of 255 pixels (8,400 bytes): the most pixels
  // those bytes can set. One pixel more cannot be set by them.
  const int32_t runs = 4200;
  for (bool fourBits : { false, true }) {
    const uint32_t colors = fourBits ? 16 : 2;
    for (int32_t extra : { 0, 1 }) {
      // 4200 × 255 = 1,071,000 pixels, which is exactly what the runs can set. One pixel more is
      // beyond them.
      const int32_t width = runs * 255 + extra;
      RecordBytes bmp;
      // The stated file size is 0. The pixel offset skips the header and the palette of 4 bytes
      // per colour.
      bmp.Raw("BM", 2).U32(0).U32(0).U32(14 + 40 + 4 * colors);
      AppendRecord(bmp, InfoHeader(width, 1, fourBits ? 4 : 8, fourBits ? BI_RLE4 : BI_RLE8, colors));
      bmp.Zeros(4 * colors);
      for (int32_t i = 0; i < runs; ++i)
        bmp.Raw(fourBits ? "\xff\x12" : "\xff\x01", 2);
      const char * what = fourBits ? "RLE4" : "RLE8";
      if (extra != 0) {
        ExpectRefusedBeforeAllocating(bmp.Data(), CDibImage::TypeBMP, "BMP image larger than its file", what);
        continue;
      }
      CDibImage image;
      ASSERT_TRUE(Decode(image, bmp.Data(), CDibImage::TypeBMP)) << what << " " << image.GetLastError();
      // RLE4 runs alternate their nibbles from the high one, on which an
      // odd run also ends.
      EXPECT_EQ(1, image.GetPixelIndex(0, 0)) << what;
      EXPECT_EQ(1, image.GetPixelIndex(width - 1, 0)) << what;
    }
  }
}

TEST(DibCodecs, TgaPixelsAreMatchedAgainstTheFile)
{
  // 30,000 pixels of 8 bits: raw they take 30,000 bytes, run-length at
  // least 235 two-byte packets of 128 pixels.
  struct Case { const char * what; uint8_t imageType; size_t packets; const char * packet; size_t packetSize; };
  const Case cases[] = {
    { "raw", 3, 30000, "\x07", 1 },
    { "run-length", 11, 235, "\xff\x07", 2 },
  };
  for (const Case & c : cases) {
    RecordBytes file = TgaHeader(c.imageType, 300, 100, 8);
    // One packet short of the image. Raw, that is 29,999 bytes. Run-length, it is 234 × 128 =
    // 29,952 pixels, below 30,000, while 235 × 128 = 30,080 is enough.
    for (size_t i = 0; i + 1 < c.packets; ++i)
      file.Raw(c.packet, c.packetSize);
    ExpectRefusedBeforeAllocating(file.Data(), CDibImage::TypeTGA, "corrupted TGA", c.what);
    // The last packet completes the pixels, so the decode succeeds and reaches the last pixel.
    file.Raw(c.packet, c.packetSize);
    CDibImage image;
    ASSERT_TRUE(Decode(image, file.Data(), CDibImage::TypeTGA)) << c.what << " " << image.GetLastError();
    EXPECT_EQ(7, image.GetPixelIndex(299, 99)) << c.what;
  }
}

TEST(DibCodecs, RunLengthBmpDeltasReachTheTopOfATallImage)
{
  // Deltas of 255 rows climb a 1 x 1,100,000 image in 17,260 bytes to set
  // its top pixel: the cheapest way up still fits.
  const int32_t height = 1100000;
  RecordBytes bmp;
  bmp.Raw("BM", 2).U32(0).U32(0).U32(14 + 40 + 1024);
  AppendRecord(bmp, InfoHeader(1, height, 8, BI_RLE8, 256)).Zeros(1024);
  // The loop writes ceil(1,099,999 / 255) = 4314 deltas of 4 bytes, which is 17,256 bytes, and the
  // final 4 bytes make 17,260.
  for (int32_t y = 0; y < height - 1; y += 255) {
    // The last delta climbs only the 184 rows that are left, since 1,099,999 − 4313 × 255 = 184.
    uint8_t up = uint8_t(height - 1 - y < 255 ? height - 1 - y : 255);
    bmp.Raw("\x00\x02\x00", 3).Raw(&up, 1);
  }
  bmp.Raw("\x01\x05\x00\x01", 4);
  CDibImage image;
  ASSERT_TRUE(Decode(image, bmp.Data(), CDibImage::TypeBMP)) << image.GetLastError();
  EXPECT_EQ(5, image.GetPixelIndex(0, height - 1));
  // The row below the top one is never set, so it keeps index 0.
  EXPECT_EQ(0, image.GetPixelIndex(0, height - 2));
}

TEST(DibCodecs, LyingHeadersAreRefused)
{
  struct Case { const char * what; RecordBytes bytes; };
  std::vector<Case> cases;
  // 2^20 × 2^20 pixels at 3 bytes each, with no pixel bytes behind the header.
  cases.push_back({ "huge size", InfoHeader(1 << 20, 1 << 20, 24, 0) });
  cases.push_back({ "pixels missing", InfoHeader(100, 100, 24, 0) });
  // 300 colours is more than 8 bits can index (256), even though the palette bytes are present.
  RecordBytes palette = InfoHeader(2, 2, 8, 0, 300);
  palette.Zeros(300 * 4 + 8);
  cases.push_back({ "palette larger than the depth", palette });
  // 200 colours are declared, but the record ends at the header.
  RecordBytes shortPalette = InfoHeader(2, 2, 8, 0, 200);
  cases.push_back({ "palette cut", shortPalette });
  // A header size of 20 matches no info header.
  cases.push_back({ "bad header size", RecordBytes().U32(20).Zeros(60) });
  RecordBytes tga;
  // An 18-byte TGA header with no pixel data after it.
  tga.Raw("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x18\x00", 18);
  cases.push_back({ "TGA pixels missing", tga });
  for (Case & test : cases) {
    CDibImage image;
    EXPECT_FALSE(Decode(image, test.bytes.Data(), 0)) << test.what;
    EXPECT_FALSE(image.IsValid()) << test.what;
  }
}

// Random damage to valid BMP and TGA files: every decode ends with a result.
TEST(DibCodecs, DamagedFilesNeverCrash)
{
  std::vector<std::vector<uint8_t>> files;
  for (uint32_t bits : { 1u, 4u, 8u, 24u }) {
    CDibImage image(13, 9, bits, 0);
    image.SetGrayPalette();
    files.push_back(Encoded(image, 1));
    if (bits >= 8)
      files.push_back(Encoded(image, 2));
  }
  RecordBytes rle = InfoHeader(4, 3, 8, 1, 4);
  rle.Zeros(16).Raw("\x03\x02\x00\x00\x00\x02\x01\x01\x00\x03\x01\x02\x03\x00\x00\x01", 16);
  files.push_back(rle.Data());
  uint32_t seed = 99;
  // A fixed seed and a linear congruential step make the damage the same on every run. The low 8
  // bits, which repeat quickly, are dropped.
  auto next = [&]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  for (int round = 0; round < 3000; ++round) {
    // The rounds take the sample files in turn.
    std::vector<uint8_t> bytes = files[size_t(round) % files.size()];
    if (round % 5 == 0)
      bytes.resize(next() % bytes.size());
    else
      for (int i = 0; i < 3; ++i)
        bytes[next() % bytes.size()] = uint8_t(next());
    CDibImage image;
    // The type cycles through 0, 1 and 2, so detection and each forced format all see the damage.
    bool decoded = Decode(image, bytes, round % 3);
    EXPECT_EQ(decoded, image.IsValid());
    if (!decoded) {
      // Every failed decode must leave an error text.
      EXPECT_STRNE("", image.GetLastError());
    }
  }
}

} // namespace
