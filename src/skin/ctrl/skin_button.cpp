#include "skin/ctrl/skin_button.h"

#include "skin/data/control_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

#include <cstring>
#include <string>

namespace {

// Button styles whose type bits are all set draw themselves.
const LONG OwnerDrawType = 0xB;

} // namespace

CSkinButtonBase::CSkinButtonBase(CSkinWnd * owner, uint32_t kind)
  : CSkinControl(owner, kind), pressed(0)
{
}

const SkinStateRecord & CSkinButtonBase::ChooseStateRecord(const SkinStateRecord & record,
                                                           const SkinStateRecord & first,
                                                           const SkinStateRecord & last)
{
  if (!SkinImagePartIsEmpty(record.face))
    return record;
  if (!SkinImagePartIsEmpty(first.face))
    return first;
  return last;
}

void CSkinButtonBase::Click()
{
}

void CSkinButtonBase::Repaint()
{
  HDC dc = ::GetDC(window);
  RECT client = {};
  GetClientRect(window, &client);
  {
    CBitmapDC buffer(dc, client.right, client.bottom);
    Paint(buffer);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  }
  ::ReleaseDC(window, dc);
}

void CSkinButtonBase::SetPressed(bool down)
{
  pressed = down ? 1 : 0;
}

CButtonSkinData * CSkinButtonBase::GetPushSkinData()
{
  if (skinData == nullptr)
    return nullptr;
  if (skinData->GetKind() == SkinKindButton)
    return static_cast<CButtonSkinData *>(skinData);
  CSkinDataMan * skin = skinData->GetOwner();
  if (skin == nullptr)
    return nullptr;
  CSkinData * found = nullptr;
  if (auto * check = dynamic_cast<CCheckBoxSkinData *>(skinData)) {
    std::string name(check->pushLikeName, strnlen(check->pushLikeName, sizeof check->pushLikeName));
    if (!name.empty())
      found = skin->FindObject(name.c_str());
  }
  if (found == nullptr || found->GetKind() != SkinKindButton)
    found = skin->FindObject("PushLikeButton");
  if (found == nullptr || found->GetKind() != SkinKindButton)
    found = skin->FindObjectByKind(SkinKindButton);
  return static_cast<CButtonSkinData *>(found);
}

void CSkinButtonBase::UpdateRegion(CButtonSkinData * data, int width, int height)
{
  if (data == nullptr || width <= 0 || height <= 0)
    return;
  HDC screen = ::GetDC(nullptr);
  HRGN region = nullptr;
  {
    CBitmapDC buffer(screen, width, height);
    SkinDrawImageFrame(data->GetOwner(), buffer, RECT{ 0, 0, width, height }, data->states[CButtonSkinData::Normal].face,
                       GetSysColor(COLOR_BTNFACE), true, false);
    region = SkinCreateRegionFromBitmap(buffer.GetBitmap(), keyColor);
  }
  ::ReleaseDC(nullptr, screen);
  SetRegion(region, true);
}

WNDPROC CSkinButtonBase::Attach(HWND handle)
{
  if ((GetWindowLongW(handle, GWL_STYLE) & OwnerDrawType) == OwnerDrawType)
    return nullptr;
  WNDPROC previous = CSkinControl::Attach(handle);
  if (previous != nullptr && skinData != nullptr) {
    RECT client = {};
    GetClientRect(handle, &client);
    UpdateRegion(GetPushSkinData(), client.right, client.bottom);
  }
  return previous;
}

UINT CSkinButtonBase::GetTextFormat() const
{
  UINT format = (GetWindowLongW(window, GWL_STYLE) & BS_MULTILINE) ? DT_WORDBREAK | DT_EDITCONTROL : DT_CENTER;
  if (SkinIsRtlWindow(window))
    format |= DT_RTLREADING;
  return format;
}

SIZE CSkinButtonBase::MeasureText(HDC dc, const wchar_t * text, int length, const RECT & area) const
{
  RECT rect = area;
  DrawTextExW(dc, const_cast<wchar_t *>(text), length, &rect, GetTextFormat() | DT_CALCRECT, nullptr);
  return SIZE{ rect.right - rect.left, rect.bottom - rect.top };
}

