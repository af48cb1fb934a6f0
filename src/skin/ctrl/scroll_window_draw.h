// Painting of the skinned scroll bars of windows: from the current skin's
// scroll-bar object when it has one, else in the system's style.
#pragma once

#include "skin/ctrl/scroll_window.h"

// What the painter is asked to draw (custom-draw style).
struct SkinScrollBarDrawItem
{
  enum Stage : DWORD { PrePaint = 1, PostPaint = 2, ItemPrePaint = 0x10001 };
  enum State : UINT { Pressed = 1, Disabled = 4, Normal = 32, Hot = 64 };
  enum Bar { Horizontal = 0, Vertical = 1, SizeBox = 3 };
  static const int Notification = -4095;

  HWND window;
  UINT controlId;
  int code;
  DWORD stage;
  HDC dc;
  RECT rect;
  int part;
  UINT itemState;
  int bar;
  int rightToLeft;
};

// The skin's painter: 4 (default drawing skipped) when the current skin has
// a scroll-bar object, else 0.
LRESULT SkinScrollBarCustomDraw(UINT controlId, SkinScrollBarDrawItem * item);

// Draws one bar at the rectangle (window coordinates of the DC); the part
// shown pressed, or -1; the hot part for flat hot-tracking bars, or -1.
// True when the skin drew it.
bool SkinDrawScrollBar(const SkinScrollBar * bar, HWND window, HDC dc, const RECT & rect, int pressedPart,
                       int hotPart);
// The same for a bar of a window with the state, at its place in the
// window's device context.
bool SkinDrawWindowScrollBar(const SkinScrollWindow * state, HWND window, HDC dc, int bar, int pressedPart,
                             int hotPart);
// The bar's track only (page areas and thumb), for a thumb being dragged.
void SkinDrawScrollTrack(const SkinScrollBar * bar, HWND window, HDC dc, const RECT & track, int thumbStart,
                         int thumbSize);
// The corner where both bars meet.
void SkinDrawScrollSizeBox(HWND window, HDC dc, const RECT & rect, bool skinned, bool grip);
