/*
 * Keeps a copy of both scroll bars' state for a window and answers the system's scroll calls from
 * it. SkinInitScrollBars allocates a zeroed state on the process heap, seeds it from the system's
 * scroll info, stores it in a window property and subclasses the window. Later calls find the
 * state through that property, and SkinRemoveScrollBars undoes this. Calls fall back to the
 * system's functions when the window has no state or the bar value addresses neither bar. The
 * geometry helpers give bar rectangles in screen coordinates, thumb placement and hit parts.
 */
#include "skin/ctrl/scroll_window.h"
#include "skin/ctrl/scroll_window_draw.h"

#include "skin/draw/screen_geometry.h"
#include "skin/hook/user32_hooks.h"

#include <algorithm>

const wchar_t SkinScrollStateProperty[] = L"SkinSBSubclassPtr";

namespace {

// SWP_FRAMECHANGED with no move or size makes the system recalculate the non-client area, which is
// how bar layout changes take effect.
const UINT FrameChangedFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;

// The bars a bar value addresses: 0 and 3 the horizontal one, 1 and 3 the
// vertical one.
bool AddressesHorizontal(int bar) { return bar == SB_HORZ || bar == SB_BOTH; }
bool AddressesVertical(int bar) { return bar == SB_VERT || bar == SB_BOTH; }

// Runs action on each bar the value addresses, horizontal first, so SB_BOTH visits both; returns
// whether any bar was addressed.
template <typename Action>
bool ForEachBar(SkinScrollWindow * state, int bar, Action action)
{
  bool any = false;
  if (AddressesHorizontal(bar)) {
    action(state->horizontal);
    any = true;
  }
  if (AddressesVertical(bar)) {
    action(state->vertical);
    any = true;
  }
  return any;
}

// The first bar a value addresses, or null.
SkinScrollBar * FirstBar(HWND window, int bar)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr)
    return nullptr;
  if (AddressesHorizontal(bar))
    return &state->horizontal;
  if (AddressesVertical(bar))
    return &state->vertical;
  return nullptr;
}

uint32_t DefaultMinThumbSize()
{
  // GetVersion sets its top bit on Windows 9x. Those systems and NT versions before 5 get an
  // 8-pixel minimum thumb; later ones get 6.
  DWORD version = GetVersion();
  bool nineX = (version & 0x80000000u) != 0;
  return nineX || LOBYTE(LOWORD(version)) < 5 ? 8 : 6;
}

int ClampPosition(const SCROLLINFO & info, int position)
{
  // The highest position leaves one page visible: nMin 0, nMax 99 and nPage 10 give top 90, so 95
  // becomes 90 and -5 becomes 0; a zero page leaves top at nMax.
  int top = info.nMax - std::max(int(info.nPage) - 1, 0);
  return std::min(std::max(position, info.nMin), top);
}

void StoreInfo(SkinScrollBar & bar, const SCROLLINFO & info)
{
  // The range is stored first so that the page and position checks below use the new range.
  if (info.fMask & SIF_RANGE) {
    bar.info.nMin = info.nMin;
    bar.info.nMax = info.nMax;
  }
  if (info.fMask & SIF_PAGE)
    bar.info.nPage = std::min(info.nPage, uint32_t(bar.info.nMax - bar.info.nMin) + 1);
  if (info.fMask & SIF_POS)
    bar.info.nPos = ClampPosition(bar.info, info.nPos);
}

bool WantsShowing(const SkinScrollBar & bar, UINT mask)
{
  const SCROLLINFO & info = bar.info;
  // A SIF_DISABLENOSCROLL request or ThumbAlways keeps the bar shown even with nothing to scroll.
  if ((mask & SIF_DISABLENOSCROLL) || (bar.flags & SkinScrollBar::ThumbAlways))
    return true;
  // Otherwise the page must fit the range: 0..99 with page 50 shows the bar, with page 100 hides
  // it.
  return info.nPage <= uint32_t(info.nMax) && !(info.nPage == 0 && info.nMax == 0) && info.nMin < info.nMax;
}

} // namespace

SkinScrollWindow * SkinGetScrollState(HWND window)
{
  return static_cast<SkinScrollWindow *>(GetPropW(window, SkinScrollStateProperty));
}

