/*
 * Holds an image in one malloc'd block: a BITMAPINFOHEADER, then a palette of biClrUsed entries
 * for 1-, 4- and 8-bit images, then the pixel rows, each padded to info.effWidth bytes. head is
 * the working copy of the header and is copied into the block after changes; info.image points at
 * the first row, and an optional alpha buffer holds one byte per pixel in the same row order.
 * Create sizes and allocates everything, and Flip, Mirror, Crop and the rotations build a new
 * image and move it in with Transfer. Ghost shares another image's buffers without owning them,
 * and Destroy then frees nothing.
 */
#include "skin/image/dib_image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace _XIMAGE_NAMESPACE {

namespace {

uint32_t StrideOf(int64_t width, uint32_t bpp)
{
  // Bytes per row, padded to 4: width 10 at 4 bits gives (40 + 31) / 32 * 4 = 8.
  return uint32_t((width * bpp + 31) / 32 * 4);
}

uint32_t ColorsOf(uint32_t bpp)
{
  // Palette sizes; other depths get no palette.
  return bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
}

} // namespace

CDibImage::CDibImage(uint32_t type)
{
  Reset();
  info.type = type;
}

CDibImage::CDibImage(int32_t width, int32_t height, uint32_t bpp, uint32_t type)
  : CDibImage(type)
{
  Create(width, height, bpp, type);
}

CDibImage::CDibImage(const CDibImage & source, bool copyPixels, bool copyAlpha)
  : CDibImage(source.info.type)
{
  Copy(source, copyPixels, copyAlpha);
}

CDibImage::~CDibImage()
{
  Destroy();
}

// Only clears pointers, so it serves fresh objects. transIndex -1 means no transparent index, and
// alphaMax 255 leaves alpha weights unscaled in Draw.
void CDibImage::Reset()
{
  dib = nullptr;
  alpha = nullptr;
  memset(&head, 0, sizeof head);
  memset(&info, 0, sizeof info);
  info.transIndex = -1;
  info.quality = 75;
  info.alphaMax = 255;
  info.enabled = true;
  SetXDPI(96);
  SetYDPI(96);
}

void CDibImage::SetLastError(const char * text)
{
  // Longer texts are cut to fit info.lastError.
  snprintf(info.lastError, sizeof info.lastError, "%s", text);
}

// Returns the pixel bytes at bpp, or 0 to refuse: 1000 by 1000 at 8 bits gives 1000 * 1000.
uint64_t CDibImage::DibBytes(int64_t width, int64_t height, uint32_t bpp)
{
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
    return 0;
  uint64_t pixels = uint64_t(StrideOf(width, 24)) * uint64_t(height);
  // Two limits: width times height times bpp above 65536000000 bits, and the 24-bit size above
  // MaxImageBytes.
  if (uint64_t(width) * uint64_t(height) * bpp / 256 > 256000000u || pixels > MaxImageBytes)
    return 0;
  return uint64_t(StrideOf(width, bpp)) * uint64_t(height);
}

void * CDibImage::Create(int32_t width, int32_t height, uint32_t bpp, uint32_t type)
{
  Destroy();
  // Depths are rounded up to those stored: 2 gives 4, 16 and 32 give 24.
  bpp = bpp <= 1 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : 24;
  // Sizes are measured in 64 bits and refused before anything is allocated;
  // every image must also fit as 24 bits, which decoders may widen it to.
  uint64_t bytes = DibBytes(width, height, bpp);
  if (bytes == 0) {
    SetLastError("CDIBIMAGE_MAX_MEMORY exceeded");
    return nullptr;
  }
  memset(&head, 0, sizeof head);
  head.biSize = sizeof(BITMAPINFOHEADER);
  head.biWidth = width;
  head.biHeight = height;
  head.biPlanes = 1;
  head.biBitCount = uint16_t(bpp);
  head.biCompression = BI_RGB;
  head.biClrUsed = ColorsOf(bpp);
  info.effWidth = StrideOf(width, bpp);
  head.biSizeImage = uint32_t(bytes);
  head.biXPelsPerMeter = int32_t(floor(info.xDpi * 10000.0 / 254 + 0.5));
  head.biYPelsPerMeter = int32_t(floor(info.yDpi * 10000.0 / 254 + 0.5));
  info.type = type;

  // Header, palette and pixels in one block; the pixels are left uninitialized.
  dib = malloc(GetSize());
  if (dib == nullptr) {
    SetLastError("CDibImage::Create can't allocate memory");
    return nullptr;
  }
  if (GetPalette() != nullptr)
    memset(GetPalette(), 0, GetPaletteSize());
  // An alpha buffer from an earlier size would not match.
  AlphaDelete();
  memcpy(dib, &head, sizeof head);
  info.image = static_cast<uint8_t *>(dib) + sizeof head + GetPaletteSize();
  // The nearest-colour cache may name an entry of the old palette.
  info.lastColorValid = false;
  return dib;
}

