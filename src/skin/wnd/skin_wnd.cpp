/*
 * Provides the base every skinned window builds on. Attach subclasses a window by storing the
 * object under a window property and installing SkinWindowProc. SkinWindowProc brackets each
 * message with EnterMessage and LeaveMessage and deletes the object after the outermost message
 * once DeleteWhenIdle was called. SetSkinData rebuilds the frame's areas from the children of the
 * skin object, reads the key colour and region flag from the skin's application object and copies
 * the nine frame rectangles. WindowProc answers a few messages and passes the rest to the saved
 * procedure, which Detach puts back.
 */
#include "skin/wnd/skin_wnd.h"

#include "skin/ctrl/skin_rich_edit.h"
#include "skin/data/control_data.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/caption_button.h"
#include "skin/wnd/caption_static.h"
#include "skin/wnd/skin_messages.h"

#include <cwchar>

// Attach sets this property, Detach removes it and SkinWindowProc reads it on each message.
const wchar_t SkinObjectProperty[] = L"OBJECT";

LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  auto * object = static_cast<CSkinWnd *>(GetPropW(window, SkinObjectProperty));
  // A window without the property, such as one already detached, gets default handling.
  if (object == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  // Handlers may send messages that re-enter here; only the outermost LeaveMessage may allow the
  // delete.
  object->EnterMessage();
  LRESULT result = object->WindowProc(message, wParam, lParam);
  if (object->LeaveMessage())
    delete object;
  return result;
}

// With busy at 2 a call drops it to 1 and returns false; the next drops it to 0, frees the parked
// areas and reports whether deletion was asked for.
bool CSkinWnd::LeaveMessage()
{
  if (--busy > 0)
    return false;
  retiredAreas.clear();
  return deletePending;
}

// captionText stays 1 until SetSkinData finds a caption static that shows the window text;
// keyColor and regionFlag hold these defaults until an application object is found.
CSkinWnd::CSkinWnd()
  : frameRects{}, window(nullptr), savedProc(nullptr), lastWindowRect{}, destroyed(0), captionText(1),
    menuImages{}, regionFlag(0), keyColor(0xFF00FF), windowRegion(nullptr)
{
}

CSkinWnd::~CSkinWnd()
{
  DeleteAreas();
}

// Null when the skin object is not a window skin object.
CWndSkinData * CSkinWnd::GetWndSkinData() const
{
  return dynamic_cast<CWndSkinData *>(skinData);
}

void CSkinWnd::Paint(HDC dc)
{
  DrawFrame(dc, false);
  DrawClient(dc, false);
}

// The base is set first so that GetWndSkinData sees the new object; with null data or data without
// a skin, the window keeps no areas and its key colour and frame rectangles are left unchanged.
CSkinData * CSkinWnd::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinObject::SetSkinData(data);
  DeleteAreas();
  if (data == nullptr || data->GetOwner() == nullptr)
    return previous;
  CSkinDataMan * skin = data->GetOwner();
  if (auto * application = dynamic_cast<CApplicationSkinData *>(skin->FindObjectByKind(SkinKindApplication))) {
    keyColor = application->color3;
    regionFlag = int32_t(application->regionFlag);
  }
  else {
    keyColor = 0xFF00FF;
    regionFlag = 0;
  }
  captionText = 1;
  for (const auto & entry : data->GetChildren()) {
    CSkinData * child = entry.second.get();
    const RECT & r = child->rect;
    std::unique_ptr<CSkinArea> area;
    switch (child->GetKind()) {
      case SkinKindCaptionButton:
        area.reset(new CSkinCaptionButton(r.left, r.top, r.right, r.bottom, this, child));
        break;
      case SkinKindArea:
        area.reset(new CSkinArea(r.left, r.top, r.right, r.bottom, this, child));
        break;
      case SkinKindCaptionStatic:
        area.reset(new CSkinCaptionStatic(r.left, r.top, r.right, r.bottom, this, child));
        // The static_cast rests on the kind check of this case.
        if (static_cast<CCaptionStaticSkinData *>(child)->textSource == CCaptionStaticSkinData::WindowText)
          captionText = 0;
        break;
      default:
        // Children of other kinds make no area, so the area calls below are skipped for them.
        continue;
    }
    area->SetSkinData(child);
    areas.push_back(std::move(area));
  }
  // The zeroed rectangle makes HasSizeChanged report a change for any window of nonzero size.
  lastWindowRect = RECT{};
  AttachChildren(window, data);
  // Only a window skin object has frame rectangles; otherwise the previous ones stay.
  if (CWndSkinData * frame = GetWndSkinData())
    for (int i = 0; i < FrameRects; ++i)
      frameRects[i] = frame->GetFrameRect(i);
  return previous;
}