RECT CSkinButtonBase::AlignContent(const RECT & area, int width, int height, LONG style) const
{
  RECT placed = area;
  if (width < area.right - area.left) {
    LONG horizontal = style & BS_CENTER;
    LONG type = style & 0xF;
    bool centred = horizontal == BS_CENTER ||
                   (horizontal == 0 && ((style & BS_PUSHLIKE) || type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ||
                                        type == BS_USERBUTTON));
    if (centred) {
      placed.left = area.left + (area.right - area.left - width) / 2;
      placed.right = placed.left + width;
    }
    else if (horizontal == BS_RIGHT) {
      placed.left = area.right - width;
    }
    else {
      placed.right = area.left + width;
    }
  }
  if (height < area.bottom - area.top) {
    LONG vertical = style & BS_VCENTER;
    if (vertical == BS_TOP) {
      placed.bottom = area.top + height;
    }
    else if (vertical == BS_BOTTOM) {
      placed.top = area.bottom - height;
    }
    else {
      placed.top = area.top + (area.bottom - area.top - height) / 2;
      placed.bottom = placed.top + height;
    }
  }
  return placed;
}

void CSkinButtonBase::DrawContent(HDC dc, CButtonSkinData * data, const SkinStateRecord & record, const RECT & rect)
{
  LONG style = GetWindowLongW(window, GWL_STYLE);
  if (style & BS_ICON) {
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, BM_GETIMAGE, IMAGE_ICON, 0));
    if (icon == nullptr)
      return;
    SIZE size = { 32, 32 };
    ICONINFO info = {};
    if (GetIconInfo(icon, &info)) {
      BITMAP bitmap = {};
      if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap))
        size = SIZE{ bitmap.bmWidth, bitmap.bmHeight };
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    RECT placed = AlignContent(rect, size.cx, size.cy, style);
    DrawIcon(dc, placed.left, placed.top, icon);
    return;
  }
  if (style & BS_BITMAP) {
    auto image = reinterpret_cast<HBITMAP>(SendMessageW(window, BM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP bitmap = {};
    if (image == nullptr || !GetObjectW(image, sizeof bitmap, &bitmap))
      return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    RECT placed = AlignContent(rect, bitmap.bmWidth, bitmap.bmHeight, style);
    BitBlt(dc, placed.left, placed.top, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  wchar_t text[300];
  int length = GetWindowTextW(window, text, 300);
  text[299] = L'\0';
  HGDIOBJ oldFont = SelectObject(dc, GetFont());
  COLORREF oldColor = SetTextColor(dc, data->font.color);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  SIZE size = MeasureText(dc, text, length, rect);
  RECT placed = AlignContent(rect, size.cx, size.cy, style);
  SkinDrawTextWithStyle(dc, record.style, placed, text, length, GetTextFormat());
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
}

void CSkinButtonBase::DrawPushButton(HDC dc, CButtonSkinData * data, const SkinStateRecord & record,
                                     const RECT & rect)
{
  SendMessageW(FindBackgroundWindow(), SkinMsgChildBackground, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(window));
  SkinDrawImageFrameKeyed(data->GetOwner(), dc, rect, record.face, keyColor, SkinIsRtlWindow(window) != 0);
  DrawContent(dc, data, record, rect);
}

void CSkinButtonBase::Complete()
{
  Click();
  Repaint();
  HWND parent = GetParent(window);
  auto id = WORD(GetWindowLongW(window, GWL_ID));
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

LRESULT CSkinButtonBase::CallWithoutRedraw(UINT message, WPARAM wParam, LPARAM lParam)
{
  HWND handle = window;
  SendMessageW(handle, WM_SETREDRAW, FALSE, 0);
  LRESULT result = CallSaved(message, wParam, lParam);
  if (IsWindow(handle)) {
    SendMessageW(handle, WM_SETREDRAW, TRUE, 0);
    Repaint();
  }
  return result;
}

LRESULT CSkinButtonBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  RECT client = {};
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (IsWindow(window))
        Repaint();
      return 0;
    case WM_ENABLE:
    case WM_SETTEXT:
    case BM_SETCHECK:
    case BM_SETSTATE:
      return CallWithoutRedraw(message, wParam, lParam);
    case WM_STYLECHANGED:
      if (wParam == WPARAM(GWL_STYLE)) {
        const auto * change = reinterpret_cast<const STYLESTRUCT *>(lParam);
        if (change->styleNew & BS_PUSHLIKE) {
          GetClientRect(window, &client);
          UpdateRegion(GetPushSkinData(), client.right, client.bottom);
        }
        else if (change->styleOld & BS_PUSHLIKE) {
          SetRegion(nullptr, true);
        }
      }
      break;
    case BM_GETCHECK:
      return CallSaved(message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam != VK_SPACE)
        break;
      SetPressed(true);
      Repaint();
      return 0;
    case WM_KEYUP:
      if (wParam != VK_SPACE)
        break;
      SetPressed(false);
      Complete();
      return 0;
    case WM_CHAR:
    case WM_DEADCHAR:
      if (GetCapture() == window) {
        ReleaseCapture();
        SetPressed(false);
        Repaint();
      }
      break;
    case WM_MOUSEMOVE:
      if (!(wParam & MK_LBUTTON) || GetCapture() != window)
        break;
      GetClientRect(window, &client);
      SetPressed(PtInRect(&client, point) != 0);
      Repaint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      HideTooltip();
      if (GetFocus() != window)
        SetFocus(window);
      SetCapture(window);
      SetPressed(true);
      Repaint();
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != window)
        break;
      GetClientRect(window, &client);
      bool inside = PtInRect(&client, point) != 0;
      ReleaseCapture();
      SetPressed(false);
      if (inside) {
        Complete();
      }
      else {
        Repaint();
      }
      return 0;
    }
    default:
      break;
  }
  return CSkinControl::WindowProc(message, wParam, lParam);
}

