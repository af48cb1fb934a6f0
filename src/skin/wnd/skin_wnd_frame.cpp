// Frame painting and window regions of skinned windows.
#include "skin/wnd/skin_wnd.h"

#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/data/skin_gdi.h"
#include "skin/wnd/caption_static.h"

#include <algorithm>
#include <cstring>

// Picks the first part that is not empty. If the first is empty, the third is used only when the
// second is empty and the third is given and has an image. Otherwise the second is copied, even
// when it is empty. With a null third, this falls back from the inactive image to the active one.
void SkinChooseImagePart(SkinImagePart * out, const SkinImagePart * first, const SkinImagePart * second,
                         const SkinImagePart * third)
{
  if (!SkinImagePartIsEmpty(*first))
    *out = *first;
  else if (SkinImagePartIsEmpty(*second) && third != nullptr && !SkinImagePartIsEmpty(*third))
    *out = *third;
  else
    *out = *second;
}

// Follows the same fallback order as SkinChooseImagePart, applied to frame images.
void SkinChooseFrameImage(SkinImageFrame * out, const SkinImageFrame * first, const SkinImageFrame * second,
                          const SkinImageFrame * third)
{
  if (!SkinImagePartIsEmpty(*first))
    *out = *first;
  else if (SkinImagePartIsEmpty(*second) && third != nullptr && !SkinImagePartIsEmpty(*third))
    *out = *third;
  else
    *out = *second;
}

HRGN SkinCreateImageRegion(CSkinDataMan * skin, const SkinImagePart & part, const RECT & rect)
{
  const RECT & s = part.source;
  // A missing skin manager or a source with no area yields the plain rectangle. The same rectangle
  // is the result at every later failure, so callers always get a region to combine.
  if (skin == nullptr || s.right <= s.left || s.bottom <= s.top)
    return CreateRectRgnIndirect(&rect);
  int width = s.right - s.left, height = s.bottom - s.top;
  HRGN keyRegion = nullptr;
  {
    skin->Lock();
    // The name is copied into a zeroed buffer one byte longer than the copy. This keeps it
    // terminated even when all 50 bytes of part.name are used.
    char name[51] = {};
    memcpy(name, part.name, 50);
    CDibImage * image = skin->GetImage(name);
    CDibImage piece;
    bool cropped = image != nullptr && image->Crop(s.left, s.top, s.right, s.bottom, &piece);
    // The lock covers only the image lookup and the crop. Drawing and region building work on the
    // private piece after it is released.
    skin->Unlock();
    if (!cropped)
      return CreateRectRgnIndirect(&rect);
    // The key colour of the skin's "Application" object; the default key
    // without one.
    CSkinData * application = skin->FindObject("Application");
    COLORREF key = application != nullptr ? application->color3 : 0xFF00FF;
    HDC screen = GetDC(nullptr);
    // The piece is drawn into a screen-compatible bitmap of the source size. The region is built
    // from that bitmap and the key colour, and the bitmap is deleted once the region exists.
    CBitmapDC buffer(screen, width, height);
    ReleaseDC(nullptr, screen);
    piece.Draw(buffer, 0, 0);
    HBITMAP bitmap = buffer.DetachBitmap();
    keyRegion = SkinCreateRegionFromBitmap(bitmap, key);
    DeleteObject(bitmap);
  }
  if (keyRegion == nullptr)
    return CreateRectRgnIndirect(&rect);
  // The key region has the source's size. SkinPlaceRegion fits it into the target rect using the
  // part's mode, and the unplaced region is then freed.
  HRGN placed = SkinPlaceRegion(keyRegion, part.mode, width, height, rect);
  DeleteObject(keyRegion);
  return placed != nullptr ? placed : CreateRectRgnIndirect(&rect);
}

// Starts from the design rects and moves every piece touching the right or bottom edge to the new
// size. For example, with w=400, h=300, a TopRight 20 wide and a BottomLeft 10 high: Top ends at
// 380, TopRight spans 380..400, and the bottom row spans 290..300.
void CSkinWnd::LayoutFrame(int w, int h)
{
  CWndSkinData * data = GetWndSkinData();
  if (data == nullptr)
    return;
  RECT * r = frameRects;
  for (int i = 0; i < FrameRects; ++i)
    r[i] = data->GetFrameRect(i);
  auto width = [&](int i) { return r[i].right - r[i].left; };
  int w2 = width(TopRight), w5 = width(Right), w8 = width(BottomRight);
  // The new top of the bottom row keeps the design height of the BottomLeft piece. The left,
  // client and right columns all end there.
  int t = h - (r[BottomLeft].bottom - r[BottomLeft].top);
  r[Top].right = w - w2;
  r[TopRight].left = w - w2;
  r[TopRight].right = w;
  r[Left].bottom = t;
  r[Client].right = w - w5;
  r[Client].bottom = t;
  r[Right].left = w - w5;
  r[Right].right = w;
  r[Right].bottom = t;
  // This loop relies on BottomLeft..BottomRight being consecutive indices, so that the whole
  // bottom row shares the same top and bottom.
  for (int i = BottomLeft; i <= BottomRight; ++i) {
    r[i].top = t;
    r[i].bottom = h;
  }
  r[Bottom].right = w - w8;
  r[BottomRight].left = w - w8;
  r[BottomRight].right = w;
}

