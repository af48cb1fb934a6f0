/*
 * Window and monitor geometry built on GetWindowRect, GetWindowLongW and the monitor functions,
 * with no state of its own.
 */
#include "skin/draw/screen_geometry.h"

namespace {

RECT * MonitorRect(HMONITOR monitor, RECT * out, BOOL workArea)
{
  // When GetMonitorInfoW fails, out keeps whatever the caller put there, and it is still returned.
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info))
    *out = workArea ? info.rcWork : info.rcMonitor;
  return out;
}

} // namespace

int SkinIsRtlWindow(HWND window)
{
  return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? 1 : 0;
}

int * SkinMirrorX(HWND window, int * x)
{
  if (!SkinIsRtlWindow(window))
    return nullptr;
  // Mirrors across the window's screen rectangle: with the window at 100..500, x 150 becomes 450.
  RECT rect;
  GetWindowRect(window, &rect);
  *x = rect.right + rect.left - *x;
  return x;
}

void SkinMirrorRect(HWND window, RECT * rect)
{
  if (!SkinIsRtlWindow(window))
    return;
  RECT bounds;
  GetWindowRect(window, &bounds);
  // left is saved because rect->left is overwritten before the new right is computed.
  LONG left = rect->left;
  rect->left = bounds.right + bounds.left - rect->right;
  rect->right = bounds.right + bounds.left - left;
}

RECT * SkinGetMonitorRect(HWND window, RECT * out, BOOL workArea)
{
  return MonitorRect(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), out, workArea);
}

RECT * SkinGetMonitorRectFromPoint(int x, int y, RECT * out, BOOL workArea)
{
  POINT point = { x, y };
  return MonitorRect(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), out, workArea);
}

RECT * SkinGetMonitorRectFromRect(const RECT * rect, RECT * out, BOOL workArea)
{
  return MonitorRect(MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), out, workArea);
}

void SkinFitRectInside(const RECT * bounds, RECT * rect)
{
  LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
  LONG left = rect->left, top = rect->top;
  // The right edge is clamped before the left, so the left bound wins. In bounds 0..800, a
  // 200-wide rectangle at 700 moves to 600..800, and a 900-wide one to 0..900.
  if (left > bounds->right - width)
    left = bounds->right - width;
  if (left < bounds->left)
    left = bounds->left;
  if (top > bounds->bottom - height)
    top = bounds->bottom - height;
  if (top < bounds->top)
    top = bounds->top;
  rect->left = left;
  rect->top = top;
  rect->right = left + width;
  rect->bottom = top + height;
}
