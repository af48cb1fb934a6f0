/*
 * Reads and writes Targa images into the DIB layout of CDibImage, reporting every error through
 * Fail, which records the text and returns false. Decode validates the 18-byte header, uses
 * PixelsFit to refuse sizes the file cannot hold before Create allocates, then reads the colour
 * map and the rows. Rows may be raw or run-length packed, and StorePixel writes each one into the
 * DIB and the alpha channel. Encode writes a header, a 256-entry colour map for 8-bit images, and
 * then the rows in stored bottom-up order, matching a descriptor of zero.
 */
#include "skin/image/dib_tga.h"

#include "skin/image/dib_file.h"

#include <cstring>
#include <vector>

namespace {

#pragma pack(push, 1)
// Packed so the whole header fills in from one 18-byte Read, with fields matching the file layout
// byte for byte.
struct TgaHeader
{
  uint8_t idLength;
  uint8_t colorMapType;
  uint8_t imageType;
  uint16_t colorMapFirst;
  uint16_t colorMapLength;
  uint8_t colorMapEntrySize;
  uint16_t originX;
  uint16_t originY;
  uint16_t width;
  uint16_t height;
  uint8_t bits;
  uint8_t descriptor;
};
#pragma pack(pop)
static_assert(sizeof(TgaHeader) == 18, "the TGA header is 18 bytes");

const uint8_t DescriptorRightToLeft = 0x10;
const uint8_t DescriptorTopDown = 0x20;

// A 5-5-5 pixel (top bit ignored) as blue, green and red bytes.
void Widen555(const uint8_t * pixel, uint8_t * bgr)
{
  uint32_t value = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8;
  // Each five-bit field is shifted up three, so 31 becomes 248 and full white reads as 248, 248,
  // 248.
  bgr[0] = uint8_t((value & 0x1F) << 3);
  bgr[1] = uint8_t(((value >> 5) & 0x1F) << 3);
  bgr[2] = uint8_t(((value >> 10) & 0x1F) << 3);
}

// Colour-map entries are read by their stated size, so that the pixels
// that follow stay aligned whatever that size is.
uint32_t ColorMapEntrySize(uint32_t entryBits)
{
  // A stated size of 15 bits gives 2 bytes, 24 gives 3 and 32 gives 4, while a size of 0 is taken
  // as 3.
  return entryBits != 0 ? (entryBits + 7) / 8 : 3;
}

// Whether the bytes after the header and colour map can hold the header's
// image, so that a lying header is refused before its image is allocated:
// raw rows need every pixel's bytes, and a run-length packet of at least a
// header byte and one pixel gives at most 128 pixels.
bool PixelsFit(CDibFile * file, const TgaHeader & header, bool compressed)
{
  const int64_t end = file->Size();
  // A negative size means the size is unknown, so no limit is applied here and short reads are
  // left for Decode to catch.
  if (end < 0)
    return true;
  uint64_t colorMap = 0;
  if (header.colorMapType != 0)
    colorMap = uint64_t(header.colorMapLength) * ColorMapEntrySize(header.colorMapEntrySize);
  const int64_t pixelStart = file->Tell() + int64_t(colorMap);
  if (pixelStart > end)
    return false;
  const uint64_t available = uint64_t(end - pixelStart);
  const uint64_t pixels = uint64_t(header.width) * header.height;
  const uint64_t pixelSize = (header.bits + 7) / 8;
  if (compressed)
    return pixels <= available / (1 + pixelSize) * 128;
  return pixels * pixelSize <= available;
}

} // namespace

bool CDibImageTGA::Fail(const char * text)
{
  SetLastError(text);
  return false;
}

