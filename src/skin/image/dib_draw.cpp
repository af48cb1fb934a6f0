// CDibImage meets GDI: images from and to GDI bitmaps, and drawing on device
// contexts at their own size, scaled, keyed by a transparent colour, blended
// by alpha, and tiled.
#include "skin/image/dib_image.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace _XIMAGE_NAMESPACE {

namespace {

// The image block starts with its BITMAPINFOHEADER followed by the palette, which is the layout of
// a BITMAPINFO.
const BITMAPINFO * AsInfo(const void * dib)
{
  return static_cast<const BITMAPINFO *>(dib);
}

bool SameQuad(const RGBQUAD & a, const RGBQUAD & b)
{
  // The reserved byte takes part, so a colour matches the key only if its fourth byte matches too.
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
         a.rgbReserved == b.rgbReserved;
}

// Narrows the clip region of a device to a rectangle for one drawing, and
// widens it back by the clip box it had.
class ClipScope
{
  public:
    ClipScope(HDC dc, const RECT * clip) : dc(dc), active(clip != nullptr)
    {
      if (!active)
        return;
      // Saved before narrowing, for the destructor to add back.
      GetClipBox(dc, &saved);
      HRGN region = CreateRectRgnIndirect(clip);
      ExtSelectClipRgn(dc, region, RGN_AND);
      DeleteObject(region);
    }
    ~ClipScope()
    {
      if (!active)
        return;
      HRGN region = CreateRectRgnIndirect(&saved);
      ExtSelectClipRgn(dc, region, RGN_OR);
      DeleteObject(region);
    }
    ClipScope(const ClipScope &) = delete;
    ClipScope & operator=(const ClipScope &) = delete;

  private:
    HDC dc;
    // False when no clip rectangle was given; construction and destruction then leave the device
    // alone.
    bool active;
    RECT saved;
};

} // namespace

void CDibImage::CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette)
{
  // Destroyed first, so an early return leaves the image empty.
  Destroy();
  if (bitmap == nullptr)
    return;
  BITMAP facts;
  if (GetObjectW(bitmap, sizeof facts, &facts) == 0)
    return;
  // Create rounds the bit count up, so a 32-bit bitmap is read as 24-bit data converted by
  // GetDIBits.
  if (Create(facts.bmWidth, facts.bmHeight, facts.bmBitsPixel, TypeUnknown) == nullptr)
    return;
  HDC dc = GetDC(nullptr);
  HPALETTE previous = nullptr;
  if (palette != nullptr) {
    // The palette is realized on the screen DC so GetDIBits maps indexed colours through it.
    previous = SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
  }
  if (GetDIBits(dc, bitmap, 0, GetHeight(), GetBits(), static_cast<BITMAPINFO *>(dib), DIB_RGB_COLORS) == 0)
    SetLastError("GetDIBits failed");
  // GetDIBits may rewrite header fields in the block; the image's own header is written back over
  // them.
  memcpy(dib, &head, sizeof head);
  if (previous != nullptr)
    SelectPalette(dc, previous, TRUE);
  ReleaseDC(nullptr, dc);
}

// With a DC the result is a device-dependent bitmap; without one, a DIB section holding a copy of
// the pixels. The caller deletes the returned bitmap.
HBITMAP CDibImage::MakeBitmap(HDC dc) const
{
  if (dib == nullptr)
    return nullptr;
  if (dc != nullptr)
    return CreateDIBitmap(dc, &head, CBM_INIT, info.image, AsInfo(dib), DIB_RGB_COLORS);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void * bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, AsInfo(dib), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr && bits != nullptr)
    memcpy(bits, info.image, head.biSizeImage);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

