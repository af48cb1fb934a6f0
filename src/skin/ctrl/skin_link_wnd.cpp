/*
 * Paints a link control by letting it draw itself into an off-screen bitmap filled with the window
 * colour. That bitmap is then laid over a skinned background, with the window colour made
 * transparent. WindowProc routes WM_PAINT here and returns 1. Without control skin data the
 * default painting runs.
 */
#include "skin/ctrl/skin_link_wnd.h"

#include "skin/data/control_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/skin_draw.h"

CSkinLinkWnd::CSkinLinkWnd(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindLinkWnd)
{
}

void CSkinLinkWnd::OnPaint()
{
  auto * data = dynamic_cast<CControlSkinData *>(skinData);
  if (data == nullptr) {
    CSkinWnd::WindowProc(WM_PAINT, 0, 0);
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client = {};
  GetClientRect(window, &client);
  {
    CBitmapDC background(dc, client.right, client.bottom);
    CBitmapDC content(dc, client.right, client.bottom);
    COLORREF windowColor = GetSysColor(COLOR_WINDOW);
    SkinFillRect(content, client, windowColor);
    CSkinWnd::WindowProc(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(content.GetDC()), PRF_CLIENT);
    auto * staticData = dynamic_cast<CStaticSkinData *>(data);
    if (staticData != nullptr && staticData->parentBackground)
      PaintBackgroundWindow(background);
    else
      SkinDrawImageFrame(data->GetOwner(), background, client, data->background, data->color1, true, false);
    HBITMAP drawn = content.DetachBitmap();
    // Pixels the control left in the window colour let the background show through.
    SkinDrawTransparentBitmap(background, client.left, client.top, client.right, client.bottom, drawn, 0, 0,
                              windowColor, nullptr);
    DeleteObject(drawn);
    BitBlt(dc, client.left, client.top, client.right, client.bottom, background, client.left, client.top, SRCCOPY);
  }
  EndPaint(window, &paint);
}

LRESULT CSkinLinkWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_PAINT) {
    OnPaint();
    return 1;
  }
  return CSkinControl::WindowProc(message, wParam, lParam);
}
