/*
 * GDI painting helpers: gradient backgrounds, frames and lines, tiled copies, and bitmaps and
 * icons drawn through a transparency mask with per-pixel effects and an optional shadow. Pixel
 * work goes through CPixelSection, a 32-bit top-down DIB whose memory is edited in place after
 * GdiFlush, while CSelectedDC scopes the memory DCs used to copy bitmaps in and out. PaintBitmap
 * and PaintIcon build a mask and an effect picture with MakeEffectBitmap. They can darken the area
 * under a shadow with PaintShadow, which blurs through SoftenMask and SumBoxes, then AND the mask
 * and OR the picture onto the target.
 */
#include "skin/html/draw_manager.h"

#include <algorithm>

namespace {

// A 32-bit top-down DIB section whose pixels the effects work on directly.
class CPixelSection
{
  public:
    // A non-positive size creates no bitmap and leaves IsValid false, while Count still reports
    // width times height.
    CPixelSection(int width, int height) : width(width), height(height)
    {
      if (width <= 0 || height <= 0)
        return;
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = width;
      // A negative height makes the DIB top-down, so pixel (x, y) is Bits()[y * width + x] with
      // row 0 at the top.
      info.bmiHeader.biHeight = -height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void * memory = nullptr;
      bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
      if (bitmap != nullptr)
        bits = static_cast<DWORD *>(memory);
    }
    ~CPixelSection()
    {
      if (bitmap != nullptr)
        DeleteObject(bitmap);
    }
    CPixelSection(const CPixelSection &) = delete;
    CPixelSection & operator=(const CPixelSection &) = delete;

    bool IsValid() const { return bits != nullptr; }
    HBITMAP Bitmap() const { return bitmap; }
    DWORD * Bits() const { return bits; }
    int Count() const { return width * height; }
    // Hands the bitmap to the caller; the destructor then deletes nothing.
    HBITMAP Detach()
    {
      HBITMAP detached = bitmap;
      bitmap = nullptr;
      bits = nullptr;
      return detached;
    }

  private:
    int width;
    int height;
    HBITMAP bitmap = nullptr;
    DWORD * bits = nullptr;
};

// A memory DC compatible with the screen with a bitmap selected into it;
// the bitmap is left to its owner.
class CSelectedDC
{
  public:
    // A null reference gives a DC compatible with the screen.
    explicit CSelectedDC(HBITMAP bitmap, HDC reference = nullptr) : dc(CreateCompatibleDC(reference))
    {
      if (dc != nullptr && bitmap != nullptr)
        previous = SelectObject(dc, bitmap);
    }
    // The old object is selected back before DeleteDC, so this DC no longer holds the bitmap and
    // its owner can select or delete it.
    ~CSelectedDC()
    {
      if (previous != nullptr)
        SelectObject(dc, previous);
      if (dc != nullptr)
        DeleteDC(dc);
    }
    CSelectedDC(const CSelectedDC &) = delete;
    CSelectedDC & operator=(const CSelectedDC &) = delete;

    // True only when a bitmap was actually selected; a null bitmap, a failed DC or a failed
    // selection all give false.
    bool IsValid() const { return previous != nullptr; }
    operator HDC() const { return dc; }