int SkinInitScrollBars(HWND window)
{
  if (SkinHasScrollBarState(window))
    return 0;
  auto * state = static_cast<SkinScrollWindow *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SkinScrollWindow)));
  if (state == nullptr)
    return 0;
  SkinScrollBar * bars[2] = { &state->horizontal, &state->vertical };
  LONG style = GetWindowLongW(window, GWL_STYLE);
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    SkinScrollBar & one = *bars[bar];
    one.info.cbSize = sizeof(SCROLLINFO);
    one.info.fMask = SIF_ALL;
    // Seeding from the system's scroll functions before subclassing keeps whatever range and
    // position the window already had.
    SkinSystemScroll().getScrollInfo(window, bar, &one.info);
    one.barType = uint32_t(bar);
    // -1 stands for one times the system size, for both arrow length and thickness.
    one.arrowLength = -1;
    one.thickness = -1;
    one.minThumbSize = DefaultMinThumbSize();
    if (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))
      one.flags = SkinScrollBar::Wanted;
  }
  state->leftScrollBar = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) ? 1 : 0;
  // The property is set before the subclass so that the new window procedure finds the state from
  // its first message.
  SetPropW(window, SkinScrollStateProperty, state);
  state->savedProc = reinterpret_cast<WNDPROC>(
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinScrollBarWindowProc)));
  // Forces a frame recalculation so the skinned bars get their room at once.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, FrameChangedFlags);
  return 1;
}

HRESULT SkinRemoveScrollBars(HWND window)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr)
    return E_FAIL;
  // The old procedure goes back before the state is freed, so no message reaches the subclass
  // after its state is gone.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->savedProc));
  RemovePropW(window, SkinScrollStateProperty);
  HeapFree(GetProcessHeap(), 0, state);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, FrameChangedFlags);
  return S_OK;
}

BOOL SkinHasScrollBarState(HWND window)
{
  return SkinGetScrollState(window) != nullptr;
}

SkinScrollBar * SkinGetScrollBar(HWND window, int bar)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr)
    return nullptr;
  if (bar == SB_HORZ)
    return &state->horizontal;
  if (bar == SB_VERT)
    return &state->vertical;
  return nullptr;
}

SCROLLINFO * SkinGetScrollBarInfo(HWND window, int bar)
{
  SkinScrollBar * one = SkinGetScrollBar(window, bar);
  return one != nullptr ? &one->info : nullptr;
}

BOOL SkinIsThumbTracking(HWND window)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  return state != nullptr && state->thumbTracking;
}

BOOL SkinSetScrollBarArrowSize(HWND window, int bar, int length, int thickness)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  // Accepted sizes run from -8 to 256, excluding 0; negative values are multiples of the system
  // metric.
  auto valid = [](int value) { return value != 0 && value >= -8 && value <= 256; };
  if (state == nullptr || !valid(length) || !valid(thickness))
    return FALSE;
  ForEachBar(state, bar, [&](SkinScrollBar & one) {
    one.arrowLength = length;
    one.thickness = thickness;
  });
  // Arrow length and thickness change the non-client layout, so the frame is recalculated rather
  // than just repainted.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, FrameChangedFlags);
  return TRUE;
}

BOOL SkinSetScrollBarStyle(HWND window, int bar, int style)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr)
    return FALSE;
  ForEachBar(state, bar, [&](SkinScrollBar & one) { one.style = uint32_t(style); });
  SkinRedrawNonClient(window, FALSE);
  return TRUE;
}

BOOL SkinSetScrollBarMinThumbSize(HWND window, int bar, int size)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr)
    return FALSE;
  // -1 restores the default for the running system; no repaint is requested here.
  uint32_t value = size == -1 ? DefaultMinThumbSize() : uint32_t(size);
  ForEachBar(state, bar, [&](SkinScrollBar & one) { one.minThumbSize = value; });
  return TRUE;
}

void SkinRedrawNonClient(HWND window, BOOL frameChanged)
{
  if (frameChanged)
    SetWindowPos(window, nullptr, 0, 0, 0, 0, FrameChangedFlags);
  else
    SendMessageW(window, WM_NCPAINT, 1, 0);
}

