/*
 * Skinned push buttons, check boxes and radio buttons. The base takes over the press behaviour:
 * mouse capture, a pressed flag that tracks the pointer, and on a release inside it runs Click,
 * repaints and posts BN_CLICKED to the parent. Messages that change the control's state are passed
 * to the saved procedure with redraw switched off, then the skin repaints. Push buttons choose a
 * state record with fallbacks to the normal face. Check boxes and radios choose frame and
 * indicator records through small look tables, or use the push-button look under BS_PUSHLIKE. The
 * window region is cut from the normal face by the key colour.
 */
#include "skin/ctrl/skin_button.h"

#include "skin/data/control_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

#include <algorithm>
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

// Example: a skin with an empty Disabled face draws a disabled button with the Normal record,
// since both fallbacks passed here are Normal.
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

CSkinData * CSkinButtonBase::GetDefaultSkinData()
{
  // Null when no skin is loaded, or when the skin has no object of this kind.
  CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan();
  return skin != nullptr ? skin->FindObjectByKind(GetKind()) : nullptr;
}

void CSkinButtonBase::Repaint()
{
  // The buffer is sized to the client area, so the copy back covers it exactly and draws straight
  // to the screen without waiting for WM_PAINT.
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

// The lookup order: the own object if it is a push button; for a check box, the object named in
// pushLikeName; then the object named "PushLikeButton"; then the skin's first push-button object.
// Each candidate's kind is checked before the cast.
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
    // strnlen keeps the name within the fixed array even if it lacks a terminator. An empty name
    // skips the named lookup.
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
  // With no data or an empty size the current region is left as it is.
  if (data == nullptr || width <= 0 || height <= 0)
    return;
  HDC screen = ::GetDC(nullptr);
  HRGN region = nullptr;
  {
    // The normal face is drawn at the window's size. The region then keeps only the pixels that
    // differ from keyColor.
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
  // Owner-drawn buttons are not attached: null tells the caller that the system keeps this window.
  if ((GetWindowLongW(handle, GWL_STYLE) & OwnerDrawType) == OwnerDrawType)
    return nullptr;
  WNDPROC previous = CSkinControl::Attach(handle);
  // The first region needs the skin object, so a control attached without one stays rectangular
  // until the size or style changes.
  if (previous != nullptr && skinData != nullptr) {
    RECT client = {};
    GetClientRect(handle, &client);
    UpdateRegion(GetPushSkinData(), client.right, client.bottom);
  }
  return previous;
}

UINT CSkinButtonBase::GetTextFormat() const
{
  // Multiline buttons wrap like an edit control. Single-line text is centred by DrawText itself
  // before AlignContent places the rectangle.
  UINT format = (GetWindowLongW(window, GWL_STYLE) & BS_MULTILINE) ? DT_WORDBREAK | DT_EDITCONTROL : DT_CENTER;
  if (SkinIsRtlWindow(window))
    format |= DT_RTLREADING;
  return format;
}

SIZE CSkinButtonBase::MeasureText(HDC dc, const wchar_t * text, int length, const RECT & area) const
{
  RECT rect = area;
  // DT_CALCRECT only measures: it shrinks or grows rect to fit the text, and nothing is drawn.
  DrawTextExW(dc, const_cast<wchar_t *>(text), length, &rect, GetTextFormat() | DT_CALCRECT, nullptr);
  return SIZE{ rect.right - rect.left, rect.bottom - rect.top };
}

// The content is narrowed to its own size only when it is smaller than the area. Larger content
// keeps the whole area. Example: area 0..100, width 40 gives 30..70 centred, 60..100 right-aligned
// and 0..40 left-aligned.
RECT CSkinButtonBase::AlignContent(const RECT & area, int width, int height, LONG style) const
{
  RECT placed = area;
  if (width < area.right - area.left) {
    LONG horizontal = style & BS_CENTER;
    LONG type = style & 0xF;
    // Buttons with no horizontal bits are centred when they are push-like or of a push or user
    // type. Any other type without bits is left-aligned.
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
  // Vertical placement defaults to the middle when neither or both of the top and bottom bits are
  // set.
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
    // 32 by 32 is used when the icon's colour bitmap cannot be read, for example when an icon has
    // only a mask.
    SIZE size = { 32, 32 };
    ICONINFO info = {};
    if (GetIconInfo(icon, &info)) {
      BITMAP bitmap = {};
      if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap))
        size = SIZE{ bitmap.bmWidth, bitmap.bmHeight };
      // The bitmaps that GetIconInfo returns belong to the caller, so both are deleted once the
      // size is known.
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
    // The bitmap is copied at its own size, unscaled, into the aligned position.
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, image);
    RECT placed = AlignContent(rect, bitmap.bmWidth, bitmap.bmHeight, style);
    BitBlt(dc, placed.left, placed.top, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  wchar_t text[300];
  // At most 299 characters are read. Longer captions are cut off, and the length returned matches
  // what was copied.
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
  // The parent's background is painted first, so the face's key-coloured pixels show it through.
  PaintBackgroundWindow(dc);
  SkinDrawImageFrameKeyed(data->GetOwner(), dc, rect, record.face, keyColor, SkinIsRtlWindow(window) != 0);
  DrawContent(dc, data, record, rect);
}

void CSkinButtonBase::Complete()
{
  // The check state changes before the repaint, so the new face shows. BN_CLICKED is posted, so
  // the parent handles it after this returns.
  Click();
  Repaint();
  HWND parent = GetParent(window);
  auto id = WORD(GetWindowLongW(window, GWL_ID));
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

LRESULT CSkinButtonBase::CallWithoutRedraw(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The handle is copied because the saved procedure may destroy the window. IsWindow then guards
  // the calls made afterwards.
  HWND handle = window;
  // With redraw off, the common control changes its state without painting its own look; Repaint
  // then draws the skin.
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
    // Focus changes only repaint and return 0, so the saved procedure never receives them.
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
      // The answer comes straight from the saved procedure, which keeps the check state; the base
      // class is skipped.
      return CallSaved(message, wParam, lParam);
    case WM_KEYDOWN:
      // Space works like a mouse press: down marks the button pressed, up completes the click
      // without checking where the pointer is.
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
      // A character typed during a mouse press cancels the press without clicking.
      if (GetCapture() == window) {
        ReleaseCapture();
        SetPressed(false);
        Repaint();
      }
      break;
    case WM_MOUSEMOVE:
      // While the left button is held and the control has capture, the pressed look follows
      // whether the pointer is inside. Dragging out shows the released face.
      if (!(wParam & MK_LBUTTON) || GetCapture() != window)
        break;
      GetClientRect(window, &client);
      SetPressed(PtInRect(&client, point) != 0);
      Repaint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A double click is handled as a second press.
      HideTooltip();
      if (GetFocus() != window)
        SetFocus(window);
      SetCapture(window);
      SetPressed(true);
      Repaint();
      return 0;
    case WM_LBUTTONUP: {
      // A release without capture is left to the base class. Outside the client area the press
      // ends with no click.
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
  // The flag is read before attaching, so the first paint already knows the button is the default
  // one.
  defaultFlag = (GetWindowLongW(handle, GWL_STYLE) & BS_DEFPUSHBUTTON) ? 1 : 0;
  return CSkinButtonBase::Attach(handle);
}

void CSkinButton::Repaint()
{
  // Push buttons invalidate without erasing and paint on the next WM_PAINT, instead of drawing at
  // once like the base.
  InvalidateRect(window, nullptr, FALSE);
}

LRESULT CSkinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_SIZE: {
      LRESULT result = CSkinButtonBase::WindowProc(message, wParam, lParam);
      // The base handles the resize first; the region is then rebuilt at the new width (low word)
      // and height (high word).
      UpdateRegion(GetButtonSkinData(), LOWORD(lParam), HIWORD(lParam));
      return result;
    }
    case WM_SETTEXT: {
      HWND handle = window;
      LRESULT result = CallQuietly(message, wParam, lParam);
      if (IsWindow(handle)) {
        // Invalidated with erase and updated at once, so the new caption appears before this
        // returns.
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
  // Priority: disabled, then pressed, then hover (only with a hover face), checked, default and
  // focused, default, focused. Example: a focused default button with no Focused face draws the
  // Default face, and without that face the Normal one.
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

void CSkinButtonBase::LayoutIndicator(const SkinImagePart & indicator, const RECT & area, RECT * indicatorRect,
                                      RECT * textArea) const
{
  LONG style = GetWindowLongW(window, GWL_STYLE);
  // The indicator keeps its source size. A reversed source rectangle gives 0 instead of a negative
  // size.
  int width = std::max(0L, indicator.source.right - indicator.source.left);
  int height = std::max(0L, indicator.source.bottom - indicator.source.top);
  LONG vertical = style & BS_VCENTER;
  RECT box = area;
  if (vertical == BS_BOTTOM)
    box.top = area.bottom - height;
  else if (vertical == BS_TOP)
    box.top = area.top;
  else
    box.top = area.top + (area.bottom - area.top - height) / 2;
  box.bottom = box.top + height;
  *textArea = area;
  // BS_LEFTTEXT puts the box at the right edge and the text before it. Otherwise, example: area
  // left 10 and width 13 give a box at 10..23 and text from 25.
  if (style & BS_LEFTTEXT) {
    box.right = area.right;
    box.left = area.right - width;
    textArea->right = box.left;
  }
  else {
    box.left = area.left;
    box.right = area.left + width;
    textArea->left = box.right + 2;
  }
  *indicatorRect = box;
}

void CSkinButtonBase::DrawIndicatorButton(HDC dc, const SkinImageFrame & frame, const SkinImagePart & indicator,
                                          const SkinTextStyle & style, const RECT & rect, bool transparent)
{
  CSkinDataMan * skin = skinData != nullptr ? skinData->GetOwner() : nullptr;
  bool mirror = SkinIsRtlWindow(window) != 0;
  // A transparent look keys the frame over the parent's background. An opaque look fills the frame
  // on the button-face colour.
  if (transparent) {
    PaintBackgroundWindow(dc);
    SkinDrawImageFrameKeyed(skin, dc, rect, frame, keyColor, mirror);
  }
  else {
    SkinDrawImageFrame(skin, dc, rect, frame, GetSysColor(COLOR_BTNFACE), true, mirror);
  }
  // The indicator and text are laid out inside the frame's margins.
  RECT area = { rect.left + frame.margins.left, rect.top + frame.margins.top, rect.right - frame.margins.right,
                rect.bottom - frame.margins.bottom };
  HGDIOBJ oldFont = SelectObject(dc, GetFont());
  RECT box = {}, textArea = {};
  LayoutIndicator(indicator, area, &box, &textArea);
  SkinDrawImagePartKeyed(skin, dc, box, indicator, keyColor, mirror);
  wchar_t text[200];
  // Only 199 characters are read here, fewer than the push button's 299.
  int length = GetWindowTextW(window, text, 200);
  text[199] = L'\0';
  COLORREF oldColor = SetTextColor(dc, RGB(style.red, style.green, style.blue));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  SIZE size = MeasureText(dc, text, length, textArea);
  RECT placed = AlignContent(textArea, size.cx, size.cy, GetWindowLongW(window, GWL_STYLE));
  SkinDrawTextWithStyle(dc, style, placed, text, length, GetTextFormat());
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
}

void CSkinButtonBase::PaintPushLike(HDC dc, const RECT & rect)
{
  CButtonSkinData * data = GetPushSkinData();
  if (data == nullptr)
    return;
  const SkinStateRecord * states = data->states;
  const SkinStateRecord & normal = states[CButtonSkinData::Normal];
  auto state = LRESULT(SendMessageW(window, BM_GETSTATE, 0, 0));
  const SkinStateRecord * record = &normal;
  // An enabled push-like control shows the pressed face while it is pushed, pressed or checked.
  if (IsWindowEnabled(window)) {
    if ((state & BST_PUSHED) || IsPressed() || (state & BST_CHECKED))
      record = &ChooseStateRecord(states[CButtonSkinData::Pressed], normal, normal);
    else if (IsHovered() && !SkinImagePartIsEmpty(states[CButtonSkinData::Hover].face))
      record = &states[CButtonSkinData::Hover];
  }
  else if (state & BST_CHECKED) {
    // A disabled but checked control draws the Default face, falling back to Normal.
    record = &ChooseStateRecord(states[CButtonSkinData::Default], normal, normal);
  }
  else {
    record = &ChooseStateRecord(states[CButtonSkinData::Disabled], normal, normal);
  }
  DrawPushButton(dc, data, *record, rect);
}

namespace {

// Which check-look records a state draws: frame and indicator with their
// fallbacks (-1: none), and the text style.
struct CheckLook
{
  int frame[3];
  int indicator[3];
  int style;
};

const CheckLook DisabledCheckedBox = { { 4, 2, 0 }, { 4, 2, 1 }, 4 };
const CheckLook DisabledCheckedRadio = { { 4, 1, 0 }, { 4, 1, -1 }, 4 };
const CheckLook DisabledUnchecked = { { 3, 2, 0 }, { 3, 2, 0 }, 3 };
const CheckLook Pushed = { { 1, 0, -1 }, { 1, 1, -1 }, 1 };
const CheckLook HotChecked = { { 6, 1, 0 }, { 6, 1, -1 }, 6 };
const CheckLook HotUnchecked = { { 5, 0, -1 }, { 5, 0, -1 }, 5 };
const CheckLook Checked = { { 1, 0, -1 }, { 1, 1, -1 }, 1 };
const CheckLook Plain = { { 0, 0, -1 }, { 0, 0, -1 }, 0 };

} // namespace

void CSkinButtonBase::PaintCheckLook(HDC dc, bool radio)
{
  RECT client = {};
  GetClientRect(window, &client);
  if (GetWindowLongW(window, GWL_STYLE) & BS_PUSHLIKE) {
    PaintPushLike(dc, client);
    return;
  }
  auto * data = dynamic_cast<CCheckBoxSkinData *>(skinData);
  if (data == nullptr)
    return;
  auto state = LRESULT(SendMessageW(window, BM_GETSTATE, 0, 0));
  bool checked = (state & BST_CHECKED) != 0;
  bool focused = GetFocus() == window;
  // A check box shows as checked while the mouse holds it down. A radio does not, because its
  // check comes only from BM_GETCHECK.
  bool shownChecked = checked || (!radio && IsPressed());
  const CheckLook * look = &Plain;
  // Priority: disabled, pushed, focused (always a hot look), shown checked, hovered. The numbers
  // in the looks index data->states.
  if (!IsWindowEnabled(window))
    look = checked ? (radio ? &DisabledCheckedRadio : &DisabledCheckedBox) : &DisabledUnchecked;
  else if (state & BST_PUSHED)
    look = &Pushed;
  else if (focused)
    look = checked ? &HotChecked : &HotUnchecked;
  else if (shownChecked)
    look = IsHovered() ? &HotChecked : &Checked;
  else if (IsHovered())
    look = &HotUnchecked;
  const SkinCheckState * s = data->states;
  const int * f = look->frame;
  const int * i = look->indicator;
  SkinImageFrame frame;
  // A fallback of -1 is passed as null, so only two records are offered.
  SkinChooseFrameImage(&frame, &s[f[0]].background, &s[f[1]].background, f[2] >= 0 ? &s[f[2]].background : nullptr);
  SkinImagePart indicator;
  SkinChooseImagePart(&indicator, &s[i[0]].box, &s[i[1]].box, i[2] >= 0 ? &s[i[2]].box : nullptr);
  // The text style comes from the look's own record, separate from the frame and indicator
  // fallbacks.
  DrawIndicatorButton(dc, frame, indicator, s[look->style].style, client, data->transparent != 0);
}

CSkinCheckBox::CSkinCheckBox(CSkinWnd * owner)
  : CSkinButtonBase(owner, SkinKindCheckBox)
{
}

void CSkinCheckBox::Paint(HDC dc)
{
  PaintCheckLook(dc, false);
}

void CSkinCheckBox::Click()
{
  auto check = LRESULT(SendMessageW(window, BM_GETCHECK, 0, 0));
  switch (GetWindowLongW(window, GWL_STYLE) & 0x1F) {
    case BS_AUTOCHECKBOX:
      // Example of the cycle: an automatic three-state box goes from checked to indeterminate, and
      // from indeterminate to unchecked. Other box types keep their state.
      SendMessageW(window, BM_SETCHECK, check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case BS_AUTO3STATE:
      SendMessageW(window, BM_SETCHECK,
                   check == BST_UNCHECKED ? BST_CHECKED : check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED, 0);
      break;
    default:
      break;
  }
}

CSkinRadio::CSkinRadio(CSkinWnd * owner)
  : CSkinButtonBase(owner, SkinKindRadio)
{
}

void CSkinRadio::Paint(HDC dc)
{
  PaintCheckLook(dc, true);
}

void CSkinRadio::Click()
{
  // Only automatic radios change checks. Other radios leave it to the parent on BN_CLICKED.
  if ((GetWindowLongW(window, GWL_STYLE) & 0x1F) != BS_AUTORADIOBUTTON)
    return;
  HWND first = window;
  // The search walks back to the nearest sibling with WS_GROUP, which starts this radio's group.
  while (first != nullptr && !(GetWindowLongW(first, GWL_STYLE) & WS_GROUP))
    first = GetWindow(first, GW_HWNDPREV);
  if (first == nullptr)
    first = GetWindow(window, GW_HWNDFIRST);
  for (HWND sibling = first; sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    // The next WS_GROUP sibling starts another group, so the walk ends there.
    if (sibling != first && (GetWindowLongW(sibling, GWL_STYLE) & WS_GROUP))
      break;
    // Only siblings that answer as radio buttons are set: this one checked, the others unchecked.
    if (SendMessageW(sibling, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
      SendMessageW(sibling, BM_SETCHECK, sibling == window ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}