HMENU CSkinWnd::GetMenu()
{
  return ::GetMenu(window);
}

BOOL CSkinWnd::SetMenu(HMENU menu)
{
  return ::SetMenu(window, menu);
}

LRESULT CSkinWnd::OnMenuKey(WPARAM, LPARAM)
{
  return 0;
}

int CSkinWnd::IsMDIClient()
{
  return 0;
}

// The handle and saved procedure are copied first because RemoveWindow deletes this object; after
// it no member may be touched.
LRESULT CSkinWnd::OnNcDestroy()
{
  WNDPROC procedure = savedProc;
  HWND handle = window;
  // Set before the removal so that Detach skips the region and frame refresh on the dying window.
  destroyed = 1;
  // The registry unhooks the window and deletes this object.
  int removed = SkinGetWndMan().RemoveWindow(handle, true);
  if (procedure != nullptr)
    return CallWindowProcW(procedure, handle, WM_NCDESTROY, 0, 0);
  return removed;
}

HWND CSkinWnd::GetActiveMDIChild(BOOL *)
{
  return nullptr;
}

RECT * CSkinWnd::GetWindowRect(RECT * rect)
{
  ::GetWindowRect(window, rect);
  return rect;
}

void CSkinWnd::Detach()
{
  if (window != nullptr)
    DetachChildren(window);
  // The window's own controls go first; then the first registered child is removed and the map is
  // emptied.
  if (!children.empty()) {
    HWND first = children.begin()->first;
    SkinGetWndMan().RemoveWindow(first, false);
    children.clear();
  }
  // No saved procedure means the window was never subclassed, so nothing else needs undoing.
  if (savedProc == nullptr)
    return;
  if (!destroyed && windowRegion != nullptr) {
    SetWindowRgn(window, nullptr, FALSE);
    windowRegion = nullptr;
  }
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(savedProc));
  // SWP_FRAMECHANGED makes the restored procedure recompute and redraw the non-client area.
  if (!destroyed)
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  RemovePropW(window, SkinObjectProperty);
  savedProc = nullptr;
  window = nullptr;
}

WNDPROC CSkinWnd::Attach(HWND handle)
{
  window = handle;
  AttachChildren(handle, skinData);
  savedProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(handle, GWLP_WNDPROC));
  // The property is set before the procedure is swapped, so SkinWindowProc finds the object from
  // the very first message.
  SetPropW(handle, SkinObjectProperty, this);
  EnableCaptionButtons(GetWindowLongW(handle, GWL_STYLE));
  auto previous = reinterpret_cast<WNDPROC>(
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinWindowProc)));
  // A null previous procedure counts as failure: the property and fields are rolled back and null
  // is returned.
  if (previous == nullptr) {
    RemovePropW(handle, SkinObjectProperty);
    savedProc = nullptr;
    window = nullptr;
    return nullptr;
  }
  if (skinData != nullptr)
    RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  SendMessageW(handle, WM_SYSCOLORCHANGE, 0, 0);
  return previous;
}

void CSkinWnd::OnShowWindow(WPARAM, LPARAM)
{
}

LRESULT CSkinWnd::CallSaved(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return CallWindowProcW(savedProc, window, message, wParam, lParam);
}

// Lets the saved procedure see another style, such as NoSystemMenuStyle, for one message; the old
// style is restored only when the window still exists.
LRESULT CSkinWnd::CallWithStyle(LONG style, UINT message, WPARAM wParam, LPARAM lParam)
{
  HWND handle = window;
  LONG old = SetWindowLongW(handle, GWL_STYLE, style);
  LRESULT result = CallSaved(message, wParam, lParam);
  // The window may have been destroyed meanwhile; its handle then is dead.
  if (IsWindow(handle))
    SetWindowLongW(handle, GWL_STYLE, old);
  return result;
}

LONG CSkinWnd::NoSystemMenuStyle() const
{
  return GetWindowLongW(window, GWL_STYLE) & ~WS_SYSMENU;
}

LONG CSkinWnd::PopupStyle() const
{
  // The visible bit stays: flipping it would hide and show the window.
  return LONG(WS_POPUP | (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE));
}

