/*
 * Skins a frame window on top of the dialog skinning. The window's own menu is taken off the
 * window and drawn by a menu bar object in the non-client area, while non-client messages get the
 * skin's hit test, painting and mouse routing. Attach records the pre-skin style and chooses the
 * style used when non-client messages reach the saved procedure; for a frame that isn't an MDI
 * child it also wraps the MDI client found among its children. WindowProc handles the
 * frame-specific messages and hands the rest to FramedProc. A maximised MDI child is placed from
 * OnGetMinMaxInfo's numbers so that its frame lies outside the MDI client's area.
 */
#include "skin/wnd/skin_frame_wnd.h"

#include "skin/data/window_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/menu/menu_bar.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// Style passed to CallWithStyle for non-client messages of a frame that isn't an MDI child: a
// visible popup with no caption, border, system menu or box bits.
const LONG FrameNonClientStyle = LONG(WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

int Width(const RECT & r)
{
  return r.right - r.left;
}

int Height(const RECT & r)
{
  return r.bottom - r.top;
}

// PtInRect excludes the right and bottom edges, so a point on rect.right or rect.bottom counts as
// outside.
bool Inside(const RECT & rect, int x, int y)
{
  POINT point = { x, y };
  return PtInRect(&rect, point) != FALSE;
}

} // namespace

// The menu bar is created here and owned for the object's whole life. nonClientStyle keeps the
// popup style until Attach picks the MDI child's own style.
CSkinFrameWnd::CSkinFrameWnd()
  : menuBarRect{}, savedMenu(nullptr), nonClientStyle(FrameNonClientStyle), mdiChild(0),
    menuBar(new CSkinMenuBar(this)), lastCaptionClick{}, mdiClient(nullptr)
{
}

CSkinFrameWnd::~CSkinFrameWnd() = default;

// Reads the placement's show command, so a minimised window reports false.
bool CSkinFrameWnd::ShowsMaximized() const
{
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  return placement.showCmd == SW_SHOWMAXIMIZED;
}

LRESULT CSkinFrameWnd::CallNonClient(UINT message, WPARAM wParam, LPARAM lParam)
{
  return CallWithStyle(nonClientStyle, message, wParam, lParam);
}

WNDPROC CSkinFrameWnd::Attach(HWND handle)
{
  // Read before subclassing, so SkinMsgSavedStyle can report the style as it was before skinning.
  savedStyle = GetWindowLongW(handle, GWL_STYLE);
  // WS_CAPTION is two bits (border and dialog frame); unless both are set, the caption text is
  // cleared.
  if ((savedStyle & WS_CAPTION) != WS_CAPTION)
    captionText = 0;
  mdiChild = (GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_MDICHILD) ? 1 : 0;
  // An MDI child keeps its own style bits but loses the system menu and the minimise and maximise
  // boxes. Any other frame uses the bare popup style.
  nonClientStyle = mdiChild ? LONG(savedStyle & ~(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) : FrameNonClientStyle;
  WNDPROC previous;
  if (mdiChild) {
    previous = CSkinWnd::Attach(handle);
  }
  else {
    // The menu moves to the bar and the window is left without one, so the system reserves no menu
    // row of its own.
    savedMenu = ::GetMenu(handle);
    menuBar->SetMenu(savedMenu);
    ::SetMenu(handle, nullptr);
    ::DrawMenuBar(handle);
    previous = CSkinWnd::Attach(handle);
    // If subclassing fails, the menu goes back to the window and the bar lets go of it, leaving
    // the window as it was.
    if (previous == nullptr) {
      ::SetMenu(handle, menuBar->GetMenu());
      ::DrawMenuBar(handle);
      menuBar->DropMenu();
      savedMenu = nullptr;
      return nullptr;
    }
    AttachMDIClient();
  }
  if (previous == nullptr)
    return nullptr;
  // With a sizing border, SWP_FRAMECHANGED makes the system ask WM_NCCALCSIZE again, so the skin's
  // frame takes effect at the present size. Without a sizing border, the window is resized to fit
  // the skin instead.
  if (HasSizingBorder()) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  else {
    FitWindowToSkin();
    // Cleared so that the next layout counts as a size change and rebuilds the buffer and region.
    lastWindowRect = RECT{};
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_FRAME);
    // A null window handle invalidates every window.
    InvalidateRect(nullptr, nullptr, TRUE);
  }
  return previous;
}

