// Skinned scroll bars of ordinary windows: each window keeps its own copy of
// both bars' state (found through the window property "SkinSBSubclassPtr")
// and is subclassed by SkinScrollBarWindowProc, which lays the bars out in
// the non-client area, paints them and tracks the mouse. The functions here
// stand in for the system's scroll functions for such windows.
#pragma once

#include "pbase/core/platform.h"

#include <cstdint>

extern const wchar_t SkinScrollStateProperty[];  // "SkinSBSubclassPtr"

// One bar of a window.
struct SkinScrollBar
{
  enum Flag : uint32_t { FirstArrowOff = 1, SecondArrowOff = 2, ThumbAlways = 4, Wanted = 8 };
  enum Style : uint32_t { Normal3D = 0, Flat = 1, FlatHot = 2 };

  uint32_t flags;
  uint32_t shown;         // the last frame calculation gave the bar room
  SCROLLINFO info;
  int32_t arrowLength;    // negative n: n times the system size
  int32_t thickness;      // likewise
  uint32_t barType;       // 0 horizontal, 1 vertical
  uint32_t style;
  uint32_t minThumbSize;
};

struct SkinScrollWindow
{
  WNDPROC savedProc;
  SkinScrollBar horizontal;
  SkinScrollBar vertical;
  uint32_t thumbTracking;
  uint32_t leftScrollBar;  // WS_EX_LEFTSCROLLBAR: the vertical bar on the left
  int32_t leftEdge;
  int32_t rightEdge;
  int32_t topEdge;
  int32_t bottomEdge;
  uint32_t styleGuard;     // the engine itself changes the style
};

LRESULT CALLBACK SkinScrollBarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Attaching and detaching.
int SkinInitScrollBars(HWND window);
HRESULT SkinRemoveScrollBars(HWND window);
BOOL SkinHasScrollBarState(HWND window);
SkinScrollWindow * SkinGetScrollState(HWND window);
SkinScrollBar * SkinGetScrollBar(HWND window, int bar);
SCROLLINFO * SkinGetScrollBarInfo(HWND window, int bar);
BOOL SkinIsThumbTracking(HWND window);

// Settings; 0 for a window without the state or a refused value.
BOOL SkinSetScrollBarArrowSize(HWND window, int bar, int length, int thickness);
BOOL SkinSetScrollBarStyle(HWND window, int bar, int style);
BOOL SkinSetScrollBarMinThumbSize(HWND window, int bar, int size);
void SkinRedrawNonClient(HWND window, BOOL frameChanged);

// The system's scroll functions, for windows with the state.
BOOL SkinEnableScrollBar(HWND window, UINT bar, UINT arrows);
BOOL SkinGetScrollInfo(HWND window, int bar, SCROLLINFO * info);
int SkinGetScrollPos(HWND window, int bar);
BOOL SkinGetScrollRange(HWND window, int bar, int * minimum, int * maximum);
int SkinSetScrollPos(HWND window, int bar, int position, BOOL redraw);
BOOL SkinSetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
int SkinSetScrollInfo(HWND window, int bar, const SCROLLINFO * info, BOOL redraw);
// The same without showing or hiding the bar; a redraw paints the one bar at once.
int SkinSetScrollInfoDirect(HWND window, int bar, const SCROLLINFO * info, BOOL redraw);
BOOL SkinShowScrollBar(HWND window, int bar, BOOL show);

// Geometry shared by painting, hit testing and tracking.
enum SkinScrollMetric { SkinScrollArrowLength = 0, SkinScrollThickness = 1 };
int SkinGetScrollMetric(const SkinScrollBar * bar, int which);
bool SkinCanScroll(const SkinScrollBar * bar);
bool SkinIsScrollBarActive(const SkinScrollBar * bar);
// Bar rectangles in screen coordinates.
void SkinGetHorzBarRect(const SkinScrollWindow * state, HWND window, RECT * out);
void SkinGetVertBarRect(const SkinScrollWindow * state, HWND window, RECT * out);
void SkinGetScrollBarRect(const SkinScrollWindow * state, int bar, HWND window, RECT * out);
void SkinCalcThumb(const RECT & barRect, const SkinScrollBar * bar, int * thumbSize, int * thumbStart);
// The part under a screen point: 0, 1 arrows, 2, 3 page areas, 5 thumb, -1 none.
int SkinHitTestHorzBar(const RECT & barRect, const SkinScrollBar * bar, POINT point);
int SkinHitTestVertBar(const RECT & barRect, const SkinScrollBar * bar, POINT point, HWND window);
