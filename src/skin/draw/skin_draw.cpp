/*
 * GDI drawing for skins. Named images from CSkinDataMan are cropped into parts and drawn natural,
 * tiled or stretched; nine-piece frames are cut at their margins and drawn piece by piece through
 * SkinDrawImagePart. Keyed drawing renders into an off-screen CBitmapDC and then goes through
 * SkinDrawTransparentBitmap and BlitKeyed, which mask out the key colour. The rest are standalone
 * helpers for shadowed text, icons, colour packing, and regions built from key colours or placed
 * like parts.
 */
#include "skin/draw/skin_draw.h"

#include "skin/data/skin_data_man.h"
#include "skin/data/skin_gdi.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/image/dib_image.h"
#include "skin/system/system_routines.h"

#include <shellapi.h>

#include <algorithm>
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

namespace {

// The image a part names (its first 50 characters), or null.
CDibImage * FindPartImage(CSkinDataMan * skin, const char * name)
{
  // Copying 50 bytes into a zeroed 51-byte buffer gives a terminated name even when the stored
  // name fills all 50 bytes.
  char imageName[51] = {};
  memcpy(imageName, name, 50);
  return skin->GetImage(imageName);
}

bool IsEmptyRect(const RECT & rect)
{
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Which of the nine pieces an edge mode stretches (bit n: piece n + 1).
unsigned StretchedPieces(int32_t edgeMode, bool border)
{
  // DrawPieces tests bit 1u << piece for pieces 0 to 8 in frame order, so edges means the top,
  // left, right and bottom edge pieces. Mode 1 stretches all nine, mode 3 the centre, mode 2 the
  // bottom edge. Mode 8 stretches the edges only for a full frame, when border is false.
  const unsigned edges = 1u << 1 | 1u << 3 | 1u << 5 | 1u << 7;
  switch (edgeMode) {
    case 1: return 0x1FF;
    case 2: return 1u << 7;
    case 3: return 1u << 4;
    case 4: return 1u << 3;
    case 5: return edges;
    case 6: return 1u << 5;
    case 7: return 1u << 1;
    case 8: return border ? 0 : edges;
    default: return 0;
  }
}

// Draws the nine pieces of a framed image (the centre unless it is left
// out) with the margins given.
void DrawPieces(CSkinDataMan * skin, HDC dc, const RECT & d, const RECT & margins, const SkinImageFrame & frame,
                COLORREF fill, bool doFill, bool mirror, bool withCentre, bool border)
{
  // Source and destination are cut at the same margins, so the corners keep their source size. A
  // 30 by 30 source with 5-pixel margins gives sx 0, 5, 25, 30. A destination of 100..300 gives dx
  // 100, 105, 295, 300, so the 20-wide top edge fills 190 pixels.
  const RECT & s = frame.source;
  int ml = margins.left, mt = margins.top, mr = margins.right, mb = margins.bottom;
  int sx[4] = { s.left, s.left + ml, s.right - mr, s.right };
  int sy[4] = { s.top, s.top + mt, s.bottom - mb, s.bottom };
  int dx[4] = { d.left, d.left + ml, d.right - mr, d.right };
  int dy[4] = { d.top, d.top + mt, d.bottom - mb, d.bottom };
  unsigned stretched = StretchedPieces(frame.edgeMode, border);
  int32_t baseMode = frame.edgeMode == 1 ? SkinImagePart::Stretched : SkinImagePart::Tiled;
  for (int piece = 0; piece < 9; ++piece) {
    int row = piece / 3, column = piece % 3;
    bool centre = piece == 4;
    if (centre && !withCentre)
      continue;
    SkinImagePart part = {};
    memcpy(part.name, frame.name, 50);
    part.source = RECT{ sx[column], sy[row], sx[column + 1], sy[row + 1] };
    part.mode = stretched & (1u << piece) ? SkinImagePart::Stretched : baseMode;
    RECT target = { dx[column], dy[row], dx[column + 1], dy[row + 1] };
    // With a 20-wide centre source and a target of 0..50, the loop draws 0..20 and 20..40, then
    // stops because 60 passes 50. The last call stretches the source into 40..50.
    if (centre && frame.edgeMode == 8) {
      // The centre in strips of its source width; a record without width
      // draws it stretched in one strip.
      int width = part.source.right - part.source.left;
      part.mode = SkinImagePart::Stretched;
      int left = target.left;
      if (width > 0) {
        do {
          RECT strip = { left, target.top, left + width, target.bottom };
          SkinDrawImagePart(skin, dc, strip, part, fill, doFill, mirror);
          left += width;
        } while (left + width <= target.right);
      }
      RECT last = { left, target.top, target.right, target.bottom };
      SkinDrawImagePart(skin, dc, last, part, fill, doFill, mirror);
      continue;
    }
    SkinDrawImagePart(skin, dc, target, part, fill, doFill, mirror);
  }
}

} // namespace

// Fills the rectangle, and only when doFill is set, if there is no skin, no image, an empty source
// or a failed crop. The skin stays locked only while the image is found and cropped into a local
// copy, and every path unlocks before drawing.
void SkinDrawImagePart(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImagePart & part, COLORREF fill,
                       bool doFill, bool mirror)
{
  auto fillIfAsked = [&] {
    if (doFill)
      SkinFillRect(dc, rect, fill);
  };
  if (skin == nullptr || IsEmptyRect(part.source)) {
    fillIfAsked();
    return;
  }
  skin->Lock();
  CDibImage * image = FindPartImage(skin, part.name);
  if (image == nullptr) {
    skin->Unlock();
    fillIfAsked();
    return;
  }
  const RECT & s = part.source;
  CDibImage piece;
  bool cropped;
  if (part.mode == SkinImagePart::Natural) {
    // Natural mode crops the source to the rectangle's size from its top-left. A 40 by 20 source
    // in a 30 by 30 rectangle draws a 30 by 20 piece at the rectangle's corner.
    int width = std::min(s.right - s.left, rect.right - rect.left);
    int height = std::min(s.bottom - s.top, rect.bottom - rect.top);
    cropped = width > 0 && height > 0 && image->Crop(s.left, s.top, s.left + width, s.top + height, &piece);
  }
  else {
    cropped = image->Crop(s.left, s.top, s.right, s.bottom, &piece);
  }
  skin->Unlock();
  if (!cropped || piece.GetWidth() == 0 || piece.GetHeight() == 0) {
    fillIfAsked();
    return;
  }
  switch (part.mode) {
    case SkinImagePart::Natural:
      if (mirror)
        piece.Mirror();
      piece.Draw(dc, rect.left, rect.top);
      break;
    case SkinImagePart::Tiled:
      if (mirror)
        piece.Mirror();
      piece.Tile(dc, &rect);
      break;
    default: {
      // This branch also takes any mode other than Natural and Tiled. mirror never flips a
      // stretched piece; it only shifts it one pixel right when the engine reports SkinOs2000.
      int left = rect.left + (mirror && SkinEngineOsClass() == SkinOs2000 ? 1 : 0);
      piece.Stretch(dc, left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
      break;
    }
  }
}

void SkinDrawImageFrame(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImageFrame & frame, COLORREF fill,
                        bool doFill, bool mirror)
{
  DrawPieces(skin, dc, rect, frame.margins, frame, fill, doFill, mirror, true, false);
}

void SkinDrawImageBorder(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImageFrame & frame, COLORREF fill,
                         bool doFill, bool mirror)
{
  // The border leaves out the centre, and passing border as true stops edge mode 8 from stretching
  // the edges.
  DrawPieces(skin, dc, rect, frame.margins, frame, fill, doFill, mirror, false, true);
}

void SkinDrawImageFramePart(CSkinDataMan * skin, HDC dc, const RECT & rect, const RECT & margins,
                            const SkinImageFrame & frame, COLORREF fill, bool doFill, bool mirror)
{
  // Draws like the border, but with the caller's margins in place of the frame's.
  DrawPieces(skin, dc, rect, margins, frame, fill, doFill, mirror, false, true);
}

namespace {

// Draws into an off-screen bitmap of the rectangle's size and puts it on the
// DC with the key colour left out.
template <typename Draw>
int DrawKeyed(HDC dc, const RECT & rect, COLORREF key, bool prefill, Draw draw)
{
  // An empty rectangle draws nothing; every path returns 1.
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return 1;
  CBitmapDC buffer(dc, width, height);
  RECT local = { 0, 0, width, height };
  if (prefill)
    SkinFillRect(buffer, local, key);
  draw(buffer.GetDC(), local);
  // Detaching deletes the buffer's DC, so the bitmap can be selected into the DC that
  // SkinDrawTransparentBitmap makes, since a bitmap sits in one DC at a time. This function then
  // owns and deletes it.
  HBITMAP bitmap = buffer.DetachBitmap();
  SkinDrawTransparentBitmap(dc, rect.left, rect.top, width, height, bitmap, 0, 0, key, nullptr);
  DeleteObject(bitmap);
  return 1;
}

} // namespace

int SkinDrawImageFrameKeyed(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImageFrame & frame,
                            COLORREF key, bool mirror)
{
  // No prefill is needed: the nine pieces span the whole buffer, and a piece that fails to draw is
  // filled with the key colour, so it comes out transparent.
  return DrawKeyed(dc, rect, key, false, [&](HDC buffer, const RECT & local) {
    SkinDrawImageFrame(skin, buffer, local, frame, key, true, mirror);
  });
}

int SkinDrawImagePartKeyed(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImagePart & part, COLORREF key,
                           bool mirror)
{
  // Prefilled with the key colour because a Natural part smaller than the rectangle leaves the
  // rest of the buffer undrawn; that area then stays transparent.
  return DrawKeyed(dc, rect, key, true, [&](HDC buffer, const RECT & local) {
    SkinDrawImagePart(skin, buffer, local, part, key, true, mirror);
  });
}

void SkinFillRect(HDC dc, const RECT & rect, COLORREF color)
{
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

namespace {

// Puts an image held in a memory DC on the target with the key colour left
// out, through a monochrome mask.
BOOL BlitKeyed(HDC dc, int x, int y, int width, int height, HDC image, COLORREF key)
{
  HDC maskDc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  // Copying colour to monochrome sets a mask bit where a pixel equals the image DC's background
  // colour, so the mask is 1 on key pixels and 0 elsewhere.
  SetBkColor(image, key);
  BitBlt(maskDc, 0, 0, width, height, image, 0, 0, SRCCOPY);
  // With a black background and white text, ANDing the mask into the image turns key pixels black
  // and leaves the rest alone. This changes the image DC's bitmap, and both callers here pass a
  // copy.
  SetBkColor(image, RGB(0, 0, 0));
  SetTextColor(image, RGB(255, 255, 255));
  BitBlt(image, 0, 0, width, height, maskDc, 0, 0, SRCAND);
  // On the target the mask maps to white over key pixels and black elsewhere. AND then clears only
  // the opaque area, and OR paints the image into it, leaving the key areas as they were.
  COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  BitBlt(dc, x, y, width, height, maskDc, 0, 0, SRCAND);
  BitBlt(dc, x, y, width, height, image, 0, 0, SRCPAINT);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  SelectObject(maskDc, oldMask);
  DeleteDC(maskDc);
  return DeleteObject(mask);
}

} // namespace

BOOL SkinDrawTransparentBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sourceX, int sourceY,
                               COLORREF key, HPALETTE palette)
{
  // The source is copied into a fresh bitmap first, so the blackening that BlitKeyed does never
  // touches the caller's bitmap.
  HDC imageDc = CreateCompatibleDC(dc);
  HDC sourceDc = CreateCompatibleDC(dc);
  HBITMAP image = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldImage = SelectObject(imageDc, image);
  HPALETTE oldPalette = nullptr;
  // The palette is used only on palette devices, and the target's own palette is put back
  // afterwards.
  if (palette != nullptr && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
    oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    SelectPalette(imageDc, palette, FALSE);
  }
  HGDIOBJ oldSource = SelectObject(sourceDc, bitmap);
  BitBlt(imageDc, 0, 0, width, height, sourceDc, sourceX, sourceY, SRCCOPY);
  BlitKeyed(dc, x, y, width, height, imageDc, key);
  if (oldPalette != nullptr)
    SelectPalette(dc, oldPalette, FALSE);
  SelectObject(sourceDc, oldSource);
  SelectObject(imageDc, oldImage);
  DeleteDC(sourceDc);
  DeleteDC(imageDc);
  return DeleteObject(image);
}

BOOL SkinDrawTransparentStretch(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                                int sourceWidth, int sourceHeight, COLORREF key)
{
  HDC imageDc = CreateCompatibleDC(dc);
  HBITMAP image = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldImage = SelectObject(imageDc, image);
  // Equal sizes take a plain copy; otherwise the source rectangle is scaled into the scratch
  // bitmap before masking.
  if (sourceWidth == width && sourceHeight == height)
    BitBlt(imageDc, 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);
  else
    StretchBlt(imageDc, 0, 0, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
  BlitKeyed(dc, x, y, width, height, imageDc, key);
  SelectObject(imageDc, oldImage);
  DeleteDC(imageDc);
  return DeleteObject(image);
}

// Draws from the image's top-left, clipped to the smaller of image and rectangle. It returns 1
// even when no bitmap could be made.
int SkinDrawImageKeyed(HDC dc, const CDibImage & image, const RECT & rect, COLORREF key)
{
  HBITMAP bitmap = image.MakeBitmap(dc);
  if (bitmap == nullptr)
    return 1;
  int width = std::min(int(image.GetWidth()), int(rect.right - rect.left));
  int height = std::min(int(image.GetHeight()), int(rect.bottom - rect.top));
  if (width > 0 && height > 0)
    SkinDrawTransparentBitmap(dc, rect.left, rect.top, width, height, bitmap, 0, 0, key, nullptr);
  DeleteObject(bitmap);
  return 1;
}

int SkinDrawBitmapKeyed(HDC dc, HBITMAP bitmap, const RECT & rect, COLORREF key)
{
  CDibImage image;
  image.CreateFromHBITMAP(bitmap);
  image.SetTransIndex(0);
  RGBQUAD keyColor = { GetBValue(key), GetGValue(key), GetRValue(key), 0 };
  image.SetTransColor(keyColor);
  image.DrawStretched(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return 1;
}

// SaveDC and RestoreDC put back the background mode and text colour changed here. When flags bit 0
// is set, the shadow is drawn first, offset by two signed bytes: 0xFE03 moves it 3 right and 2 up.
void SkinDrawStyledText(HDC dc, const RECT & rect, uint32_t shadowOffset, uint32_t flags, COLORREF shadowColor,
                        COLORREF textColor, const wchar_t * text, int count, UINT format)
{
  int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  if (flags & 1) {
    RECT shadow = rect;
    OffsetRect(&shadow, int8_t(shadowOffset & 0xFF), int8_t((shadowOffset >> 8) & 0xFF));
    SetTextColor(dc, shadowColor);
    DrawTextW(dc, text, count, &shadow, format);
  }
  // Copies of rect are drawn into because DrawTextW takes a writable rectangle.
  RECT place = rect;
  SetTextColor(dc, textColor);
  DrawTextW(dc, text, count, &place, format);
  RestoreDC(dc, saved);
}

void SkinDrawTextWithStyle(HDC dc, const SkinTextStyle & style, const RECT & rect, const wchar_t * text, int count,
                           UINT format)
{
  // Packs the shadow offsets into the low two bytes that SkinDrawStyledText reads as signed
  // values. The colours go in as red, green, blue arrays for SkinRgbToColorRef.
  uint32_t offset = uint8_t(style.shadowX) | uint32_t(uint8_t(style.shadowY)) << 8;
  const uint8_t textRgb[3] = { style.red, style.green, style.blue };
  const uint8_t shadowRgb[3] = { style.shadowRed, style.shadowGreen, style.shadowBlue };
  SkinDrawStyledText(dc, rect, offset, style.flags, SkinRgbToColorRef(shadowRgb), SkinRgbToColorRef(textRgb), text,
                     count, format);
}

UINT SkinStaticTextFormat(HWND window)
{
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const auto hasAll = [style](LONG bits) { return (style & bits) == bits; };
  UINT format = 0;
  if (style & SS_CENTER)
    format |= DT_CENTER;
  else if (style & SS_RIGHT)
    format |= DT_RIGHT;
  if (style & SS_CENTERIMAGE)
    format |= DT_VCENTER | DT_SINGLELINE;
  if (style & SS_NOPREFIX)
    format |= DT_NOPREFIX;
  // SS_LEFTNOWORDWRAP spans several style bits, so all of them must be set; any other style
  // word-breaks.
  format |= hasAll(SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
  if (hasAll(0xB))
    format |= DT_SINGLELINE;
  if (SkinIsRtlWindow(window))
    format |= DT_RTLREADING;
  if (style & SS_EDITCONTROL)
    format |= DT_WORDBREAK | DT_EDITCONTROL;
  return format;
}

BOOL SkinDrawPolygon(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3, int, COLORREF color)
{
  POINT points[3] = { { x1, y1 }, { x2, y2 }, { x3, y3 } };
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ old = SelectObject(dc, brush);
  Polygon(dc, points, 3);
  SelectObject(dc, old);
  return DeleteObject(brush);
}

// Looks for an icon in this order: the window's small icon, its big icon, the class's small icon,
// then the first icon in the module file. The icon is drawn at 16 by 16.
BOOL SkinDrawWindowIcon(HWND window, HDC dc, POINT at)
{
  auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  if (icon == nullptr)
    icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  if (icon == nullptr)
    icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
  bool extracted = false;
  if (icon == nullptr) {
    wchar_t path[1024] = {};
    auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    if (GetModuleFileNameW(module, path, 1023) != 0 && ExtractIconExW(path, 0, nullptr, &icon, 1) > 0)
      extracted = icon != nullptr;
  }
  if (icon == nullptr)
    return 0;
  BOOL drawn = DrawIconEx(dc, at.x, at.y, icon, 16, 16, 0, nullptr, DI_NORMAL);
  // Only an icon extracted here is destroyed; the others belong to the window or its class.
  if (extracted)
    DestroyIcon(icon);
  return drawn;
}

RECT * SkinSetRect(RECT * rect, int left, int top, int right, int bottom)
{
  *rect = RECT{ left, top, right, bottom };
  return rect;
}

COLORREF SkinRgbToColorRef(const uint8_t rgb[3])
{
  // COLORREF keeps red in the low byte: rgb 0x12, 0x34, 0x56 gives 0x563412, and SkinColorRefToRgb
  // reverses this.
  return COLORREF(rgb[0]) | COLORREF(rgb[1]) << 8 | COLORREF(rgb[2]) << 16;
}

void SkinColorRefToRgb(uint8_t rgb[3], COLORREF color)
{
  rgb[0] = uint8_t(color);
  rgb[1] = uint8_t(color >> 8);
  rgb[2] = uint8_t(color >> 16);
}

// Repeats the region every stepX by stepY across the bounds, then clips it to them. With steps of
// 10 in bounds 0..25 wide, copies land at x 0, 10 and 20, and the last is cut at 25. A zero step
// leaves one copy at the corner.
HRGN SkinClipRegion(HRGN region, int stepX, int stepY, const RECT & bounds)
{
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(result, region, nullptr, RGN_COPY);
  OffsetRgn(result, bounds.left, bounds.top);
  if (stepX > 0 && stepY > 0) {
    HRGN cell = CreateRectRgn(0, 0, 0, 0);
    for (int y = bounds.top; y < bounds.bottom; y += stepY) {
      for (int x = bounds.left; x < bounds.right; x += stepX) {
        CombineRgn(cell, region, nullptr, RGN_COPY);
        OffsetRgn(cell, x, y);
        CombineRgn(result, result, cell, RGN_OR);
      }
    }
    DeleteObject(cell);
  }
  HRGN clip = CreateRectRgnIndirect(&bounds);
  CombineRgn(result, result, clip, RGN_AND);
  DeleteObject(clip);
  return result;
}

// GetRegionData is called once for the size and once for the data. ExtCreateRegion applies the
// scale before the offset, so the offset is not scaled. Returns null if either read fails.
HRGN SkinOffsetRegionCopy(HRGN region, float scaleX, float scaleY, int offsetX, int offsetY)
{
  DWORD size = GetRegionData(region, 0, nullptr);
  if (size == 0)
    return nullptr;
  std::vector<uint8_t> data(size);
  if (GetRegionData(region, size, reinterpret_cast<RGNDATA *>(data.data())) == 0)
    return nullptr;
  XFORM scale = { scaleX, 0, 0, scaleY, 0, 0 };
  HRGN result = ExtCreateRegion(&scale, size, reinterpret_cast<RGNDATA *>(data.data()));
  if (result != nullptr)
    OffsetRgn(result, offsetX, offsetY);
  return result;
}

// Places a region the way SkinDrawImagePart places a part. Natural moves a copy to the corner,
// Tiled repeats it per source size, and other modes scale it: a 100 by 50 source in a 200 by 100
// rectangle is scaled by 2.
HRGN SkinPlaceRegion(HRGN region, int32_t mode, int sourceWidth, int sourceHeight, const RECT & rect)
{
  if (mode == SkinImagePart::Natural) {
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    OffsetRgn(copy, rect.left, rect.top);
    return copy;
  }
  if (sourceWidth <= 0 || sourceHeight <= 0)
    return nullptr;
  if (mode == SkinImagePart::Tiled)
    return SkinClipRegion(region, sourceWidth, sourceHeight, rect);
  return SkinOffsetRegionCopy(region, float(rect.right - rect.left) / float(sourceWidth),
                              float(rect.bottom - rect.top) / float(sourceHeight), rect.left, rect.top);
}

COLORREF SkinSystemColor(int index)
{
  return GetSysColor(index);
}

HFONT SkinCreateFont(const SkinFont & font)
{
  LOGFONTW logFont = {};
  static_assert(offsetof(LOGFONTW, lfFaceName) == 28, "LOGFONT keeps its face name at byte 28");
  // The first 28 bytes of SkinFont are taken as the LOGFONTW fields before the face name. The face
  // is stored as up to 31 narrow characters, widened with the ANSI code page and terminated at 31.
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

// Builds a region from every pixel that differs from the key, as one-pixel-high rectangles, one
// per run in a row. A row of key, key, other, other, other, key, other gives 2..5 and 6..7.
HRGN SkinCreateRegionFromBitmap(HBITMAP bitmap, COLORREF key)
{
  BITMAP facts;
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof facts, &facts) == 0)
    return nullptr;
  int width = facts.bmWidth, height = facts.bmHeight, bits = facts.bmBitsPixel;
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return nullptr;
  // Rows are padded to four bytes: a 10-pixel row at 24 bits takes 30 bytes and has a stride of
  // 32.
  size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  // Leaves room for 256 palette entries, which GetDIBits fills for 8-bit bitmaps and the 8-bit
  // case reads.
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
      // At 24 and 32 bits each pixel stores blue, green, red in that order; the fourth byte of a
      // 32-bit pixel is skipped.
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