void CSkinFrameWnd::AttachMDIClient()
{
  // Only the first child of class MDIClient is wrapped.
  HWND client = FindWindowExW(window, nullptr, L"MDIClient", nullptr);
  if (client == nullptr)
    return;
  // Clip bits keep the client's painting off its siblings and children.
  SetWindowLongW(client, GWL_STYLE, GetWindowLongW(client, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  mdiClient = new CSkinMDIClientWnd(this);
  // The object is registered with the window manager before it attaches to the handle.
  SkinGetWndMan().RegisterWindow(mdiClient, client);
  mdiClient->Attach(client);
  InvalidateRect(client, nullptr, TRUE);
  UpdateWindow(client);
}

void CSkinFrameWnd::Detach()
{
  // The handle is kept so the menu can be put back on it after the base detach.
  HWND handle = window;
  // The MDI client is unregistered only while the window still exists; in both cases the pointer
  // is forgotten.
  if (!destroyed && mdiClient != nullptr)
    SkinGetWndMan().RemoveWindow(mdiClient->GetHandle(), false);
  mdiClient = nullptr;
  CSkinWnd::Detach();
  // The bar's menu returns to a live window and is redrawn; a destroyed window only has the bar
  // drop it.
  if (menuBar->GetMenu() != nullptr) {
    if (!destroyed) {
      ::SetMenu(handle, menuBar->GetMenu());
      ::DrawMenuBar(handle);
    }
    menuBar->DropMenu();
  }
}

CSkinData * CSkinFrameWnd::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinWnd::SetSkinData(data);
  auto * frame = dynamic_cast<CFrameWndSkinData *>(data);
  // The bar gets the menu-bar part of a frame skin object, or null for any other kind.
  menuBar->SetSkinData(frame != nullptr ? &frame->menuBar : nullptr);
  if (window == nullptr)
    return previous;
  // Dropped so the client buffer is built again for the new skin.
  delete clientBuffer;
  clientBuffer = nullptr;
  if (mdiClient != nullptr) {
    InvalidateRect(mdiClient->GetHandle(), nullptr, TRUE);
    UpdateWindow(mdiClient->GetHandle());
  }
  if (!IsIconic(window)) {
    if (HasSizingBorder()) {
      CWndSkinData * skin = GetWndSkinData();
      // The minimum size derives from the skin's top pieces. For example, a top-left piece 20 wide
      // and 25 high with a top-right piece 30 wide gives 60 by 30. Without a skin, the minimum is
      // 10 by 10.
      int minWidth = skin != nullptr ? Width(skin->frameRects[TopLeft]) + Width(skin->frameRects[TopRight]) + 10 : 10;
      int minHeight = skin != nullptr ? Height(skin->frameRects[TopLeft]) + 5 : 10;
      RECT place = {};
      ::GetWindowRect(window, &place);
      // A window smaller than the minimum is only moved to the larger size here, and the function
      // returns before the frame-change pass below.
      if (Width(place) < minWidth || Height(place) < minHeight) {
        // MoveWindow takes parent client coordinates for a child window, so the screen rectangle
        // is mapped into them.
        if (HWND parent = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr)
          MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&place), 2);
        ::MoveWindow(window, place.left, place.top, std::max(Width(place), minWidth),
                     std::max(Height(place), minHeight), TRUE);
        return previous;
      }
    }
    else {
      FitWindowToSkin();
      lastWindowRect = RECT{};
      RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW | RDW_FRAME);
    }
  }
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  return previous;
}

HMENU CSkinFrameWnd::GetMenu()
{
  return menuBar->GetMenu();
}

