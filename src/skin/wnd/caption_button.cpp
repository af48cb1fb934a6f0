/*
 * Draws a skinned caption button and turns mouse input on it into window commands. The constructor
 * may build a shape region from one of the button's pictures, and hit testing then uses that
 * region. While the cursor is over the button, a 100 ms timer polls the cursor to notice when it
 * leaves. The timer id is the address of a heap cell that points back at the button. Painting goes
 * through an off-screen buffer on the owner's window DC. The system menu handler is a swappable
 * global that defaults to the skinned menu.
 */
#include "skin/wnd/caption_button.h"

#include "skin/data/area_data.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/menu/menu_tracking.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <cstring>

namespace {

// The skinned system menu opens at the cursor, which is on the button.
void TrackSkinnedSystemMenu(HWND owner, POINT)
{
  // The screen point is ignored.
  SkinTrackSystemMenu(owner);
}

SkinSystemMenuHandler systemMenuHandler = TrackSkinnedSystemMenu;

} // namespace

void SkinSetSystemMenuHandler(SkinSystemMenuHandler handler)
{
  // Passing an empty handler puts the skinned system menu back.
  systemMenuHandler = handler ? std::move(handler) : SkinSystemMenuHandler(TrackSkinnedSystemMenu);
}

void SkinTrackSystemMenu(HWND owner, POINT at)
{
  systemMenuHandler(owner, at);
}

CSkinCaptionButton::CSkinCaptionButton(int left, int top, int right, int bottom, CSkinWnd * owner, CSkinData * data)
  : CSkinArea(left, top, right, bottom, owner, data), lastClick(0), shapeRegion(nullptr), keyColor(0xFF00FF),
    shapeFlag(0), hoverTimer(nullptr), timerWindow(nullptr), pressed(0), paintState(Normal)
{
  // Without button data or an owning skin manager, the button stays rectangular with the default
  // key colour.
  const CCaptionButtonSkinData * button = ButtonData();
  CSkinDataMan * skin = data != nullptr ? data->GetOwner() : nullptr;
  if (skin == nullptr || button == nullptr)
    return;
  if (auto * application = dynamic_cast<CApplicationSkinData *>(skin->FindObjectByKind(SkinKindApplication))) {
    keyColor = application->color3;
    shapeFlag = application->regionFlag;
  }
  // A zero region flag from the application object keeps the button rectangular.
  if (shapeFlag == 0)
    return;
  // The shape comes from the hover picture, else the pressed, else the normal.
  skin->Lock();
  const SkinImagePart * part = nullptr;
  CDibImage * image = nullptr;
  for (const SkinImagePart * candidate : { &button->hoverImage, &button->pressedImage, &button->image }) {
    // Copying 50 bytes into a zeroed 51-byte buffer keeps the name terminated even when the field
    // is full.
    char name[51] = {};
    memcpy(name, candidate->name, 50);
    if ((image = skin->GetImage(name)) != nullptr) {
      part = candidate;
      break;
    }
  }
  CDibImage piece;
  bool cropped = image != nullptr &&
                 image->Crop(part->source.left, part->source.top, part->source.right, part->source.bottom, &piece);
  skin->Unlock();
  if (!cropped)
    return;
  HWND window = owner != nullptr ? owner->GetHandle() : nullptr;
  HDC dc = ::GetWindowDC(window);
  HBITMAP bitmap = piece.MakeBitmap(dc);
  ::ReleaseDC(window, dc);
  // Pixels of the key colour fall outside the region. The bitmap is only needed to build the
  // region, while the region is owned until the destructor.
  shapeRegion = SkinCreateRegionFromBitmap(bitmap, keyColor);
  DeleteObject(bitmap);
}

CSkinCaptionButton::~CSkinCaptionButton()
{
  if (hoverTimer != nullptr)
    StopHoverTimer(hoverTimer);
  if (shapeRegion != nullptr)
    DeleteObject(shapeRegion);
}

const CCaptionButtonSkinData * CSkinCaptionButton::ButtonData() const
{
  return dynamic_cast<const CCaptionButtonSkinData *>(skinData);
}

uint32_t CSkinCaptionButton::GetAction() const
{
  const CCaptionButtonSkinData * data = ButtonData();
  return data != nullptr ? data->action : CCaptionButtonSkinData::PostCommand;
}

bool CSkinCaptionButton::IsToggle() const
{
  const CCaptionButtonSkinData * data = ButtonData();
  return data != nullptr && data->toggle != 0;
}

CSkinData * CSkinCaptionButton::SetSkinData(CSkinData * data)
{
  if (data != nullptr) {
    char narrow[SkinTextSize + 1] = {};
    memcpy(narrow, data->text2, SkinTextSize);
    wchar_t text[SkinTextSize + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, narrow, -1, text, int(SkinTextSize + 1));
    SetTooltipText(text);
  }
  return CSkinObject::SetSkinData(data);
}