int CDibImage::Draw(HDC dc, int x, int y, int width, int height, const RECT * clip) const
{
  if (dib == nullptr || dc == nullptr || width == 0 || height == 0 || !info.enabled)
    return 0;
  int imageWidth = head.biWidth, imageHeight = head.biHeight;
  // Negative sizes mean the image's own size; zero sizes returned 0 above.
  if (width < 0)
    width = imageWidth;
  if (height < 0)
    height = imageHeight;
  ClipScope scope(dc, clip);

  // Transparency, an alpha channel or palette alpha all need the destination's pixels to compose
  // over.
  bool composed = info.transIndex >= 0 || alpha != nullptr || info.alphaPalette;
  bool scaled = width != imageWidth || height != imageHeight;
  if (!composed && !scaled) {
    SetStretchBltMode(dc, COLORONCOLOR);
    SetDIBitsToDevice(dc, x, y, imageWidth, imageHeight, 0, 0, 0, imageHeight, info.image, AsInfo(dib),
                      DIB_RGB_COLORS);
    return 1;
  }

  // Only the visible part of the destination is read and written.
  RECT box, target = { x, y, x + width, y + height }, visible;
  GetClipBox(dc, &box);
  // Nothing visible counts as done.
  if (!IntersectRect(&visible, &box, &target))
    return 1;
  int visibleWidth = visible.right - visible.left, visibleHeight = visible.bottom - visible.top;
  // A bottom-up 24-bit section the size of the visible part.
  BITMAPINFO section = {};
  section.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  section.bmiHeader.biWidth = visibleWidth;
  section.bmiHeader.biHeight = visibleHeight;
  section.bmiHeader.biPlanes = 1;
  section.bmiHeader.biBitCount = 24;
  section.bmiHeader.biCompression = BI_RGB;
  void * sectionBits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &section, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
  if (bitmap == nullptr || sectionBits == nullptr) {
    if (bitmap != nullptr)
      DeleteObject(bitmap);
    return 0;
  }
  // The destination is copied in first so blending reads it; GdiFlush lets GDI finish before the
  // CPU reads the bits.
  if (composed) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, visibleWidth, visibleHeight, dc, visible.left, visible.top, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    GdiFlush();
  }

  uint8_t * pixels = static_cast<uint8_t *>(sectionBits);
  // Rows are padded to 4 bytes: 5 pixels give (120 + 31) / 32 * 4 = 16 bytes.
  size_t stride = (size_t(visibleWidth) * 24 + 31) / 32 * 4;
  float ratioX = float(imageWidth) / float(width), ratioY = float(imageHeight) / float(height);
  RGBQUAD key = GetTransColor();
  RGBQUAD * palette = GetPalette();
  std::vector<int> columns(static_cast<size_t>(visibleWidth));
  for (int i = 0; i < visibleWidth; ++i) {
    int column = visible.left - x + i;
    // Nearest source column: an image 100 wide drawn 200 wide gives ratioX 0.5, so column 7 reads
    // column 3.
    columns[size_t(i)] = scaled ? int(floor(column * ratioX)) : column;
  }
  for (int row = 0; row < visibleHeight; ++row) {
    int fromTop = visible.top - y + row;
    // Image rows are stored bottom-up, so the row counted from the top becomes a stored row:
    // unscaled, top row 0 reads stored row imageHeight - 1; height 100 drawn 50 high reads 100 -
    // ceil(2) = 98 for it.
    int sourceRow = scaled ? int(ceil((fromTop + 1) * ratioY)) : fromTop + 1;
    sourceRow = imageHeight - sourceRow;
    if (sourceRow < 0)
      sourceRow = 0;
    // The section is bottom-up too, so the top visible row is its last.
    uint8_t * out = pixels + size_t(visibleHeight - 1 - row) * stride;
    const uint8_t * in = GetBits(uint32_t(sourceRow));
    for (int i = 0; i < visibleWidth; ++i, out += 3) {
      int column = columns[size_t(i)];
      if (column >= imageWidth)
        column = imageWidth - 1;
      // Opaque unless an alpha channel gives a weight, which info.alphaMax then scales: alphaMax
      // 127 turns 255 into 255 * 128 / 256 = 127.
      uint32_t weight = alpha != nullptr ? alpha[size_t(sourceRow) * imageWidth + size_t(column)] : 255;
      weight = weight * (info.alphaMax + 1u) / 256;
      RGBQUAD color;
      if (palette != nullptr) {
        color = palette[GetPixelIndex(column, sourceRow)];
        if (info.alphaPalette)
          weight = weight * (color.rgbReserved + 1u) / 256;
      }
      else {
        const uint8_t * bgr = in + size_t(column) * 3;
        color.rgbBlue = bgr[0];
        color.rgbGreen = bgr[1];
        color.rgbRed = bgr[2];
        color.rgbReserved = 0;
      }
      // Scaled but not composed: the source pixel is copied as is.
      if (!composed) {
        out[0] = color.rgbBlue;
        out[1] = color.rgbGreen;
        out[2] = color.rgbRed;
        continue;
      }
      // The key colour and zero weights leave the destination showing.
      if ((info.transIndex >= 0 && SameQuad(color, key)) || weight == 0)
        continue;
      if (weight >= 255) {
        out[0] = color.rgbBlue;
        out[1] = color.rgbGreen;
        out[2] = color.rgbRed;
      }
      else {
        // Blends over 256: weight 128, colour 200 and destination 100 give (25600 + 12700) / 256 =
        // 149.
        out[0] = uint8_t((color.rgbBlue * weight + out[0] * (255 - weight)) / 256);
        out[1] = uint8_t((color.rgbGreen * weight + out[1] * (255 - weight)) / 256);
        out[2] = uint8_t((color.rgbRed * weight + out[2] * (255 - weight)) / 256);
      }
    }
  }
  SetDIBitsToDevice(dc, visible.left, visible.top, visibleWidth, visibleHeight, 0, 0, 0, visibleHeight,
                    sectionBits, &section, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  return 1;
}

