/*
 * Skins trackbar and up-down controls: the common control keeps its logic, and the skin's slider
 * or spin data is drawn over it. CSkinSlider sets TBS_BOTH while it is attached and puts back the
 * saved style on detach or on a failed attach. It repaints after left-button messages so the
 * picture follows a drag. Its Paint asks the control where the thumb and channel are, then draws
 * background, channel and thumb, turning horizontal artwork through CTurnedCanvas for TBS_VERT.
 * CSkinSpin records in buttonState which half is hot or pressed, and its Paint chooses vertical,
 * horizontal or turned-vertical looks from UDS_HORZ and from what the skin supplies.
 */
#include "skin/ctrl/skin_slider.h"

#include "skin/ctrl/turned_canvas.h"
#include "skin/data/list_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"

#include <windowsx.h>

// savedStyle stays 0 until Attach reads the control's real style.
CSkinSlider::CSkinSlider(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindSlider), savedStyle(0)
{
}

CSliderSkinData * CSkinSlider::GetSliderSkinData() const
{
  // Null when no skin data is set or the data is not slider data; Paint then draws nothing and
  // returns.
  return dynamic_cast<CSliderSkinData *>(skinData);
}

WNDPROC CSkinSlider::Attach(HWND handle)
{
  // The style from before skinning is kept so that Detach, and a failed attach, can put it back
  // unchanged.
  savedStyle = GetWindowLongW(handle, GWL_STYLE);
  SetWindowLongW(handle, GWL_STYLE, savedStyle | TBS_BOTH);
  WNDPROC previous = CSkinControl::Attach(handle);
  // A null previous procedure means the base attach failed, so the style change is undone and the
  // control is left as it was found.
  if (previous == nullptr)
    SetWindowLongW(handle, GWL_STYLE, savedStyle);
  return previous;
}

void CSkinSlider::Detach()
{
  // WS_VISIBLE is added to the restored style, so the control is shown after unskinning even if it
  // was hidden when attached.
  SetWindowLongW(window, GWL_STYLE, savedStyle | WS_VISIBLE);
  CSkinControl::Detach();
}

LRESULT CSkinSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The handle is copied before the base procedure runs because the window may no longer exist
  // when it returns; IsWindow checks this before repainting.
  HWND handle = window;
  LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
  // Only left-button clicks and left-button drags move or press the thumb, so only they force a
  // repaint; plain hovering leaves the picture alone.
  bool repaint = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK ||
                 (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON));
  if (repaint && IsWindow(handle)) {
    // FALSE skips erasing, because Paint covers the whole client area with its own background.
    InvalidateRect(handle, nullptr, FALSE);
    UpdateWindow(handle);
  }
  return result;
}

void CSkinSlider::Paint(HDC dc)
{
  CSliderSkinData * data = GetSliderSkinData();
  if (data == nullptr)
    return;
  RECT client = {}, thumb = {}, channel = {};
  GetClientRect(window, &client);
  // The control computes the thumb and channel positions itself; the skin only draws into them, so
  // range and position handling stay with the common control.
  SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  if (GetWindowLongW(window, GWL_STYLE) & TBS_VERT) {
    PaintVertical(dc, data, client, channel, thumb);
    return;
  }
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // When sliderFlag is set, the background comes from the background window instead of the skin's
  // background image.
  if (data->sliderFlag)
    PaintBackgroundWindow(dc);
  else
    SkinDrawImageFrame(skin, dc, client, data->background, face, true, mirror);
  SkinDrawImageFrame(skin, dc, channel, data->channel, face, true, mirror);
  // The thumb is drawn keyed, so its pixels in keyColor let the channel and background show
  // through.
  SkinDrawImageFrameKeyed(skin, dc, thumb, data->thumb, keyColor, mirror);
}