  private:
    HDC dc;
    HGDIOBJ previous = nullptr;
};

// ToDarker multiplies channels by 0.75; ToLighter by 1 + 0.25 = 1.25.
const double kDarkerFactor = 0.75;
const double kLighterFactor = 0.25;

// DIB pixels are laid out 0x00RRGGBB, the reverse of COLORREF's 0x00BBGGRR, hence shifts of 16, 8
// and 0 for red, green and blue.
DWORD Channel(DWORD pixel, int shift) { return (pixel >> shift) & 0xFF; }

DWORD Pixel(DWORD red, DWORD green, DWORD blue) { return (red << 16) | (green << 8) | blue; }

DWORD Scaled(DWORD pixel, double factor)
{
  // Each channel is scaled, truncated and capped at 255: 220 * 1.25 = 275 gives 255, and 100 *
  // 0.75 gives 75.
  auto scale = [factor](DWORD value) { return static_cast<DWORD>(std::min(255.0, value * factor)); };
  return Pixel(scale(Channel(pixel, 16)), scale(Channel(pixel, 8)), scale(Channel(pixel, 0)));
}

bool IsMaskColor(DWORD pixel, COLORREF mask)
{
  // Compares channel by channel because the pixel and COLORREF byte orders differ; the pixel's top
  // byte is ignored.
  return Channel(pixel, 16) == GetRValue(mask) && Channel(pixel, 8) == GetGValue(mask) &&
         Channel(pixel, 0) == GetBValue(mask);
}

void FillSolid(HDC dc, const RECT & rect, COLORREF color)
{
  HBRUSH brush = CreateSolidBrush(color);
  if (brush == nullptr)
    return;
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

int GdiPenStyle(int style)
{
  // Styles without a GDI counterpart, PenDouble among them, draw solid.
  switch (style) {
    case CPPDrawManager::PenDash: return PS_DASH;
    case CPPDrawManager::PenDot: return PS_DOT;
    case CPPDrawManager::PenDashDot: return PS_DASHDOT;
    case CPPDrawManager::PenDashDotDot: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

// The frame's pen runs inside the rectangle (right and bottom exclusive),
// centred on the edge pixels whatever its width.
void DrawFrameOnce(HDC dc, const RECT & rect, COLORREF light, COLORREF dark, int style, int width)
{
  // Example: width 3 on left 0 and right 10 gives left 1 and right 8; a 3-pixel pen centred there
  // covers 0 to 2 and 7 to 9, ending just inside the exclusive right edge. Width 1 gives 0 and 9.
  const int left = rect.left + width / 2;
  const int top = rect.top + width / 2;
  const int right = rect.right - (width + 1) / 2;
  const int bottom = rect.bottom - (width + 1) / 2;
  HPEN lightPen = CreatePen(GdiPenStyle(style), width, light);
  if (lightPen == nullptr)
    return;
  // The light pen draws the left and top edges, starting at the bottom left corner.
  HGDIOBJ previous = SelectObject(dc, lightPen);
  MoveToEx(dc, left, bottom, nullptr);
  LineTo(dc, left, top);
  LineTo(dc, right, top);
  // When dark equals light, or the dark pen cannot be made, the light pen carries on for the right
  // and bottom edges.
  HPEN darkPen = dark == light ? nullptr : CreatePen(GdiPenStyle(style), width, dark);
  if (darkPen != nullptr)
    SelectObject(dc, darkPen);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  // The previous pen goes back in before either pen is deleted, since a pen still selected is in
  // use by the DC.
  SelectObject(dc, previous);
  DeleteObject(lightPen);
  if (darkPen != nullptr)
    DeleteObject(darkPen);
}

void DrawLineOnce(HDC dc, int x1, int y1, int x2, int y2, HPEN pen)
{
  // The pen belongs to the caller and is not deleted here.
  HGDIOBJ previous = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, previous);
}

// Copies the bitmap, scaled to the size, into a new bitmap compatible with
// the DC; null when it cannot be made.
HBITMAP ScaledCopy(HDC dc, HBITMAP bitmap, SIZE source, int width, int height)
{
  // The copy is compatible with the target DC, so it takes the target's format rather than the
  // source's.
  HBITMAP copy = CreateCompatibleBitmap(dc, width, height);
  if (copy == nullptr)
    return nullptr;
  CSelectedDC to(copy, dc);
  CSelectedDC from(bitmap, dc);
  if (!to.IsValid() || !from.IsValid()) {
    DeleteObject(copy);
    return nullptr;
  }
  // Same size copies directly; otherwise COLORONCOLOR stretches by dropping or repeating pixels
  // rather than blending them.
  if (source.cx == width && source.cy == height) {
    BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, source.cx, source.cy, SRCCOPY);
  }
  // The DC destructors run after this, deselecting the copy and the source before the caller uses
  // them.
  return copy;
}

void BlitBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, DWORD rop)
{
  CSelectedDC from(bitmap, dc);
  // Copies from the bitmap's top-left corner; nothing is drawn when the bitmap cannot be selected.
  if (from.IsValid())
    BitBlt(dc, x, y, width, height, from, 0, 0, rop);
}

void DeleteIconInfo(const ICONINFO & info)
{
  // GetIconInfo creates the bitmaps in ICONINFO for the caller, who must delete them; a monochrome
  // icon has no colour bitmap.
  if (info.hbmColor != nullptr)
    DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr)
    DeleteObject(info.hbmMask);
}

} // namespace

