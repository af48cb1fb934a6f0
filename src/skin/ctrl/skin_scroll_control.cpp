/*
 * Gives controls that scroll their own content a skinned border and skinned scroll bars. After
 * attaching, a posted message installs the bars when the skin has a scroll-bar object, with sizes
 * taken from that object's images. Changing skin data reapplies those sizes once the bars are
 * installed, and detaching removes them. On the operating-system classes NeedsResync names,
 * subclasses route their scrolling messages through HandleThenResync or HandleThenUpdate. These
 * copy the control's own scroll state, read with the system routine, onto the skinned bars.
 * WM_SIZE always goes through that path.
 */
#include "skin/ctrl/skin_scroll_control.h"

#include "skin/ctrl/control_border.h"
#include "skin/ctrl/scroll_window.h"
#include "skin/data/list_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/skin_draw.h"
#include "skin/hook/user32_hooks.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/system/system_routines.h"
#include "skin/wnd/skin_messages.h"

namespace {

CScrollBarSkinData * FindScrollBarData()
{
  CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan();
  if (skin == nullptr)
    return nullptr;
  // The lookup goes through the global skin manager, not this control's own skin data.
  return dynamic_cast<CScrollBarSkinData *>(skin->FindObjectByKind(SkinKindScrollBar));
}

SCROLLINFO FullScrollInfo()
{
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  return info;
}

} // namespace

CSkinScrollControl::CSkinScrollControl(CSkinWnd * owner, uint32_t kind)
  : CSkinControl(owner, kind), scrollBarsInstalled(0)
{
}

int CSkinScrollControl::IsScrollControl()
{
  return 1;
}

bool CSkinScrollControl::NeedsResync()
{
  int osClass = SkinEngineOsClass();
  return osClass == SkinOs98 || osClass == SkinOsMe;
}

bool CSkinScrollControl::IsNavigationKey(WPARAM key, bool withPages)
{
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
      return withPages;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
      return true;
    default:
      return false;
  }
}

CControlSkinData * CSkinScrollControl::GetControlData() const
{
  return dynamic_cast<CControlSkinData *>(skinData);
}

WNDPROC CSkinScrollControl::Attach(HWND handle)
{
  WNDPROC previous = CSkinControl::Attach(handle);
  // Installation is posted, so it runs from the queue after the attach has finished.
  if (previous != nullptr)
    PostMessageW(handle, SkinMsgInstallScrollBars, 0, 0);
  return previous;
}

void CSkinScrollControl::Detach()
{
  // The bars are removed only if they were installed, and the flag is cleared either way before
  // the base detaches.
  if (window != nullptr && scrollBarsInstalled)
    SkinRemoveScrollBars(window);
  scrollBarsInstalled = 0;
  CSkinControl::Detach();
}

CSkinData * CSkinScrollControl::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinControl::SetSkinData(data);
  if (window != nullptr && scrollBarsInstalled)
    ApplyScrollBarMetrics();
  return previous;
}

void CSkinScrollControl::InstallScrollBars()
{
  // Installing twice does nothing, and a skin without a scroll-bar object leaves the system bars
  // in place.
  if (scrollBarsInstalled || FindScrollBarData() == nullptr)
    return;
  SkinInitScrollBars(window);
  SkinSetScrollBarStyle(window, SB_BOTH, SkinScrollBar::FlatHot);
  ApplyScrollBarMetrics();
  scrollBarsInstalled = 1;
}

// Arrows as long and thick as the skin's arrow image is high; the thumb no
// shorter than its image is wide.
void CSkinScrollControl::ApplyScrollBarMetrics()
{
  CScrollBarSkinData * bars = FindScrollBarData();
  if (bars == nullptr)
    return;
  const SkinScrollBarState & normal = bars->horizontal[CScrollBarSkinData::Normal];
  // Both bars take their sizes from the horizontal normal pieces: the arrow image's height and the
  // thumb image's width.
  int arrow = normal.firstArrow.source.bottom - normal.firstArrow.source.top;
  int thumb = normal.thumb.source.right - normal.thumb.source.left;
  SkinSetScrollBarArrowSize(window, SB_BOTH, arrow, arrow);
  SkinSetScrollBarMinThumbSize(window, SB_BOTH, thumb);
}

