/*
 * Skins a month calendar. Paint draws the skin's background, lets the calendar print its own days
 * over it, then draws the previous and next title buttons from skin images. The button rectangles
 * are found on attach and again after every resize. The pressed field, set by mouse messages,
 * selects the pressed image for the held button. SkinMsgControlSkinUpdate routes to ApplyColors,
 * which hands the skin's six colours to the calendar.
 */
#include "skin/ctrl/skin_month_cal.h"

#include "skin/data/bar_data.h"
#include "skin/draw/skin_draw.h"
#include "skin/system/system_routines.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

CSkinMonthCal::CSkinMonthCal(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindMonthCalendar), previousButton{}, nextButton{}, pressed(NonePressed)
{
}

WNDPROC CSkinMonthCal::Attach(HWND handle)
{
  WNDPROC previous = CSkinControl::Attach(handle);
  if (previous == nullptr)
    return nullptr;
  // Only a calendar that was attached gets its button rectangles and a skin update.
  SkinFindMonthCalButtons(handle, &previousButton, &nextButton);
  PostSkinUpdate();
  return previous;
}

CSkinData * CSkinMonthCal::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinControl::SetSkinData(data);
  PostSkinUpdate();
  return previous;
}

LRESULT CSkinMonthCal::ApplyColors()
{
  auto * data = dynamic_cast<CMonthCalSkinData *>(skinData);
  // Returns 0 when not attached or without month calendar data, and 1 once the colours are set.
  if (window == nullptr || data == nullptr)
    return 0;
  SendMessageW(window, MCM_SETCOLOR, MCSC_BACKGROUND, LPARAM(data->color1));
  SendMessageW(window, MCM_SETCOLOR, MCSC_MONTHBK, LPARAM(data->monthBackground));
  SendMessageW(window, MCM_SETCOLOR, MCSC_TEXT, LPARAM(data->color2));
  SendMessageW(window, MCM_SETCOLOR, MCSC_TITLEBK, LPARAM(data->titleBackground));
  SendMessageW(window, MCM_SETCOLOR, MCSC_TITLETEXT, LPARAM(data->titleText));
  SendMessageW(window, MCM_SETCOLOR, MCSC_TRAILINGTEXT, LPARAM(data->trailingText));
  return 1;
}

void CSkinMonthCal::DrawButton(HDC dc, const SkinImageFrame & image, const SkinImageFrame & fallback,
                               const SkinImageFrame & disabled, const RECT & rect)
{
  const SkinImageFrame * chosen = nullptr;
  // Example: an enabled calendar whose pressed image is empty draws the normal image. A disabled
  // one without a disabled image draws whichever image was passed first.
  if (IsWindowEnabled(window))
    chosen = SkinImagePartIsEmpty(image) ? &fallback : &image;
  else
    chosen = SkinImagePartIsEmpty(disabled) ? &image : &disabled;
  SkinDrawImageFrameKeyed(skinData->GetOwner(), dc, rect, *chosen, keyColor, false);
}

void CSkinMonthCal::Paint(HDC dc)
{
  auto * data = dynamic_cast<CMonthCalSkinData *>(skinData);
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  SkinDrawImageFrame(data->GetOwner(), dc, client, data->background, data->color1, true, false);
  // The calendar paints into the same DC after the background, so the buttons drawn next stay on
  // top.
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  const SkinImageFrame * buttons = data->buttons;
  DrawButton(dc,
             buttons[pressed == PreviousPressed ? CMonthCalSkinData::PreviousPressed
                                                : CMonthCalSkinData::PreviousNormal],
             buttons[CMonthCalSkinData::PreviousNormal], buttons[CMonthCalSkinData::PreviousDisabled],
             previousButton);
  DrawButton(dc,
             buttons[pressed == NextPressed ? CMonthCalSkinData::NextPressed : CMonthCalSkinData::NextNormal],
             buttons[CMonthCalSkinData::NextNormal], buttons[CMonthCalSkinData::NextDisabled], nextButton);
}

int CSkinMonthCal::ButtonAt(LPARAM lParam) const
{
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  if (PtInRect(&previousButton, point))
    return PreviousPressed;
  if (PtInRect(&nextButton, point))
    return NextPressed;
  return NonePressed;
}

// The calendar turns its month quietly; the skin repaints with the button's look.
LRESULT CSkinMonthCal::OnButton(UINT message, WPARAM wParam, LPARAM lParam)
{
  int button = ButtonAt(lParam);
  if (button == NonePressed) {
    pressed = NonePressed;
    return CSkinControl::WindowProc(message, wParam, lParam);
  }
  // Pressing down on a button marks it pressed, and releasing clears it. Either way the calendar's
  // own handling runs through CallQuietly, and the control is redrawn to show the change.
  pressed = message == WM_LBUTTONDOWN ? button : NonePressed;
  LRESULT result = CallQuietly(message, wParam, lParam);
  Redraw();
  return result;
}

LRESULT CSkinMonthCal::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_SIZE: {
      if (skinData == nullptr)
        break;
      LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
      // Resizing moves the title buttons, so they are found again after the calendar has laid
      // itself out. Without skin data the resize goes straight to the base.
      SkinFindMonthCalButtons(window, &previousButton, &nextButton);
      return result;
    }
    case WM_MOUSEMOVE: {
      if (!(wParam & MK_LBUTTON))
        break;
      LRESULT result = CallQuietly(message, wParam, lParam);
      // While the left button is held, pressed follows the pointer: leaving the button shows it
      // raised, and coming back shows it pressed again.
      pressed = ButtonAt(lParam);
      return result;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return OnButton(message, wParam, lParam);
    case SkinMsgControlSkinUpdate:
      return ApplyColors();
    default:
      break;
  }
  return CSkinControl::WindowProc(message, wParam, lParam);
}