SIZE CPPDrawManager::MeasureIcon(HICON icon) const
{
  SIZE size = { 0, 0 };
  ICONINFO info = {};
  if (icon == nullptr || !GetIconInfo(icon, &info))
    return size;
  // The size is taken as twice the hotspot: a hotspot of (8, 8) gives 16 x 16.
  size.cx = static_cast<LONG>(info.xHotspot * 2);
  size.cy = static_cast<LONG>(info.yHotspot * 2);
  DeleteIconInfo(info);
  return size;
}

SIZE CPPDrawManager::MeasureBitmap(HBITMAP bitmap) const
{
  SIZE size = { 0, 0 };
  BITMAP info = {};
  // A null or unreadable bitmap measures 0 x 0.
  if (bitmap != nullptr && GetObject(bitmap, sizeof(info), &info) != 0) {
    size.cx = info.bmWidth;
    size.cy = info.bmHeight;
  }
  return size;
}

DWORD CPPDrawManager::ToGrey(DWORD pixel)
{
  // Luma weights 0.299, 0.587 and 0.114, truncated: pure red 255 gives 76 in every channel.
  const double grey = 0.299 * Channel(pixel, 16) + 0.587 * Channel(pixel, 8) + 0.114 * Channel(pixel, 0);
  const DWORD value = static_cast<DWORD>(grey);
  return Pixel(value, value, value);
}

DWORD CPPDrawManager::ToInverse(DWORD pixel)
{
  return Pixel(255 - Channel(pixel, 16), 255 - Channel(pixel, 8), 255 - Channel(pixel, 0));
}

DWORD CPPDrawManager::ToDarker(DWORD pixel, double factor)
{
  // Factors outside [0, 1) return the pixel as it is; a factor of exactly 1.0 is how PaintShadow
  // leaves uncovered pixels untouched.
  return factor >= 0.0 && factor < 1.0 ? Scaled(pixel, factor) : pixel;
}

DWORD CPPDrawManager::ToLighter(DWORD pixel, double factor)
{
  // A factor in (0, 1] brightens by 1 + factor with channels capped at 255; any other factor
  // returns the pixel unchanged.
  return factor > 0.0 && factor <= 1.0 ? Scaled(pixel, 1.0 + factor) : pixel;
}

