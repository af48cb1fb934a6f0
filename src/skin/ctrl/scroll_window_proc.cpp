/*
 * Replaces a window's system scroll bars with skinned ones by standing in as its window procedure
 * and forwarding to the saved one. When the saved procedure sizes or paints the frame, it sees the
 * window without WS_HSCROLL and WS_VSCROLL, and this code reserves the room for the bars, answers
 * hit tests on them and paints them itself. Presses, thumb drags and hot tracking are held in one
 * file-level Tracking record shared by every window. WM_NCLBUTTONDOWN starts an interaction,
 * WM_MOUSEMOVE and WM_TIMER advance it, and WM_LBUTTONUP ends it; the window itself receives
 * WM_HSCROLL or WM_VSCROLL just as system bars would send them.
 */
#include "skin/ctrl/scroll_window.h"
#include "skin/ctrl/scroll_window_draw.h"

#include "skin/draw/screen_geometry.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// OnTimer acts on these three IDs and passes every other timer to the saved procedure, so the
// window must not use them itself.
const UINT_PTR DelayTimer = 0xFFFD;   // once, before auto-repeat
const UINT_PTR RepeatTimer = 0xFFFE;
const UINT_PTR HotTimer = UINT_PTR(-14);
// In milliseconds: a press scrolls once, waits 300 before repeating, then repeats every 55; the
// hover check runs every 20.
const UINT DelayPeriod = 300, RepeatPeriod = 55, HotPeriod = 20;
// DragThumb grows the bar's rectangle by 48 pixels along the bar and 24 across it; if the mouse
// leaves that area, the thumb jumps back to where it was pressed.
const int SnapAlong = 48, SnapAcross = 24;

// One interaction at a time, process-wide.
struct Tracking
{
  // The window whose press or hover is tracked; a second window overwrites it.
  HWND window = nullptr;
  // SB_HORZ or SB_VERT of the pressed bar, or -1.
  int bar = -1;
  // The pressed part as an SB_ code, sent as the scroll code; -1 means no press, and OnMouseMove
  // and OnLButtonUp then pass their messages on.
  int part = -1;
  int shownPart = -1;          // the pressed part while the mouse is over it
  // WM_HSCROLL or WM_VSCROLL, read by SendScroll, so it must stay set until the last notification
  // of a press.
  UINT scrollMessage = 0;
  // The running delay or repeat timer's ID, or 0 when SetTimer failed.
  UINT_PTR scrollTimer = 0;
  // Set when a thumb drag starts: the bar's rectangle in screen coordinates, and the thumb's
  // length and start along it, all in that same space.
  RECT thumbBounds = {};
  int thumbSize = 0;
  int thumbStart = 0;
  int thumbStartAtPress = 0;
  // Distance from the thumb's start to the mouse at the press, so the thumb keeps the same grip
  // while dragged.
  int mouseOffset = 0;
  // Last position sent with SB_THUMBTRACK, so a move that lands on the same position sends
  // nothing.
  int lastPosition = 0;
  // The bar under the mouse (-1 when none), its screen rectangle at entry, and the part the hover
  // timer last found.
  int hotBar = -1;
  RECT hotRect = {};
  int hotPart = -1;
};
Tracking tracking;

SkinScrollBar * BarOf(SkinScrollWindow * state, int bar)
{
  // Every value other than SB_HORZ selects the vertical bar.
  return bar == SB_HORZ ? &state->horizontal : &state->vertical;
}

LRESULT CallSaved(SkinScrollWindow * state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  return CallWindowProcW(state->savedProc, window, message, wParam, lParam);
}

