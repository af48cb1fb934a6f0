/*
 * Two skinned windows without a standard frame, both working on a window that is already created
 * and subclassed here. The base class strips frame styles on Attach and keeps them stripped
 * through WM_STYLECHANGING. Detach puts back the styles saved on Attach. The base also owns a
 * background bitmap buffer that each subclass fills through RenderBackground; when the buffer is
 * null it is rebuilt from the client size at paint time. The fixed window takes the size of its
 * skin picture, builds its region from that picture plus caption text outlines, and may become
 * layered. The resizeable window draws the nine frame parts into the buffer on every WM_PAINT and
 * answers hit tests with caption and sizing codes.
 */
#include "skin/wnd/shape_wnd.h"

#include "skin/data/window_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/caption_static.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

namespace {

// Shared by every shaped window in the process. While it stays null, ApplyShape sets WS_EX_LAYERED
// but never sets the alpha or colour key.
SkinLayeredFunction layeredFunction = nullptr;

// Frame styles a shaped window never takes.
const LONG StrippedStyle = WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_MAXIMIZEBOX | 0x80;
const LONG StrippedExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE |
                             WS_EX_STATICEDGE;

} // namespace

SkinLayeredFunction SkinGetLayeredFunction()
{
  return layeredFunction;
}

void SkinSetLayeredFunction(SkinLayeredFunction function)
{
  layeredFunction = function;
}

CSkinShapeWndBase::CSkinShapeWndBase()
  : savedStyle(0), savedExStyle(0), background(nullptr)
{
}

CSkinShapeWndBase::~CSkinShapeWndBase()
{
  delete background;
}

// Deletes the earlier buffer first, so any pointer kept from an earlier call or from background
// dangles afterwards. The new buffer belongs to this object until the next call or until
// destruction.
CBitmapDC * CSkinShapeWndBase::NewBuffer(int width, int height)
{
  delete background;
  HDC dc = ::GetDC(window);
  background = new CBitmapDC(dc, width, height);
  ::ReleaseDC(window, dc);
  return background;
}

void CSkinShapeWndBase::RenderForClient()
{
  RECT client = {};
  GetClientRect(window, &client);
  // GetClientRect always starts at 0,0, so right and bottom are the client width and height.
  RenderBackground(client.right, client.bottom);
}

WNDPROC CSkinShapeWndBase::Attach(HWND handle)
{
  savedStyle = GetWindowLongW(handle, GWL_STYLE);
  savedExStyle = GetWindowLongW(handle, GWL_EXSTYLE);
  // The styles are changed before subclassing, so the first frame recalculation already sees the
  // shaped styles. The system menu and minimize box are forced on so the taskbar and keyboard
  // commands still have them.
  SetWindowLongW(handle, GWL_STYLE, (savedStyle & ~StrippedStyle) | WS_SYSMENU | WS_MINIMIZEBOX);
  SetWindowLongW(handle, GWL_EXSTYLE, savedExStyle & ~StrippedExStyle);
  WNDPROC previous = CSkinWnd::Attach(handle);
  if (previous == nullptr)
    return nullptr;
  // Runs only after a successful subclass, because ApplyShape needs the window and its skin data.
  ApplyShape();
  return previous;
}

void CSkinShapeWndBase::Detach()
{
  HWND handle = window;
  // The handle is copied before unhooking, so the restore below does not depend on what the base
  // Detach leaves in window. A window already destroyed gets no restore.
  bool alive = handle != nullptr && !destroyed;
  // Unhooked first: the window's own styles would not pass our filter.
  CSkinWnd::Detach();
  if (alive) {
    SetWindowLongW(handle, GWL_STYLE, savedStyle);
    SetWindowLongW(handle, GWL_EXSTYLE, savedExStyle);
    // SWP_FRAMECHANGED makes the system recompute the frame for the restored styles without
    // moving, sizing or activating the window.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
}

CSkinData * CSkinShapeWndBase::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinWnd::SetSkinData(data);
  // Only while attached: the stale buffer is dropped so the next paint renders the new skin, and
  // ApplyShape resizes and reshapes the window for it.
  if (window != nullptr) {
    delete background;
    background = nullptr;
    ApplyShape();
  }
  return previous;
}

void CSkinShapeWndBase::RedrawNonClientRect(const RECT * rect)
{
  // A shaped window has no separate frame, so a frame redraw request becomes an erasing
  // invalidation of that part of the client.
  InvalidateRect(window, rect, TRUE);
}