// A ghost frees nothing and returns false, as the buffers belong to the image it shares.
bool CDibImage::Destroy()
{
  if (info.ghost != nullptr)
    return false;
  free(alpha);
  free(dib);
  alpha = nullptr;
  dib = nullptr;
  info.image = nullptr;
  return true;
}

void CDibImage::Copy(const CDibImage & source, bool copyPixels, bool copyAlpha)
{
  Destroy();
  Info saved = source.info;
  // The copy owns its own buffers, so the ghost mark and pixel pointer are not taken over.
  saved.ghost = nullptr;
  saved.image = nullptr;
  info = saved;
  if (!source.IsValid()) {
    memset(&head, 0, sizeof head);
    return;
  }
  if (Create(source.head.biWidth, source.head.biHeight, source.head.biBitCount, source.info.type) == nullptr)
    return;
  // Keeps the source's own header fields, such as resolution, over those Create derived.
  head = source.head;
  // With pixels the whole block is copied; without, only the palette, leaving the pixels
  // uninitialized.
  if (copyPixels)
    memcpy(dib, source.dib, GetSize());
  else
    memcpy(GetPalette(), source.GetPalette(), GetPaletteSize());
  memcpy(dib, &head, sizeof head);
  if (copyAlpha && source.alpha != nullptr && AlphaCreate())
    memcpy(alpha, source.alpha, size_t(GetWidth()) * GetHeight());
}

// Takes ownership of from's buffers and leaves from empty, keeping only its type, with no
// transparent index.
void CDibImage::Transfer(CDibImage & from)
{
  Destroy();
  head = from.head;
  info = from.info;
  dib = from.dib;
  alpha = from.alpha;
  info.ghost = nullptr;
  from.dib = nullptr;
  from.alpha = nullptr;
  memset(&from.head, 0, sizeof from.head);
  uint32_t type = from.info.type;
  memset(&from.info, 0, sizeof from.info);
  from.info.transIndex = -1;
  from.info.type = type;
}

// The buffers stay owned by from, which must outlive this image; info.ghost makes Destroy and the
// destructor leave them.
void CDibImage::Ghost(const CDibImage & from)
{
  head = from.head;
  info = from.info;
  dib = from.dib;
  alpha = from.alpha;
  info.ghost = &from;
}

void CDibImage::CopyInfo(const CDibImage & from)
{
  // Only an image without pixels takes the settings, so an existing image's state is never
  // replaced.
  if (dib == nullptr) {
    info = from.info;
    info.ghost = nullptr;
    info.image = nullptr;
  }
}

uint8_t * CDibImage::GetBits(uint32_t row) const
{
  if (dib == nullptr)
    return nullptr;
  // Row 0 gives the start of the pixels; rows at or past the height give null.
  if (row == 0)
    return info.image;
  if (row < GetHeight())
    return info.image + size_t(row) * info.effWidth;
  return nullptr;
}

uint32_t CDibImage::GetSize() const
{
  return head.biSize + head.biSizeImage + GetPaletteSize();
}

bool CDibImage::IsInside(int32_t x, int32_t y) const
{
  return y >= 0 && y < head.biHeight && x >= 0 && x < head.biWidth;
}

RGBQUAD * CDibImage::GetPalette() const
{
  if (dib != nullptr && head.biClrUsed != 0)
    return reinterpret_cast<RGBQUAD *>(static_cast<uint8_t *>(dib) + sizeof(BITMAPINFOHEADER));
  return nullptr;
}

