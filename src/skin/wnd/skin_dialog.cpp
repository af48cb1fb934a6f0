/*
 * Skins a dialog by subclassing it. A dialog with a dialog frame or modal frame is framed, and its
 * frame comes from the skin: WM_NCCALCSIZE subtracts the skin part sizes, WM_NCPAINT draws through
 * a window-sized bitmap, and hit tests check areas, the client part and the sizing edges. An
 * unframed dialog keeps its own frame; only its client background and child backgrounds come from
 * the skin, and a relayout is posted after each position change. Both kinds share a client buffer
 * holding the skin's client part. That buffer is built lazily and rebuilt whenever HasSizeChanged
 * reports a size different from lastWindowRect.
 */
#include "skin/wnd/skin_dialog.h"

#include "skin/data/window_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

CSkinDialog::CSkinDialog()
  : refreshBuffer(0), savedStyle(0), clientBuffer(nullptr)
{
}

CSkinDialog::~CSkinDialog()
{
  delete clientBuffer;
}

bool CSkinDialog::IsFramed() const
{
  // Read from the current style on each call, so WindowProc switches procedures if the style
  // changes while attached.
  LONG style = GetWindowLongW(window, GWL_STYLE);
  return (style & WS_DLGFRAME) || (style & DS_MODALFRAME);
}

WNDPROC CSkinDialog::Attach(HWND handle)
{
  // The client the dialog had with its own frame: subclassing may already
  // have recalculated its frame.
  RECT client = {};
  GetClientRect(handle, &client);
  WNDPROC previous = CSkinWnd::Attach(handle);
  if (previous == nullptr)
    return nullptr;
  // Recorded after subclassing. It later decides whether a region is made and whether a caption
  // double click maximizes.
  savedStyle = GetWindowLongW(handle, GWL_STYLE);
  if ((savedStyle & WS_CAPTION) != WS_CAPTION)
    captionText = 0;
  if (IsFramed())
    FitWindowToSkin(SIZE{ client.right, client.bottom });
  // Forces a new WM_NCCALCSIZE, now answered by the skinned procedure.
  SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return previous;
}

CSkinData * CSkinDialog::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinWnd::SetSkinData(data);
  if (window == nullptr)
    return previous;
  delete clientBuffer;
  clientBuffer = nullptr;
  if (IsFramed())
    FitWindowToSkin();
  // A zeroed rect makes the next size check report a change, which rebuilds the layout, buffer and
  // region.
  lastWindowRect = RECT{};
  // A null window invalidates all windows.
  InvalidateRect(nullptr, nullptr, TRUE);
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_FRAME);
  return previous;
}

HRGN CSkinDialog::CreateWindowRegion()
{
  // Only a dialog that had a border or frame gets a shaped region; any other gets null.
  if (savedStyle & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))
    return CSkinWnd::CreateWindowRegion();
  return nullptr;
}

LRESULT CSkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return IsFramed() ? FramedProc(message, wParam, lParam) : UnframedProc(message, wParam, lParam);
}

LRESULT CSkinDialog::FramedProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_ENABLE:
    case WM_SETICON:
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
      LRESULT result = CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
      // The value 1 asks OnNcPaint for the whole frame without clipping.
      OnNcPaint(reinterpret_cast<HRGN>(1));
      return result;
    }
    case WM_SETTEXT: {
      LRESULT result = CallWithStyle(PopupStyle(), message, wParam, lParam);
      OnNcPaint(reinterpret_cast<HRGN>(1));
      return result;
    }
    case WM_ERASEBKGND:
      if (OnEraseBackground(reinterpret_cast<HDC>(wParam)))
        return 1;
      return CSkinWnd::WindowProc(message, wParam, lParam);
    case WM_SETCURSOR:
      return CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO *>(lParam));
      return 0;
    case WM_NCCALCSIZE:
      OnNcCalcSize(reinterpret_cast<RECT *>(lParam));
      return 0;
    case WM_NCHITTEST: {
      POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
      ScreenToWindow(&point);
      // Hit tests run in window coordinates, where the skin frame rectangles live.
      return HitTest(point);
    }
    case WM_NCPAINT:
      OnNcPaint(reinterpret_cast<HRGN>(wParam));
      return 0;
    case WM_NCACTIVATE: {
      // lParam is passed as 0.
      LRESULT result = CallWithStyle(PopupStyle(), message, wParam, 0);
      OnNcPaint(reinterpret_cast<HRGN>(1));
      return result;
    }
    case WM_NCMOUSEMOVE: {
      LRESULT result = CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
      if (IsActive()) {
        POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        ScreenToWindow(&point);
        RouteMouseToAreas(WM_MOUSEMOVE, point.x, point.y);
      }
      return result;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP: {
      POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
      ScreenToWindow(&point);
      UINT routed = message == WM_NCLBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      // Clicks no area takes go to the original procedure, except when maximized, so a maximized
      // dialog cannot be dragged or sized from its frame. The message always returns 0.
      if (!RouteMouseToAreas(routed, point.x, point.y)) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        GetWindowPlacement(window, &placement);
        if (placement.showCmd != SW_SHOWMAXIMIZED)
          CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      OnNcLButtonDblClk(wParam, lParam);
      return 0;
    case WM_NCRBUTTONDOWN:
      // Right button presses in the frame are swallowed.
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case SkinMsgChildBackground:
      return OnChildBackground(wParam, lParam);
    default:
      return CSkinWnd::WindowProc(message, wParam, lParam);
  }
}