// The system's own functions are called on purpose: they tell the control's
// state, which the skinned bars follow.
void CSkinScrollControl::Resync()
{
  if (!scrollBarsInstalled)
    return;
  // This covers the horizontal bar and then the vertical bar.
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    SCROLLINFO skinned = FullScrollInfo(), own = FullScrollInfo();
    SkinGetScrollInfo(window, bar, &skinned);
    SkinSystemScroll().getScrollInfo(window, bar, &own);
    // When the range matches, only a changed position is set. Otherwise the range, page and
    // position are all copied.
    if (skinned.nMin == own.nMin && skinned.nMax == own.nMax) {
      if (skinned.nPos != own.nPos)
        SkinSetScrollPos(window, bar, own.nPos, TRUE);
    }
    else {
      own.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      SkinSetScrollInfoDirect(window, bar, &own, TRUE);
    }
    // Example: nMin 0, nMax 99 and nPage 20 show the bar. nPage 0, or a page of 99 or more, hides
    // it.
    bool wanted = own.nPage != 0 && int(own.nPage) < own.nMax && own.nMax != own.nMin;
    SkinShowScrollBar(window, bar, wanted);
    // A hidden bar is followed by an immediate repaint of the window.
    if (!wanted)
      UpdateWindow(window);
  }
}

void CSkinScrollControl::UpdateBar(int bar)
{
  if (!scrollBarsInstalled)
    return;
  SCROLLINFO own = FullScrollInfo();
  SkinSystemScroll().getScrollInfo(window, bar, &own);
  // Only the range, page and position are copied; the track position is left out.
  own.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  SkinSetScrollInfoDirect(window, bar, &own, TRUE);
}

void CSkinScrollControl::PostResync(HWND handle)
{
  if (NeedsResync() && IsWindow(handle))
    PostMessageW(handle, SkinMsgScrollResync, 0, 0);
}

LRESULT CSkinScrollControl::HandleThenResync(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The handle is read before the message is handled, and IsWindow checks it afterwards, so a
  // window destroyed meanwhile gets no post. The call names this class's WindowProc directly, so a
  // subclass calling it from its own WindowProc does not loop.
  HWND handle = window;
  LRESULT result = CSkinScrollControl::WindowProc(message, wParam, lParam);
  PostResync(handle);
  return result;
}

LRESULT CSkinScrollControl::HandleThenUpdate(int bar, UINT message, WPARAM wParam, LPARAM lParam)
{
  HWND handle = window;
  LRESULT result = CSkinScrollControl::WindowProc(message, wParam, lParam);
  // Unlike HandleThenResync, this updates the one bar at once rather than through the queue.
  if (NeedsResync() && IsWindow(handle))
    UpdateBar(bar);
  return result;
}

LRESULT CSkinScrollControl::OnNcPaint(WPARAM wParam, LPARAM lParam)
{
  CControlSkinData * data = GetControlData();
  // Without skin data, or with an empty background part, the saved procedure paints the whole
  // non-client area.
  if (data == nullptr || SkinImagePartIsEmpty(data->background))
    return CallSaved(WM_NCPAINT, wParam, lParam);
  // The control paints its scroll bars and whatever lies inside the border.
  return SkinPaintControlBorder(window, *data, [&](WPARAM region) { return CallSaved(WM_NCPAINT, region, lParam); });
}

LRESULT CSkinScrollControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_SIZE: {
      HWND handle = window;
      LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
      PostResync(handle);
      return result;
    }
    case WM_PAINT:
    case WM_ERASEBKGND:
      // The control paints its own content.
      return CSkinWnd::WindowProc(message, wParam, lParam);
    case WM_NCPAINT:
      return OnNcPaint(wParam, lParam);
    case SkinMsgInstallScrollBars:
      InstallScrollBars();
      return 0;
    case SkinMsgScrollResync:
      Resync();
      return 0;
    default:
      return CSkinControl::WindowProc(message, wParam, lParam);
  }
}
