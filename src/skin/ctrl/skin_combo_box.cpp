/*
 * Skins a combo box: the skin draws its frame, selected text and drop-down button, and the edit
 * and list parts get the skin's colours through the colour messages. Simple and
 * owner-draw-variable combos are refused at attach and keep their own look. For owner-draw-fixed
 * combos, the control prints its own client area into a bitmap, and the skin's frame and button
 * are composed around it. Button state changes with mouse messages and triggers an immediate
 * redraw. Two cached brushes serve the enabled and disabled/list colours, so switching between
 * them does not recreate a brush each time.
 */
#include "skin/ctrl/skin_combo_box.h"

#include "skin/data/list_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"

#include <windowsx.h>

#include <vector>

CSkinComboBox::CSkinComboBox(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindComboBox), buttonState(ButtonNormal), ownerDraw(0)
{
}

CComboBoxSkinData * CSkinComboBox::GetComboData() const
{
  return dynamic_cast<CComboBoxSkinData *>(skinData);
}

// Returning null leaves the window unskinned. The low two style bits give the combo type, and
// CBS_SIMPLE is refused. The variable-height check comes first, so any ownerDraw flag set here
// means fixed-height owner draw.
WNDPROC CSkinComboBox::Attach(HWND handle)
{
  LONG style = GetWindowLongW(handle, GWL_STYLE);
  if ((style & CBS_OWNERDRAWVARIABLE) != 0 || (style & 3) == CBS_SIMPLE)
    return nullptr;
  ownerDraw = (style & CBS_OWNERDRAWFIXED) != 0 ? 1 : 0;
  return CSkinControl::Attach(handle);
}

RECT CSkinComboBox::GetMargins() const
{
  CComboBoxSkinData * data = GetComboData();
  return data != nullptr ? data->background.margins : RECT{};
}

// The button takes the right edge, with a width equal to the horizontal scroll bar height metric.
// Example: client 120×24, metric 17, margins 2 → {103, 2, 118, 22}.
RECT CSkinComboBox::GetButtonRect() const
{
  RECT client = {}, margins = GetMargins();
  GetClientRect(window, &client);
  return RECT{ client.right - GetSystemMetrics(SM_CYHSCROLL), client.top + margins.top, client.right - margins.right,
               client.bottom - margins.bottom };
}

RECT CSkinComboBox::GetInnerRect() const
{
  RECT client = {}, margins = GetMargins();
  GetClientRect(window, &client);
  return RECT{ client.left + margins.left, client.top + margins.top, client.right - margins.right,
               client.bottom - margins.bottom };
}

// The text area is the inner rect inset by one pixel, ending two pixels before the button. Same
// example → {3, 3, 101, 21}.
RECT CSkinComboBox::GetTextRect() const
{
  RECT client = {}, margins = GetMargins();
  GetClientRect(window, &client);
  return RECT{ client.left + margins.left + 1, client.top + margins.top + 1, GetButtonRect().left - 2,
               client.bottom - margins.bottom - 1 };
}

SkinImageFrame CSkinComboBox::ChooseButtonImage(const CComboBoxSkinData & data) const
{
  const SkinImageFrame & normal = data.button[CComboBoxSkinData::Normal];
  const SkinImageFrame * wanted = &normal;
  // Disabled takes precedence over hover and pressed. The normal frame is also passed to the
  // chooser for both of its other frame arguments.
  if (!IsWindowEnabled(window))
    wanted = &data.button[CComboBoxSkinData::Disabled];
  else if (buttonState == ButtonHover)
    wanted = &data.button[CComboBoxSkinData::Hover];
  else if (buttonState == ButtonPressed)
    wanted = &data.button[CComboBoxSkinData::Pressed];
  SkinImageFrame chosen = {};
  SkinChooseFrameImage(&chosen, wanted, &normal, &normal);
  return chosen;
}