LRESULT CSkinDialog::UnframedProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_ERASEBKGND:
      if (OnEraseBackground(reinterpret_cast<HDC>(wParam)))
        return 1;
      return CallSaved(message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
      // The relayout is posted, so it runs after the position change has fully finished.
      PostMessage(SkinMsgDialogRelayout, 0, 0);
      return CSkinWnd::WindowProc(message, wParam, lParam);
    case WM_NCDESTROY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return CSkinWnd::WindowProc(message, wParam, lParam);
    case WM_CTLCOLORDLG:
      // A null brush keeps the default handling from painting the dialog background.
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETTEXT:
      // Without a skinned frame there is no caption of ours to repaint.
      return CallWithStyle(PopupStyle(), message, wParam, lParam);
    case SkinMsgChildBackground:
      return OnChildBackground(wParam, lParam);
    case SkinMsgDialogRelayout:
      Relayout(GetWindowSize());
      return 0;
    default:
      return CallSaved(message, wParam, lParam);
  }
}

void CSkinDialog::OnNcCalcSize(RECT * rect)
{
  CWndSkinData * data = GetWndSkinData();
  if (data == nullptr || rect == nullptr)
    return;
  auto width = [&](int i) { return data->frameRects[i].right - data->frameRects[i].left; };
  auto height = [&](int i) { return data->frameRects[i].bottom - data->frameRects[i].top; };
  bool rtl = SkinIsRtlWindow(window) != 0;
  // Under right-to-left layout the left and right part widths swap. For example, left and right
  // widths of 4, a TopLeft height of 30 and a BottomLeft height of 4 turn 0,0,300,200 into
  // 4,30,296,196.
  rect->left += width(rtl ? Right : Left);
  rect->right -= width(rtl ? Left : Right);
  rect->top += height(TopLeft);
  rect->bottom -= height(BottomLeft);
}

int CSkinDialog::HitTest(POINT point)
{
  // The order matters: caption areas beat the client, and the client beats the edges. Without a
  // sizing border, or when maximized, only the caption row counts.
  if (HitTestAreas(point) == HTCAPTION)
    return HTCAPTION;
  if (PtInRect(&frameRects[Client], point))
    return HTCLIENT;
  if (!HasSizingBorder() || IsZoomed(window))
    return InCaptionRow(point) ? HTCAPTION : 0;
  return HitTestSizingFrame(point);
}

void CSkinDialog::OnGetMinMaxInfo(MINMAXINFO * info)
{
  MINMAXINFO own = *info;
  CallSaved(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&own));
  MergeMinMaxInfo(info, own);
}

void CSkinDialog::OnNcLButtonDblClk(WPARAM hitCode, LPARAM lParam)
{
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  ScreenToWindow(&point);
  // An area that takes the double click ends it, and so does any hit other than the caption.
  if (RouteMouseToAreas(WM_LBUTTONDBLCLK, point.x, point.y) || hitCode != HTCAPTION)
    return;
  if (IsIconic(window))
    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  // Toggles maximize only with a sizing border and a saved maximize box; otherwise the original
  // procedure handles the caption double click.
  if (HasSizingBorder() && (savedStyle & WS_MAXIMIZEBOX))
    SendMessageW(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, 0);
  else
    CallSaved(WM_NCLBUTTONDBLCLK, HTCAPTION, lParam);
}