int CDibImage::DrawInRect(HDC dc, const RECT & rect, const RECT * clip) const
{
  return Draw(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, clip);
}

// Without a transparent index the image is stretched directly; otherwise a mask of key-coloured
// pixels keeps the destination where those pixels are.
int CDibImage::DrawStretched(HDC dc, int x, int y, int width, int height) const
{
  if (dib == nullptr || dc == nullptr || width == 0 || height == 0 || !info.enabled)
    return 0;
  int imageWidth = head.biWidth, imageHeight = head.biHeight;
  if (width < 0)
    width = imageWidth;
  if (height < 0)
    height = imageHeight;
  if (info.transIndex < 0) {
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x, y, width, height, 0, 0, imageWidth, imageHeight, info.image, AsInfo(dib),
                  DIB_RGB_COLORS, SRCCOPY);
    return 1;
  }
  RECT target = { x, y, x + width, y + height };
  if (!RectVisible(dc, &target))
    return 1;

  HDC imageDc = CreateCompatibleDC(dc);
  // The image is first drawn at its own size into a bitmap compatible with the destination.
  HBITMAP imageBitmap = CreateCompatibleBitmap(dc, imageWidth, imageHeight);
  HGDIOBJ previousImage = SelectObject(imageDc, imageBitmap);
  SetDIBitsToDevice(imageDc, 0, 0, imageWidth, imageHeight, 0, 0, 0, imageHeight, info.image, AsInfo(dib),
                    DIB_RGB_COLORS);
  // The mask has its bits set where the image shows the transparent colour.
  RGBQUAD key = GetTransColor();
  HDC maskDc = CreateCompatibleDC(dc);
  HBITMAP maskBitmap = CreateBitmap(imageWidth, imageHeight, 1, 1, nullptr);
  HGDIOBJ previousMask = SelectObject(maskDc, maskBitmap);
  SetBkColor(imageDc, RGB(key.rgbRed, key.rgbGreen, key.rgbBlue));
  // Copying colour to monochrome sets mask bits where pixels equal the source DC's background
  // colour, here the key.
  BitBlt(maskDc, 0, 0, imageWidth, imageHeight, imageDc, 0, 0, SRCCOPY);

  // With text black and background white, mask bits 0 become black and 1 white; XOR with the
  // image, AND with the mask and XOR again give the image where the mask is black and the
  // unchanged destination where it is white.
  COLORREF previousText = SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, x, y, width, height, imageDc, 0, 0, imageWidth, imageHeight, SRCINVERT);
  StretchBlt(dc, x, y, width, height, maskDc, 0, 0, imageWidth, imageHeight, SRCAND);
  StretchBlt(dc, x, y, width, height, imageDc, 0, 0, imageWidth, imageHeight, SRCINVERT);
  SetTextColor(dc, previousText);
  SetBkColor(dc, RGB(255, 255, 255));

  // The original objects go back into the DCs before their bitmaps are deleted.
  SelectObject(maskDc, previousMask);
  DeleteObject(maskBitmap);
  DeleteDC(maskDc);
  SelectObject(imageDc, previousImage);
  DeleteObject(imageBitmap);
  DeleteDC(imageDc);
  return 1;
}

// Ignores transparency, alpha and the enabled flag; it needs only an image and a DC.
int CDibImage::Stretch(HDC dc, int x, int y, int width, int height) const
{
  if (dib == nullptr || dc == nullptr)
    return 0;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, width, height, 0, 0, head.biWidth, head.biHeight, info.image, AsInfo(dib),
                DIB_RGB_COLORS, SRCCOPY);
  return 1;
}

// Steps across the rectangle in image-sized cells, each clipped to the rectangle so the last row
// and column are cut rather than drawn past it.
int CDibImage::Tile(HDC dc, const RECT * rect) const
{
  if (dib == nullptr || dc == nullptr || rect == nullptr)
    return 0;
  int width = head.biWidth, height = head.biHeight;
  for (int top = rect->top; top < rect->bottom; top += height) {
    for (int left = rect->left; left < rect->right; left += width) {
      RECT cell = { left, top, left + width, top + height };
      if (cell.right > rect->right)
        cell.right = rect->right;
      if (cell.bottom > rect->bottom)
        cell.bottom = rect->bottom;
      Draw(dc, left, top, width, height, &cell);
    }
  }
  return 1;
}

} // namespace _XIMAGE_NAMESPACE
