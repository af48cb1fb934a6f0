/*
 * Decodes BMP data from a CDibFile into this image, and encodes the image back as an uncompressed
 * BMP. Decode reads the optional 14-byte file header and brings a 12-, 40-, 64-byte or larger info
 * header into one BITMAPINFOHEADER. It then checks with PixelsFit that the file can hold the
 * image, and only after that calls Create. The palette, any bit masks and the pixels are read in
 * file order, and top-down images are flipped last. ReadPixels dispatches on the file's bit count
 * and hands run-length data to DecodeRle, which writes through SetPixelIndex; each failure goes
 * through Fail, which stores the text with SetLastError.
 */
#include "skin/image/dib_bmp.h"

#include "skin/image/dib_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

#pragma pack(push, 2)
// Packed to 2 bytes so the 32-bit size follows the 16-bit type with no padding, matching the 14
// bytes on disk.
struct FileHeader
{
  uint16_t type;
  uint32_t size;
  uint16_t reserved1;
  uint16_t reserved2;
  // Offset of the pixels from where this header starts; Decode sets it to 0 when the signature is
  // missing, and 0 means the pixels follow the headers and palette.
  uint32_t offBits;
};
#pragma pack(pop)
static_assert(sizeof(FileHeader) == 14, "the BMP file header is 14 bytes");

const uint16_t BmpSignature = 0x4D42;  // "BM"
// A header this size holds 16-bit width, height, planes and bit count after its size field, and
// uses 3-byte palette entries.
const uint32_t CoreHeaderSize = 12;
// Headers of this size are read as their first 40 bytes and the rest is skipped.
const uint32_t Os2HeaderSize = 64;
// Largest header extension read (the largest Windows header is 124 bytes).
const uint32_t MaxHeaderSize = 4096;

uint32_t Get32(const uint8_t * bytes)
{
  // Assembles little-endian bytes whatever the host order: 1F 00 00 00 gives 0x1F.
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Moves a masked field so that the mask's highest bit lands in bit 7.
uint8_t Component(uint32_t pixel, uint32_t mask)
{
  // Without this test the search below would find no set bit to stop at.
  if (mask == 0)
    return 0;
  int top = 31;
  while (!(mask & (1u << top)))
    --top;
  uint32_t value = pixel & mask;
  // Example: mask 0x7C00 has its top bit at 14, so pixel 0x7C00 gives 0x7C00 >> 7 = 0xF8; mask
  // 0x001F has its top bit at 4, so 0x1F << 3 is also 0xF8. Fields narrower than 8 bits leave
  // their low bits zero.
  return uint8_t(top >= 7 ? value >> (top - 7) : value << (7 - top));
}

int DpiOf(int32_t pixelsPerMeter)
{
  // Pixels per metre to dots per inch, rounded: 3780 * 0.0254 = 96.012 gives 96.
  return int(floor(pixelsPerMeter * 254.0 / 10000 + 0.5));
}

// Run-length images up to this many pixels are taken at their word: their
// data may end early or skip pixels, and the pixels left unset cost little.
const uint64_t SmallImagePixels = 1u << 20;

// The most pixels run-length data of this many bytes can set. Every item
// takes two bytes or more, and none sets more than an encoded run: 255
// pixels for its 2 bytes. A literal run sets one pixel per byte (two per
// byte in RLE4) after its 2-byte head; end of line, delta and end of bitmap
// move or stop without setting any.
uint64_t RunLengthPixels(uint64_t bytes)
{
  // An odd last byte is dropped by the division: 1001 bytes give 500 * 255 = 127500 pixels.
  return bytes / 2 * 255;
}

// Whether the file's bytes from the pixels' start on can fill the header's
// image, so that a lying header is refused before its image is allocated.
// Without a pixel offset the pixels follow the headers (and the palette)
// from the current position. Uncompressed rows must all be there; larger
// run-length images must have the bytes to set every pixel.
bool PixelsFit(CDibFile * file, const BITMAPINFOHEADER & header, int64_t start, uint32_t pixelOffset)
{
  const int64_t end = file->Size();
  // A negative size means the file cannot tell its length, and the check passes.
  if (end < 0)
    return true;
  const int64_t pixelStart = pixelOffset != 0 ? start + pixelOffset : file->Tell();
  const uint64_t available = pixelStart <= end ? uint64_t(end - pixelStart) : 0;
  const uint64_t width = uint32_t(header.biWidth);
  // Widened before negation so a height of INT32_MIN still gives a positive row count.
  const uint64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
  if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4)
    return width * rows <= std::max(SmallImagePixels, RunLengthPixels(available));
  // A bit count of 0 is measured as 1 bit so rows are never given zero bytes.
  const uint64_t bits = header.biBitCount != 0 ? header.biBitCount : 1;
  // Rows are padded to 4 bytes: 24 bits at width 3 gives (72 + 31) / 32 * 4 = 12 bytes a row.
  const uint64_t bytes = (bits * width + 31) / 32 * 4 * rows;
  return pixelStart <= end && bytes <= available;
}

} // namespace