int CSkinShapeWndBase::PaintBackground(HDC dc)
{
  // Returning 0 without a skin lets WM_ERASEBKGND fall back to the base handler.
  if (skinData == nullptr)
    return 0;
  if (background == nullptr)
    RenderForClient();
  RECT client = {};
  GetClientRect(window, &client);
  BitBlt(dc, 0, 0, client.right, client.bottom, *background, 0, 0, SRCCOPY);
  // The areas are drawn over the copied buffer, so they appear on top of the picture.
  PaintAreas(dc);
  return 1;
}

LRESULT CSkinShapeWndBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Not subclassed, or already unhooked: no skin handling at all.
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // WM_PAINT draws only the areas; the picture itself is drawn by WM_ERASEBKGND through
      // PaintBackground.
      PaintAreas(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      if (PaintBackground(reinterpret_cast<HDC>(wParam)))
        return 1;
      return CSkinWnd::WindowProc(message, wParam, lParam);
    case WM_STYLECHANGING: {
      auto * change = reinterpret_cast<STYLESTRUCT *>(lParam);
      if (change != nullptr) {
        // Catches style changes from any caller, so frame styles cannot come back while attached.
        // All other bits pass unchanged.
        if (LONG(wParam) == GWL_STYLE)
          change->styleNew &= ~DWORD(StrippedStyle);
        else if (LONG(wParam) == GWL_EXSTYLE)
          change->styleNew &= ~DWORD(StrippedExStyle);
      }
      return CSkinWnd::WindowProc(message, wParam, lParam);
    }
    case WM_NCHITTEST: {
      POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
      ScreenToClient(window, &point);
      // A point that falls on an area is reported as client, so the area still receives the mouse
      // messages. Any other point is left to the subclass, which may answer caption (drag) or
      // sizing codes.
      if (RouteMouseToAreas(WM_NCHITTEST, point.x, point.y))
        return HTCLIENT;
      return HitTestBody(point.x, point.y);
    }
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      // An area that takes the message ends it with 1, and the original procedure never sees it.
      // The x and y here are client coordinates.
      if (RouteMouseToAreas(message, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))
        return 1;
      return CSkinWnd::WindowProc(message, wParam, lParam);
    case SkinMsgChildBackground:
      // A child asking for the background behind it may come before the first erase, so the buffer
      // is built on demand.
      if (background == nullptr)
        RenderForClient();
      return PaintChildBackground(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), *background);
    default:
      return CSkinWnd::WindowProc(message, wParam, lParam);
  }
}

CSkinShapeWnd::CSkinShapeWnd()
  : drag(1)
{
}

const CShapeWndSkinData * CSkinShapeWnd::ShapeData() const
{
  return dynamic_cast<const CShapeWndSkinData *>(skinData);
}

WNDPROC CSkinShapeWnd::Attach(HWND handle)
{
  WNDPROC previous = CSkinShapeWndBase::Attach(handle);
  if (previous != nullptr)
    drag = (savedStyle & WS_CAPTION) == WS_CAPTION ? 1 : 0;
  return previous;
}

void CSkinShapeWnd::ApplyShape()
{
  const CShapeWndSkinData * data = ShapeData();
  // Nothing changes without a window, shape data or a non-empty picture. For example, a picture
  // source of 10,20,210,120 gives a window of 200 by 100.
  if (window == nullptr || data == nullptr || SkinImagePartIsEmpty(data->picture))
    return;
  int width = data->picture.source.right - data->picture.source.left;
  int height = data->picture.source.bottom - data->picture.source.top;
  RenderBackground(width, height);
  bool opaque = data->alpha == 255, taskBar = data->taskBar != 0;
  LONG exStyle;
  // Opaque with taskbar keeps the saved extended style minus WS_EX_TOOLWINDOW. Opaque without
  // taskbar replaces the style with WS_EX_TOOLWINDOW alone, dropping the other saved bits. Both
  // translucent cases add WS_EX_LAYERED.
  if (opaque)
    exStyle = taskBar ? savedExStyle & ~WS_EX_TOOLWINDOW : WS_EX_TOOLWINDOW;
  else
    exStyle = taskBar ? (savedExStyle & ~WS_EX_TOOLWINDOW) | WS_EX_LAYERED : WS_EX_LAYERED | WS_EX_TOOLWINDOW;
  SetWindowLongW(window, GWL_EXSTYLE, exStyle);
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  // The region is built after the resize, so it matches the picture size just set.
  SetRegion(CreateWindowRegion(), true);
  // Only an alpha below 255 gets here, after WS_EX_LAYERED was set above. Both the colour key and
  // the alpha are applied together.
  if (layeredFunction != nullptr && !opaque)
    layeredFunction(window, data->layeredKey, data->alpha, LWA_COLORKEY | LWA_ALPHA);
}