LRESULT CSkinWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // An unsubclassed object has no procedure to forward to.
  if (savedProc == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_SHOWWINDOW:
      OnShowWindow(wParam, lParam);
      return CallSaved(message, wParam, lParam);
    case WM_NCDESTROY:
      // OnNcDestroy passes the message to the saved procedure itself, so CallSaved is not called
      // again.
      OnNcDestroy();
      return 0;
    case WM_CTLCOLOREDIT: {
      // The edit's own colours; the rich-edit class serves edits too.
      auto * edit = dynamic_cast<CSkinRichEdit *>(SkinGetWndMan().FindSkinWnd(reinterpret_cast<HWND>(lParam)));
      HBRUSH brush = edit != nullptr ? edit->OnCtlColorEdit(reinterpret_cast<HDC>(wParam)) : nullptr;
      return brush != nullptr ? reinterpret_cast<LRESULT>(brush) : CallSaved(message, wParam, lParam);
    }
    case WM_CTLCOLORLISTBOX: {
      auto control = reinterpret_cast<HWND>(lParam);
      auto * object = static_cast<CSkinWnd *>(GetPropW(control, SkinObjectProperty));
      // A skinned list box answers its own colour message, so the message is sent on to the
      // control.
      if (object != nullptr && object->GetSkinKind() == SkinKindListBox)
        return SendMessageW(control, message, wParam, lParam);
      return CallSaved(message, wParam, lParam);
    }
    case SkinMsgControlDestroyed:
      // The control reports its own destruction so the map never holds a dead handle.
      EraseChild(reinterpret_cast<HWND>(wParam));
      return 0;
    case SkinMsgMenuKey:
      return OnMenuKey(wParam, lParam);
    default:
      return CallSaved(message, wParam, lParam);
  }
}

// An empty rectangle means no menu bar, so frame and client sums add zero height for it.
RECT * CSkinWnd::GetMenuBarRect(RECT * rect)
{
  *rect = RECT{};
  return rect;
}

void CSkinWnd::DrawMenuBar(HDC)
{
}

int CSkinWnd::IsMenuBarActive()
{
  return 0;
}

void CSkinWnd::RedrawNonClientRect(const RECT * rect)
{
  // WM_NCPAINT takes a screen region: with the window at (300, 200), the rectangle {0, 0, 100, 20}
  // becomes {300, 200, 400, 220}; the region is deleted once the synchronous send returns.
  RECT screen = *rect;
  POINT origin = { 0, 0 };
  WindowToScreen(&origin);
  OffsetRect(&screen, origin.x, origin.y);
  HRGN region = CreateRectRgnIndirect(&screen);
  SendMessageW(window, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
  DeleteObject(region);
}

RECT CSkinWnd::GetWindowSize() const
{
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  return RECT{ 0, 0, rect.right - rect.left, rect.bottom - rect.top };
}

void CSkinWnd::ScreenToWindow(POINT * point) const
{
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  point->x -= rect.left;
  point->y -= rect.top;
}

void CSkinWnd::WindowToScreen(POINT * point) const
{
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  point->x += rect.left;
  point->y += rect.top;
}

BOOL CSkinWnd::MoveWindow(const RECT * rect, BOOL repaint)
{
  return ::MoveWindow(window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

LRESULT CSkinWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  return SendMessageW(window, message, wParam, lParam);
}

BOOL CSkinWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  return PostMessageW(window, message, wParam, lParam);
}

HDC CSkinWnd::GetWindowDC()
{
  return ::GetWindowDC(window);
}

int CSkinWnd::ReleaseDC(HDC dc)
{
  return ::ReleaseDC(window, dc);
}

bool CSkinWnd::IsActive() const
{
  WINDOWINFO info = {};
  info.cbSize = sizeof info;
  // dwWindowStatus is WS_ACTIVECAPTION only while the window is active.
  return window != nullptr && GetWindowInfo(window, &info) && info.dwWindowStatus == WS_ACTIVECAPTION;
}

bool CSkinWnd::IsModalFrameDialog() const
{
  LONG style = GetWindowLongW(window, GWL_STYLE);
  return (style & WS_DLGFRAME) && (style & DS_MODALFRAME);
}

bool CSkinWnd::HasSizingBorder() const
{
  // A modal-frame dialog with WS_THICKFRAME still counts as having no sizing border.
  return (GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME) && !IsModalFrameDialog();
}

bool CSkinWnd::HasSizeChanged() const
{
  RECT rect = GetWindowSize();
  return rect.right != lastWindowRect.right - lastWindowRect.left ||
         rect.bottom != lastWindowRect.bottom - lastWindowRect.top;
}

HWND CSkinWnd::GetRootWindow() const
{
  HWND root = window;
  // GetParent also returns the owner of a popup, so the walk follows owners as well as parents.
  while (HWND parent = GetParent(root))
    root = parent;
  return root;
}

void CSkinWnd::FitWindowToSkin()
{
  RECT client = {};
  GetClientRect(window, &client);
  FitWindowToSkin(SIZE{ client.right, client.bottom });
}

void CSkinWnd::FitWindowToSkin(SIZE clientSize)
{
  RECT client = { 0, 0, clientSize.cx, clientSize.cy }, place = {}, menuBar = {};
  ::GetWindowRect(window, &place);
  GetMenuBarRect(&menuBar);
  const RECT * f = frameRects;
  // A 200 by 100 client with side pieces 4 wide, a top-left piece 30 high, a bottom-left 4 high
  // and no menu bar gives a 208 by 134 window.
  int width = client.right + (f[Left].right - f[Left].left) + (f[Right].right - f[Right].left);
  int height = client.bottom + (f[TopLeft].bottom - f[TopLeft].top) + (f[BottomLeft].bottom - f[BottomLeft].top) +
               (menuBar.bottom - menuBar.top);
  HWND parent = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
  // A child window is moved in its parent's client coordinates, so the screen position is mapped
  // first.
  if (parent != nullptr)
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&place), 2);
  ::MoveWindow(window, place.left, place.top, width, height, FALSE);
}