bool CDibImageBMP::Fail(const char * text)
{
  SetLastError(text);
  return false;
}

bool CDibImageBMP::Decode(CDibFile * file)
{
  if (file == nullptr)
    return Fail("null file handler");
  // Both the pixel offset and the headerless rewind are measured from this position.
  int64_t start = file->Tell();
  FileHeader fileHeader;
  if (file->Read(&fileHeader, sizeof fileHeader, 1) != 1)
    return Fail("Not a BMP");
  // Without the signature the same bytes are read again as the info header, so headerless DIB data
  // also decodes.
  if (fileHeader.type != BmpSignature) {
    file->Seek(start, 0);
    fileHeader.offBits = 0;
  }

  int64_t infoStart = file->Tell();
  BITMAPINFOHEADER header;
  // Always reads 40 bytes; the branches below move the position to the true end of the header.
  if (file->Read(&header, sizeof header, 1) != 1)
    return Fail("Error reading BMP info");
  // The 5-5-5 layout used for 16-bit pixels when the file gives no masks.
  uint32_t masks[3] = { 0x7C00, 0x03E0, 0x001F };
  bool haveMasks = false;
  if (header.biSize == CoreHeaderSize) {
    uint16_t core[4];
    // The core fields start after the 4-byte size and are copied out before the header they
    // overlay is cleared.
    memcpy(core, reinterpret_cast<const uint8_t *>(&header) + 4, sizeof core);
    memset(&header, 0, sizeof header);
    header.biSize = CoreHeaderSize;
    header.biWidth = core[0];
    header.biHeight = core[1];
    header.biPlanes = core[2];
    header.biBitCount = core[3];
    // Moves back to the end of the 12-byte header, since the 28 extra bytes read belong to what
    // follows it.
    file->Seek(infoStart + CoreHeaderSize, 0);
  }
  else if (header.biSize == Os2HeaderSize) {
    file->Seek(Os2HeaderSize - sizeof header, 1);
  }
  else if (header.biSize != sizeof header) {
    // A larger Windows header: uncompressed, or bit fields whose masks sit
    // right after the first 40 bytes of the header.
    if (header.biSize < sizeof header || header.biSize > MaxHeaderSize)
      return Fail("Error reading BMP info");
    std::vector<uint8_t> extension(header.biSize - sizeof header);
    if (file->Read(extension.data(), extension.size(), 1) != 1)
      return Fail("Error reading BMP info");
    bool bitFields = header.biCompression == BI_BITFIELDS && extension.size() >= 12 &&
                     (header.biBitCount == 16 || header.biBitCount == 32);
    uint64_t stride = (uint64_t(header.biBitCount) * uint32_t(header.biWidth) + 31) / 32 * 4;
    uint64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    // A larger header is taken only uncompressed or as 16- or 32-bit bit fields, with one plane,
    // no palette count and biSizeImage exactly the padded rows: 32 bits, width 32 and 10 rows need
    // 128 * 10 = 1280.
    if ((header.biCompression != BI_RGB && !bitFields) || header.biPlanes != 1 || header.biClrUsed != 0 ||
        header.biSizeImage != stride * rows)
      return Fail("Error reading BMP info");
    if (bitFields) {
      for (int i = 0; i < 3; ++i)
        masks[i] = Get32(extension.data() + 4 * i);
      haveMasks = true;
    }
  }

  // A negative height marks rows stored top row first; they are flipped after reading.
  bool topDown = header.biHeight < 0;
  int64_t height = topDown ? -int64_t(header.biHeight) : header.biHeight;
  if (height > INT32_MAX)
    return Fail("Error reading BMP info");
  // Run before Create so a header claiming a huge image allocates nothing.
  if (!PixelsFit(file, header, start, fileHeader.offBits))
    return Fail("BMP image larger than its file");

  // Create rounds the bit count up to 1, 4, 8 or 24, so 16- and 32-bit files become 24-bit images
  // that ReadPixels converts.
  if (Create(header.biWidth, int32_t(height), header.biBitCount, TypeBMP) == nullptr)
    return Fail("Can't allocate memory");
  // Cleared so pixels the data leaves unset, as run-length skips and unhandled bit counts do, read
  // as zero.
  memset(GetBits(), 0, head.biSizeImage);
  SetXDPI(DpiOf(header.biXPelsPerMeter));
  SetYDPI(DpiOf(header.biYPelsPerMeter));
  // info.escape is polled between stages as a cancel request.
  if (info.escape)
    return Fail("Cancelled");

  if (head.biClrUsed != 0 && header.biBitCount <= 8) {
    // Core headers and files giving no count use the full palette of the created depth (2, 16 or
    // 256 entries); otherwise the file's count is read.
    uint32_t count = header.biSize == CoreHeaderSize || header.biClrUsed == 0 ? head.biClrUsed : header.biClrUsed;
    // A count larger than the created palette would write past it.
    if (count > head.biClrUsed)
      return Fail("Error reading BMP palette");
    if (!ReadPalette(file, count, header.biSize == CoreHeaderSize))
      return false;
  }
  if (info.escape)
    return Fail("Cancelled");

  // When the header held no masks, they follow it as three 32-bit values.
  if (header.biBitCount == 16 && header.biCompression == BI_BITFIELDS && !haveMasks) {
    if (file->Read(masks, sizeof masks, 1) != 1)
      return Fail("Error reading BMP masks");
    haveMasks = true;
  }
  // Seeks only when the file header gave an offset; otherwise the pixels are taken from the
  // current position.
  if (fileHeader.offBits != 0 && !file->Seek(start + fileHeader.offBits, 0))
    return Fail("Error reading BMP pixels");
  if (!ReadPixels(file, header.biBitCount, header.biCompression, masks))
    return false;
  if (topDown)
    Flip();
  return true;
}