void CSkinSlider::PaintVertical(HDC dc, CSliderSkinData * data, const RECT & client, const RECT & channel,
                                const RECT & thumb)
{
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The canvas is the client area laid on its side: everything is drawn as for a horizontal
  // slider, then turned 270 degrees onto dc.
  CTurnedCanvas canvas(dc, client);
  if (data->sliderFlag) {
    // The background window paints upright: turned the other way into the canvas.
    CTurnedCanvas background(dc, canvas.GetRect());
    PaintBackgroundWindow(background);
    background.DrawTurned(canvas, 90);
  }
  else {
    SkinDrawImageFrame(skin, canvas, canvas.GetRect(), data->background, face, true, mirror);
  }
  // The channel comes lying down, as the canvas wants it; a control that
  // reports it upright has it laid down here (the inverse of the turn).
  RECT lying = channel;
  // An upright channel is laid down. With client.bottom 100, channel {8,10,12,90} becomes {100-90,
  // 8, 100-10, 12} = {10,8,90,12}: 80 long and 4 thick.
  if (channel.bottom - channel.top > channel.right - channel.left)
    lying = RECT{ client.bottom - channel.bottom, channel.left, client.bottom - channel.top, channel.right };
  SkinDrawImageFrame(skin, canvas, lying, data->channel, face, true, mirror);
  // The turn happens before the thumb is drawn, so the thumb ends up on top of the channel.
  canvas.DrawTurned(dc, 270);
  // Without a dedicated vertical thumb, the horizontal thumb is drawn in its own turned canvas
  // over a keyColor fill and turned keyed; otherwise thumb2 is drawn upright into the thumb
  // rectangle.
  if (SkinImagePartIsEmpty(data->thumb2)) {
    CTurnedCanvas turned(dc, thumb);
    SkinDrawImageFrame(skin, turned, turned.GetRect(), data->thumb, keyColor, true, mirror);
    turned.DrawTurnedKeyed(dc, 270, keyColor);
  }
  else {
    SkinDrawImageFrameKeyed(skin, dc, thumb, data->thumb2, keyColor, mirror);
  }
}

// No half is hot or pressed until the first mouse message arrives.
CSkinSpin::CSkinSpin(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindSpin), buttonState(None)
{
}

CSpinSkinData * CSkinSpin::GetSpinSkinData() const
{
  return dynamic_cast<CSpinSkinData *>(skinData);
}

bool CSkinSpin::HasHorizontalLooks() const
{
  CSkinDataMan * skin = skinData != nullptr ? skinData->GetOwner() : nullptr;
  // Uses the version of the skin that owns the data when there is one, and otherwise the global
  // format version.
  SkinFormatVersion version = skin != nullptr ? skin->GetVersion() : SkinGetFormatVersion();
  // For example, 1.13 gives true, 1.12 gives false, and any 0.x version gives false.
  return version.major != 0 && version.minor > 12;
}

// The client rectangle is split at its midpoint. With a height of 20, y below 10 returns 1 and y
// from 10 to 19 returns 2.
int CSkinSpin::HitTest(int x, int y) const
{
  RECT client = {};
  GetClientRect(window, &client);
  POINT point = { x, y };
  if (!PtInRect(&client, point))
    return 0;
  if (GetWindowLongW(window, GWL_STYLE) & UDS_HORZ)
    return x < (client.left + client.right) / 2 ? 1 : 2;
  return y < (client.top + client.bottom) / 2 ? 1 : 2;
}

LRESULT CSkinSpin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    // buttonState is recomputed from every move, press and release before the base procedure sees
    // the message.
    int half = HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    bool pressed = message == WM_LBUTTONDOWN || (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON));
    if (half == 0)
      buttonState = None;
    else if (pressed)
      buttonState = half == 1 ? FirstPressed : SecondPressed;
    else
      buttonState = half == 1 ? FirstHot : SecondHot;
    // Repaints at once so the hot or pressed look follows the pointer.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  // The message always goes on to the base procedure, so the control keeps its own stepping
  // behaviour.
  return CSkinControl::WindowProc(message, wParam, lParam);
}