void CSkinShapeWnd::RenderBackground(int width, int height)
{
  // The buffer is replaced even without shape data, in which case it stays undrawn. Picture pixels
  // it does not cover are filled with the button face colour.
  CBitmapDC * buffer = NewBuffer(width, height);
  const CShapeWndSkinData * data = ShapeData();
  if (data == nullptr)
    return;
  RECT all = { 0, 0, width, height };
  SkinDrawImagePart(data->GetOwner(), *buffer, all, data->picture, GetSysColor(COLOR_BTNFACE), true, false);
}

HRGN CSkinShapeWnd::CreateWindowRegion()
{
  const CShapeWndSkinData * data = ShapeData();
  if (data == nullptr)
    return nullptr;
  RECT all = { 0, 0, data->picture.source.right - data->picture.source.left,
               data->picture.source.bottom - data->picture.source.top };
  // Starts from the picture's region over the whole picture size, then folds in the outline of
  // each caption static area. Without shape data it returns null.
  HRGN region = SkinCreateImageRegion(data->GetOwner(), data->picture, all);
  for (const auto & area : areas) {
    if (area->GetSkinKind() != SkinKindCaptionStatic)
      continue;
    auto * text = static_cast<CSkinCaptionStatic *>(area.get());
    // Each text is laid out across the whole picture first, so GetRegion gives its outline at the
    // right place.
    text->Layout(all.left, all.top, all.right, all.bottom);
    // Shaped windows take the combine mode as the region operation itself;
    // 0 is none and leaves the region alone.
    int mode = int(text->GetCombineMode());
    // Codes outside RGN_AND to RGN_COPY are skipped, so an unknown mode never reaches CombineRgn.
    // The text's own region is deleted right after it is combined.
    if (mode >= RGN_AND && mode <= RGN_COPY) {
      HRGN own = text->GetRegion();
      CombineRgn(region, region, own, mode);
      DeleteObject(own);
    }
  }
  return region;
}

int CSkinShapeWnd::HitTestBody(int, int)
{
  // The body is the only place left after the area test in WM_NCHITTEST. With drag set, it reports
  // caption so the system moves the window.
  return drag ? HTCAPTION : HTCLIENT;
}