bool CSkinCaptionButton::HitTest(int x, int y)
{
  if (enabled == 0)
    return false;
  if (shapeRegion == nullptr)
    return CSkinArea::HitTest(x, y);
  // The shape region is relative to the button, so the point is shifted by the rectangle's
  // top-left first.
  return CSkinArea::HitTest(x, y) && PtInRegion(shapeRegion, x - rect.left, y - rect.top);
}

void CSkinCaptionButton::PaintState(HDC dc, int32_t state)
{
  const CCaptionButtonSkinData * data = ButtonData();
  if (data == nullptr || owner == nullptr)
    return;
  // System-menu buttons show the window's icon instead of their pictures.
  if (data->action == CCaptionButtonSkinData::SystemMenu) {
    SkinDrawWindowIcon(owner->GetHandle(), dc, POINT{ rect.left, rect.top });
    return;
  }
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0)
    return;
  CBitmapDC buffer(dc, width, height);
  // The buffer starts as a copy of what is already on screen, so key-coloured pixels of the
  // picture leave the background visible.
  BitBlt(buffer, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
  const SkinImagePart * part;
  // Disabled wins over any requested state.
  if (enabled == 0)
    part = &data->disabledImage;
  else if (state == Hover)
    part = &data->hoverImage;
  else if (state == Pressed)
    part = &data->pressedImage;
  else
    part = &data->image;
  RECT local = { 0, 0, width, height };
  SkinDrawImagePartKeyed(data->GetOwner(), buffer, local, *part, keyColor, SkinIsRtlWindow(owner->GetHandle()) != 0);
  BitBlt(dc, rect.left, rect.top, width, height, buffer, 0, 0, SRCCOPY);
}

void CSkinCaptionButton::Paint(HDC dc)
{
  PaintState(dc, paintState);
}

void CSkinCaptionButton::PaintNow(int32_t state)
{
  if (owner == nullptr || owner->GetHandle() == nullptr)
    return;
  HDC dc = ::GetWindowDC(owner->GetHandle());
  PaintState(dc, state);
  ::ReleaseDC(owner->GetHandle(), dc);
}

void CSkinCaptionButton::ShowSystemMenu()
{
  // The menu is anchored at the button's bottom-left corner, converted to screen coordinates.
  POINT at = { rect.left, rect.bottom };
  owner->WindowToScreen(&at);
  SkinTrackSystemMenu(owner->GetHandle(), at);
}

void CSkinCaptionButton::DoAction()
{
  if (owner == nullptr)
    return;
  HWND window = owner->GetHandle();
  switch (GetAction()) {
    case CCaptionButtonSkinData::PostCommand:
      // The area id becomes the command id in wParam.
      PostMessageW(window, WM_COMMAND, GetAreaId(), 0);
      break;
    case CCaptionButtonSkinData::Close:
      // The timer is stopped before the close is posted, so it cannot fire on a window that is
      // being closed.
      if (hoverTimer != nullptr)
        StopHoverTimer(hoverTimer);
      PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case CCaptionButtonSkinData::SystemMenu:
    case CCaptionButtonSkinData::SystemMenuPictures:
      ShowSystemMenu();
      break;
    case CCaptionButtonSkinData::Maximize:
      // Each of these buttons toggles: a zoomed (or iconic) window is restored, otherwise it is
      // maximized (or minimized).
      PostMessageW(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, 0);
      break;
    case CCaptionButtonSkinData::Minimize:
      PostMessageW(window, WM_SYSCOMMAND, IsIconic(window) ? SC_RESTORE : SC_MINIMIZE, 0);
      break;
    default:
      break;
  }
}

CSkinCaptionButton ** CSkinCaptionButton::StartHoverTimer(UINT period)
{
  // The heap cell's address serves as the timer id, so HoverTimerProc can recover the button from
  // the id alone.
  auto ** cell = new CSkinCaptionButton *(this);
  // The window is remembered so that StopHoverTimer kills the timer on the same window, even if
  // the owner changes.
  timerWindow = owner->GetHandle();
  SetTimer(timerWindow, reinterpret_cast<UINT_PTR>(cell), period, &HoverTimerProc);
  return cell;
}

void CSkinCaptionButton::StopHoverTimer(CSkinCaptionButton ** cell)
{
  // The window the timer was set on, even when the owner was detached since;
  // a timer of a window already gone died with it.
  if (KillTimer(timerWindow, reinterpret_cast<UINT_PTR>(cell)) || !IsWindow(timerWindow))
    delete cell;
  // Only the current timer clears the field, so stopping an older cell leaves a newer one tracked.
  if (cell == hoverTimer)
    hoverTimer = nullptr;
}