// Calls the saved procedure with both scroll-bar style bits taken away, so
// the system neither reserves room for nor draws its own bars.
LRESULT CallWithoutBars(SkinScrollWindow * state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // When neither bit is set there is nothing to hide, and the style is not touched.
  LONG style = GetWindowLongW(window, GWL_STYLE);
  if (!(style & (WS_HSCROLL | WS_VSCROLL)))
    return CallSaved(state, window, message, wParam, lParam);
  // styleGuard makes SkinScrollBarWindowProc swallow the style messages caused by the two
  // SetWindowLongW calls, so the saved procedure never sees the temporary style.
  state->styleGuard = 1;
  SetWindowLongW(window, GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
  LRESULT result = CallSaved(state, window, message, wParam, lParam);
  SetWindowLongW(window, GWL_STYLE, style);
  state->styleGuard = 0;
  return result;
}

POINT MirroredPoint(HWND window, POINT point)
{
  // The point is taken by value, so only this copy has its x passed through SkinMirrorX.
  SkinMirrorX(window, reinterpret_cast<int *>(&point.x));
  return point;
}

int HitTestBar(SkinScrollWindow * state, HWND window, int bar, POINT screen)
{
  RECT rect = {};
  SkinGetScrollBarRect(state, bar, window, &rect);
  // The horizontal test gets the mirrored point, while the vertical test gets the screen point
  // along with the window.
  if (bar == SB_HORZ)
    return SkinHitTestHorzBar(rect, &state->horizontal, MirroredPoint(window, screen));
  return SkinHitTestVertBar(rect, &state->vertical, screen, window);
}

// Draws one bar at once into the window's device context.
bool DrawBar(SkinScrollWindow * state, HWND window, HDC dc, int bar, int pressedPart)
{
  // Only flat bars with hot tracking show the part under the mouse.
  bool hotTracked = BarOf(state, bar)->style == SkinScrollBar::FlatHot;
  // The hot part is used only while the hover belongs to this window and this bar.
  int hot = hotTracked && tracking.window == window && tracking.hotBar == bar ? tracking.hotPart : -1;
  return SkinDrawWindowScrollBar(state, window, dc, bar, pressedPart, hot);
}

void RedrawBar(SkinScrollWindow * state, HWND window, int bar, int pressedPart)
{
  // Paints right away through the window DC, outside WM_NCPAINT, so a changed pressed or hot part
  // shows without waiting for a frame repaint.
  HDC dc = GetWindowDC(window);
  DrawBar(state, window, dc, bar, pressedPart);
  ReleaseDC(window, dc);
}

void SendScroll(HWND window, WORD code, int position = 0)
{
  // The position travels in the high word and is cut to 16 bits: 70000 arrives as 4464.
  SendMessageW(window, tracking.scrollMessage, MAKEWPARAM(code, WORD(position)), 0);
}

LRESULT OnNcCalcSize(SkinScrollWindow * state, HWND window, WPARAM wParam, LPARAM lParam)
{
  // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the one to
  // shrink; otherwise it points to a single RECT.
  RECT * rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0] : reinterpret_cast<RECT *>(lParam);
  RECT old = *rect;
  LRESULT result = CallWithoutBars(state, window, WM_NCCALCSIZE, wParam, lParam);
  // The saved procedure shrinks the rectangle by the borders only. The shrink on each side is kept
  // as that side's edge width for IsInParentCorner.
  state->leftEdge = rect->left - old.left;
  state->rightEdge = old.right - rect->right;
  state->topEdge = rect->top - old.top;
  state->bottomEdge = old.bottom - rect->bottom;

  int horizontal = SkinGetScrollMetric(&state->horizontal, SkinScrollThickness);
  state->horizontal.shown = 0;
  // The horizontal bar is reserved only when it is thinner than the client height: with a
  // thickness of 17 and a height of 17 it is not shown.
  if ((state->horizontal.flags & SkinScrollBar::Wanted) && horizontal < rect->bottom - rect->top) {
    rect->bottom -= horizontal;
    state->horizontal.shown = 1;
  }
  int vertical = SkinGetScrollMetric(&state->vertical, SkinScrollThickness);
  state->vertical.shown = 0;
  if ((state->vertical.flags & SkinScrollBar::Wanted) && rect->right - rect->left >= vertical) {
    // The vertical bar goes on the left when exactly one of WS_EX_LEFTSCROLLBAR and right-to-left
    // layout applies; when both apply, it is back on the right.
    bool onLeft = (state->leftScrollBar != 0) != (SkinIsRtlWindow(window) != 0);
    if (onLeft)
      rect->left += vertical;
    else
      rect->right -= vertical;
    state->vertical.shown = 1;
  }
  return result;
}