void CDibImage::SetPalette(const RGBQUAD * entries, uint32_t count)
{
  RGBQUAD * palette = GetPalette();
  if (palette == nullptr || entries == nullptr)
    return;
  if (count > head.biClrUsed)
    count = head.biClrUsed;
  memcpy(palette, entries, count * sizeof(RGBQUAD));
  info.lastColorValid = false;
}

void CDibImage::SetPaletteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t alphaValue)
{
  RGBQUAD * palette = GetPalette();
  if (palette != nullptr && index < head.biClrUsed) {
    palette[index].rgbBlue = blue;
    palette[index].rgbGreen = green;
    palette[index].rgbRed = red;
    palette[index].rgbReserved = alphaValue;
    info.lastColorValid = false;
  }
}

RGBQUAD CDibImage::GetPaletteColor(uint8_t index) const
{
  RGBQUAD color = { 0, 0, 0, 0 };
  RGBQUAD * palette = GetPalette();
  if (palette != nullptr && index < head.biClrUsed)
    color = palette[index];
  return color;
}

void CDibImage::SetGrayPalette()
{
  RGBQUAD * palette = GetPalette();
  uint32_t count = head.biClrUsed;
  if (palette == nullptr || count < 2)
    return;
  for (uint32_t i = 0; i < count; ++i) {
    // Integer steps: 16 entries step by 255 / 15 = 17 to reach 255; 256 entries step by 1.
    uint8_t grey = uint8_t(i * (255 / (count - 1)));
    palette[i].rgbBlue = palette[i].rgbGreen = palette[i].rgbRed = grey;
    palette[i].rgbReserved = 0;
  }
  info.lastColorValid = false;
}

uint8_t CDibImage::GetNearestIndex(RGBQUAD color)
{
  RGBQUAD * palette = GetPalette();
  if (palette == nullptr)
    return 0;
  // Repeated lookups of the same colour reuse the last answer; the cache compares all four bytes.
  if (info.lastColorValid && memcmp(&info.lastColor, &color, sizeof color) == 0)
    return info.lastColorIndex;
  // biClrImportant, when set, limits the search to the first entries.
  uint32_t count = head.biClrImportant ? head.biClrImportant : head.biClrUsed;
  if (count > head.biClrUsed)
    count = head.biClrUsed;
  // Starts above the largest possible distance 3 * 255 * 255 = 195075, so the first entry is
  // always taken; an exact match ends the search.
  int64_t best = 200000;
  uint32_t found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int64_t db = int64_t(palette[i].rgbBlue) - color.rgbBlue;
    int64_t dg = int64_t(palette[i].rgbGreen) - color.rgbGreen;
    int64_t dr = int64_t(palette[i].rgbRed) - color.rgbRed;
    int64_t distance = db * db + dg * dg + dr * dr;
    if (distance == 0) {
      found = i;
      break;
    }
    if (distance < best) {
      best = distance;
      found = i;
    }
  }
  info.lastColor = color;
  info.lastColorIndex = uint8_t(found);
  info.lastColorValid = true;
  return uint8_t(found);
}