HICON CPPDrawManager::ResizeIcon(HICON icon, int width, int height) const
{
  ICONINFO info = {};
  if (icon == nullptr || width <= 0 || height <= 0 || !GetIconInfo(icon, &info))
    return nullptr;
  // The source size comes from the hotspot, as in MeasureIcon.
  const int sourceWidth = static_cast<int>(info.xHotspot * 2);
  const int sourceHeight = static_cast<int>(info.yHotspot * 2);
  HICON resized = nullptr;
  BITMAP colorInfo = {};
  BITMAP maskInfo = {};
  // An icon without a colour bitmap yields null.
  if (info.hbmColor != nullptr && GetObject(info.hbmColor, sizeof(colorInfo), &colorInfo) != 0 &&
      GetObject(info.hbmMask, sizeof(maskInfo), &maskInfo) != 0) {
    ICONINFO made = {};
    made.fIcon = TRUE;
    // The new bitmaps take the planes and bit depth of the source colour and mask bitmaps.
    made.hbmColor = CreateBitmap(width, height, colorInfo.bmPlanes, colorInfo.bmBitsPixel, nullptr);
    made.hbmMask = CreateBitmap(width, height, maskInfo.bmPlanes, maskInfo.bmBitsPixel, nullptr);
    if (made.hbmColor != nullptr && made.hbmMask != nullptr) {
      const HBITMAP pairs[2][2] = { { info.hbmColor, made.hbmColor }, { info.hbmMask, made.hbmMask } };
      for (const auto & pair : pairs) {
        CSelectedDC from(pair[0]);
        CSelectedDC to(pair[1]);
        SetStretchBltMode(to, COLORONCOLOR);
        StretchBlt(to, 0, 0, width, height, from, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
      }
      // CreateIconIndirect makes its own copies of the bitmaps, so made's bitmaps are deleted
      // right after, whether or not the icon was created.
      resized = CreateIconIndirect(&made);
    }
    DeleteIconInfo(made);
  }
  DeleteIconInfo(info);
  return resized;
}

void CPPDrawManager::PaintBands(HDC dc, int left, int top, int right, int bottom, COLORREF first,
                                COLORREF last, BOOL horizontal) const
{
  // Band k covers size*k/64 up to size*(k+1)/64, so the 64 bands are spread over any size; with
  // size 32, every other band is empty and skipped.
  const int bands = 64;
  const int size = horizontal ? right - left : bottom - top;
  // Band k is weighted (64 - k) to k between first and last: band 0 is exactly first, and band 63
  // still carries 1/64 of first.
  auto mix = [](int from, int to, int k) { return (from * (bands - k) + to * k) / bands; };
  for (int k = 0; k < bands; ++k) {
    const int from = size * k / bands;
    const int to = size * (k + 1) / bands;
    if (to <= from)
      continue;
    RECT band = horizontal ? RECT{ left + from, top, left + to, bottom } : RECT{ left, top + from, right, top + to };
    FillSolid(dc, band,
              RGB(mix(GetRValue(first), GetRValue(last), k), mix(GetGValue(first), GetGValue(last), k),
                  mix(GetBValue(first), GetBValue(last), k)));
  }
}

void CPPDrawManager::PaintBackground(HDC dc, int effect, const RECT & rect, COLORREF begin, COLORREF middle,
                                     COLORREF end, int, int) const
{
  // Middle effects split at the centre and mirror begin to end and back; Three effects run begin
  // to middle to end. Unknown effects fill solid with begin, and the last two parameters are
  // unused.
  const int midX = rect.left + (rect.right - rect.left) / 2;
  const int midY = rect.top + (rect.bottom - rect.top) / 2;
  switch (effect) {
    case BackHorizontal:
    case BackVertical:
      PaintBands(dc, rect.left, rect.top, rect.right, rect.bottom, begin, end, effect == BackHorizontal);
      break;
    case BackHorizontalMiddle:
      PaintBands(dc, rect.left, rect.top, midX, rect.bottom, begin, end, TRUE);
      PaintBands(dc, midX, rect.top, rect.right, rect.bottom, end, begin, TRUE);
      break;
    case BackVerticalMiddle:
      PaintBands(dc, rect.left, rect.top, rect.right, midY, begin, end, FALSE);
      PaintBands(dc, rect.left, midY, rect.right, rect.bottom, end, begin, FALSE);
      break;
    case BackHorizontalThree:
      PaintBands(dc, rect.left, rect.top, midX, rect.bottom, begin, middle, TRUE);
      PaintBands(dc, midX, rect.top, rect.right, rect.bottom, middle, end, TRUE);
      break;
    case BackVerticalThree:
      PaintBands(dc, rect.left, rect.top, rect.right, midY, begin, middle, FALSE);
      PaintBands(dc, rect.left, midY, rect.right, rect.bottom, middle, end, FALSE);
      break;
    default:
      FillSolid(dc, rect, begin);
      break;
  }
}

void CPPDrawManager::RepeatBlit(HDC dc, int x, int y, int width, int height, HDC source, int sourceX,
                                int sourceY, int tileWidth, int tileHeight) const
{
  // A non-positive tile size would never advance the loops, so nothing is drawn.
  if (tileWidth <= 0 || tileHeight <= 0)
    return;
  // Every tile copies from the same source origin, and the last row and column are clipped: width
  // 10 with tiles of 4 draws widths 4, 4 and 2 at 0, 4 and 8.
  for (int column = x; column < x + width; column += tileWidth)
    for (int row = y; row < y + height; row += tileHeight)
      BitBlt(dc, column, row, std::min(tileWidth, x + width - column), std::min(tileHeight, y + height - row),
             source, sourceX, sourceY, SRCCOPY);
}

void CPPDrawManager::PaintFrame(HDC dc, const RECT & rect, COLORREF light, COLORREF dark, int penStyle,
                                int penWidth) const
{
  if (penStyle == PenNone || penWidth <= 0)
    return;
  DrawFrameOnce(dc, rect, light, dark, penStyle, penWidth);
  if (penStyle == PenDouble) {
    RECT inner = rect;
    // The second frame of a double pen sits 2 * penWidth inside the first on every side, leaving a
    // gap of one pen width.
    InflateRect(&inner, -2 * penWidth, -2 * penWidth);
    DrawFrameOnce(dc, inner, light, dark, penStyle, penWidth);
  }
}

void CPPDrawManager::PaintLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int penStyle,
                               int penWidth) const
{
  if (penStyle == PenNone || penWidth <= 0)
    return;
  HPEN pen = CreatePen(GdiPenStyle(penStyle), penWidth, color);
  if (pen == nullptr)
    return;
  DrawLineOnce(dc, x1, y1, x2, y2, pen);
  if (penStyle == PenDouble) {
    // Offsets for the second line: a vertical line moves right, a horizontal one moves down, and
    // any other line or a single point moves diagonally, each by 2 * penWidth.
    const int dx = x1 == x2 || y1 != y2 ? 2 * penWidth : 0;
    const int dy = y1 == y2 || x1 != x2 ? 2 * penWidth : 0;
    DrawLineOnce(dc, x1 + dx, y1 + dy, x2 + dx, y2 + dy, pen);
  }
  DeleteObject(pen);
}

