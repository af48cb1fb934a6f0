#include "skin/draw/skin_draw.h"

#include "skin/data/skin_gdi.h"
#include "skin/image/dib_image.h"

#include <cstdlib>
#include <cstring>
#include <vector>

bool SkinImagePartIsEmpty(const SkinImagePart & part)
{
  return part.source.right <= part.source.left || part.source.bottom <= part.source.top || part.name[0] == '\0';
}

bool SkinImagePartIsEmpty(const SkinImageFrame & frame)
{
  return frame.source.right <= frame.source.left || frame.source.bottom <= frame.source.top ||
         frame.name[0] == '\0';
}

COLORREF SkinSystemColor(int index)
{
  return GetSysColor(index);
}

HFONT SkinCreateFont(const SkinFont & font)
{
  LOGFONTW logFont = {};
  static_assert(offsetof(LOGFONTW, lfFaceName) == 28, "LOGFONT keeps its face name at byte 28");
  memcpy(&logFont, &font, 28);
  char face[32] = {};
  memcpy(face, font.faceName, 31);
  MultiByteToWideChar(CP_ACP, 0, face, -1, logFont.lfFaceName, 32);
  logFont.lfFaceName[31] = L'\0';
  return CreateFontIndirectW(&logFont);
}

HBRUSH SkinCreateSolidBrush(COLORREF color)
{
  return CreateSolidBrush(color);
}

HRGN SkinCreateKeyRegion(const CDibImage & image, COLORREF key)
{
  HBITMAP bitmap = image.MakeBitmap(nullptr);
  if (bitmap == nullptr)
    return nullptr;
  HRGN region = SkinCreateRegionFromBitmap(bitmap, key);
  DeleteObject(bitmap);
  return region;
}

void SkinDeleteGdiObject(void * handle)
{
  if (handle != nullptr)
    DeleteObject(static_cast<HGDIOBJ>(handle));
}

HRGN SkinCreateRegionFromBitmap(HBITMAP bitmap, COLORREF key)
{
  BITMAP facts;
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof facts, &facts) == 0)
    return nullptr;
  int width = facts.bmWidth, height = facts.bmHeight, bits = facts.bmBitsPixel;
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return nullptr;
  size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto * info = reinterpret_cast<BITMAPINFO *>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = -height;  // top row first
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = WORD(bits);
  info->bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(stride * size_t(height));
  HDC dc = CreateICW(L"DISPLAY", nullptr, nullptr, nullptr);
  int rows = GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), info, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows == 0)
    return nullptr;

  uint8_t keyRed = GetRValue(key), keyGreen = GetGValue(key), keyBlue = GetBValue(key);
  auto opaque = [&](const uint8_t * row, int x) {
    uint8_t red, green, blue;
    switch (bits) {
      case 8: {
        const RGBQUAD & entry = info->bmiColors[row[x]];
        red = entry.rgbRed; green = entry.rgbGreen; blue = entry.rgbBlue;
        break;
      }
      case 16: {
        unsigned value = row[2 * x] | row[2 * x + 1] << 8;
        red = uint8_t((value >> 11) << 3); green = uint8_t(((value >> 5) & 0x3F) << 2); blue = uint8_t((value & 0x1F) << 3);
        break;
      }
      default: {
        const uint8_t * pixel = row + size_t(x) * (bits / 8);
        blue = pixel[0]; green = pixel[1]; red = pixel[2];
        break;
      }
    }
    return red != keyRed || green != keyGreen || blue != keyBlue;
  };

  // The block starts with room for one rectangle per row and grows by 40.
  std::vector<RECT> rects;
  rects.reserve(size_t(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t * row = pixels.data() + size_t(y) * stride;
    for (int x = 0; x < width;) {
      while (x < width && !opaque(row, x))
        ++x;
      int start = x;
      while (x < width && opaque(row, x))
        ++x;
      if (x > start) {
        if (rects.size() == rects.capacity())
          rects.reserve(rects.capacity() + 40);
        rects.push_back(RECT{ start, y, x, y + 1 });
      }
    }
  }
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto * region = reinterpret_cast<RGNDATA *>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = DWORD(rects.size());
  region->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
  region->rdh.rcBound = RECT{ 0, 0, width, height };
  if (!rects.empty())
    memcpy(region->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, DWORD(data.size()), region);
}