uint8_t CDibImage::GetPixelIndex(int32_t x, int32_t y) const
{
  if (dib == nullptr || head.biClrUsed == 0)
    return 0;
  if (!IsInside(x, y))
    return info.transIndex >= 0 ? uint8_t(info.transIndex) : *info.image;
  const uint8_t * row = info.image + size_t(y) * info.effWidth;
  switch (head.biBitCount) {
    case 8:
      return row[x];
    case 4: {
      uint8_t pair = row[x >> 1];
      // Even x is the high nibble.
      return (x & 1) ? pair & 0x0F : pair >> 4;
    }
    default:
      // The leftmost pixel is the high bit: x 10 reads byte 1, bit 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

void CDibImage::SetPixelIndex(int32_t x, int32_t y, uint8_t index)
{
  if (dib == nullptr || head.biClrUsed == 0 || !IsInside(x, y))
    return;
  uint8_t * row = info.image + size_t(y) * info.effWidth;
  switch (head.biBitCount) {
    case 8:
      row[x] = index;
      break;
    case 4: {
      uint8_t & pair = row[x >> 1];
      // Only this pixel's nibble changes.
      pair = (x & 1) ? uint8_t((pair & 0xF0) | (index & 0x0F)) : uint8_t((pair & 0x0F) | (index << 4));
      break;
    }
    default: {
      uint8_t mask = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = index & 1 ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
      break;
    }
  }
}

RGBQUAD CDibImage::GetPixelColor(int32_t x, int32_t y) const
{
  // Starts from the transparent colour, which is returned when there is no image.
  RGBQUAD color = info.transColor;
  if (dib == nullptr)
    return color;
  if (!IsInside(x, y)) {
    if (info.transIndex >= 0)
      return head.biClrUsed ? GetPaletteColor(uint8_t(info.transIndex)) : info.transColor;
    // Outside without transparency, pixel (0, 0) is read.
    x = y = 0;
  }
  if (head.biClrUsed) {
    color = GetPaletteColor(GetPixelIndex(x, y));
  }
  else {
    const uint8_t * pixel = info.image + size_t(y) * info.effWidth + size_t(x) * 3;
    color.rgbBlue = pixel[0];
    color.rgbGreen = pixel[1];
    color.rgbRed = pixel[2];
  }
  // With an alpha channel its value replaces the reserved byte.
  if (alpha != nullptr)
    color.rgbReserved = AlphaGet(x, y);
  return color;
}

void CDibImage::SetPixelColor(int32_t x, int32_t y, RGBQUAD color, bool setAlpha)
{
  if (dib == nullptr || !IsInside(x, y))
    return;
  if (head.biClrUsed) {
    // Indexed images take the nearest palette entry; setAlpha is not used on this path.
    SetPixelIndex(x, y, GetNearestIndex(color));
    return;
  }
  uint8_t * pixel = info.image + size_t(y) * info.effWidth + size_t(x) * 3;
  pixel[0] = color.rgbBlue;
  pixel[1] = color.rgbGreen;
  pixel[2] = color.rgbRed;
  if (setAlpha)
    AlphaSet(x, y, color.rgbReserved);
}

RGBQUAD CDibImage::GetTransColor() const
{
  // Indexed images with a transparent index take its palette colour; others the stored colour.
  if (head.biBitCount < 24 && info.transIndex >= 0)
    return GetPaletteColor(uint8_t(info.transIndex));
  return info.transColor;
}

void CDibImage::SetXDPI(uint32_t dpi)
{
  info.xDpi = dpi;
  // 96 dpi gives 96 * 10000 / 254 = 3779.5, rounded to 3780 pixels per metre.
  head.biXPelsPerMeter = int32_t(floor(dpi * 10000.0 / 254 + 0.5));
}

void CDibImage::SetYDPI(uint32_t dpi)
{
  info.yDpi = dpi;
  head.biYPelsPerMeter = int32_t(floor(dpi * 10000.0 / 254 + 0.5));
}

bool CDibImage::AlphaCreate()
{
  if (dib == nullptr)
    return false;
  free(alpha);
  // Zero-filled; Draw skips pixels of weight 0, so a fresh channel leaves the destination showing
  // everywhere.
  alpha = static_cast<uint8_t *>(calloc(size_t(GetWidth()) * GetHeight(), 1));
  return alpha != nullptr;
}

void CDibImage::AlphaDelete()
{
  free(alpha);
  alpha = nullptr;
}

void CDibImage::AlphaClear()
{
  if (alpha != nullptr)
    memset(alpha, 0, size_t(GetWidth()) * GetHeight());
}

void CDibImage::AlphaSet(int32_t x, int32_t y, uint8_t value)
{
  if (alpha != nullptr && IsInside(x, y))
    alpha[size_t(y) * GetWidth() + size_t(x)] = value;
}

uint8_t CDibImage::AlphaGet(int32_t x, int32_t y) const
{
  if (alpha != nullptr && IsInside(x, y))
    return alpha[size_t(y) * GetWidth() + size_t(x)];
  return 0;
}

bool CDibImage::AlphaFlip()
{
  if (alpha == nullptr)
    return false;
  size_t width = GetWidth(), height = GetHeight();
  uint8_t * flipped = static_cast<uint8_t *>(malloc(width * height));
  if (flipped == nullptr)
    return false;
  for (size_t y = 0; y < height; ++y)
    memcpy(flipped + (height - 1 - y) * width, alpha + y * width, width);
  free(alpha);
  alpha = flipped;
  return true;
}

bool CDibImage::AlphaMirror()
{
  if (alpha == nullptr)
    return false;
  size_t width = GetWidth(), height = GetHeight();
  uint8_t * mirrored = static_cast<uint8_t *>(malloc(width * height));
  if (mirrored == nullptr)
    return false;
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x)
      mirrored[y * width + width - 1 - x] = alpha[y * width + x];
  free(alpha);
  alpha = mirrored;
  return true;
}

bool CDibImage::Flip()
{
  if (dib == nullptr)
    return false;
  // Copies palette, settings and alpha but not pixels; the rows are then copied in reverse order
  // and the alpha flipped to match.
  CDibImage flipped(*this, false, true);
  if (!flipped.IsValid())
    return false;
  uint32_t height = GetHeight();
  for (uint32_t y = 0; y < height; ++y)
    memcpy(flipped.GetBits(height - 1 - y), GetBits(y), info.effWidth);
  flipped.AlphaFlip();
  Transfer(flipped);
  return true;
}

bool CDibImage::Mirror()
{
  if (dib == nullptr)
    return false;
  CDibImage mirrored(*this, false, true);
  if (!mirrored.IsValid())
    return false;
  int32_t width = head.biWidth, height = head.biHeight;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t * source = GetBits(uint32_t(y));
    uint8_t * target = mirrored.GetBits(uint32_t(y));
    // 8- and 24-bit rows are reversed by bytes; 1- and 4-bit rows pixel by pixel through the index
    // functions.
    switch (head.biBitCount) {
      case 8:
        for (int32_t x = 0; x < width; ++x)
          target[width - 1 - x] = source[x];
        break;
      case 24:
        for (int32_t x = 0; x < width; ++x)
          memcpy(target + size_t(width - 1 - x) * 3, source + size_t(x) * 3, 3);
        break;
      default:
        for (int32_t x = 0; x < width; ++x)
          mirrored.SetPixelIndex(width - 1 - x, y, GetPixelIndex(x, y));
        break;
    }
  }
  mirrored.AlphaMirror();
  Transfer(mirrored);
  return true;
}