void CSkinComboBox::DrawButton(HDC dc, const CComboBoxSkinData & data)
{
  SkinImageFrame image = ChooseButtonImage(data);
  SkinDrawImageFrameKeyed(data.GetOwner(), dc, GetButtonRect(), image, keyColor, SkinIsRtlWindow(window) != 0);
}

void CSkinComboBox::DrawSelectedText(HDC dc, const CComboBoxSkinData & data, bool focused, bool enabled)
{
  // CB_ERR means nothing is selected, so no text is drawn.
  auto selected = WPARAM(SendMessageW(window, CB_GETCURSEL, 0, 0));
  if (selected == WPARAM(CB_ERR))
    return;
  // A negative length is CB_ERR from the item lookup. The buffer gets one extra slot for the
  // terminator.
  LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, selected, 0);
  if (length < 0)
    return;
  std::vector<wchar_t> text(size_t(length) + 1, L'\0');
  SendMessageW(window, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text.data()));
  HFONT font = GetFont();
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  // Focus wins over the disabled colour.
  COLORREF color = focused ? data.focusTextColor : enabled ? data.font.color : data.disabledText;
  COLORREF previousColor = SetTextColor(dc, color);
  int previousMode = SetBkMode(dc, TRANSPARENT);
  RECT textRect = GetTextRect();
  DrawTextW(dc, text.data(), -1, &textRect, DT_SINGLELINE | DT_VCENTER);
  // The DC's mode, colour and font are restored in reverse order, because the same DC is drawn on
  // afterwards.
  SetBkMode(dc, previousMode);
  SetTextColor(dc, previousColor);
  if (previousFont != nullptr)
    SelectObject(dc, previousFont);
}

void CSkinComboBox::Paint(HDC dc)
{
  CComboBoxSkinData * data = GetComboData();
  // Owner-draw combos are painted by PaintOwnerDrawn from WM_PAINT instead, so this buffered path
  // draws nothing for them.
  if (data == nullptr || ownerDraw)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  bool enabled = IsWindowEnabled(window) != 0;
  bool focused = GetFocus() == window;
  // Drawing order matters: frame, inner fill, text highlight, text, and the button last, so the
  // button sits on top.
  SkinDrawImageBorder(data->GetOwner(), dc, client, data->background, data->color1, false,
                      SkinIsRtlWindow(window) != 0);
  RECT inner = GetInnerRect();
  FillRect(dc, &inner, enabled ? normalBrush.Get(data->color1) : secondBrush.Get(data->disabledBackground));
  if (focused)
    SkinFillRect(dc, GetTextRect(), data->focusColor);
  else if (!enabled)
    SkinFillRect(dc, GetTextRect(), data->disabledBackground);
  DrawSelectedText(dc, *data, focused, enabled);
  DrawButton(dc, *data);
}