bool CDibImageTGA::ReadColorMap(CDibFile * file, uint32_t length, uint32_t entryBits)
{
  const uint32_t entrySize = ColorMapEntrySize(entryBits);
  std::vector<uint8_t> entries(size_t(length) * entrySize);
  if (length != 0 && file->Read(entries.data(), entries.size(), 1) != 1)
    return Fail("corrupted TGA");
  // One-byte entries become grey, two-byte entries are 5-5-5, and longer ones give their first
  // three bytes as blue, green and red.
  for (uint32_t i = 0; i < length && i < 256; ++i) {
    const uint8_t * entry = entries.data() + size_t(i) * entrySize;
    uint8_t bgr[3] = { 0, 0, 0 };
    if (entrySize == 2)
      Widen555(entry, bgr);
    else if (entrySize >= 3)
      memcpy(bgr, entry, 3);
    else
      bgr[0] = bgr[1] = bgr[2] = entry[0];
    // SetPaletteColor takes red first, so the BGR bytes are passed in reverse.
    SetPaletteColor(uint8_t(i), bgr[2], bgr[1], bgr[0]);
  }
  return true;
}

void CDibImageTGA::StorePixel(const uint8_t * pixel, uint32_t fileBits, int32_t x, int32_t y)
{
  uint8_t * row = GetBits(uint32_t(y));
  switch (fileBits) {
    case 8:
      row[x] = pixel[0];
      break;
    case 15:
    case 16:
      Widen555(pixel, row + 3 * x);
      break;
    case 24:
      memcpy(row + 3 * x, pixel, 3);
      break;
    default:
      memcpy(row + 3 * x, pixel, 3);
      // A 32-bit pixel keeps its fourth byte in the alpha channel, which Decode created for this
      // depth.
      AlphaSet(x, y, pixel[3]);
      break;
  }
}