bool CDibImage::Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, CDibImage * destination)
{
  if (dib == nullptr)
    return false;
  int32_t width = head.biWidth, height = head.biHeight;
  // Coordinates are clamped to the image, an empty range fails and reversed bounds are swapped.
  auto clamp = [](int32_t value, int32_t limit) { return value < 0 ? 0 : value > limit ? limit : value; };
  left = clamp(left, width);
  right = clamp(right, width);
  top = clamp(top, height);
  bottom = clamp(bottom, height);
  if (left == right || top == bottom)
    return false;
  if (left > right) {
    int32_t swap = left; left = right; right = swap;
  }
  if (top > bottom) {
    int32_t swap = top; top = bottom; bottom = swap;
  }
  int32_t newWidth = right - left, newHeight = bottom - top;
  CDibImage cropped(info.type);
  cropped.CopyInfo(*this);
  if (cropped.Create(newWidth, newHeight, head.biBitCount, info.type) == nullptr) {
    SetLastError(cropped.GetLastError());
    return false;
  }
  cropped.SetPalette(GetPalette(), head.biClrUsed);
  cropped.info.transIndex = info.transIndex;
  cropped.info.transColor = info.transColor;
  if (alpha != nullptr && !cropped.AlphaCreate())
    return false;
  for (int32_t y = 0; y < newHeight; ++y) {
    // top and bottom count from the top while rows are stored bottom-up: height 100, top 10 and
    // bottom 30 read stored rows 70 to 89.
    int32_t sourceRow = height - bottom + y;
    if (head.biBitCount >= 8) {
      size_t bytesPerPixel = head.biBitCount / 8;
      memcpy(cropped.GetBits(uint32_t(y)), GetBits(uint32_t(sourceRow)) + size_t(left) * bytesPerPixel,
             size_t(newWidth) * bytesPerPixel);
    }
    else {
      for (int32_t x = 0; x < newWidth; ++x)
        cropped.SetPixelIndex(x, y, GetPixelIndex(left + x, sourceRow));
    }
    if (alpha != nullptr)
      memcpy(cropped.alpha + size_t(y) * newWidth, alpha + size_t(sourceRow) * width + left, size_t(newWidth));
    // info.progress runs to 100 as rows are copied.
    info.progress = int32_t((y + 1) * 100 / newHeight);
  }
  if (destination != nullptr)
    destination->Transfer(cropped);
  else
    Transfer(cropped);
  return true;
}