void CSkinComboBox::PaintOwnerDrawn()
{
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  CComboBoxSkinData * data = GetComboData();
  RECT client = {};
  GetClientRect(window, &client);
  // Empty client sizes skip the bitmaps. BeginPaint and EndPaint stay paired so the update region
  // is still validated.
  if (data != nullptr && client.right > 0 && client.bottom > 0) {
    CBitmapDC own(dc, client.right, client.bottom);
    CBitmapDC skinned(dc, client.right, client.bottom);
    // The control's own drawing goes into one bitmap and the skin's frame and button into another.
    // Only the control's inner part is copied over the skinned one.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(own.GetDC()), PRF_CLIENT);
    SkinDrawImageFrame(data->GetOwner(), skinned, client, data->background, data->color1, true,
                       SkinIsRtlWindow(window) != 0);
    DrawButton(skinned, *data);
    // Copies the inset 2-pixel interior minus the button width. Example: client 120×24, metric 17
    // → a 99×20 block at (2, 2).
    BitBlt(skinned, client.left + 2, client.top + 2, client.right - GetSystemMetrics(SM_CYHSCROLL) - 4,
           client.bottom - 4, own, client.left + 2, client.top + 2, SRCCOPY);
    BitBlt(dc, 0, 0, client.right, client.bottom, skinned, 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
}

void CSkinComboBox::SetButtonState(int state)
{
  buttonState = state;
  Redraw();
}

void CSkinComboBox::OnMouseLeave()
{
  // Only resets the state; the base redraws when it ends a hover.
  buttonState = ButtonNormal;
  CSkinControl::OnMouseLeave();
}

LRESULT CSkinComboBox::OnCtlColorEdit(UINT message, WPARAM wParam, LPARAM lParam)
{
  CComboBoxSkinData * data = GetComboData();
  if (data == nullptr)
    return CSkinControl::WindowProc(message, wParam, lParam);
  auto dc = reinterpret_cast<HDC>(wParam);
  if (IsWindowEnabled(window)) {
    SetBkColor(dc, data->color1);
    SetTextColor(dc, data->color2);
    // The returned brush stays owned by normalBrush and stays valid until a different colour is
    // requested or the combo is destroyed.
    return reinterpret_cast<LRESULT>(normalBrush.Get(data->color1));
  }
  SetBkColor(dc, data->disabledBackground);
  SetTextColor(dc, data->disabledText);
  return reinterpret_cast<LRESULT>(secondBrush.Get(data->disabledBackground));
}

LRESULT CSkinComboBox::OnCtlColorListBox(UINT message, WPARAM wParam, LPARAM lParam)
{
  CComboBoxSkinData * data = GetComboData();
  if (data == nullptr)
    return CSkinControl::WindowProc(message, wParam, lParam);
  auto dc = reinterpret_cast<HDC>(wParam);
  // The list part always gets the disabled background and text colours.
  SetBkColor(dc, data->disabledBackground);
  SetTextColor(dc, data->disabledText);
  return reinterpret_cast<LRESULT>(secondBrush.Get(data->disabledBackground));
}

LRESULT CSkinComboBox::HandleThenRepaint(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The handle is saved before the base call, since that call may destroy the window. IsWindow
  // then guards the repaint.
  HWND handle = window;
  LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
  if (IsWindow(handle)) {
    InvalidateRect(handle, nullptr, TRUE);
    UpdateWindow(handle);
  }
  return result;
}

LRESULT CSkinComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_PAINT:
      if (!ownerDraw)
        break;
      PaintOwnerDrawn();
      return 0;
    case WM_MOUSEMOVE: {
      LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
      RECT client = {}, margins = GetMargins();
      GetClientRect(window, &client);
      // The hot zone is computed here rather than by GetButtonRect: it starts 16 pixels from the
      // right edge.
      RECT button = { client.right - 16, client.top - margins.top, client.right - margins.right,
                      client.bottom - margins.bottom };
      POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
      // Off the button the hot look ends; a pressed button stays pressed.
      if (PtInRect(&button, point))
        SetButtonState(ButtonHover);
      else if (buttonState == ButtonHover)
        SetButtonState(ButtonNormal);
      return result;
    }
    case WM_LBUTTONDOWN: {
      LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
      // Any left press in the client area shows the pressed button. The release returns it to
      // normal.
      SetButtonState(ButtonPressed);
      return result;
    }
    case WM_LBUTTONUP: {
      LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
      SetButtonState(ButtonNormal);
      return result;
    }
    // Focus, command and selection changes are handled by the base, then repainted at once with
    // erasing, so the skinned face reflects the change.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_COMMAND:
    case CB_SELECTSTRING:
    case CB_SETCURSEL:
      return HandleThenRepaint(message, wParam, lParam);
    case WM_CTLCOLOREDIT:
      return OnCtlColorEdit(message, wParam, lParam);
    case WM_CTLCOLORLISTBOX:
      return OnCtlColorListBox(message, wParam, lParam);
    default:
      break;
  }
  return CSkinControl::WindowProc(message, wParam, lParam);
}