BOOL CSkinFrameWnd::SetMenu(HMENU menu)
{
  // Refused while a popup of the bar is open, or for a null or invalid menu; FALSE leaves the bar
  // unchanged.
  if (menuBar->IsMenuOpen() || menu == nullptr || !IsMenu(menu))
    return FALSE;
  menuBar->SetMenu(menu);
  ::SetMenu(window, nullptr);
  // The bar's height may differ for the new menu.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  return TRUE;
}

LRESULT CSkinFrameWnd::OnMenuKey(WPARAM key, LPARAM keyData)
{
  switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_RIGHT:
      // The four navigation keys always go to the bar and are reported as handled.
      menuBar->OnKey(key);
      return 1;
    case VK_F10:
      // F10 enters the menu bar at its first item.
      if (!menuBar->IsHot() && !menuBar->IsMenuOpen() && !menuBar->GetItems().empty())
        menuBar->Highlight(menuBar->GetItems().front());
      return 1;
    default:
      // Bit 29 of the key data is the context code, set when Alt is held; only then may the bar
      // take another key.
      if (keyData & 0x20000000)
        return menuBar->OnKey(key);
      return 0;
  }
}

HWND CSkinFrameWnd::GetActiveMDIChild(BOOL * maximized)
{
  // Without an MDI client there is no active child, and maximized is left untouched.
  if (mdiClient == nullptr)
    return nullptr;
  return reinterpret_cast<HWND>(
    SendMessageW(mdiClient->GetHandle(), WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
}

RECT * CSkinFrameWnd::GetMenuBarRect(RECT * rect)
{
  *rect = menuBar->GetRect();
  return rect;
}

void CSkinFrameWnd::DrawMenuBar(HDC dc)
{
  menuBar->Paint(dc);
}

HRGN CSkinFrameWnd::CreateWindowRegion()
{
  // The dialog's region is kept only if it actually shapes the window.
  HRGN region = CSkinDialog::CreateWindowRegion();
  if (region == nullptr)
    return nullptr;
  // A region that is the whole window shapes nothing.
  RECT box = {}, size = GetWindowSize();
  // A simple rectangle equal to the window size is deleted here, and null is returned so the
  // window stays unshaped.
  if (GetRgnBox(region, &box) == SIMPLEREGION && EqualRect(&box, &size)) {
    DeleteObject(region);
    return nullptr;
  }
  return region;
}

int CSkinFrameWnd::IsMenuBarActive()
{
  return menuBar->IsHot() ? 1 : 0;
}

// x and y are window coordinates. The menu bar is tested first, then the maximised case, the
// skin's areas, each frame piece in turn and finally the client.
int CSkinFrameWnd::NcHitTest(int x, int y)
{
  if (Inside(menuBarRect, x, y))
    return HTMENU;
  const RECT * r = frameRects;
  POINT point = { x, y };
  // When maximised, the top pieces act as caption so nothing resizes, and every other frame piece
  // answers 0 (HTNOWHERE).
  if (ShowsMaximized()) {
    if (HitTestAreas(point) == HTCAPTION || Inside(r[Top], x, y) || Inside(r[TopLeft], x, y) ||
        Inside(r[TopRight], x, y))
      return HTCAPTION;
    return Inside(r[Client], x, y) ? HTCLIENT : 0;
  }
  if (int code = HitTestAreas(point))
    return code;
  bool sizable = HasSizingBorder();
  // Tests a 5 by 5 square at one corner of a piece. For a top-left piece {0,0,30,25}, the square
  // is {0,0,5,5}: (3,4) gives HTTOPLEFT on a sizable window, while (10,4) gives HTCAPTION.
  auto zone = [&](const RECT & rect, bool right, bool bottom) {
    RECT corner = { right ? rect.right - 5 : rect.left, bottom ? rect.bottom - 5 : rect.top,
                    right ? rect.right : rect.left + 5, bottom ? rect.bottom : rect.top + 5 };
    return Inside(corner, x, y);
  };
  if (Inside(r[TopLeft], x, y))
    return zone(r[TopLeft], false, false) && sizable ? HTTOPLEFT : HTCAPTION;
  if (Inside(r[Top], x, y))
    return y < r[Top].top + 5 && sizable ? HTTOP : HTCAPTION;
  if (Inside(r[TopRight], x, y))
    return zone(r[TopRight], true, false) && sizable ? HTTOPRIGHT : HTCAPTION;
  if (Inside(r[Right], x, y))
    return sizable ? HTRIGHT : 0;
  if (Inside(r[Left], x, y))
    return sizable ? HTLEFT : 0;
  if (Inside(r[BottomRight], x, y))
    return !sizable ? 0 : zone(r[BottomRight], true, true) ? HTBOTTOMRIGHT : HTBOTTOM;
  if (Inside(r[BottomLeft], x, y))
    return !sizable ? 0 : zone(r[BottomLeft], false, true) ? HTBOTTOMLEFT : HTBOTTOM;
  if (Inside(r[Bottom], x, y))
    return sizable ? HTBOTTOM : 0;
  if (Inside(r[Client], x, y))
    return HTCLIENT;
  // Outside every piece, including any gap between them.
  return HTERROR;
}

void CSkinFrameWnd::OnGetMinMaxInfo(MINMAXINFO * info)
{
  CSkinDialog::OnGetMinMaxInfo(info);
  CWndSkinData * data = GetWndSkinData();
  // Only an MDI child with skin data changes what the dialog filled in.
  if (!mdiChild || data == nullptr)
    return;
  const RECT * r = data->frameRects;
  RECT parent = {};
  GetClientRect(GetParent(window), &parent);
  // The maximised child starts at negative coordinates so its left and top pieces fall outside the
  // MDI client. For example, a client of 800 by 600 with left and right pieces 4 wide, a top-left
  // piece 30 high and a bottom-left piece 6 high gives position (-4,-30) and size 808 by 636.
  info->ptMaxPosition = POINT{ -Width(r[Left]), -Height(r[TopLeft]) };
  info->ptMaxSize = POINT{ Width(parent) + Width(r[Left]) + Width(r[Right]),
                           Height(parent) + Height(r[TopLeft]) + Height(r[BottomLeft]) };
  RECT monitor = {};
  SkinGetMonitorRect(window, &monitor, FALSE);
  // The tracking size is capped at the monitor's rectangle.
  info->ptMaxTrackSize = POINT{ Width(monitor), Height(monitor) };
}

RECT CSkinFrameWnd::MaximizedChildPlace() const
{
  MINMAXINFO info = {};
  // OnGetMinMaxInfo isn't const, hence the cast.
  const_cast<CSkinFrameWnd *>(this)->OnGetMinMaxInfo(&info);
  return RECT{ info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
               info.ptMaxPosition.y + info.ptMaxSize.y };
}

void CSkinFrameWnd::OnNcLButtonDown(int hitCode, int x, int y)
{
  // Skin areas such as caption buttons get the press first, then the menu bar. A maximised window
  // passes nothing on, so it can't be dragged or sized.
  if (RouteMouseToAreas(WM_LBUTTONDOWN, x, y))
    return;
  if (menuBar->HitTest(x, y)) {
    menuBar->OnLButtonDown(x, y);
    return;
  }
  if (ShowsMaximized())
    return;
  POINT screen = { x, y };
  WindowToScreen(&screen);
  // For an MDI child, the root window's system-menu bit is cleared around the call. It is restored
  // only if the root still exists afterwards.
  HWND root = mdiChild ? GetRootWindow() : nullptr;
  LONG rootStyle = root != nullptr ? GetWindowLongW(root, GWL_STYLE) : 0;
  if (root != nullptr)
    SetWindowLongW(root, GWL_STYLE, rootStyle & ~WS_SYSMENU);
  // The saved procedure receives the screen point and runs with a style that has no system menu.
  CallWithStyle(NoSystemMenuStyle(), WM_NCLBUTTONDOWN, WPARAM(hitCode), MAKELPARAM(screen.x, screen.y));
  if (root != nullptr && IsWindow(root))
    SetWindowLongW(root, GWL_STYLE, rootStyle);
}

void CSkinFrameWnd::OnNcLButtonUp(int hitCode, int x, int y)
{
  if (RouteMouseToAreas(WM_LBUTTONUP, x, y))
    return;
  if (menuBar->HitTest(x, y)) {
    menuBar->OnLButtonUp(x, y);
    return;
  }
  // When maximised, the release is not passed on. It may instead be taken as the second click of a
  // double click against the last recorded click time, which is then replaced.
  if (ShowsMaximized()) {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    if (now.wMinute == lastCaptionClick.wMinute && now.wSecond <= lastCaptionClick.wSecond)
      OnNcLButtonDblClk(hitCode, x, y);
    lastCaptionClick = now;
    return;
  }
  POINT screen = { x, y };
  WindowToScreen(&screen);
  CallWithStyle(NoSystemMenuStyle(), WM_NCLBUTTONUP, WPARAM(hitCode), MAKELPARAM(screen.x, screen.y));
}

// Always reports handled; a double click on the menu bar does nothing.
int CSkinFrameWnd::OnNcLButtonDblClk(int hitCode, int x, int y)
{
  if (menuBar->HitTest(x, y))
    return 1;
  POINT screen = { x, y };
  WindowToScreen(&screen);
  CSkinDialog::OnNcLButtonDblClk(WPARAM(hitCode), MAKELPARAM(screen.x, screen.y));
  return 1;
}

void CSkinFrameWnd::OnNcMouseMove(int, int x, int y)
{
  // An inactive window gets no hover tracking.
  if (!IsActive())
    return;
  if (!RouteMouseToAreas(WM_MOUSEMOVE, x, y))
    menuBar->OnMouseMove(x, y);
}

void CSkinFrameWnd::TakeOverWindowMenu()
{
  // Catches a menu put on the window with the Win32 SetMenu after attaching. This is skipped for
  // MDI children and while a popup is open.
  if (mdiChild || menuBar->IsMenuOpen())
    return;
  HMENU menu = ::GetMenu(window);
  if (menu == nullptr || !IsMenu(menu))
    return;
  menuBar->SetMenu(menu);
  ::SetMenu(window, nullptr);
}

void CSkinFrameWnd::OnNcPaintFrame(HRGN update)
{
  // Runs before painting so the bar draws the current menu. menuBarRect is refreshed after
  // painting because NcHitTest tests it first.
  TakeOverWindowMenu();
  OnNcPaint(update);
  menuBarRect = menuBar->GetRect();
}

void CSkinFrameWnd::RedrawCaptionBand()
{
  // Spans from the top-left piece to the top-right piece, with the caption height plus the menu
  // bar's height.
  RECT band = { frameRects[TopLeft].left, frameRects[TopLeft].top, frameRects[TopRight].right,
                frameRects[TopLeft].bottom + Height(menuBar->GetRect()) };
  RedrawNonClientRect(&band);
}

void CSkinFrameWnd::OnPopupClick(LPARAM screenPoint)
{
  POINT point = { GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint) };
  RECT place = {}, client = {};
  ::GetWindowRect(window, &place);
  // Presses outside the window rectangle are ignored.
  if (!PtInRect(&place, point))
    return;
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
  if (PtInRect(&client, point)) {
    // (-1,-1) lies on no item, so the bar closes, and the press is resent to the client in client
    // coordinates.
    menuBar->OnLButtonDown(-1, -1);
    POINT inClient = point;
    ScreenToClient(window, &inClient);
    SendMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(inClient.x, inClient.y));
    return;
  }
  POINT inWindow = point;
  ScreenToWindow(&inWindow);
  // A press on a closed bar item is taken by the bar. Otherwise it arrives as a non-client press
  // carrying the hit code of its point.
  if (menuBar->TakeClosedItemAt(inWindow.x, inWindow.y))
    return;
  SendMessageW(window, WM_NCLBUTTONDOWN, WPARAM(NcHitTest(inWindow.x, inWindow.y)), screenPoint);
}