HBITMAP CPPDrawManager::MakeEffectBitmap(HBITMAP bitmap, int width, int height, DWORD effects, BOOL useMask,
                                         COLORREF maskColor, COLORREF fillColor) const
{
  // Only the top-left width x height of the source is used; it is not scaled.
  CPixelSection section(width, height);
  if (!section.IsValid())
    return nullptr;
  {
    CSelectedDC to(section.Bitmap());
    CSelectedDC from(bitmap);
    if (!to.IsValid() || !from.IsValid())
      return nullptr;
    BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
  }
  // Pending GDI drawing must reach the section before its memory is read directly.
  GdiFlush();
  DWORD * pixels = section.Bits();
  for (int i = 0; i < section.Count(); ++i) {
    DWORD pixel = pixels[i];
    // Pixels of the mask colour become black and skip the other effects; black adds nothing when
    // the picture is ORed on with SRCPAINT.
    if (useMask && IsMaskColor(pixel, maskColor)) {
      pixel = 0;
    } else {
      // Effects apply in this order, so a fill overrides grey, darker and lighter.
      if (effects & EffectGrey)
        pixel = ToGrey(pixel);
      if (effects & EffectDarker)
        pixel = ToDarker(pixel, kDarkerFactor);
      if (effects & EffectLighter)
        pixel = ToLighter(pixel, kLighterFactor);
      if (effects & EffectFill)
        pixel = fillColor;
    }
    // Inverse applies to every pixel, turning masked black into white.
    if (effects & EffectInverse)
      pixel = ToInverse(pixel);
    pixels[i] = pixel;
  }
  return section.Detach();
}

// Sliding-window sums: count values give count - window + 1 sums, each step adding the value that
// enters and subtracting the one that leaves. The strides let one loop run along a row (1) or down
// a column (width). Example: 1, 2, 3, 4 with window 2 give 3, 5, 7.
void CPPDrawManager::SumBoxes(const double * values, int count, int inStride, int window, double * sums,
                              int outStride)
{
  double sum = 0.0;
  for (int i = 0; i < window; ++i)
    sum += values[i * inStride];
  for (int i = 0; i + window <= count; ++i) {
    sums[i * outStride] = sum;
    if (i + window < count)
      sum += values[(i + window) * inStride] - values[i * inStride];
  }
}