bool CDibImage::Rotate(double degrees, CDibImage * destination)
{
  if (dib == nullptr)
    return false;
  const double pi = 3.14159265358979323846;
  // Corners are rotated to find the bounding box; 2 extra pixels leave room for rounding.
  double t = -degrees * pi / 180, c = cos(t), s = sin(t);
  int32_t w = head.biWidth, h = head.biHeight;
  const int32_t cornersX[4] = { 0, w - 1, 0, w - 1 };
  const int32_t cornersY[4] = { 0, 0, h - 1, h - 1 };
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    int32_t x = int32_t(floor(cornersX[i] * c - cornersY[i] * s));
    int32_t y = int32_t(floor(cornersX[i] * s + cornersY[i] * c));
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  int32_t newWidth = maxX - minX + 2, newHeight = maxY - minY + 2;
  CDibImage rotated(info.type);
  rotated.CopyInfo(*this);
  if (rotated.Create(newWidth, newHeight, head.biBitCount, info.type) == nullptr) {
    SetLastError(rotated.GetLastError());
    return false;
  }
  rotated.SetPalette(GetPalette(), head.biClrUsed);
  if (alpha != nullptr)
    rotated.AlphaCreate();
  for (int32_t Y = minY; Y < maxY + 2; ++Y) {
    // info.escape stops the loop early.
    if (info.escape)
      break;
    for (int32_t X = minX; X < maxX + 2; ++X) {
      // Each destination pixel takes the source pixel rotated back to it, by truncation; points
      // outside read what GetPixelIndex or GetPixelColor return there, the transparent value or
      // pixel (0, 0).
      int32_t x = int32_t(X * c + Y * s - 0.5);
      int32_t y = int32_t(Y * c - X * s - 0.5);
      // Indexed images copy indices, so the palette copied above still applies.
      if (head.biClrUsed)
        rotated.SetPixelIndex(X - minX, Y - minY, GetPixelIndex(x, y));
      else
        rotated.SetPixelColor(X - minX, Y - minY, GetPixelColor(x, y));
      if (alpha != nullptr)
        rotated.AlphaSet(X - minX, Y - minY, AlphaGet(x, y));
    }
    info.progress = int32_t((Y - minY + 1) * 100 / newHeight);
  }
  if (destination != nullptr)
    destination->Transfer(rotated);
  else
    Transfer(rotated);
  return true;
}

bool CDibImage::Rotate180(CDibImage * destination)
{
  if (dib == nullptr)
    return false;
  int32_t w = head.biWidth, h = head.biHeight;
  CDibImage rotated(*this, false, true);
  if (!rotated.IsValid())
    return false;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Each pixel moves to the opposite corner through the pixel functions, with its alpha.
      if (head.biClrUsed)
        rotated.SetPixelIndex(w - 1 - x, h - 1 - y, GetPixelIndex(x, y));
      else
        rotated.SetPixelColor(w - 1 - x, h - 1 - y, GetPixelColor(x, y));
      if (alpha != nullptr)
        rotated.AlphaSet(w - 1 - x, h - 1 - y, AlphaGet(x, y));
    }
    info.progress = int32_t((y + 1) * 100 / h);
  }
  if (destination != nullptr)
    destination->Transfer(rotated);
  else
    Transfer(rotated);
  return true;
}

} // namespace _XIMAGE_NAMESPACE
