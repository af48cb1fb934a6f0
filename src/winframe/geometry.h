// Points, sizes and rectangles as the window classes pass them: the system's
// own structures with a few conveniences.
#pragma once

#include "pbase/core/platform.h"

class CPoint : public POINT
{
  public:
    CPoint() : POINT{0, 0} { }
    CPoint(int x, int y) : POINT{x, y} { }
    // The low word is x and the high word is y, each sign-extended through short, so a low word of
    // 0xFFFF gives x = -1 for points left of the window.
    explicit CPoint(LPARAM packed)
      : POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))}
    {
    }
};

class CSize : public SIZE
{
  public:
    CSize() : SIZE{0, 0} { }
    CSize(int cx, int cy) : SIZE{cx, cy} { }
};

class CRect : public RECT
{
  public:
    CRect() : RECT{0, 0, 0, 0} { }
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} { }
    CRect(const RECT & rect) : RECT(rect) { }

    // Negative when the rectangle is not normalised, for example left 10 and right 4 gives -6.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    bool IsRectEmpty() const { return ::IsRectEmpty(this) != FALSE; }
    bool PtInRect(POINT point) const { return ::PtInRect(this, point) != FALSE; }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }

    // These conversions let a CRect go straight to system calls that take RECT pointers.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