void CSkinWnd::DrawFramePart(HDC dc, int index, bool active, bool rightToLeft)
{
  CWndSkinData * data = GetWndSkinData();
  if (data == nullptr)
    return;
  SkinImagePart part;
  COLORREF fill;
  if (active) {
    part = data->imageParts[index];
    fill = data->activeFrameColor;
  }
  else {
    // The inactive image of a part sits nine entries after its active one. It falls back to the
    // active image when it has none.
    SkinChooseImagePart(&part, &data->imageParts[index + 9], &data->imageParts[index], nullptr);
    fill = data->inactiveFrameColor;
  }
  SkinDrawImagePart(data->GetOwner(), dc, frameRects[index], part, fill, true, rightToLeft);
}

void CSkinWnd::DrawFrame(HDC dc, bool active)
{
  bool rtl = SkinIsRtlWindow(window) != 0;
  // A minimised window gets no side pieces; only the top and bottom rows are drawn.
  if (!IsIconic(window)) {
    DrawFramePart(dc, Left, active, rtl);
    DrawFramePart(dc, Right, active, rtl);
  }
  for (int index : { TopLeft, Top, TopRight, BottomLeft, Bottom, BottomRight })
    DrawFramePart(dc, index, active, rtl);
  // Caption text and menu bar are drawn after the frame pieces so that they lie on top of them.
  DrawCaptionText(dc, active);
  DrawMenuBar(dc);
}

void CSkinWnd::DrawClient(HDC dc, bool active)
{
  CWndSkinData * data = GetWndSkinData();
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  SkinImagePart part;
  if (active)
    part = data->imageParts[Client];
  else
    SkinChooseImagePart(&part, &data->imageParts[Client + 9], &data->imageParts[Client], nullptr);
  // The client area uses the same active/inactive image choice as the frame pieces, with the
  // skin's background colour as the fill.
  SkinDrawImagePart(data->GetOwner(), dc, client, part, data->backgroundColor, true, SkinIsRtlWindow(window) != 0);
}