CSkinButton::CSkinButton(CSkinWnd * owner)
  : CSkinButtonBase(owner, SkinKindButton), defaultFlag(0)
{
}

CButtonSkinData * CSkinButton::GetButtonSkinData() const
{
  return dynamic_cast<CButtonSkinData *>(skinData);
}

CSkinData * CSkinButton::GetDefaultSkinData()
{
  CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan();
  return skin != nullptr ? skin->FindObjectByKind(SkinKindButton) : nullptr;
}

CSkinData * CSkinButton::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinButtonBase::SetSkinData(data);
  if (window != nullptr) {
    RECT client = {};
    GetClientRect(window, &client);
    UpdateRegion(GetButtonSkinData(), client.right, client.bottom);
  }
  return previous;
}

WNDPROC CSkinButton::Attach(HWND handle)
{
  defaultFlag = (GetWindowLongW(handle, GWL_STYLE) & BS_DEFPUSHBUTTON) ? 1 : 0;
  return CSkinButtonBase::Attach(handle);
}

void CSkinButton::Repaint()
{
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_SIZE: {
      LRESULT result = CSkinButtonBase::WindowProc(message, wParam, lParam);
      UpdateRegion(GetButtonSkinData(), LOWORD(lParam), HIWORD(lParam));
      return result;
    }
    case WM_SETTEXT: {
      // The common control draws its text when it takes it: hidden meanwhile.
      HWND handle = window;
      LONG style = GetWindowLongW(handle, GWL_STYLE);
      SetWindowLongW(handle, GWL_STYLE, style & ~WS_VISIBLE);
      LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
      if (IsWindow(handle)) {
        SetWindowLongW(handle, GWL_STYLE, style);
        InvalidateRect(handle, nullptr, TRUE);
        UpdateWindow(handle);
      }
      return result;
    }
    case WM_STYLECHANGED:
      if (wParam == WPARAM(GWL_STYLE))
        defaultFlag = (reinterpret_cast<const STYLESTRUCT *>(lParam)->styleNew & BS_DEFPUSHBUTTON) ? 1 : 0;
      break;
    default:
      break;
  }
  return CSkinButtonBase::WindowProc(message, wParam, lParam);
}

void CSkinButton::Paint(HDC dc)
{
  CButtonSkinData * data = GetButtonSkinData();
  if (data == nullptr)
    return;
  const SkinStateRecord * states = data->states;
  const SkinStateRecord & normal = states[CButtonSkinData::Normal];
  auto state = LRESULT(SendMessageW(window, BM_GETSTATE, 0, 0));
  bool focused = GetFocus() == window;
  const SkinStateRecord * record = &normal;
  if (!IsWindowEnabled(window))
    record = &ChooseStateRecord(states[CButtonSkinData::Disabled], normal, normal);
  else if ((state & BST_PUSHED) || IsPressed())
    record = &ChooseStateRecord(states[CButtonSkinData::Pressed], normal, normal);
  else if (IsHovered() && !SkinImagePartIsEmpty(states[CButtonSkinData::Hover].face))
    record = &states[CButtonSkinData::Hover];
  else if (state & BST_CHECKED)
    record = &ChooseStateRecord(states[CButtonSkinData::Pressed], normal, normal);
  else if (defaultFlag && focused)
    record = &ChooseStateRecord(states[CButtonSkinData::Focused], states[CButtonSkinData::Default], normal);
  else if (defaultFlag)
    record = &ChooseStateRecord(states[CButtonSkinData::Default], normal, normal);
  else if (focused)
    record = &ChooseStateRecord(states[CButtonSkinData::Focused], normal, normal);
  RECT client = {};
  GetClientRect(window, &client);
  DrawPushButton(dc, data, *record, client);
}
