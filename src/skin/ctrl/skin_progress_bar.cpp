/*
 * Makes a skinned progress bar keep its own range, position and step. After a successful attach, a
 * posted SkinMsgProgressTakeOver copies the control's values into these fields. From then on
 * WindowProc answers the PBM_ messages itself, repaints, and draws the border in WM_NCPAINT.
 * Detach gives the values back to the control. Paint draws the bar off-screen, turned for vertical
 * bars, and copies only the client part.
 */
#include "skin/ctrl/skin_progress_bar.h"

#include "skin/ctrl/turned_canvas.h"
#include "skin/data/list_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_messages.h"

#include <algorithm>

CSkinProgressBar::CSkinProgressBar(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindProgressBar), takenOver(0), step(1), position(0), minimum(0), maximum(0)
{
}

CProgressBarSkinData * CSkinProgressBar::GetProgressSkinData() const
{
  return dynamic_cast<CProgressBarSkinData *>(skinData);
}

WNDPROC CSkinProgressBar::Attach(HWND handle)
{
  // Only a control that was skinned takes the bar's values over.
  WNDPROC previous = CSkinControl::Attach(handle);
  if (previous != nullptr)
    PostMessageW(handle, SkinMsgProgressTakeOver, 0, 0);
  return previous;
}

void CSkinProgressBar::TakeOver()
{
  minimum = int32_t(SendMessageW(window, PBM_GETRANGE, TRUE, 0));
  maximum = int32_t(SendMessageW(window, PBM_GETRANGE, FALSE, 0));
  position = int32_t(SendMessageW(window, PBM_GETPOS, 0, 0));
  // The control reports its step only through the effect of one.
  SendMessageW(window, PBM_SETPOS, WPARAM(minimum), 0);
  SendMessageW(window, PBM_STEPIT, 0, 0);
  // Example: a minimum of 0 and a step of 10 leave the position at 10, so step becomes 10; a
  // difference of zero or less gives 1. The position was saved first, so the probe loses nothing.
  int32_t stepped = int32_t(SendMessageW(window, PBM_GETPOS, 0, 0)) - minimum;
  step = stepped > 0 ? uint32_t(stepped) : 1;
  takenOver = 1;
  // The frame change makes the system recompute and repaint the border, which now goes through
  // PaintBorder.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CSkinProgressBar::Detach()
{
  // The handle is kept in a local so the values can still be sent after the base Detach.
  HWND handle = window;
  CSkinControl::Detach();
  // Values are only ours to give back once they were taken.
  if (!takenOver || !IsWindow(handle))
    return;
  takenOver = 0;
  SendMessageW(handle, PBM_SETRANGE32, WPARAM(minimum), LPARAM(maximum));
  SendMessageW(handle, PBM_SETPOS, WPARAM(position), 0);
  SendMessageW(handle, PBM_SETSTEP, WPARAM(step), 0);
}

void CSkinProgressBar::Redraw()
{
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

void CSkinProgressBar::ClampPosition()
{
  // Example: with a range of 0 to 100, a position of 150 becomes 100 and -5 becomes 0.
  position = std::min(std::max(position, minimum), maximum);
  Redraw();
}

LRESULT CSkinProgressBar::SetRange(int32_t low, int32_t high)
{
  // The old range is returned as two 16-bit words, with the minimum low and the maximum high.
  LRESULT previous = MAKELONG(WORD(minimum), WORD(maximum));
  minimum = low;
  maximum = high;
  ClampPosition();
  return previous;
}

LRESULT CSkinProgressBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == SkinMsgSaveFont)
    return 0;
  if (message == SkinMsgProgressTakeOver) {
    TakeOver();
    return CSkinControl::WindowProc(message, wParam, lParam);
  }
  if (!takenOver)
    return CSkinControl::WindowProc(message, wParam, lParam);
  int32_t previous = position;
  switch (message) {
    case WM_NCPAINT:
      PaintBorder();
      return 0;
    case PBM_SETRANGE:
      return SetRange(LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
      return SetRange(int32_t(wParam), int32_t(lParam));
    case PBM_SETPOS:
      // Compared as unsigned numbers, as the common control does.
      position = int32_t(wParam);
      // Example: with a range of 0 to 200, a wParam of 250 gives 200. A negative wParam, read as
      // unsigned, is above a non-negative maximum and also gives 200.
      if (uint32_t(position) > uint32_t(maximum))
        position = maximum;
      if (uint32_t(position) < uint32_t(minimum))
        position = minimum;
      Redraw();
      return previous;
    case PBM_DELTAPOS:
      position = int32_t(std::min(int64_t(position) + int32_t(wParam), int64_t(maximum)));
      Redraw();
      return previous;
    case PBM_STEPIT:
      // Stops at the end instead of wrapping round to the start.
      position = int32_t(std::min(int64_t(position) + int32_t(step), int64_t(maximum)));
      Redraw();
      return previous;
    case PBM_SETSTEP: {
      uint32_t old = step;
      step = uint32_t(wParam);
      return LRESULT(old);
    }
    case PBM_GETRANGE:
      if (lParam != 0) {
        auto * range = reinterpret_cast<PBRANGE *>(lParam);
        range->iLow = minimum;
        range->iHigh = maximum;
      }
      // When a structure is given, it gets both limits. The return is the low limit for a nonzero
      // wParam, else the high one.
      return wParam ? minimum : maximum;
    case PBM_GETPOS:
      return position;
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR:
      // Colours come from the skin, so colour changes are ignored and the default colour is
      // reported.
      return LRESULT(CLR_DEFAULT);
    default:
      return CSkinControl::WindowProc(message, wParam, lParam);
  }
}

void CSkinProgressBar::PaintBorder()
{
  CProgressBarSkinData * data = GetProgressSkinData();
  if (data == nullptr)
    return;
  RECT outer = GetWindowSize(), client = {};
  GetClientRect(window, &client);
  // Border widths are half the difference between window and client size, taken as equal on both
  // sides. Example: a window 104 wide with a client 100 wide gives 2.
  int dx = (outer.right - client.right) / 2, dy = (outer.bottom - client.bottom) / 2;
  HDC dc = GetWindowDC();
  SkinDrawImageFramePart(data->GetOwner(), dc, outer, RECT{ dx, dy, dx, dy }, data->background, data->color1, true,
                         SkinIsRtlWindow(window) != 0);
  ReleaseDC(dc);
}

void CSkinProgressBar::DrawBar(HDC dc, const RECT & rect)
{
  CProgressBarSkinData * data = GetProgressSkinData();
  if (data == nullptr)
    return;
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  SkinDrawImageFrame(skin, dc, rect, data->background, data->color1, true, mirror);
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (maximum == minimum || width <= 0 || height <= 0)
    return;
  // Example: a range of 0 to 200, a position of 50 and a width of 120 give 30 filled pixels. The
  // result is clamped to between 0 and the width.
  double done = (double(position) - minimum) * width / (double(maximum) - minimum);
  int filled = int(std::min(std::max(done, 0.0), double(width)));
  if (filled == 0)
    return;
  RECT bar = { rect.left, rect.top, rect.left + filled, rect.bottom };
  auto drawFitted = [&] {
    // An empty bar image is drawn as a fill in color2; otherwise the image is drawn with keyColor
    // left out.
    if (SkinImagePartIsEmpty(data->bar))
      SkinDrawImageFrame(skin, dc, bar, data->bar, data->color2, true, mirror);
    else
      SkinDrawImageFrameKeyed(skin, dc, bar, data->bar, keyColor, mirror);
  };
  int blockWidth = data->bar.source.right - data->bar.source.left;
  switch (data->values[1]) {
    case Fitted:
      drawFitted();
      return;
    case Clipped: {
      // The bar is drawn at full width and only its first filled columns are copied, so the image
      // is cut rather than squeezed.
      CBitmapDC whole(dc, width, height);
      SkinDrawImageFrame(skin, whole, RECT{ 0, 0, width, height }, data->bar, data->color2, true, mirror);
      HBITMAP bitmap = whole.DetachBitmap();
      SkinDrawTransparentBitmap(dc, rect.left, rect.top, filled, height, bitmap, 0, 0, keyColor, nullptr);
      DeleteObject(bitmap);
      return;
    }
    case Blocks:
      // A bar image without width gives no block size: one unbroken bar.
      if (blockWidth <= 0) {
        drawFitted();
        return;
      }
      // Only whole blocks are drawn. Example: 30 filled pixels and blocks 8 wide give 3 blocks,
      // covering 24 pixels.
      for (int block = 0; block < filled / blockWidth; ++block) {
        RECT piece = { rect.left + block * blockWidth, rect.top, rect.left + (block + 1) * blockWidth, rect.bottom };
        SkinDrawImageFrameKeyed(skin, dc, piece, data->bar, keyColor, mirror);
      }
      return;
    default:
      return;
  }
}

void CSkinProgressBar::Paint(HDC dc)
{
  RECT outer = GetWindowSize(), client = {};
  GetClientRect(window, &client);
  CBitmapDC whole(dc, outer.right, outer.bottom);
  // A vertical bar is drawn horizontally on the turned canvas and then turned by 270 degrees into
  // the off-screen bitmap.
  if (GetWindowLongW(window, GWL_STYLE) & PBS_VERTICAL) {
    CTurnedCanvas canvas(dc, outer);
    DrawBar(canvas, canvas.GetRect());
    canvas.DrawTurned(whole, 270);
  }
  else {
    DrawBar(whole, outer);
  }
  // Only the client part is copied, offset by the border width, so the border drawn by PaintBorder
  // is not painted over.
  BitBlt(dc, 0, 0, client.right, client.bottom, whole, (outer.right - client.right) / 2,
         (outer.bottom - client.bottom) / 2, SRCCOPY);
}