BOOL SkinEnableScrollBar(HWND window, UINT bar, UINT arrows)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr || FirstBar(window, int(bar)) == nullptr)
    return SkinSystemScroll().enableScrollBar(window, bar, arrows);
  bool allChanged = true;
  ForEachBar(state, int(bar), [&](SkinScrollBar & one) {
    // The low two bits of arrows replace FirstArrowOff and SecondArrowOff; ESB_DISABLE_BOTH (3)
    // turns both arrows off.
    uint32_t flags = (arrows & 3u) | (one.flags & ~3u);
    allChanged = allChanged && flags != one.flags;
    one.flags = flags;
  });
  // Returns TRUE only when every addressed bar's flags changed; no repaint is requested.
  return allChanged;
}

BOOL SkinGetScrollInfo(HWND window, int bar, SCROLLINFO * info)
{
  SkinScrollBar * one = FirstBar(window, bar);
  if (one == nullptr)
    return SkinSystemScroll().getScrollInfo(window, bar, info);
  if (info == nullptr)
    return FALSE;
  bool copied = false;
  if (info->fMask & SIF_PAGE) {
    info->nPage = one->info.nPage;
    copied = true;
  }
  if (info->fMask & SIF_POS) {
    info->nPos = one->info.nPos;
    copied = true;
  }
  if (info->fMask & SIF_TRACKPOS) {
    info->nTrackPos = one->info.nTrackPos;
    copied = true;
  }
  // Asking for the range makes the call succeed on its own; a mask with none of the four handled
  // bits fails.
  if (info->fMask & SIF_RANGE) {
    info->nMin = one->info.nMin;
    info->nMax = one->info.nMax;
    return TRUE;
  }
  return copied;
}

int SkinGetScrollPos(HWND window, int bar)
{
  SkinScrollBar * one = FirstBar(window, bar);
  return one != nullptr ? one->info.nPos : SkinSystemScroll().getScrollPos(window, bar);
}

BOOL SkinGetScrollRange(HWND window, int bar, int * minimum, int * maximum)
{
  SkinScrollBar * one = FirstBar(window, bar);
  if (one == nullptr)
    return SkinSystemScroll().getScrollRange(window, bar, minimum, maximum);
  if (minimum == nullptr || maximum == nullptr)
    return FALSE;
  *minimum = one->info.nMin;
  *maximum = one->info.nMax;
  return TRUE;
}

int SkinSetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
  SkinScrollBar * one = FirstBar(window, bar);
  if (one == nullptr)
    return SkinSystemScroll().setScrollPos(window, bar, position, redraw);
  int previous = one->info.nPos;
  one->info.nPos = ClampPosition(one->info, position);
  // While the thumb is being dragged, the position is stored but not painted.
  if (redraw && !SkinIsThumbTracking(window))
    SkinRedrawNonClient(window, FALSE);
  return previous;
}

BOOL SkinSetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
  SkinScrollBar * one = FirstBar(window, bar);
  if (one == nullptr)
    return SkinSystemScroll().setScrollRange(window, bar, minimum, maximum, redraw);
  // While the thumb is tracked, the range is left unchanged and the current position is returned.
  if (SkinIsThumbTracking(window))
    return one->info.nPos;
  one->info.nMin = minimum;
  one->info.nMax = maximum;
  // An empty range hides the bar instead of redrawing it.
  if (minimum == maximum)
    SkinShowScrollBar(window, bar, FALSE);
  else if (redraw)
    SkinRedrawNonClient(window, FALSE);
  return TRUE;
}

int SkinSetScrollInfo(HWND window, int bar, const SCROLLINFO * info, BOOL redraw)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr || FirstBar(window, bar) == nullptr)
    return SkinSystemScroll().setScrollInfo(window, bar, info, redraw);
  if (info == nullptr)
    return 0;
  bool visibilityChanged = false;
  int position = 0;
  // With SB_BOTH both bars take the same info, and the vertical bar's position is returned.
  ForEachBar(state, bar, [&](SkinScrollBar & one) {
    StoreInfo(one, *info);
    position = one.info.nPos;
    bool show = WantsShowing(one, info->fMask);
    // shown holds the last layout, so a bar whose wish differs from it is shown or hidden through
    // SkinShowScrollBar with its own bar type.
    if (show != (one.shown != 0)) {
      SkinShowScrollBar(window, int(one.barType), show);
      visibilityChanged = true;
    }
  });
  if (redraw && !state->thumbTracking)
    SkinRedrawNonClient(window, visibilityChanged);
  return position;
}

