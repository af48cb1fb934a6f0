// Vertical controls draw the skin's horizontal artwork turned: painted into
// a canvas as wide as the target is high, then rotated into the target.
#pragma once

#include "skin/draw/bitmap_dc.h"

class CTurnedCanvas : public CBitmapDC
{
  public:
    // A canvas for the target rectangle with width and height exchanged.
    CTurnedCanvas(HDC reference, const RECT & target);

    // The canvas's own rectangle, at the origin.
    RECT GetRect() const;
    // Rotates the canvas by the angle and draws it into the target.
    void DrawTurned(HDC dc, double degrees);
    // The same leaving out the key colour.
    void DrawTurnedKeyed(HDC dc, double degrees, COLORREF key);

  private:
    RECT target;
};
