/*
 * Provides a canvas whose width and height are those of the target exchanged, so horizontal
 * artwork can be painted into it and then turned into a vertical target. Both draw methods copy
 * the canvas bitmap into a DIB image and rotate it. They draw only when the rotation succeeds.
 */
#include "skin/ctrl/turned_canvas.h"

#include "skin/draw/skin_draw.h"
#include "skin/image/dib_image.h"

namespace {

int Width(const RECT & rect) { return rect.right - rect.left; }
int Height(const RECT & rect) { return rect.bottom - rect.top; }

} // namespace

// For a target 20 wide and 100 high the canvas is 100 wide and 20 high, matching GetRect.
CTurnedCanvas::CTurnedCanvas(HDC reference, const RECT & target)
  : CBitmapDC(reference, Height(target), Width(target)), target(target)
{
}

RECT CTurnedCanvas::GetRect() const
{
  return RECT{ 0, 0, Height(target), Width(target) };
}

void CTurnedCanvas::DrawTurned(HDC dc, double degrees)
{
  CDibImage image;
  image.CreateFromHBITMAP(GetBitmap());
  if (image.Rotate(degrees))
    image.Draw(dc, target.left, target.top, -1, -1, &target);
}

void CTurnedCanvas::DrawTurnedKeyed(HDC dc, double degrees, COLORREF key)
{
  CDibImage image;
  image.CreateFromHBITMAP(GetBitmap());
  if (image.Rotate(degrees))
    SkinDrawImageKeyed(dc, image, target, key);
}