void CSkinSpin::OnMouseLeave()
{
  // The hot half is cleared when the pointer leaves, so the next paint shows both buttons in their
  // normal look.
  buttonState = None;
  CSkinControl::OnMouseLeave();
}

void CSkinSpin::DrawButtons(HDC dc, const RECT & first, const RECT & second, Group normal, Group pressed, Group hot,
                            Group disabled)
{
  // Precondition: spin skin data must be set, because data is dereferenced without a check; Paint
  // returns before any drawing path when it is missing.
  CSpinSkinData * data = GetSpinSkinData();
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  // If the skin leaves the wanted state's arrow empty, the same button's arrow from the normal
  // group is used instead.
  auto pick = [&](Group group, bool firstButton) -> const SkinImagePart & {
    const SkinImagePart & wanted = firstButton ? data->states[group].firstArrow : data->states[group].secondArrow;
    const SkinImagePart & plain = firstButton ? data->states[normal].firstArrow : data->states[normal].secondArrow;
    return SkinImagePartIsEmpty(wanted) ? plain : wanted;
  };
  Group firstGroup = normal, secondGroup = normal;
  // Disabled overrides any hot or pressed state for both buttons.
  if (!IsWindowEnabled(window)) {
    firstGroup = secondGroup = disabled;
  }
  else {
    // At most one button leaves the normal group, namely the one that buttonState names.
    switch (buttonState) {
      case FirstPressed: firstGroup = pressed; break;
      case FirstHot: firstGroup = hot; break;
      case SecondPressed: secondGroup = pressed; break;
      case SecondHot: secondGroup = hot; break;
      default: break;
    }
  }
  SkinDrawImagePart(skin, dc, first, pick(firstGroup, true), 0, false, mirror);
  SkinDrawImagePart(skin, dc, second, pick(secondGroup, false), 0, false, mirror);
}

void CSkinSpin::DrawVertical(HDC dc, const RECT & rect)
{
  // The rectangle is split at its midpoint. For top 0 and bottom 21, middle is 10: the first
  // button covers 0 to 10 and the second 10 to 21.
  int middle = (rect.top + rect.bottom) / 2;
  DrawButtons(dc, RECT{ rect.left, rect.top, rect.right, middle }, RECT{ rect.left, middle, rect.right, rect.bottom },
              VerticalNormal, VerticalPressed, VerticalHot, VerticalDisabled);
}

void CSkinSpin::DrawVerticalTurned(HDC dc, const RECT & rect)
{
  // Vertical artwork is drawn on a turned canvas and turned 270 degrees onto the horizontal
  // control.
  CTurnedCanvas canvas(dc, rect);
  DrawVertical(canvas, canvas.GetRect());
  canvas.DrawTurned(dc, 270);
}

void CSkinSpin::DrawHorizontal(HDC dc, const RECT & rect)
{
  // Skins older than the horizontal looks fall back to the turned vertical artwork.
  if (!HasHorizontalLooks()) {
    DrawVerticalTurned(dc, rect);
    return;
  }
  int middle = (rect.left + rect.right) / 2;
  DrawButtons(dc, RECT{ rect.left, rect.top, middle, rect.bottom }, RECT{ middle, rect.top, rect.right, rect.bottom },
              HorizontalNormal, HorizontalPressed, HorizontalHot, HorizontalDisabled);
}

void CSkinSpin::Paint(HDC dc)
{
  CSpinSkinData * data = GetSpinSkinData();
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  if (!(GetWindowLongW(window, GWL_STYLE) & UDS_HORZ)) {
    DrawVertical(dc, client);
    return;
  }
  const SkinSpinState & horizontal = data->states[HorizontalNormal];
  // A horizontal control uses the horizontal groups only if the skin gives at least one normal
  // horizontal arrow; DrawHorizontal still checks the format version as well.
  if (SkinImagePartIsEmpty(horizontal.firstArrow) && SkinImagePartIsEmpty(horizontal.secondArrow))
    DrawVerticalTurned(dc, client);
  else
    DrawHorizontal(dc, client);
}