HWND CSkinWnd::FindBackgroundWindow() const
{
  HWND parent = GetParent(window);
  RECT own = {};
  ::GetWindowRect(window, &own);
  // A sibling tab control whose rectangle wholly contains this window's rectangle is returned;
  // failing one, the parent is.
  for (HWND sibling = GetWindow(window, GW_HWNDFIRST); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(sibling, name, 32);
    RECT rect = {}, both = {};
    ::GetWindowRect(sibling, &rect);
    if (sibling != window && _wcsicmp(name, L"SysTabControl32") == 0 && IntersectRect(&both, &rect, &own) &&
        EqualRect(&both, &own))
      return sibling;
  }
  return parent;
}

void CSkinWnd::DeleteAreas()
{
  // Areas may be running a handler further up the stack.
  if (busy > 0)
    for (auto & area : areas)
      retiredAreas.push_back(std::move(area));
  // When idle, the clear destroys the areas at once; when busy, it only drops the moved-out empty
  // pointers.
  areas.clear();
}

void CSkinWnd::EraseChild(HWND child)
{
  children.erase(child);
}

int CSkinWnd::RouteMouseToAreas(UINT message, int x, int y)
{
  int taken = 0;
  // A handler may re-skin the window: then the old list is no longer walked.
  std::vector<CSkinArea *> walked;
  for (const auto & area : areas)
    walked.push_back(area.get());
  for (size_t i = 0; i < walked.size() && i < areas.size() && areas[i].get() == walked[i]; ++i) {
    CSkinArea * area = walked[i];
    area->OnMouseEvent(message, x, y);
    int mirrored = x;
    // The x coordinate is mirrored as the area requires; caption statics get the event but never
    // mark the point as taken.
    area->MirrorPoint(&mirrored);
    if (area->GetSkinKind() != SkinKindCaptionStatic && area->HitTest(mirrored, y))
      taken = 1;
  }
  return taken;
}

int CSkinWnd::HitTestAreas(POINT point)
{
  // Caption texts answer with their own codes before caption buttons.
  for (const auto & area : areas)
    if (area->GetSkinKind() == SkinKindCaptionStatic && area->HitTest(point.x, point.y))
      return static_cast<CSkinCaptionStatic *>(area.get())->GetHitCode();
  // Returns 0 when no caption text or caption button holds the point.
  for (const auto & area : areas)
    if (area->GetSkinKind() == SkinKindCaptionButton && area->HitTest(point.x, point.y))
      return HTCAPTION;
  return 0;
}

void CSkinWnd::EnableCaptionButtons(LONG style)
{
  for (const auto & area : areas) {
    if (area->GetSkinKind() != SkinKindCaptionButton)
      continue;
    // Each button follows the style bit of its action; buttons with any other action keep their
    // state.
    switch (static_cast<CSkinCaptionButton *>(area.get())->GetAction()) {
      case CCaptionButtonSkinData::Close:
      case CCaptionButtonSkinData::SystemMenuPictures:
        area->SetEnabled((style & WS_SYSMENU) != 0);
        break;
      case CCaptionButtonSkinData::Maximize:
        area->SetEnabled((style & WS_MAXIMIZEBOX) != 0);
        break;
      case CCaptionButtonSkinData::Minimize:
        area->SetEnabled((style & WS_MINIMIZEBOX) != 0);
        break;
      default:
        break;
    }
  }
}

LRESULT CSkinWnd::OnCtlColorStatic(HDC dc, HWND control)
{
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(control);
  // A control that is not skinned gets a transparent background and a null brush so the skinned
  // parent shows through; a skinned static gets the null brush alone, and other controls go to the
  // saved procedure.
  if (object == nullptr) {
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  }
  if (object->GetSkinKind() == SkinKindStatic)
    return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
  return CallSaved(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
}