void CSkinDialog::OnNcPaint(HRGN update)
{
  bool active = IsActive();
  RECT size = GetWindowSize();
  // After a size change the whole frame is painted again through a fresh WM_NCPAINT. That nested
  // call finds no change and draws, and this call returns.
  if (Relayout(size)) {
    SendMessageW(window, WM_NCPAINT, 1, 0);
    UpdateWindow(window);
    return;
  }
  CWndSkinData * data = GetWndSkinData();
  if (data != nullptr && DrawIconicFrame(data->frameImage1, data->frameImage2))
    return;
  HDC dc = GetWindowDC();
  {
    CBitmapDC buffer(dc, size.right, size.bottom);
    HRGN clip = nullptr;
    // Only a real region handle (above 1) clips, and not under right-to-left layout. The region is
    // moved from screen to window coordinates.
    if (reinterpret_cast<UINT_PTR>(update) > 1 && !SkinIsRtlWindow(window)) {
      clip = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(clip, update, nullptr, RGN_COPY);
      RECT place = {};
      ::GetWindowRect(window, &place);
      OffsetRgn(clip, -place.left, -place.top);
      SelectClipRgn(dc, clip);
      SelectClipRgn(buffer, clip);
    }
    DrawFrame(buffer, active);
    PaintAreas(buffer);
    CopyFrameFromBuffer(dc, buffer);
    if (clip != nullptr) {
      SelectClipRgn(dc, nullptr);
      DeleteObject(clip);
    }
  }
  ReleaseDC(dc);
}

bool CSkinDialog::Relayout(const RECT & size)
{
  LayoutFrame(size.right, size.bottom);
  if (!HasSizeChanged())
    return false;
  // Returns true only when the size changed since lastWindowRect. In that case the buffer, the
  // recorded rect and the region are all renewed.
  BuildClientBuffer();
  ::GetWindowRect(window, &lastWindowRect);
  SetRegion(CreateWindowRegion(), true);
  return true;
}

void CSkinDialog::BuildClientBuffer()
{
  delete clientBuffer;
  clientBuffer = nullptr;
  CWndSkinData * data = GetWndSkinData();
  RECT client = {};
  GetClientRect(window, &client);
  HDC dc = ::GetDC(window);
  // The buffer is made at client size even without data, and then stays undrawn.
  clientBuffer = new CBitmapDC(dc, client.right, client.bottom);
  ::ReleaseDC(window, dc);
  if (data == nullptr)
    return;
  SkinImagePart part = data->imageParts[Client];
  SkinDrawImagePart(data->GetOwner(), *clientBuffer, client, part, data->backgroundColor, true, false);
  // A stretched client part sets refreshBuffer, so the next erase redraws the whole client once.
  if (part.mode == SkinImagePart::Stretched)
    refreshBuffer = 1;
}

int CSkinDialog::OnEraseBackground(HDC dc)
{
  auto * data = dynamic_cast<CFrameWndSkinData *>(skinData);
  // Returning 0 without a client background lets the default erase run.
  if (data == nullptr || data->clientBackground == 0)
    return 0;
  bool sizeChanged = HasSizeChanged();
  if (clientBuffer == nullptr || sizeChanged) {
    BuildClientBuffer();
    if (sizeChanged)
      ::GetWindowRect(window, &lastWindowRect);
  }
  // The flag is cleared first, so the redraw it triggers copies the buffer normally.
  if (refreshBuffer) {
    refreshBuffer = 0;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
    return 1;
  }
  RECT client = {}, box = {};
  GetClientRect(window, &client);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  // An empty clip box falls back to the whole client.
  if (GetClipBox(dc, &box) == NULLREGION)
    box = client;
  BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, *clientBuffer, box.left, box.top, SRCCOPY);
  return 1;
}

LRESULT CSkinDialog::OnChildBackground(WPARAM wParam, LPARAM lParam)
{
  // A child may ask before the first erase, so the buffer is built on demand.
  if (clientBuffer == nullptr)
    BuildClientBuffer();
  return PaintChildBackground(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), *clientBuffer);
}