std::vector<double> CPPDrawManager::SoftenMask(const DWORD * mask, int width, int height, int depthX,
                                               int depthY)
{
  depthX = std::max(depthX, 1);
  depthY = std::max(depthY, 1);
  // The mask is padded with 255 by depth - 1 in each direction, so the box sums yield exactly
  // width x height results and the blur near the edges mixes in uncovered white.
  const int gridWidth = width + depthX - 1;
  const int gridHeight = height + depthY - 1;
  const int borderX = depthX / 2;
  const int borderY = depthY / 2;
  std::vector<double> grid(static_cast<size_t>(gridWidth) * gridHeight, 255.0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      grid[(y + borderY) * gridWidth + x + borderX] = static_cast<double>(mask[y * width + x] & 0xFF);

  std::vector<double> rows(static_cast<size_t>(gridHeight) * width);
  for (int y = 0; y < gridHeight; ++y)
    SumBoxes(&grid[y * gridWidth], gridWidth, 1, depthX, &rows[y * width], 1);
  std::vector<double> coverage(static_cast<size_t>(width) * height);
  // Column pass over the row sums: gridHeight - depthY + 1 = height sums for each column.
  for (int x = 0; x < width; ++x)
    SumBoxes(&rows[x], gridHeight, width, depthY, &coverage[x], width);
  // Dividing by the box area and by 255 turns each sum into an average from 0 (fully dark) to 1
  // (white).
  const double scale = 1.0 / (depthX * depthY * 255.0);
  for (double & value : coverage)
    value *= scale;
  return coverage;
}

void CPPDrawManager::PaintShadow(HDC dc, int x, int y, int width, int height, HBITMAP shadowMask, BOOL soft,
                                 int depthX, int depthY) const
{
  CPixelSection mask(width, height);
  CPixelSection shown(width, height);
  if (!mask.IsValid() || !shown.IsValid())
    return;
  depthX = std::max(depthX, 1);
  depthY = std::max(depthY, 1);
  if (soft) {
    // Soft depths are made odd so each box reaches depth/2 pixels on both sides: depth 4 becomes
    // 5, with 2 each side.
    depthX += depthX % 2 == 0 ? 1 : 0;
    depthY += depthY % 2 == 0 ? 1 : 0;
  }
  {
    CSelectedDC to(mask.Bitmap());
    CSelectedDC from(shadowMask);
    if (!to.IsValid() || !from.IsValid())
      return;
    if (soft) {
      // The soft mask starts white and the shadow shape is shrunk into the area inset by depth/2
      // on each side, leaving a white margin for the blur to spread into; an area too small stays
      // all white and casts no shadow.
      PatBlt(to, 0, 0, width, height, WHITENESS);
      const SIZE source = MeasureBitmap(shadowMask);
      if (width > depthX && height > depthY) {
        SetStretchBltMode(to, COLORONCOLOR);
        StretchBlt(to, depthX / 2, depthY / 2, width - depthX, height - depthY, from, 0, 0, source.cx,
                   source.cy, SRCCOPY);
      }
    } else {
      BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
    }
    // Compatible with the target DC so the pixels currently under the shadow can be read into the
    // section.
    CSelectedDC back(shown.Bitmap(), dc);
    if (!back.IsValid())
      return;
    BitBlt(back, 0, 0, width, height, dc, x, y, SRCCOPY);
  }
  GdiFlush();
  DWORD * pixels = shown.Bits();
  const DWORD * maskPixels = mask.Bits();
  if (soft) {
    const std::vector<double> coverage = SoftenMask(maskPixels, width, height, depthX, depthY);
    // Each pixel is darkened by its coverage: white mask areas give 1.0, which ToDarker leaves
    // unchanged, and black gives 0, which turns the pixel black.
    for (int i = 0; i < shown.Count(); ++i)
      pixels[i] = ToDarker(pixels[i], coverage[i]);
  } else {
    for (int i = 0; i < shown.Count(); ++i)
      pixels[i] = ToDarker(pixels[i], (maskPixels[i] & 0xFF) / 255.0);
  }
  BlitBitmap(dc, x, y, width, height, shown.Bitmap(), SRCCOPY);
}

BOOL CPPDrawManager::PaintBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, BOOL useMask,
                                 COLORREF maskColor, DWORD effects, BOOL shadow, int shadowX, int shadowY,
                                 int depthX, int depthY, COLORREF shadowColor) const
{
  if (bitmap == nullptr || width <= 0 || height <= 0)
    return FALSE;
  // Everything works on a copy scaled to the target size, so the effect bitmaps and the shadow
  // match what is drawn.
  HBITMAP copy = ScaledCopy(dc, bitmap, MeasureBitmap(bitmap), width, height);
  if (copy == nullptr)
    return FALSE;
  // Mask and picture come from the same scaled copy and mask colour, so they line up pixel for
  // pixel.
  HBITMAP mask = MakeEffectBitmap(copy, width, height, EffectMask, useMask, maskColor, RGB(255, 255, 255));
  HBITMAP picture = MakeEffectBitmap(copy, width, height, effects, useMask, maskColor, RGB(255, 255, 255));
  if (mask != nullptr && picture != nullptr) {
    if (shadow) {
      // Without a shadow effect, the offset moves the picture itself instead of drawing a shadow.
      if (effects & (EffectShadow | EffectSoftShadow)) {
        HBITMAP shadowMask = MakeEffectBitmap(copy, width, height, EffectMask, useMask, maskColor,
                                              ToInverse(shadowColor));
        if (shadowMask != nullptr) {
          PaintShadow(dc, x + shadowX, y + shadowY, width, height, shadowMask, (effects & EffectSoftShadow) != 0,
                      depthX, depthY);
          DeleteObject(shadowMask);
        }
      } else {
        x += shadowX;
        y += shadowY;
      }
    }
    // AND the mask first, then OR the picture on top of it.
    BlitBitmap(dc, x, y, width, height, mask, SRCAND);
    BlitBitmap(dc, x, y, width, height, picture, SRCPAINT);
  }
  if (mask != nullptr)
    DeleteObject(mask);
  if (picture != nullptr)
    DeleteObject(picture);
  // The returned value is that of deleting the scaled copy.
  return DeleteObject(copy);
}