int SkinSetScrollInfoDirect(HWND window, int bar, const SCROLLINFO * info, BOOL redraw)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr || FirstBar(window, bar) == nullptr)
    return SkinSystemScroll().setScrollInfo(window, bar, info, redraw);
  if (info == nullptr)
    return 0;
  int position = 0;
  bool draw = redraw && !state->thumbTracking;
  HDC dc = draw ? GetWindowDC(window) : nullptr;
  ForEachBar(state, bar, [&](SkinScrollBar & one) {
    StoreInfo(one, *info);
    position = one.info.nPos;
    if (draw && one.shown)
      SkinDrawWindowScrollBar(state, window, dc, int(one.barType), -1, -1);
  });
  if (dc != nullptr)
    ReleaseDC(window, dc);
  return position;
}

BOOL SkinShowScrollBar(HWND window, int bar, BOOL show)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  if (state == nullptr || FirstBar(window, bar) == nullptr)
    return SkinSystemScroll().showScrollBar(window, bar, show);
  // styleGuard marks the style change below as the engine's own while GWL_STYLE is rewritten.
  state->styleGuard = 1;
  bool differs = false;
  LONG style = GetWindowLongW(window, GWL_STYLE);
  ForEachBar(state, bar, [&](SkinScrollBar & one) {
    // Only exactly TRUE sets Wanted; any other value clears it.
    if (show == TRUE)
      one.flags |= SkinScrollBar::Wanted;
    else
      one.flags &= ~uint32_t(SkinScrollBar::Wanted);
    differs = differs || (show != 0) != (one.shown != 0);
    LONG bit = one.barType == 0 ? WS_HSCROLL : WS_VSCROLL;
    style = show ? style | bit : style & ~bit;
  });
  SetWindowLongW(window, GWL_STYLE, style);
  state->styleGuard = 0;
  bool nineX = (GetVersion() & 0x80000000u) != 0;
  // On Windows 9x an unchanged visibility skips the frame recalculation; elsewhere the
  // recalculation always runs.
  if (nineX && !differs)
    return TRUE;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, FrameChangedFlags);
  return TRUE;
}

int SkinGetScrollMetric(const SkinScrollBar * bar, int which)
{
  // A stored value of 0 or more is used as it is; a negative one multiplies the system metric, so
  // thickness -2 with a 17-pixel SM_CYHSCROLL gives 34.
  int32_t value = which == SkinScrollArrowLength ? bar->arrowLength : bar->thickness;
  if (value >= 0)
    return value;
  bool horizontal = bar->barType == 0;
  // Arrow length runs along the bar and thickness across it, hence SM_CXHSCROLL versus
  // SM_CYHSCROLL for a horizontal bar.
  int metric = which == SkinScrollArrowLength ? (horizontal ? SM_CXHSCROLL : SM_CYVSCROLL)
                                              : (horizontal ? SM_CYHSCROLL : SM_CXVSCROLL);
  return -value * GetSystemMetrics(metric);
}

bool SkinCanScroll(const SkinScrollBar * bar)
{
  const SCROLLINFO & info = bar->info;
  return uint32_t(info.nMax) >= info.nPage && info.nMin < info.nMax && info.nMax != 0;
}

bool SkinIsScrollBarActive(const SkinScrollBar * bar)
{
  bool bothOff = (bar->flags & 3u) == 3u;
  return !bothOff && (SkinCanScroll(bar) || (bar->flags & SkinScrollBar::ThumbAlways));
}

void SkinGetHorzBarRect(const SkinScrollWindow * state, HWND window, RECT * out)
{
  RECT rect = {};
  GetWindowRect(window, &rect);
  int horizontal = state->horizontal.shown ? SkinGetScrollMetric(&state->horizontal, SkinScrollThickness) : 0;
  int vertical = state->vertical.shown ? SkinGetScrollMetric(&state->vertical, SkinScrollThickness) : 0;
  out->bottom = rect.bottom - state->bottomEdge;
  out->top = out->bottom - horizontal;
  // The horizontal bar stops short of the vertical bar's side, leaving the corner square to
  // neither bar.
  if (state->leftScrollBar) {
    out->left = rect.left + vertical + state->leftEdge;
    out->right = rect.right - state->rightEdge;
  }
  else {
    out->left = rect.left + state->leftEdge;
    out->right = rect.right - vertical - state->rightEdge;
  }
}

