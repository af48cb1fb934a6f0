/*
 * Paints a control's non-client area in two steps. First the control paints inside the window
 * rectangle, shrunk by the border that WS_EX_CLIENTEDGE, WS_EX_DLGMODALFRAME and WS_EX_STATICEDGE
 * add up to. Then the skin's framed image is drawn over that border.
 */
#include "skin/ctrl/control_border.h"

#include "skin/data/control_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"

LRESULT SkinPaintControlBorder(HWND window, const CControlSkinData & data,
                               const std::function<LRESULT(WPARAM region)> & paintInside)
{
  LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  int x = 0, y = 0;
  if (exStyle & WS_EX_CLIENTEDGE) {
    x = GetSystemMetrics(SM_CXEDGE);
    y = GetSystemMetrics(SM_CYEDGE);
  }
  if (exStyle & WS_EX_DLGMODALFRAME) {
    x += GetSystemMetrics(SM_CXDLGFRAME);
    y += GetSystemMetrics(SM_CYDLGFRAME);
  }
  if (exStyle & WS_EX_STATICEDGE) {
    x += 1;
    y += 1;
  }
  RECT inside = {};
  GetWindowRect(window, &inside);
  RECT whole = { 0, 0, inside.right - inside.left, inside.bottom - inside.top };
  InflateRect(&inside, -x, -y);
  HRGN region = CreateRectRgnIndirect(&inside);
  LRESULT result = paintInside(reinterpret_cast<WPARAM>(region));
  DeleteObject(region);
  if (x == 0 && y == 0)
    return result;
  HDC dc = GetWindowDC(window);
  // Only the border ring stays drawable: a 100x40 window with a 2-pixel edge keeps (2,2)-(98,38)
  // clipped out.
  ExcludeClipRect(dc, x, y, whole.right - x, whole.bottom - y);
  SkinDrawImageBorder(data.GetOwner(), dc, whole, data.background, data.color1, false, SkinIsRtlWindow(window) != 0);
  ReleaseDC(window, dc);
  return result;
}
