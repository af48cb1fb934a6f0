// Screen geometry for placing popups, tooltips and drop-downs: mirroring for
// right-to-left windows, monitor and work-area rectangles, and keeping a
// rectangle inside bounds.
#pragma once

#include "pbase/core/platform.h"

// 1 when the window lays out right to left (WS_EX_LAYOUTRTL), else 0.
int SkinIsRtlWindow(HWND window);
// Mirrors x across the window rectangle of a right-to-left window and
// returns the pointer; null (x unchanged) for any other window.
int * SkinMirrorX(HWND window, int * x);
void SkinMirrorRect(HWND window, RECT * rect);

// The nearest monitor's work area (flag set) or whole rectangle; returns out.
RECT * SkinGetMonitorRect(HWND window, RECT * out, BOOL workArea);
RECT * SkinGetMonitorRectFromPoint(int x, int y, RECT * out, BOOL workArea);
RECT * SkinGetMonitorRectFromRect(const RECT * rect, RECT * out, BOOL workArea);

// Moves the rectangle inside the bounds without resizing it; a rectangle
// larger than the bounds lies on their left or top edge.
void SkinFitRectInside(const RECT * bounds, RECT * rect);