void SkinGetVertBarRect(const SkinScrollWindow * state, HWND window, RECT * out)
{
  RECT rect = {};
  GetWindowRect(window, &rect);
  int horizontal = state->horizontal.shown ? SkinGetScrollMetric(&state->horizontal, SkinScrollThickness) : 0;
  int vertical = state->vertical.shown ? SkinGetScrollMetric(&state->vertical, SkinScrollThickness) : 0;
  out->top = rect.top + state->topEdge;
  out->bottom = rect.bottom - horizontal - state->bottomEdge;
  if (state->leftScrollBar) {
    out->left = rect.left + state->leftEdge;
    out->right = out->left + vertical;
  }
  else {
    out->right = rect.right - state->rightEdge;
    out->left = out->right - vertical;
  }
}

void SkinGetScrollBarRect(const SkinScrollWindow * state, int bar, HWND window, RECT * out)
{
  if (bar == SB_HORZ)
    SkinGetHorzBarRect(state, window, out);
  else if (bar == SB_VERT)
    SkinGetVertBarRect(state, window, out);
}

void SkinCalcThumb(const RECT & barRect, const SkinScrollBar * bar, int * thumbSize, int * thumbStart)
{
  bool horizontal = bar->barType == 0;
  int s = horizontal ? barRect.left : barRect.top;
  int e = horizontal ? barRect.right : barRect.bottom;
  int arrow = SkinGetScrollMetric(bar, SkinScrollArrowLength);
  int work = e - s - 2 * arrow;
  const SCROLLINFO & info = bar->info;
  int range = info.nMax - info.nMin + 1;
  int size = 0;
  if (info.nPage == 0)
    size = arrow;
  else if (range > 0)
    size = std::max(MulDiv(int(info.nPage), work, range), int(bar->minThumbSize));
  int offset = 0;
  if (range > 0) {
    int denominator = range - std::max(int(info.nPage), 1);
    // The offset is the position's share of the free track; with the numbers above, nPos 90 gives
    // MulDiv(90, 149, 90) = 149, so the thumb meets the second arrow.
    offset = denominator != 0 ? MulDiv(info.nPos - info.nMin, work - size, denominator) : 0;
    // Clamping keeps the thumb inside the track even when the position lies outside the range.
    offset = std::min(std::max(offset, 0), std::max(work - size, 0));
  }
  *thumbSize = size;
  *thumbStart = s + arrow + offset;
}

namespace {

// The part at a coordinate along a bar from start to end.
int HitTestAlong(const RECT & barRect, const SkinScrollBar * bar, int along, int start, int end)
{
  int arrow = SkinGetScrollMetric(bar, SkinScrollArrowLength);
  // A bar shorter than two arrows splits its length between them, matching how SkinDrawScrollBar
  // paints it.
  if (end - start <= 2 * arrow)
    arrow = (end - start) / 2;
  if (along < start + arrow)
    return SB_LINEUP;
  if (along >= end - arrow)
    return SB_LINEDOWN;
  int size = 0, thumbStart = 0;
  SkinCalcThumb(barRect, bar, &size, &thumbStart);
  // A thumb that fills the whole track leaves no page areas to hit, so the result is -1.
  if (size >= end - start - 2 * arrow)
    return -1;
  if (along >= thumbStart && along < thumbStart + size)
    return SB_THUMBTRACK;
  if (along < thumbStart)
    return SB_PAGEUP;
  if (along >= thumbStart + size)
    return SB_PAGEDOWN;
  return -1;
}

} // namespace

int SkinHitTestHorzBar(const RECT & barRect, const SkinScrollBar * bar, POINT point)
{
  if (point.y < barRect.top || point.y >= barRect.bottom || point.x < barRect.left || point.x >= barRect.right)
    return -1;
  return HitTestAlong(barRect, bar, point.x, barRect.left, barRect.right);
}

int SkinHitTestVertBar(const RECT & barRect, const SkinScrollBar * bar, POINT point, HWND window)
{
  RECT rect = barRect;
  // For right-to-left windows the vertical bar's rectangle is mirrored first; the horizontal test
  // does no mirroring.
  if (window != nullptr && SkinIsRtlWindow(window))
    SkinMirrorRect(window, &rect);
  if (point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom)
    return -1;
  return HitTestAlong(rect, bar, point.y, rect.top, rect.bottom);
}