LRESULT CSkinFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Until subclassing succeeds, and after it ends, messages go to the default procedure.
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  // Decoded for every message, but meaningful only for messages whose lParam is a screen point.
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  switch (message) {
    case WM_DESTROY:
      // An MDI child sends its place, in the client's coordinates, to the MDI client, which
      // repaints it once no child is active.
      if (mdiChild) {
        RECT place = {};
        ::GetWindowRect(window, &place);
        HWND parent = GetParent(window);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&place), 2);
        SendMessageW(parent, SkinMsgMdiChildDestroyed, 0, reinterpret_cast<LPARAM>(&place));
      }
      else if (menuBar->GetMenu() != nullptr) {
        // The window's own menu goes with the window.
        ::SetMenu(window, menuBar->GetMenu());
        menuBar->DropMenu();
      }
      return CallSaved(message, wParam, lParam);
    case WM_SIZE:
      // A maximised child is moved back to its maximised place on each size change.
      if (mdiChild && ShowsMaximized()) {
        RECT place = MaximizedChildPlace();
        SetWindowPos(window, nullptr, place.left, place.top, Width(place), Height(place), 0);
      }
      return CallSaved(message, wParam, lParam);
    case WM_SETTEXT:
    case WM_SETICON: {
      // An MDI child's text goes through its own non-client style; other frames and icons use the
      // popup style. The caption band is then repainted, since the skin draws the caption.
      LRESULT result = mdiChild && message == WM_SETTEXT ? CallNonClient(message, wParam, lParam)
                                                         : CallWithStyle(PopupStyle(), message, wParam, lParam);
      RedrawCaptionBand();
      return result;
    }
    case WM_ERASEBKGND: {
      auto * data = dynamic_cast<CFrameWndSkinData *>(skinData);
      // A frame with an MDI client and a skin client background reports the erase done without
      // painting.
      if (mdiClient != nullptr && data != nullptr && data->clientBackground != 0)
        return 1;
      if (OnEraseBackground(reinterpret_cast<HDC>(wParam)))
        return 1;
      return CallSaved(message, wParam, lParam);
    }
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO *>(lParam));
      return 0;
    case WM_WINDOWPOSCHANGING:
      // Every move of a maximised MDI child is overridden to its maximised place.
      if (mdiChild && ShowsMaximized()) {
        auto * position = reinterpret_cast<WINDOWPOS *>(lParam);
        RECT place = MaximizedChildPlace();
        position->x = place.left;
        position->y = place.top;
        position->cx = Width(place);
        position->cy = Height(place);
      }
      return CallSaved(message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
      if (mdiChild) {
        LRESULT result = CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
        // wParam 1 asks for the whole frame to be repainted.
        SendMessageW(window, WM_NCPAINT, 1, 0);
        return result;
      }
      return CallSaved(message, wParam, lParam);
    case WM_NCCALCSIZE: {
      auto * rect = reinterpret_cast<RECT *>(lParam);
      OnNcCalcSize(rect);
      if (rect != nullptr)
        rect->top += menuBar->CalcHeight(rect->right - rect->left);
      return 0;
    }
    case WM_NCHITTEST:
      ScreenToWindow(&point);
      // Hit-tested in window coordinates.
      return NcHitTest(point.x, point.y);
    case WM_NCPAINT:
      OnNcPaintFrame(reinterpret_cast<HRGN>(wParam));
      return 0;
    case WM_NCACTIVATE: {
      LRESULT result;
      if (mdiChild)
        result = CallNonClient(message, wParam, 0);
      else if (menuBar->IsMenuOpen())
        return 1;
      else
        result = CallWithStyle(PopupStyle(), message, wParam, 0);
      SendMessageW(window, WM_NCPAINT, 1, 0);
      return result;
    }
    case WM_NCMOUSEMOVE: {
      // The saved procedure sees the move first; it is then routed to the areas or the menu bar.
      LRESULT result = CallWithStyle(NoSystemMenuStyle(), message, wParam, lParam);
      ScreenToWindow(&point);
      OnNcMouseMove(int(wParam), point.x, point.y);
      return result;
    }
    case WM_NCLBUTTONDOWN:
      ScreenToWindow(&point);
      OnNcLButtonDown(int(wParam), point.x, point.y);
      return 0;
    case WM_NCLBUTTONUP:
      ScreenToWindow(&point);
      OnNcLButtonUp(int(wParam), point.x, point.y);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      ScreenToWindow(&point);
      OnNcLButtonDblClk(int(wParam), point.x, point.y);
      return 0;
    // Right clicks on the frame are swallowed, so no system menu appears.
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      return 0;
    case WM_KEYDOWN:
      // While the bar is hot, key presses go to it and not to the window.
      if (menuBar->IsHot()) {
        menuBar->OnKey(wParam);
        return 0;
      }
      return CallSaved(message, wParam, lParam);
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
      // The frame is repainted after the saved procedure has handled the menu.
      LRESULT result = CallNonClient(message, wParam, lParam);
      SendMessageW(window, WM_NCPAINT, 1, 0);
      return result;
    }
    case SkinMsgMenuOutsideLButton:
    case SkinMsgMenuOutsideRButton:
      OnPopupClick(lParam);
      return 0;
    // A hover outside a popup acts as a non-client move carrying the hit code of its point.
    case SkinMsgMenuOutsideMove: {
      POINT inWindow = point;
      ScreenToWindow(&inWindow);
      OnNcMouseMove(NcHitTest(inWindow.x, inWindow.y), inWindow.x, inWindow.y);
      return 0;
    }
    case SkinMsgMenuClosed:
      menuBar->CloseMenu();
      return CallSaved(message, wParam, lParam);
    case SkinMsgSavedStyle:
      // Answers with the style recorded in Attach.
      return savedStyle;
    default:
      return FramedProc(message, wParam, lParam);
  }
}