void CSkinWnd::DrawCaptionText(HDC dc, bool)
{
  CWndSkinData * data = GetWndSkinData();
  // A zero captionText flag means the skin draws no caption text.
  if (data == nullptr || captionText == 0)
    return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HFONT font = SkinCreateFont(data->captionFont);
  HGDIOBJ oldFont = SelectObject(dc, font);
  COLORREF oldColor = SetTextColor(dc, data->captionFont.color);
  wchar_t text[300] = {};
  // Reads at most 299 characters. The text is drawn single-line, vertically centred, in the
  // current Top band.
  GetWindowTextW(window, text, 300);
  text[299] = L'\0';
  UINT format = DT_SINGLELINE | DT_VCENTER;
  LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  if (exStyle & WS_EX_RTLREADING)
    format |= DT_RTLREADING;
  if (exStyle & WS_EX_RIGHT)
    format |= DT_RIGHT;
  RECT band = frameRects[Top];
  DrawTextW(dc, text, -1, &band, format);
  // The old font is selected back before the created font is deleted, because a font still
  // selected into a DC must not be deleted.
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void CSkinWnd::PaintAreas(HDC dc)
{
  // Every area is laid out against the full window size before painting. Hidden areas are laid out
  // but not painted.
  RECT size = GetWindowSize();
  for (const auto & area : areas) {
    area->Layout(0, 0, size.right, size.bottom);
    if (area->IsVisible())
      area->Paint(dc);
  }
}

HRGN CSkinWnd::GetPartRegion(int index)
{
  const RECT & r = frameRects[index];
  CWndSkinData * data = GetWndSkinData();
  if (data != nullptr) {
    const SkinPartResource & resource = data->GetPartResource(index);
    const SkinImagePart & part = data->imageParts[index];
    // A part with a prepared region gets that region fitted to its current rect by the part's
    // mode. Otherwise, or if fitting fails, the part's whole rectangle is used.
    if (resource.region != nullptr) {
      HRGN placed = SkinPlaceRegion(resource.region, part.mode, part.source.right - part.source.left,
                                    part.source.bottom - part.source.top, r);
      if (placed != nullptr)
        return placed;
    }
  }
  return CreateRectRgnIndirect(&r);
}

HRGN CSkinWnd::CreateWindowRegion()
{
  CWndSkinData * data = GetWndSkinData();
  // Returns null when the skin asks for no region, and SetRegion then clears any window region.
  // Otherwise the caller owns the returned region.
  if (regionFlag == 0 || data == nullptr)
    return nullptr;
  RECT size = GetWindowSize();
  // A minimised window drawn with frameImage1 gets a plain rectangle instead of the frame's shape.
  if (IsIconic(window) && !SkinImagePartIsEmpty(data->frameImage1))
    return CreateRectRgnIndirect(&size);
  // The window shape is the union of every frame piece's region. Each piece region is freed after
  // it is merged.
  HRGN region = GetPartRegion(0);
  for (int index = 1; index < FrameRects; ++index) {
    HRGN part = GetPartRegion(index);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  // Caption statics are laid out first so that the regions they add match the current window size.
  for (const auto & area : areas)
    if (area->GetSkinKind() == SkinKindCaptionStatic)
      area->Layout(0, 0, size.right, size.bottom);
  for (const auto & area : areas)
    if (area->GetSkinKind() == SkinKindCaptionStatic)
      static_cast<CSkinCaptionStatic *>(area.get())->CombineRegion(region);
  return region;
}

int CSkinWnd::DrawIconicFrame(const SkinImageFrame & active, const SkinImageFrame & inactive)
{
  if (!IsIconic(window) || SkinImagePartIsEmpty(active))
    return 0;
  RECT size = GetWindowSize();
  HDC dc = GetWindowDC();
  {
    CBitmapDC buffer(dc, size.right, size.bottom);
    bool isActive = IsActive();
    // The inactive image is used only when the window is not active and the skin supplies one.
    const SkinImageFrame & image = isActive || SkinImagePartIsEmpty(inactive) ? active : inactive;
    CSkinDataMan * skin = skinData != nullptr ? skinData->GetOwner() : nullptr;
    SkinDrawImageFrame(skin, buffer, size, image, GetSysColor(COLOR_BTNFACE), true, false);
    DrawCaptionText(buffer, isActive);
    PaintAreas(buffer);
    // The image, caption and areas are composed off-screen and then copied in one blit, so the
    // minimised window is not seen half drawn.
    BitBlt(dc, 0, 0, size.right, size.bottom, buffer, 0, 0, SRCCOPY);
  }
  // Returns 1 only when it painted. The 0 returned above tells the caller nothing was drawn.
  ReleaseDC(dc);
  return 1;
}

void CSkinWnd::CopyFrameFromBuffer(HDC target, HDC buffer)
{
  const RECT * r = frameRects;
  RECT menuBar = {};
  GetMenuBarRect(&menuBar);
  auto copy = [&](int left, int top, int right, int bottom) {
    BitBlt(target, left, top, right - left, bottom - top, buffer, left, top, SRCCOPY);
  };
  // Only the frame strips are copied, so the client area's own painting is left alone. The top
  // strip runs across all three top pieces and extends down by the menu bar's height.
  copy(r[TopLeft].left, r[TopLeft].top, r[TopRight].right, r[TopLeft].bottom + (menuBar.bottom - menuBar.top));
  copy(r[Left].left, r[Left].top, r[Left].right, r[Left].bottom);
  copy(r[Right].left, r[Right].top, r[Right].right, r[Right].bottom);
  copy(r[BottomLeft].left, r[BottomLeft].top, r[BottomRight].right, r[BottomRight].bottom);
}

void CSkinWnd::SetRegion(HRGN region, bool redraw)
{
  windowRegion = region;
  // The handle is kept before SetWindowRgn takes it over. Redraw asks the system to repaint the
  // window with the new shape.
  SetWindowRgn(window, region, redraw ? TRUE : FALSE);
}

void CSkinWnd::NcPaint()
{
  RECT size = GetWindowSize();
  LayoutFrame(size.right, size.bottom);
  // With an unchanged size, the frame and areas are painted into a buffer and only the frame
  // strips are copied to the window.
  if (!HasSizeChanged()) {
    HDC dc = GetWindowDC();
    {
      CBitmapDC buffer(dc, size.right, size.bottom);
      DrawFrame(buffer, GetActiveWindow() == window);
      PaintAreas(buffer);
      CopyFrameFromBuffer(dc, buffer);
    }
    ReleaseDC(dc);
    return;
  }
  ::GetWindowRect(window, &lastWindowRect);
  SetRegion(CreateWindowRegion(), true);
  SendMessageW(window, WM_NCPAINT, 1, 0);
  UpdateWindow(window);
}

int CSkinWnd::PaintChildBackground(HDC target, HWND child, HDC source)
{
  RECT rect = {};
  GetClientRect(child, &rect);
  // The child's client rect is mapped through screen coordinates into this window's client
  // coordinates. For example, a child whose client area starts at (30,40) in the parent copies the
  // source from (30,40) to (0,0) of the target.
  MapWindowPoints(child, nullptr, reinterpret_cast<POINT *>(&rect), 2);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&rect), 2);
  BitBlt(target, 0, 0, rect.right - rect.left, rect.bottom - rect.top, source, rect.left, rect.top, SRCCOPY);
  return 1;
}