bool CDibImageTGA::Decode(CDibFile * file)
{
  if (file == nullptr)
    return Fail("null file handler");
  TgaHeader header;
  if (file->Read(&header, sizeof header, 1) != 1)
    return Fail("Not a TGA");
  bool compressed;
  switch (header.imageType) {
    case 1: case 2: case 3: compressed = false; break;
    case 9: case 10: case 11: compressed = true; break;
    default: return Fail("Unknown TGA image type");
  }
  uint32_t bits = header.bits;
  // Limiting the map to 256 entries keeps every entry index within the uint8_t palette index.
  if (header.width == 0 || header.height == 0 || bits == 0 || header.colorMapLength > 256 ||
      (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
    return Fail("bad TGA header");
  // Origin 1 skips the image ID bytes relative to the current position, which is where the colour
  // map begins.
  if (!file->Seek(header.idLength, 1) || !PixelsFit(file, header, compressed))
    return Fail("corrupted TGA");
  if (Create(header.width, header.height, bits, TypeTGA) == nullptr)
    return Fail("TGA Create failed");
  // Zeroing the block leaves each row's padding bytes at zero.
  memset(GetBits(), 0, head.biSizeImage);
  if (bits == 32)
    AlphaCreate();
  if (info.escape)
    return Fail("Cancelled");
  if (header.colorMapType != 0 && !ReadColorMap(file, header.colorMapLength, header.colorMapEntrySize))
    return false;
  // The grey ramp is set after the colour map is read, so it replaces any map the file carried.
  if (header.imageType == 3 || header.imageType == 11)
    SetGrayPalette();

  bool topDown = (header.descriptor & DescriptorTopDown) != 0;
  uint32_t pixelSize = (bits + 7) / 8;
  int32_t width = header.width, height = header.height;
  std::vector<uint8_t> row(size_t(width) * pixelSize);
  // Run-length packets may cross rows: the packet state carries over.
  uint32_t runLeft = 0;
  bool repeat = false;
  uint8_t value[4] = { 0, 0, 0, 0 };
  for (int32_t n = 0; n < height; ++n) {
    if (info.escape)
      return Fail("Cancelled");
    if (file->Eof())
      return Fail("corrupted TGA");
    // Files store rows bottom-up unless the top-down bit is set, and y = 0 is the bottom row here.
    int32_t y = topDown ? height - 1 - n : n;
    if (!compressed) {
      if (file->Read(row.data(), row.size(), 1) != 1)
        return Fail("corrupted TGA");
      for (int32_t x = 0; x < width; ++x)
        StorePixel(row.data() + size_t(x) * pixelSize, bits, x, y);
    }
    else {
      for (int32_t x = 0; x < width; ++x) {
        if (runLeft == 0) {
          int packet = file->GetC();
          if (packet < 0)
            return Fail("corrupted TGA");
          repeat = (packet & 0x80) != 0;
          // With the high bit set, 0x83 means 131 - 127 = 4 copies of one value; otherwise 0x02
          // means 3 literal pixels.
          runLeft = repeat ? uint32_t(packet - 127) : uint32_t(packet + 1);
          if (repeat && file->Read(value, pixelSize, 1) != 1)
            return Fail("corrupted TGA");
        }
        // A raw packet reads a new value for each pixel it covers.
        if (!repeat && file->Read(value, pixelSize, 1) != 1)
          return Fail("corrupted TGA");
        StorePixel(value, bits, x, y);
        --runLeft;
      }
    }
    // After row 50 of 200, progress is 51 * 100 / 200 = 25.
    info.progress = int32_t((n + 1) * 100 / height);
  }
  if (header.descriptor & DescriptorRightToLeft)
    Mirror();
  return true;
}

bool CDibImageTGA::Encode(CDibFile * file)
{
  // A true result from EncodeSafeCheck ends encoding.
  if (EncodeSafeCheck(file))
    return false;
  if (head.biBitCount < 8)
    return Fail("Bit depth must be 8 or 24");
  if (head.biWidth > 0xFFFF || head.biHeight > 0xFFFF)
    return Fail("Image too large for TGA");
  // The map type follows whether a palette exists, while the map length and entry size follow the
  // bit depth.
  bool palette = GetPalette() != nullptr;
  // Alpha is written only for 24-bit images, which are then emitted as 32-bit pixels.
  bool withAlpha = head.biBitCount == 24 && alpha != nullptr;
  TgaHeader header = {};
  header.colorMapType = palette ? 1 : 0;
  header.imageType = head.biBitCount == 8 ? 1 : 2;
  header.colorMapLength = head.biBitCount == 8 ? 256 : 0;
  header.colorMapEntrySize = head.biBitCount == 8 ? 24 : 0;
  header.width = uint16_t(head.biWidth);
  header.height = uint16_t(head.biHeight);
  header.bits = uint8_t(withAlpha ? 32 : head.biBitCount);
  bool ok = file->Write(&header, sizeof header, 1) == 1;
  if (head.biBitCount == 8) {
    uint8_t entries[256 * 3];
    for (uint32_t i = 0; i < 256; ++i) {
      RGBQUAD color = GetPaletteColor(uint8_t(i));
      entries[3 * i] = color.rgbBlue;
      entries[3 * i + 1] = color.rgbGreen;
      entries[3 * i + 2] = color.rgbRed;
    }
    ok = ok && file->Write(entries, sizeof entries, 1) == 1;
  }
  uint32_t width = GetWidth();
  std::vector<uint8_t> row(size_t(width) * 4);
  for (uint32_t y = 0; y < GetHeight() && ok; ++y) {
    const uint8_t * pixels = GetBits(y);
    if (!withAlpha) {
      // Rows go out without the DIB's four-byte padding: a 24-bit row five pixels wide writes 15
      // bytes, not 16.
      ok = file->Write(pixels, size_t(width) * (head.biBitCount / 8), 1) == 1;
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      memcpy(&row[4 * x], pixels + 3 * x, 3);
      // Alpha is scaled by alphaMax, so a value of 200 with a maximum of 128 is written as 200 *
      // 128 / 255 = 100.
      row[4 * x + 3] = uint8_t(AlphaGet(int32_t(x), int32_t(y)) * info.alphaMax / 255);
    }
    ok = file->Write(row.data(), row.size(), 1) == 1;
  }
  return ok ? true : Fail("Error writing TGA");
}