// ------------------------------------------------------------ MDI client

CSkinMDIClientWnd::CSkinMDIClientWnd(CSkinFrameWnd * frame) : frame(frame)
{
}

CSkinMDIClientWnd::~CSkinMDIClientWnd()
{
  // The frame forgets this object only if it still points to it.
  if (frame != nullptr && frame->GetMDIClient() == this)
    frame->ForgetMDIClient();
}

int CSkinMDIClientWnd::IsMDIClient()
{
  return 1;
}

LRESULT CSkinMDIClientWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND: {
      // The background comes from the frame's skin object. Without frame skin data, the saved
      // procedure erases instead.
      auto * data = dynamic_cast<CFrameWndSkinData *>(frame->GetSkinData());
      if (data == nullptr)
        return CallSaved(message, wParam, lParam);
      RECT client = {};
      GetClientRect(window, &client);
      // The MDI client image fills the whole client rectangle over the skin's background colour.
      SkinDrawImagePart(data->GetOwner(), reinterpret_cast<HDC>(wParam), client, data->mdiClientImage,
                        data->backgroundColor, true, false);
      return 1;
    }
    case WM_MDIDESTROY: {
      BOOL maximized = FALSE;
      HWND active = reinterpret_cast<HWND>(SendMessageW(window, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
      // A maximised active child is restored before any child is destroyed.
      if (active != nullptr && maximized)
        SendMessageW(active, WM_SYSCOMMAND, SC_RESTORE, 0);
      return CallSaved(message, wParam, lParam);
    }
    case SkinMsgMdiChildDestroyed:
      // The child's old place is repainted only when no child is left active.
      if (SendMessageW(window, WM_MDIGETACTIVE, 0, 0) == 0) {
        InvalidateRect(window, reinterpret_cast<const RECT *>(lParam), TRUE);
        UpdateWindow(window);
      }
      return 0;
    default:
      return CSkinWnd::WindowProc(message, wParam, lParam);
  }
}