WNDPROC CSkinResizeShapeWnd::Attach(HWND handle)
{
  savedStyle = GetWindowLongW(handle, GWL_STYLE);
  savedExStyle = GetWindowLongW(handle, GWL_EXSTYLE);
  // Unlike the base Attach, this adds the full set of frame styles, so the system handles sizing,
  // maximizing and the system menu. The saved styles are still recorded for the base Detach.
  SetWindowLongW(handle, GWL_STYLE, savedStyle | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                                      WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  WNDPROC previous = CSkinWnd::Attach(handle);
  if (previous == nullptr)
    return nullptr;
  if (CWndSkinData * data = GetWndSkinData()) {
    if (data->GetKind() == SkinKindResizeableShapeWnd) {
      RECT size = data->GetFrameSize();
      // The design frame size gives the starting window size, with right and bottom used as width
      // and height.
      SetWindowPos(handle, nullptr, 0, 0, size.right, size.bottom, SWP_NOACTIVATE | SWP_NOMOVE);
    }
  }
  ApplyShape();
  return previous;
}

void CSkinResizeShapeWnd::ApplyShape()
{
  if (window != nullptr && skinData != nullptr)
    SetRegion(CSkinWnd::CreateWindowRegion(), true);
}

void CSkinResizeShapeWnd::RenderBackground(int width, int height)
{
  CBitmapDC * buffer = NewBuffer(width, height);
  bool active = IsActive();
  DrawFrame(*buffer, active);
  // The same frame and client drawing as in OnPaint, so a freshly made buffer is complete.
  DrawFramePart(*buffer, Client, active, false);
}

int CSkinResizeShapeWnd::HitTestBody(int x, int y)
{
  POINT point = { x, y };
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  int areaCode = HitTestAreas(point);
  bool inClient = PtInRect(&frameRects[Client], point) != 0;
  // Maximized: only caption areas or the caption row give HTCAPTION, and no sizing codes are
  // returned. Other points are client or 0.
  if (placement.showCmd == SW_SHOWMAXIMIZED) {
    if (areaCode == HTCAPTION || InCaptionRow(point))
      return HTCAPTION;
    return inClient ? HTCLIENT : 0;
  }
  // Restored: area codes come first, then sizing edges, then client. Whatever is left is HTERROR.
  if (areaCode != 0)
    return areaCode;
  if (int code = HitTestSizingFrame(point))
    return code;
  return inClient ? HTCLIENT : HTERROR;
}

void CSkinResizeShapeWnd::RedrawCaptionArea()
{
  RECT band = {};
  GetClientRect(window, &band);
  // The band is measured from the client top. For example, a frame metric of 4 and a caption
  // metric of 23 give the top 27 pixels.
  band.bottom = band.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  RedrawWindow(window, &band, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CSkinResizeShapeWnd::OnPaint()
{
  RECT client = {};
  GetClientRect(window, &client);
  LayoutFrame(client.right, client.bottom);
  // lastWindowRect is recorded so the next HasSizeChanged compares against this size.
  if (HasSizeChanged() || background == nullptr) {
    ::GetWindowRect(window, &lastWindowRect);
    RenderBackground(client.right, client.bottom);
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  bool active = IsActive();
  // The frame, client part and areas are redrawn into the buffer on every paint so active state
  // changes show.
  DrawFrame(*background, active);
  DrawFramePart(*background, Client, active, false);
  PaintAreas(*background);
  // The window can draw its own content into the buffer, within the client part's rectangle,
  // before the buffer is shown.
  SendMessageW(window, SkinMsgShapeBufferPaint, reinterpret_cast<WPARAM>(background->GetDC()),
               reinterpret_cast<LPARAM>(&frameRects[Client]));
  // The screen gets the finished picture in a single copy.
  BitBlt(dc, 0, 0, client.right, client.bottom, *background, 0, 0, SRCCOPY);
  EndPaint(window, &paint);
}

LRESULT CSkinResizeShapeWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE: {
      // The frame and anchored children follow the new client size before the original procedure
      // sees WM_SIZE. The shape is reapplied afterwards because the region depends on the new
      // frame layout.
      LayoutFrame(LOWORD(lParam), HIWORD(lParam));
      AnchorChildren(RECT{ 0, 0, LOWORD(lParam), HIWORD(lParam) });
      LRESULT result = CSkinWnd::WindowProc(message, wParam, lParam);
      ApplyShape();
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
      return result;
    }
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // No erase, because OnPaint covers the whole client from the buffer.
      return 1;
    case WM_SETCURSOR:
    case WM_NCLBUTTONDOWN:
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
      LRESULT result = CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
      if (message == WM_INITMENU || message == WM_INITMENUPOPUP)
        RedrawCaptionArea();
      return result;
    }
    case WM_GETMINMAXINFO: {
      auto * info = reinterpret_cast<MINMAXINFO *>(lParam);
      MINMAXINFO own = *info;
      // The base answer is taken on a copy, then merged into the caller's structure.
      CSkinShapeWndBase::WindowProc(message, wParam, reinterpret_cast<LPARAM>(&own));
      MergeMinMaxInfo(info, own);
      return 0;
    }
    case WM_NCCALCSIZE:
      // Returning 0 with the rectangle left untouched makes the whole window client, so there is
      // no system frame.
      if (wParam)
        return 0;
      return CSkinShapeWndBase::WindowProc(message, wParam, lParam);
    case WM_NCACTIVATE:
      if (IsWindowVisible(window)) {
        // Redraw is turned off while the default activation handling runs, so that drawing never
        // reaches the screen. The whole window is invalidated afterwards.
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
        LRESULT result = CSkinWnd::WindowProc(message, wParam, lParam);
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return result;
      }
      return CSkinShapeWndBase::WindowProc(message, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      // The result of the original procedure is dropped; the message always returns 0.
      CallWithStyle(PopupStyle(), message, wParam, lParam);
      RedrawCaptionArea();
      return 0;
    default:
      return CSkinShapeWndBase::WindowProc(message, wParam, lParam);
  }
}