LRESULT OnNcHitTest(SkinScrollWindow * state, HWND window, WPARAM wParam, LPARAM lParam)
{
  // Bar rectangles are in screen coordinates with x mirrored, so the point is mirrored the same
  // way. The horizontal bar is tested first.
  POINT point = MirroredPoint(window, POINT{ GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
  RECT rect = {};
  if (state->horizontal.shown) {
    SkinGetHorzBarRect(state, window, &rect);
    if (PtInRect(&rect, point))
      return HTHSCROLL;
  }
  if (state->vertical.shown) {
    SkinGetVertBarRect(state, window, &rect);
    if (PtInRect(&rect, point))
      return HTVSCROLL;
  }
  return CallSaved(state, window, WM_NCHITTEST, wParam, lParam);
}

// The size box sits in the parent's bottom corner on the vertical bar's side.
bool IsInParentCorner(SkinScrollWindow * state, HWND window, const RECT & box)
{
  HWND parent = GetParent(window);
  if (parent == nullptr)
    return false;
  RECT client = {};
  GetClientRect(parent, &client);
  // The parent's client rectangle is turned into screen coordinates so it can be compared with the
  // box.
  MapWindowPoints(parent, nullptr, reinterpret_cast<POINT *>(&client), 2);
  // The window's own border is added back: a box bottom of 500 with a bottom edge of 2 matches a
  // parent client bottom of 502.
  if (box.bottom + state->bottomEdge != client.bottom)
    return false;
  if (state->leftScrollBar)
    return box.left - state->leftEdge == client.left;
  return box.right + state->rightEdge == client.right;
}

LRESULT OnNcPaint(SkinScrollWindow * state, HWND window, WPARAM wParam, LPARAM lParam)
{
  HDC dc = GetWindowDC(window);
  bool skinned = false;
  // DrawBar comes before the "|| skinned" so every shown bar is drawn, even after one has already
  // reported a skin.
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    if (!BarOf(state, bar)->shown)
      continue;
    int pressed = tracking.window == window && tracking.bar == bar ? tracking.shownPart : -1;
    skinned = DrawBar(state, window, dc, bar, pressed) || skinned;
  }
  // The bars come first; then the saved procedure paints the rest of the frame without its own
  // bars.
  LRESULT result = CallWithoutBars(state, window, WM_NCPAINT, wParam, lParam);
  if (state->horizontal.shown && state->vertical.shown) {
    RECT horizontal = {}, vertical = {}, windowRect = {};
    SkinGetHorzBarRect(state, window, &horizontal);
    SkinGetVertBarRect(state, window, &vertical);
    // The corner square lies across from the vertical bar's width and the horizontal bar's height.
    RECT box = { vertical.left, horizontal.top, vertical.right, horizontal.bottom };
    // The size box gets a grip only when it sits in the parent's bottom corner. skinned makes the
    // box match the bars.
    bool grip = IsInParentCorner(state, window, box);
    GetWindowRect(window, &windowRect);
    // The box is moved from screen coordinates to the coordinates of the window DC.
    OffsetRect(&box, -windowRect.left, -windowRect.top);
    SkinDrawScrollSizeBox(window, dc, box, skinned, grip);
  }
  ReleaseDC(window, dc);
  return result;
}

void RepaintBars(HWND window)
{
  // A wParam of 1 asks for the whole frame. SendMessageW repaints before returning.
  SendMessageW(window, WM_NCPAINT, 1, 0);
}

void OnNcMouseMove(SkinScrollWindow * state, HWND window, WPARAM hit)
{
  if (hit != HTHSCROLL && hit != HTVSCROLL)
    return;
  tracking.window = window;
  int bar = hit == HTHSCROLL ? SB_HORZ : SB_VERT;
  // Moving within the bar that is already hot changes nothing here; the hover timer follows the
  // part.
  if (bar == tracking.hotBar)
    return;
  tracking.hotPart = -1;
  SkinGetScrollBarRect(state, bar, window, &tracking.hotRect);
  tracking.hotBar = bar;
  SetTimer(window, HotTimer, HotPeriod, nullptr);
  RepaintBars(window);
}

LRESULT OnNcLButtonDown(SkinScrollWindow * state, HWND window, WPARAM hit, LPARAM lParam)
{
  if (hit != HTHSCROLL && hit != HTVSCROLL) {
    // A press outside the bars clears any stale part, so the later mouse messages pass through.
    tracking.part = -1;
    return CallSaved(state, window, WM_NCLBUTTONDOWN, hit, lParam);
  }
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  tracking.window = window;
  tracking.bar = hit == HTHSCROLL ? SB_HORZ : SB_VERT;
  tracking.scrollMessage = hit == HTHSCROLL ? WM_HSCROLL : WM_VSCROLL;
  int part = HitTestBar(state, window, tracking.bar, point);
  SkinScrollBar * bar = BarOf(state, tracking.bar);
  // A press on a disabled arrow is swallowed, with no capture taken.
  if ((part == SB_LINEUP && (bar->flags & SkinScrollBar::FirstArrowOff)) ||
      (part == SB_LINEDOWN && (bar->flags & SkinScrollBar::SecondArrowOff)))
    return 0;
  if (part == -1)
    return CallSaved(state, window, WM_NCLBUTTONDOWN, hit, lParam);
  bool horizontal = tracking.bar == SB_HORZ;
  if (part == SB_THUMBTRACK) {
    if (!SkinIsScrollBarActive(bar))
      return 0;
    RECT rect = {};
    SkinGetScrollBarRect(state, tracking.bar, window, &rect);
    SkinCalcThumb(rect, bar, &tracking.thumbSize, &tracking.thumbStart);
    state->thumbTracking = 1;
    tracking.thumbBounds = rect;
    // nTrackPos starts at the current position and follows the drag in DragThumb.
    bar->info.nTrackPos = bar->info.nPos;
    POINT along = horizontal ? MirroredPoint(window, point) : point;
    // Horizontal bars measure along the mirrored x. A mouse x of 130 over a thumb starting at 120
    // gives an offset of 10.
    tracking.mouseOffset = (horizontal ? along.x : along.y) - tracking.thumbStart;
    tracking.thumbStartAtPress = tracking.thumbStart;
    tracking.lastPosition = -bar->info.nPos;
    tracking.part = tracking.shownPart = SB_THUMBTRACK;
    RedrawBar(state, window, tracking.bar, SB_THUMBTRACK);
    SetCapture(window);
    return 0;
  }
  if (SkinIsScrollBarActive(bar)) {
    tracking.part = tracking.shownPart = part;
    // The first step is sent at once; the delay timer and then the repeat timer send the next
    // ones.
    SendScroll(window, WORD(part));
    RedrawBar(state, window, tracking.bar, part);
    tracking.scrollTimer = SetTimer(window, DelayTimer, DelayPeriod, nullptr) ? DelayTimer : 0;
  }
  // Capture sends the mouse moves and button release to this window even when they happen outside
  // the bar.
  SetCapture(window);
  return 0;
}

void DragThumb(SkinScrollWindow * state, HWND window, POINT point)
{
  bool horizontal = tracking.bar == SB_HORZ;
  SkinScrollBar * bar = BarOf(state, tracking.bar);
  RECT snap = tracking.thumbBounds;
  InflateRect(&snap, horizontal ? SnapAlong : SnapAcross, horizontal ? SnapAcross : SnapAlong);
  int arrow = SkinGetScrollMetric(bar, SkinScrollArrowLength);
  // The thumb moves between the two arrows.
  int trackStart = (horizontal ? tracking.thumbBounds.left : tracking.thumbBounds.top) + arrow;
  int trackEnd = (horizontal ? tracking.thumbBounds.right : tracking.thumbBounds.bottom) - arrow;
  if (PtInRect(&snap, point)) {
    int wanted = (horizontal ? point.x : point.y) - tracking.mouseOffset;
    // The thumb start is clamped to [trackStart, trackEnd - thumbSize]. With a track of 117..383
    // and a thumb of 40, a wanted start of 390 becomes 343.
    tracking.thumbStart = std::max(std::min(wanted, trackEnd - tracking.thumbSize), trackStart);
  }
  else {
    tracking.thumbStart = tracking.thumbStartAtPress;
  }

  RECT track = horizontal ? RECT{ trackStart, tracking.thumbBounds.top, trackEnd, tracking.thumbBounds.bottom }
                          : RECT{ tracking.thumbBounds.left, trackStart, tracking.thumbBounds.right, trackEnd };
  RECT windowRect = {};
  GetWindowRect(window, &windowRect);
  // The track is drawn in window DC coordinates, and the thumb is given relative to the track's
  // start.
  OffsetRect(&track, -windowRect.left, -windowRect.top);
  HDC dc = GetWindowDC(window);
  SkinDrawScrollTrack(bar, window, dc, track, tracking.thumbStart - trackStart, tracking.thumbSize);
  ReleaseDC(window, dc);

  const SCROLLINFO & info = bar->info;
  int span = info.nMax - info.nMin;
  int travel = trackEnd - trackStart - tracking.thumbSize;
  int position = tracking.thumbStart - trackStart;
  // Pixels become range units over span - nPage + 1 steps. With nMin 0, nMax 99 and nPage 10 that
  // is 90; with a travel of 226, an offset of 113 gives 45.
  if (span > 0)
    position = travel > 0 ? MulDiv(position, span - int(info.nPage) + 1, travel) : 0;
  // Counted from the start of the range, as the application expects.
  position += info.nMin;
  if (position != tracking.lastPosition) {
    bar->info.nTrackPos = position;
    SendScroll(window, SB_THUMBTRACK, position);
  }
  tracking.lastPosition = position;
}

LRESULT OnMouseMove(SkinScrollWindow * state, HWND window, WPARAM wParam, LPARAM lParam)
{
  if (tracking.window != window || tracking.part == -1)
    return CallSaved(state, window, WM_MOUSEMOVE, wParam, lParam);
  // GetMessagePos gives screen coordinates, which the hit tests and the drag use, while lParam is
  // in client coordinates.
  DWORD position = GetMessagePos();
  POINT point = { GET_X_LPARAM(position), GET_Y_LPARAM(position) };
  if (state->thumbTracking) {
    // DragThumb expects a horizontal point already mirrored.
    DragThumb(state, window, tracking.bar == SB_HORZ ? MirroredPoint(window, point) : point);
    return 0;
  }
  int under = HitTestBar(state, window, tracking.bar, point);
  // The pressed part shows as pressed only while the mouse is over it; the bar is redrawn only
  // when that changes.
  int shown = under == tracking.part ? under : -1;
  if (shown != tracking.shownPart) {
    tracking.shownPart = shown;
    RedrawBar(state, window, tracking.bar, shown);
  }
  return 0;
}

LRESULT OnTimer(SkinScrollWindow * state, HWND window, WPARAM id, LPARAM lParam)
{
  if (id == DelayTimer) {
    // The delay timer fires once and is replaced by the repeat timer.
    KillTimer(window, DelayTimer);
    tracking.scrollTimer = SetTimer(window, RepeatTimer, RepeatPeriod, nullptr) ? RepeatTimer : 0;
    return 0;
  }
  if (id == RepeatTimer) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    // Refreshes shownPart from the cursor, so repeats stop while the mouse is off the pressed part
    // and start again when it returns.
    OnMouseMove(state, window, 0, MAKELPARAM(cursor.x, cursor.y));
    if (tracking.shownPart != -1)
      SendScroll(window, WORD(tracking.shownPart));
    return 0;
  }
  if (id == HotTimer) {
    // Hot tracking pauses during a thumb drag.
    if (state->thumbTracking)
      return 0;
    POINT cursor = {};
    GetCursorPos(&cursor);
    POINT mirrored = MirroredPoint(window, cursor);
    // hotRect was taken when the mouse entered the bar; once the mouse leaves it, the hover ends
    // and the timer stops.
    if (!PtInRect(&tracking.hotRect, mirrored)) {
      KillTimer(window, HotTimer);
      tracking.hotBar = -1;
      tracking.hotPart = -1;
      RepaintBars(window);
      return 0;
    }
    // HitTestBar mirrors by itself, so it gets the screen cursor.
    int part = HitTestBar(state, window, tracking.hotBar, cursor);
    if (part != tracking.hotPart) {
      tracking.hotPart = part;
      RedrawBar(state, window, tracking.hotBar, -1);
    }
    return 0;
  }
  return CallSaved(state, window, WM_TIMER, id, lParam);
}