BOOL CPPDrawManager::PaintIcon(HDC dc, int x, int y, int width, int height, HICON icon, DWORD effects,
                               BOOL shadow, int shadowX, int shadowY, int depthX, int depthY,
                               COLORREF shadowColor) const
{
  if (icon == nullptr || width <= 0 || height <= 0)
    return FALSE;
  const SIZE measured = MeasureIcon(icon);
  // An icon already at the requested size is copied, so sized can be destroyed on every path.
  HICON sized = measured.cx == width && measured.cy == height ? CopyIcon(icon) : ResizeIcon(icon, width, height);
  ICONINFO info = {};
  if (sized == nullptr || !GetIconInfo(sized, &info)) {
    if (sized != nullptr)
      DestroyIcon(sized);
    return FALSE;
  }
  // A monochrome icon has no colour bitmap to apply effects to.
  HBITMAP picture = info.hbmColor == nullptr
                      ? nullptr
                      : MakeEffectBitmap(info.hbmColor, width, height, effects, TRUE, RGB(0, 0, 0), RGB(255, 255, 255));
  // Black is the mask colour of the colour bitmap, so its black pixels stay black and add nothing
  // under SRCPAINT.
  if (picture != nullptr) {
    if (shadow) {
      if (effects & (EffectShadow | EffectSoftShadow)) {
        // The shadow comes from the icon's own mask, where white is the mask colour.
        HBITMAP shadowMask = MakeEffectBitmap(info.hbmMask, width, height, EffectMask, TRUE, RGB(255, 255, 255),
                                              ToInverse(shadowColor));
        if (shadowMask != nullptr) {
          PaintShadow(dc, x + shadowX, y + shadowY, width, height, shadowMask, (effects & EffectSoftShadow) != 0,
                      depthX, depthY);
          DeleteObject(shadowMask);
        }
      } else {
        x += shadowX;
        y += shadowY;
      }
    }
    // A monochrome source paints its 0 bits in the text colour and its 1
    // bits in the background colour.
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
    BlitBitmap(dc, x, y, width, height, info.hbmMask, SRCAND);
    BlitBitmap(dc, x, y, width, height, picture, SRCPAINT);
    // Both colours are restored after the two blits.
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    DeleteObject(picture);
  }
  DeleteIconInfo(info);
  DestroyIcon(sized);
  // TRUE only when the effect picture was made and drawn.
  return picture != nullptr;
}