bool CDibImageBMP::ReadPalette(CDibFile * file, uint32_t count, bool core)
{
  RGBQUAD * palette = GetPalette();
  // Core palettes hold blue, green, red triples; others hold quads whose fourth byte is replaced
  // by 0.
  size_t entrySize = core ? 3 : 4;
  std::vector<uint8_t> entries(count * entrySize);
  if (count != 0 && file->Read(entries.data(), entries.size(), 1) != 1)
    return Fail("Error reading BMP palette");
  for (uint32_t i = 0; i < count; ++i) {
    palette[i].rgbBlue = entries[i * entrySize];
    palette[i].rgbGreen = entries[i * entrySize + 1];
    palette[i].rgbRed = entries[i * entrySize + 2];
    palette[i].rgbReserved = 0;
  }
  return true;
}

bool CDibImageBMP::ReadPixels(CDibFile * file, uint32_t fileBits, uint32_t compression, const uint32_t masks[3])
{
  // Width and height are the created image's, not the file header's.
  uint32_t width = GetWidth(), height = GetHeight();
  uint8_t * pixels = GetBits();
  switch (fileBits) {
    case 1:
    case 4:
    case 8:
      if (compression == BI_RLE8 || compression == BI_RLE4) {
        // Returns true whatever DecodeRle meets, so data that ends early leaves the remaining
        // cleared pixels at 0.
        DecodeRle(file, compression == BI_RLE4);
        return true;
      }
      if (compression != BI_RGB)
        return Fail("compression type not supported");
      // Indexed rows in the file have the same bit count and 4-byte padding as the created image,
      // so they are read straight into it.
      if (file->Read(pixels, head.biSizeImage, 1) != 1)
        return Fail("Error reading BMP pixels");
      return true;
    case 16: {
      // Two bytes a pixel, padded to 4: width 3 gives (3 + 1) / 2 * 4 = 8 bytes.
      size_t stride = (size_t(width) + 1) / 2 * 4;
      std::vector<uint8_t> rows(stride * height);
      if (file->Read(rows.data(), rows.size(), 1) != 1)
        return Fail("Error reading BMP pixels");
      for (uint32_t y = 0; y < height; ++y) {
        const uint8_t * source = rows.data() + y * stride;
        uint8_t * target = GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
          uint32_t pixel = uint32_t(source[2 * x]) | uint32_t(source[2 * x + 1]) << 8;
          // Image pixels are stored blue, green, red, so the blue mask in masks[2] fills byte 0.
          target[3 * x] = Component(pixel, masks[2]);
          target[3 * x + 1] = Component(pixel, masks[1]);
          target[3 * x + 2] = Component(pixel, masks[0]);
        }
      }
      return true;
    }
    case 24:
      if (compression != BI_RGB)
        return Fail("unknown compression");
      if (file->Read(pixels, head.biSizeImage, 1) != 1)
        return Fail("Error reading BMP pixels");
      return true;
    case 32: {
      if (compression != BI_RGB && compression != BI_BITFIELDS)
        return Fail("unknown compression");
      std::vector<uint8_t> rows;
      try {
        // The exception from a failed allocation is turned into a failure.
        rows.resize(size_t(width) * height * 4);
      }
      catch (const std::bad_alloc &) {
        return Fail("can't allocate memory");
      }
      if (file->Read(rows.data(), rows.size(), 1) != 1)
        return Fail("Error reading BMP pixels");
      for (uint32_t y = 0; y < height; ++y) {
        const uint8_t * source = rows.data() + size_t(y) * width * 4;
        uint8_t * target = GetBits(y);
        for (uint32_t x = 0; x < width; ++x)
          memcpy(target + 3 * x, source + 4 * x, 3);
      }
      return true;
    }
    default:
      // Bit counts outside the format leave the (cleared) pixels unread.
      return true;
  }
}