POINT CSkinWnd::MinimumTrackSize() const
{
  CWndSkinData * data = GetWndSkinData();
  if (data == nullptr)
    return POINT{ 0, 0 };
  auto width = [&](int i) { return data->frameRects[i].right - data->frameRects[i].left; };
  auto height = [&](int i) { return data->frameRects[i].bottom - data->frameRects[i].top; };
  // Uses the design frame rects, not the laid-out ones. The width is the wider of the top and
  // bottom corner pairs plus 2. For example, top corners of 20 and 30 and bottom corners of 25 and
  // 25 give max(52, 52) = 52.
  return POINT{ std::max(width(TopLeft) + width(TopRight) + 2, width(BottomLeft) + width(BottomRight) + 2),
                height(TopLeft) + height(BottomLeft) + 2 };
}

void CSkinWnd::MergeMinMaxInfo(MINMAXINFO * info, const MINMAXINFO & own) const
{
  RECT work = {};
  SkinGetMonitorRect(window, &work, TRUE);
  // A maximised window fills the rectangle returned by SkinGetMonitorRect, placed at that
  // rectangle's corner.
  info->ptMaxSize = POINT{ work.right - work.left, work.bottom - work.top };
  info->ptMaxPosition = POINT{ work.left, work.top };
  POINT minimum = MinimumTrackSize();
  // The maximum tracking size keeps the smaller of the two limits, and the minimum keeps the
  // larger. The frame's minimum can only raise the window's own minimum.
  info->ptMaxTrackSize.x = std::min(info->ptMaxTrackSize.x, own.ptMaxTrackSize.x);
  info->ptMaxTrackSize.y = std::min(info->ptMaxTrackSize.y, own.ptMaxTrackSize.y);
  info->ptMinTrackSize.x = std::max(minimum.x, own.ptMinTrackSize.x);
  info->ptMinTrackSize.y = std::max(minimum.y, own.ptMinTrackSize.y);
}

namespace {

bool InRect(const RECT & rect, POINT point)
{
  return PtInRect(&rect, point) != 0;
}

// A 5 by 5 square at a corner of a rectangle.
RECT Corner(const RECT & rect, bool right, bool bottom)
{
  // The corner square is anchored at the rect's right or bottom edge when asked, and otherwise at
  // its left or top.
  int left = right ? rect.right - 5 : rect.left;
  int top = bottom ? rect.bottom - 5 : rect.top;
  return RECT{ left, top, left + 5, top + 5 };
}

} // namespace

int CSkinWnd::HitTestSizingFrame(POINT point) const
{
  const RECT * r = frameRects;
  RECT topRows = { r[Top].left, r[Top].top, r[Top].right, r[Top].top + 5 };
  // Zones are tried in this order and the first hit wins. A 5 by 5 corner is therefore a diagonal
  // sizing zone before the rest of its corner piece counts as caption, and the first five rows of
  // the Top band size the window before the band counts as caption.
  const struct { RECT rect; int code; } zones[] = {
    { Corner(r[TopLeft], false, false), HTTOPLEFT }, { r[TopLeft], HTCAPTION }, { topRows, HTTOP },
    { r[Top], HTCAPTION }, { Corner(r[TopRight], true, false), HTTOPRIGHT }, { r[TopRight], HTCAPTION },
    { r[Right], HTRIGHT }, { r[Left], HTLEFT }, { Corner(r[BottomRight], true, true), HTBOTTOMRIGHT },
    { r[BottomRight], HTBOTTOM }, { Corner(r[BottomLeft], false, true), HTBOTTOMLEFT }, { r[BottomLeft], HTBOTTOM },
    { r[Bottom], HTBOTTOM },
  };
  for (const auto & zone : zones)
    if (InRect(zone.rect, point))
      return zone.code;
  // Zero means the point lies outside every frame piece.
  return 0;
}

bool CSkinWnd::InCaptionRow(POINT point) const
{
  // True for any point in the three top pieces, including the sizing zones inside them.
  return InRect(frameRects[TopLeft], point) || InRect(frameRects[Top], point) || InRect(frameRects[TopRight], point);
}