void CALLBACK CSkinCaptionButton::HoverTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
  // Timer procedures bypass the window procedure: the owner is kept alive
  // here in case the leave notification destroys or re-skins the window.
  CSkinCaptionButton * button = *reinterpret_cast<CSkinCaptionButton **>(id);
  CSkinWnd * owner = button->owner;
  // LeaveMessage returning true means the owner must be deleted now that the nested message has
  // finished.
  owner->EnterMessage();
  button->OnHoverTimer();
  if (owner->LeaveMessage())
    delete owner;
}

void CSkinCaptionButton::OnHoverTimer()
{
  POINT cursor = {};
  GetCursorPos(&cursor);
  // The cursor is converted and mirrored the same way the mouse handlers convert theirs, so
  // HitTest sees matching coordinates.
  owner->ScreenToWindow(&cursor);
  int x = cursor.x;
  MirrorPoint(&x);
  // While the cursor stays over the button, the timer keeps polling.
  if (HitTest(x, cursor.y))
    return;
  StopHoverTimer(hoverTimer);
  OnMouseLeave();
  HideTooltip();
}

void CSkinCaptionButton::OnMouseLeave()
{
  // A toggle button keeps its latched pressed or normal look after the mouse leaves.
  if (!IsToggle()) {
    pressed = 0;
    paintState = Normal;
  }
  if (IsVisible())
    PaintNow(paintState);
  // The leave notification is sent synchronously, so its handler runs before this returns.
  SendMessageW(owner->GetHandle(), SkinMsgCaptionButtonLeave, GetAreaId(), 0);
}

void CSkinCaptionButton::OnMouseMove(int x, int y)
{
  MirrorPoint(&x);
  if (!HitTest(x, y))
    return;
  CSkinArea::OnMouseMove(x, y);
  if (!IsToggle()) {
    paintState = pressed ? Pressed : Hover;
    PaintNow(paintState);
  }
  else {
    // A toggle shows hover without changing paintState, so leaving restores its latched look.
    PaintNow(Hover);
  }
  // Only the first move over the button starts the timer and shows the tooltip.
  if (hoverTimer == nullptr) {
    hoverTimer = StartHoverTimer(100);
    ShowTooltip();
  }
}

void CSkinCaptionButton::OnLButtonDown(int x, int y)
{
  MirrorPoint(&x);
  if (!HitTest(x, y))
    return;
  HideTooltip();
  CSkinArea::OnLButtonDown(x, y);
  uint32_t action = GetAction();
  if (action == CCaptionButtonSkinData::SystemMenuPictures || action == CCaptionButtonSkinData::SystemMenu) {
    DWORD now = GetTickCount();
    DWORD previous = lastClick;
    lastClick = now;
    // Unsigned subtraction handles tick-count wraparound. For example, with the previous click at
    // 1000 and this one at 1300, the difference of 300 is within 499 and counts as a double click
    // that closes the window.
    if (now - previous > 499)
      DoAction();
    else
      PostMessageW(owner->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  pressed = 1;
  if (!IsToggle())
    paintState = Pressed;
  // Pressed is always drawn while the button is held, even for a toggle, whose paintState only
  // changes on release.
  PaintNow(Pressed);
}

void CSkinCaptionButton::OnLButtonUp(int x, int y)
{
  MirrorPoint(&x);
  // A release counts only if the press also began on this button.
  if (!HitTest(x, y) || pressed == 0)
    return;
  CSkinArea::OnLButtonUp(x, y);
  uint32_t action = GetAction();
  // Maximize and minimize reset their state without repainting and then act at once.
  if (action == CCaptionButtonSkinData::Maximize || action == CCaptionButtonSkinData::Minimize) {
    pressed = 0;
    paintState = Normal;
    DoAction();
    return;
  }
  // This kind opens its menu on press and on right-click, not on release.
  if (action == CCaptionButtonSkinData::SystemMenuPictures)
    return;
  if (!IsToggle()) {
    // The hover timer still running means the cursor is on the button, so it repaints as hover, or
    // as normal for Close.
    if (hoverTimer != nullptr) {
      pressed = 0;
      paintState = action == CCaptionButtonSkinData::Close ? Normal : Hover;
      PaintNow(paintState);
    }
  }
  else {
    pressed = 0;
    // Each click flips a toggle between pressed and normal.
    paintState = paintState == Pressed ? Normal : Pressed;
    PaintNow(paintState);
  }
  DoAction();
}

void CSkinCaptionButton::OnLButtonDblClk(int x, int y)
{
  MirrorPoint(&x);
  if (!HitTest(x, y))
    return;
  CSkinArea::OnLButtonDblClk(x, y);
  uint32_t action = GetAction();
  if (action == CCaptionButtonSkinData::SystemMenuPictures || action == CCaptionButtonSkinData::SystemMenu)
    PostMessageW(owner->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CSkinCaptionButton::OnRButtonDown(int x, int y)
{
  MirrorPoint(&x);
  if (!HitTest(x, y))
    return;
  CSkinArea::OnRButtonDown(x, y);
  if (GetAction() == CCaptionButtonSkinData::SystemMenuPictures)
    ShowSystemMenu();
}