void CDibImageBMP::DecodeRle(CDibFile * file, bool fourBits)
{
  int32_t width = head.biWidth, height = head.biHeight;
  int32_t x = 0, y = 0;
  for (;;) {
    int count = file->GetC();
    // Each item starts with a count byte and a value byte; a count of 0 makes the value an escape
    // code.
    int value = file->GetC();
    if (count < 0 || value < 0)
      return;
    if (count > 0) {
      for (int i = 0; i < count; ++i, ++x) {
        // In RLE4 a run alternates the value's high and low nibble: count 3 and value 0x12 give 1,
        // 2, 1.
        uint8_t index = uint8_t(fourBits ? (i & 1 ? value & 0x0F : value >> 4) : value);
        // Pixels past the edge are dropped while x still advances.
        if (x < width && y < height)
          SetPixelIndex(x, y, index);
      }
      continue;
    }
    switch (value) {
      case 0:
        x = 0;
        ++y;
        break;
      case 1:
        return;
      // Delta: the next two bytes move right by dx and on by dy rows.
      case 2: {
        int dx = file->GetC(), dy = file->GetC();
        if (dx < 0 || dy < 0)
          return;
        x += dx;
        y += dy;
        break;
      }
      // Absolute run: value pixels follow literally, one per byte in RLE8 and two per byte in
      // RLE4.
      default: {
        int bytes = fourBits ? (value + 1) / 2 : value;
        int byte = 0;
        for (int i = 0; i < value; ++i, ++x) {
          if (!fourBits || !(i & 1)) {
            byte = file->GetC();
            if (byte < 0)
              return;
          }
          uint8_t index = uint8_t(fourBits ? (i & 1 ? byte & 0x0F : byte >> 4) : byte);
          if (x < width && y < height)
            SetPixelIndex(x, y, index);
        }
        // Literal data is padded to an even byte count: 5 pixels take 5 bytes plus one pad in
        // RLE8, 3 bytes plus one pad in RLE4.
        if (bytes & 1)
          file->GetC();
        break;
      }
    }
    if (y >= height)
      return;
  }
}

bool CDibImageBMP::Encode(CDibFile * file)
{
  // EncodeSafeCheck returns true when there is no file or no image.
  if (EncodeSafeCheck(file))
    return false;
  // The pixel size is recomputed from stride and height, then the header is copied into the block
  // so what is written matches.
  head.biSizeImage = info.effWidth * head.biHeight;
  memcpy(dib, &head, sizeof head);
  FileHeader fileHeader = {};
  fileHeader.type = BmpSignature;
  fileHeader.size = GetSize() + sizeof fileHeader;
  // Pixels start after the file header, the 40-byte info header and the palette.
  fileHeader.offBits = GetPaletteSize() + sizeof(BITMAPINFOHEADER) + sizeof fileHeader;
  if (file->Write(&fileHeader, sizeof fileHeader, 1) != 1 || file->Write(dib, GetSize(), 1) != 1)
    return Fail("Error writing BMP");
  return true;
}