LRESULT OnLButtonUp(SkinScrollWindow * state, HWND window, WPARAM wParam, LPARAM lParam)
{
  if (tracking.window != window || tracking.part == -1)
    return CallSaved(state, window, WM_LBUTTONUP, wParam, lParam);
  ReleaseCapture();
  // Thumb drags run no timer.
  if (tracking.part != SB_THUMBTRACK && tracking.scrollTimer != 0)
    KillTimer(window, tracking.scrollTimer);
  if (state->thumbTracking) {
    SendScroll(window, SB_THUMBPOSITION, tracking.lastPosition);
    state->thumbTracking = 0;
  }
  SendScroll(window, SB_ENDSCROLL);
  int bar = tracking.bar;
  // Cleared before the redraw so the bar is drawn unpressed. scrollMessage is cleared only after
  // the last SendScroll, which needs it.
  tracking.part = tracking.shownPart = tracking.bar = -1;
  tracking.scrollTimer = 0;
  RedrawBar(state, window, bar, -1);
  tracking.scrollMessage = 0;
  return 0;
}

} // namespace

LRESULT CALLBACK SkinScrollBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  SkinScrollWindow * state = SkinGetScrollState(window);
  // Without state there is no saved procedure to call.
  if (state == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_STYLECHANGING:
      // These are the window's own temporary style changes from CallWithoutBars.
      if (state->styleGuard)
        return 0;
      break;
    case WM_STYLECHANGED:
      if (state->styleGuard)
        return 0;
      if (wParam == WPARAM(GWL_EXSTYLE))
        state->leftScrollBar =
          (reinterpret_cast<const STYLESTRUCT *>(lParam)->styleNew & WS_EX_LEFTSCROLLBAR) ? 1 : 0;
      break;
    case WM_NCDESTROY: {
      // Read before SkinRemoveScrollBars, so the forwarding call doesn't go through state
      // afterwards.
      WNDPROC saved = state->savedProc;
      // A tracking record for this window is cleared, so it holds no handle once the window is
      // gone.
      if (tracking.window == window)
        tracking = Tracking();
      SkinRemoveScrollBars(window);
      return CallWindowProcW(saved, window, message, wParam, lParam);
    }
    case WM_NCCALCSIZE:
      return OnNcCalcSize(state, window, wParam, lParam);
    case WM_NCHITTEST:
      return OnNcHitTest(state, window, wParam, lParam);
    case WM_NCPAINT:
      return OnNcPaint(state, window, wParam, lParam);
    case WM_NCMOUSEMOVE:
      // Hover is noted, and the message still reaches the saved procedure.
      OnNcMouseMove(state, window, wParam);
      break;
    case WM_NCLBUTTONDOWN:
      return OnNcLButtonDown(state, window, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      // A double click on a bar acts as a second press.
      if (wParam == HTHSCROLL || wParam == HTVSCROLL)
        return OnNcLButtonDown(state, window, wParam, lParam);
      break;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
      // Right and middle buttons on the bars are swallowed and never reach the saved procedure.
      if (wParam == HTHSCROLL || wParam == HTVSCROLL)
        return 0;
      break;
    case WM_TIMER:
      return OnTimer(state, window, wParam, lParam);
    case WM_MOUSEMOVE:
      return OnMouseMove(state, window, wParam, lParam);
    case WM_LBUTTONUP:
      return OnLButtonUp(state, window, wParam, lParam);
    default:
      break;
  }
  return CallSaved(state, window, message, wParam, lParam);
}
