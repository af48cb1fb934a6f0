/*
 * Turns a window's top-level menu into skinned items and drives them as a menu bar. SetMenu builds
 * one CSkinMenuItem per text item; the bar keeps three pointers into that list (hotItem, openItem,
 * closedItem), and every item is in one of the states Normal, Hot or Open. Mouse and key handlers
 * change those states, open or close an item's CSkinPopupMenuWnd, and then call Redraw. Redraw
 * paints through an off-screen bitmap: GetRect, then Paint, which runs LayoutItems before drawing
 * items and buttons. A 100 ms hover timer keyed by the bar's address clears the highlight once the
 * cursor leaves the bar.
 */
#include "skin/menu/menu_bar.h"

#include "skin/data/area_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/skin_gdi.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/menu/menu_tracking.h"
#include "skin/menu/popup_menu.h"
#include "skin/menu/popup_menu_wnd.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <algorithm>

namespace {

COLORREF StyleColor(const SkinTextStyle & style)
{
  return RGB(style.red, style.green, style.blue);
}

// The window's rectangle of a popup in the owner's client coordinates.
RECT PopupPlace(HWND owner, CSkinPopupMenuWnd * popup)
{
  // MapWindowPoints with a null source converts screen coordinates into the owner's client
  // coordinates; the RECT is treated as two POINTs, hence the count 2.
  RECT place = {};
  GetWindowRect(popup->GetHandle(), &place);
  MapWindowPoints(nullptr, owner, reinterpret_cast<POINT *>(&place), 2);
  return place;
}

} // namespace

// ------------------------------------------------------------ items

CSkinMenuItem::CSkinMenuItem(CSkinWnd * owner, CSkinData * data)
  : CSkinArea(0, 0, 0, 0, owner, data), commandId(0), position(0), subMenu(nullptr), menu(nullptr), state(Normal),
    mnemonic(0), popup(nullptr)
{
}

// Destroying an item also closes its popup window.
CSkinMenuItem::~CSkinMenuItem()
{
  ClosePopup();
}

const CMenuBarSkinData * CSkinMenuItem::BarData() const
{
  return dynamic_cast<const CMenuBarSkinData *>(skinData);
}

// The query is by position in the source menu, so position must be the item's index there. A
// grayed item and a disabled item both count as disabled.
bool CSkinMenuItem::IsEnabled() const
{
  return (GetMenuState(menu, UINT(position), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0;
}

// The text extent is widened by the larger of the hot and pressed frame margins on each side, so
// an item keeps its size as its state changes. For example, a hot left margin of 4 and a pressed
// left margin of 6 add 6. withEnd counts one more character, the string's terminator.
SIZE CSkinMenuItem::Measure(HDC dc, bool withEnd) const
{
  const CMenuBarSkinData * data = BarData();
  SIZE size = {};
  if (data == nullptr)
    return size;
  // A font is created for each call and deleted only after the old font is selected back.
  HFONT font = SkinCreateFont(data->font);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()) + (withEnd ? 1 : 0), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  const RECT & hot = data->hotFrame.margins;
  const RECT & open = data->pressedFrame.margins;
  size.cx += std::max(hot.left, open.left) + std::max(hot.right, open.right);
  size.cy += std::max(hot.top, open.top) + std::max(hot.bottom, open.bottom);
  return size;
}

// A disabled item gets only the disabled text colour, even when it is Hot or Open. A Normal item
// draws no frame and centres its text in the whole rect.
void CSkinMenuItem::Paint(HDC dc)
{
  const CMenuBarSkinData * data = BarData();
  if (data == nullptr)
    return;
  CSkinDataMan * skin = data->GetOwner();
  RECT textRect = rect;
  COLORREF color = StyleColor(data->normalStyle);
  // Draws the state's frame and shrinks the text rect by that frame's margins.
  auto framed = [&](const SkinImageFrame & frame, COLORREF fill, const SkinTextStyle & style) {
    SkinDrawImageFrame(skin, dc, rect, frame, fill, true, false);
    textRect = RECT{ rect.left + frame.margins.left, rect.top + frame.margins.top, rect.right - frame.margins.right,
                     rect.bottom - frame.margins.bottom };
    color = StyleColor(style);
  };
  if (!IsEnabled())
    color = StyleColor(data->disabledStyle);
  else if (state == Hot)
    framed(data->hotFrame, data->hotFill, data->hotStyle);
  else if (state == Open)
    framed(data->pressedFrame, data->pressedFill, data->pressedStyle);
  // The transparent mode lets the frame drawn beneath show through the text.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HFONT font = SkinCreateFont(data->font);
  HGDIOBJ oldFont = SelectObject(dc, font);
  COLORREF oldColor = SetTextColor(dc, color);
  DrawTextW(dc, text.c_str(), int(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SetBkMode(dc, oldMode);
}

// A popup is created only for an item with a sub-menu and only when none is open. The state
// becomes Open in every case.
void CSkinMenuItem::OpenPopup(int x, bool rightToLeft)
{
  if (subMenu != nullptr && popup == nullptr) {
    HWND frame = owner->GetHandle();
    // The owner receives WM_INITMENUPOPUP before Load reads the sub-menu, so it can update items
    // first; the low word of lParam is the item's menu position.
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu), MAKELPARAM(position, 0));
    popup = new CSkinPopupMenuWnd(frame, nullptr, CSkinPopupMenuWnd::MenuBarMode);
    popup->SetMenuImages(owner->GetMenuImages());
    popup->Create();
    popup->Load(subMenu);
    // Without a popup skin the popup keeps its own look.
    if (CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan())
      if (CSkinData * look = skin->FindObjectByKind(SkinKindPopupMenu))
        popup->SetSkinData(look);
    SIZE size = {};
    popup->CalcSize(&size);
    RECT item = rect;
    // Each call converts one corner, the left/top pair and then the right/bottom pair.
    owner->WindowToScreen(reinterpret_cast<POINT *>(&item.left));
    owner->WindowToScreen(reinterpret_cast<POINT *>(&item.right));
    RECT work = {};
    // The item is clamped into its monitor's work area before the popup is placed against it.
    SkinGetMonitorRectFromRect(&item, &work, TRUE);
    SkinFitRectInside(&work, &item);
    RECT place = { item.left, item.bottom, item.left + size.cx, item.bottom + size.cy };
    // In the right-to-left case the popup's right edge sits at x, and the work-area checks below
    // are skipped.
    if (rightToLeft) {
      place.right = x;
      place.left = x - size.cx;
    }
    else {
      // An overflowing popup is moved to align with the item's right edge, or above the item. For
      // example, with an item bottom of 30, a popup height of 400 and a work bottom of 300, the
      // top becomes item.top − 400.
      if (place.right > work.right) {
        place.right = item.right;
        place.left = item.right - size.cx;
      }
      if (place.bottom > work.bottom) {
        place.bottom = item.top;
        place.top = item.top - size.cy;
      }
      // If the popup still lies outside the work area, it is pinned to the top or left edge and
      // its bottom or right is cut to the work area.
      if (place.top < work.top) {
        place.top = work.top + 1;
        place.bottom = std::min(place.bottom, work.bottom - 1);
      }
      if (place.left < work.left) {
        place.left = work.left - 1;
        place.right = std::min(place.right, work.right - 1);
      }
    }
    popup->ShowAt(place);
  }
  state = Open;
}

// Notifications are stopped before Close, and the window object is then deleted. The state returns
// to Normal even when no popup was open.
void CSkinMenuItem::ClosePopup()
{
  if (popup != nullptr) {
    popup->StopNotifying();
    popup->Close();
    delete popup;
    popup = nullptr;
  }
  state = Normal;
}

// ------------------------------------------------------------ MDI buttons

CMDIButton::CMDIButton() : images{}, rect{}, state(Normal), skin(nullptr)
{
}

CMDIButton::~CMDIButton() = default;

void CMDIButton::SetImages(CSkinDataMan * owner, const SkinImagePart * normal, const SkinImagePart * hover,
                           const SkinImagePart * pressed)
{
  skin = owner;
  images[Normal] = normal;
  images[Hover] = hover;
  images[Pressed] = pressed;
  state = Normal;
}

void CMDIButton::Paint(HDC dc)
{
  // A missing or empty image for the current state falls back to the Normal image.
  const SkinImagePart * image = images[state];
  if (image == nullptr || SkinImagePartIsEmpty(*image))
    image = images[Normal];
  if (image != nullptr)
    SkinDrawImagePart(skin, dc, rect, *image, GetSysColor(COLOR_BTNFACE), true, false);
}

bool CMDIButton::HitTest(int x, int y) const
{
  POINT point = { x, y };
  return PtInRect(&rect, point) != FALSE;
}

// ------------------------------------------------------------ the bar

CSkinMenuBar::CSkinMenuBar(CSkinWnd * owner)
  : CSkinArea(0, 0, 0, 0, owner, nullptr), menu(nullptr), buttons{}, hotItem(nullptr), openItem(nullptr)
{
  // The four buttons live as long as the bar; they get their images only through SetSkinData.
  for (CMDIButton *& button : buttons)
    button = new CMDIButton;
}

CSkinMenuBar::~CSkinMenuBar()
{
  // The timer id is this object's address, which HoverTimerProc casts back. Stopping the timer
  // first keeps the callback from reaching a deleted bar.
  StopHoverTimer();
  DeleteItems();
  for (CMDIButton * button : buttons)
    delete button;
}

const CMenuBarSkinData * CSkinMenuBar::BarData() const
{
  return dynamic_cast<const CMenuBarSkinData *>(skinData);
}

void CSkinMenuBar::DeleteItems()
{
  // All three tracked pointers point into items, so they are cleared along with it. Each item's
  // destructor closes its own popup.
  closedItem = nullptr;
  for (CSkinMenuItem * item : items)
    delete item;
  items.clear();
  hotItem = openItem = nullptr;
}

// Items whose text is empty are skipped, but position keeps the index in the source menu for later
// by-position calls. The text is copied out of the returned buffer. The return value is always 1.
int CSkinMenuBar::SetMenu(HMENU source)
{
  DeleteItems();
  menu = source;
  int count = source != nullptr ? GetMenuItemCount(source) : 0;
  for (int position = 0; position < count; ++position) {
    std::wstring text = SkinGetMenuItemInfo(source, UINT(position), TRUE);
    if (text.empty())
      continue;
    auto * item = new CSkinMenuItem(owner, skinData);
    item->text = text;
    item->mnemonic = SkinFindMnemonic(text.c_str());
    item->commandId = GetMenuItemID(source, position);
    item->subMenu = GetSubMenu(source, position);
    item->menu = source;
    item->position = position;
    items.push_back(item);
  }
  return 1;
}

void CSkinMenuBar::DropMenu()
{
  DeleteItems();
  menu = nullptr;
}

CSkinData * CSkinMenuBar::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinObject::SetSkinData(data);
  for (CSkinMenuItem * item : items)
    item->SetSkinData(data);
  // Each button takes three consecutive images: normal, hover and pressed. Minimise (i=1) starts
  // at 0, restore at 3, close at 6, and the system-menu button (i=0) at 9.
  const CMenuBarSkinData * bar = BarData();
  for (int i = 0; i < Buttons; ++i) {
    // The skin orders the images minimise, restore, close, system menu.
    int first = 3 * (i == SystemMenuButton ? 3 : i - 1);
    if (bar != nullptr)
      buttons[i]->SetImages(bar->GetOwner(), &bar->mdiButtons[first], &bar->mdiButtons[first + 1],
                            &bar->mdiButtons[first + 2]);
    else
      buttons[i]->SetImages(nullptr, nullptr, nullptr, nullptr);
  }
  return previous;
}

// The buttons appear only for a maximised active MDI child whose saved style, asked for with
// SkinMsgSavedStyle, includes WS_SYSMENU.
bool CSkinMenuBar::ShowMdiButtons() const
{
  BOOL maximized = FALSE;
  HWND child = owner->GetActiveMDIChild(&maximized);
  if (child == nullptr || !maximized)
    return false;
  return (SendMessageW(child, SkinMsgSavedStyle, 0, 0) & WS_SYSMENU) != 0;
}

RECT CSkinMenuBar::GetRect()
{
  // The bar spans the space between the left and right frame parts and starts below the top frame
  // part.
  RECT bar = { owner->GetFrameRect(CSkinWnd::Left).right, owner->GetFrameRect(CSkinWnd::Top).bottom,
               owner->GetFrameRect(CSkinWnd::Right).left, 0 };
  bar.bottom = bar.top + CalcHeight(bar.right - bar.left);
  // When the owner reports a size change, SWP_FRAMECHANGED makes the system recalculate the frame,
  // whose height depends on the bar's row count.
  if (owner->HasSizeChanged())
    SetWindowPos(owner->GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  return bar;
}

// Counts rows by wrapping item widths into the width left inside the background margins. When
// buttons show, 16 px is reserved before the items and 48 px after the last row. Each row is the
// tallest item plus 2: with a tallest item of 18, two rows and margins of 3 and 3, the height is
// 20·2+6=46.
int CSkinMenuBar::CalcHeight(int width)
{
  const CMenuBarSkinData * data = BarData();
  if (items.empty() || data == nullptr)
    return 0;
  bool mdi = ShowMdiButtons();
  int x = mdi ? 16 : 0, rows = 1, tallest = 0;
  const RECT & margins = data->background.margins;
  int available = width - margins.left - margins.right;
  HDC dc = owner->GetWindowDC();
  for (CSkinMenuItem * item : items) {
    SIZE size = item->Measure(dc, false);
    x += size.cx;
    // An item that does not fit starts the next row. An item wider than the whole row still takes
    // a row of its own.
    if (available < x) {
      ++rows;
      x = size.cx;
    }
    tallest = std::max(tallest, int(size.cy));
  }
  owner->ReleaseDC(dc);
  if (mdi && available < x + 48)
    ++rows;
  return (tallest + 2) * rows + margins.top + margins.bottom;
}

void CSkinMenuBar::LayoutItems()
{
  rect = GetRect();
  const CMenuBarSkinData * data = BarData();
  if (items.empty() || data == nullptr)
    return;
  const RECT & margins = data->background.margins;
  RECT inner = { rect.left + margins.left, rect.top + margins.top, rect.right - margins.right,
                 rect.bottom - margins.bottom };
  bool mdi = ShowMdiButtons();
  // The first row starts 20 px in when buttons show and 4 px otherwise. Later rows start at the
  // inner left edge.
  int x = inner.left + (mdi ? 20 : 4), row = 1, h = 0;
  HDC dc = owner->GetWindowDC();
  for (CSkinMenuItem * item : items) {
    SIZE size = item->Measure(dc, item->text.find(L'&') == std::wstring::npos);
    h = size.cy;
    int right = x + size.cx;
    if (right > inner.right) {
      ++row;
      x = inner.left;
      right = x + size.cx;
    }
    // Rows are placed with the current item's height, so h ends up as the height of the last item.
    item->SetRect(RECT{ x, inner.top + (h + 2) * (row - 1), right, inner.top + (h + 2) * row });
    x = right;
  }
  owner->ReleaseDC(dc);
  if (mdi) {
    // The buttons are centred on h. With h=20, d=3: the 16×16 system button sits 2 px in from the
    // left, and close sits at the inner right, d above the bottom. Restore and minimise follow to
    // its left at 18 px steps.
    int d = (h - 14) / 2;
    buttons[SystemMenuButton]->rect = RECT{ inner.left + 2, inner.top + d, inner.left + 18, inner.top + d + 16 };
    RECT close = { inner.right - 16, inner.bottom - d - 16, inner.right, inner.bottom - d };
    buttons[CloseButton]->rect = close;
    buttons[RestoreButton]->rect = RECT{ close.left - 18, close.top, close.left - 2, close.bottom };
    buttons[MinimizeButton]->rect = RECT{ close.left - 36, close.top, close.left - 20, close.bottom };
  }
}

void CSkinMenuBar::Paint(HDC dc)
{
  // Layout runs on every paint, so item rects always follow the current window size.
  LayoutItems();
  const CMenuBarSkinData * data = BarData();
  if (data == nullptr)
    return;
  // The background is drawn even when there are no items.
  SkinDrawImageFrame(data->GetOwner(), dc, rect, data->background, data->color1, true, false);
  if (items.empty())
    return;
  for (CSkinMenuItem * item : items)
    item->Paint(dc);
  if (ShowMdiButtons())
    for (CMDIButton * button : buttons)
      button->Paint(dc);
}

void CSkinMenuBar::Redraw()
{
  HWND frame = owner->GetHandle();
  if (frame == nullptr)
    return;
  RECT bar = GetRect();
  if (bar.right <= bar.left || bar.bottom <= bar.top)
    return;
  HDC dc = owner->GetWindowDC();
  {
    // The buffer reaches out to the bar's right and bottom so that window coordinates can be used
    // inside it; only the bar's rectangle is copied out. The inner scope frees the buffer before
    // the DC is released.
    CBitmapDC buffer(dc, bar.right, bar.bottom);
    Paint(buffer);
    BitBlt(dc, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, buffer, bar.left, bar.top, SRCCOPY);
  }
  owner->ReleaseDC(dc);
}

// Disabled items are never returned, so they never become hot or open.
CSkinMenuItem * CSkinMenuBar::ItemAt(int x, int y) const
{
  for (CSkinMenuItem * item : items)
    if (item->HitTest(x, y) && item->IsEnabled())
      return item;
  return nullptr;
}

int CSkinMenuBar::IndexOf(const CSkinMenuItem * item) const
{
  auto found = std::find(items.begin(), items.end(), item);
  return found != items.end() ? int(found - items.begin()) : -1;
}

// Returns −1 for a left-to-right owner, where OpenPopup ignores x. Otherwise it returns the
// window's right edge minus the item's left: 1000 − 50 gives 950.
int CSkinMenuBar::PopupAnchor(const CSkinMenuItem * item) const
{
  if (!SkinIsRtlWindow(owner->GetHandle()))
    return -1;
  RECT frame = {};
  ::GetWindowRect(owner->GetHandle(), &frame);
  return frame.right - item->GetRect().left;
}

void CSkinMenuBar::ClosePopupOf(CSkinMenuItem * item)
{
  // With no popup open, only the item's state is reset.
  if (item == nullptr || item->popup == nullptr) {
    if (item != nullptr)
      item->ClosePopup();
    return;
  }
  HWND frame = owner->GetHandle();
  // The popup's place is read before closing it, so the owner can repaint the area the popup
  // covered.
  RECT place = PopupPlace(frame, item->popup);
  item->ClosePopup();
  RedrawWindow(frame, &place, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INTERNALPAINT);
}

void CSkinMenuBar::OnMouseMove(int x, int y)
{
  MirrorPoint(&x);
  CSkinMenuItem * item = ItemAt(x, y);
  // This branch runs when the pointer is over an enabled item other than the open one.
  if (item != nullptr && item != openItem) {
    if (openItem == nullptr) {
      // The timer starts only when nothing was hot; otherwise it is already running.
      if (hotItem != nullptr)
        hotItem->state = CSkinMenuItem::Normal;
      else
        StartHoverTimer();
      item->state = CSkinMenuItem::Hot;
      for (CMDIButton * button : buttons)
        button->state = CMDIButton::Normal;
      hotItem = item;
      Redraw();
      return;
    }
    CSkinMenuItem * old = openItem;
    old->state = CSkinMenuItem::Normal;
    // Moving onto an item without a sub-menu closes the open popup and leaves that item hot.
    if (!item->HasSubMenu()) {
      item->state = CSkinMenuItem::Hot;
      Redraw();
      ClosePopupOf(old);
      openItem = nullptr;
      hotItem = item;
      StartHoverTimer();
      return;
    }
    // With a menu open, moving onto another item with a sub-menu opens it straight away.
    item->state = CSkinMenuItem::Open;
    ClosePopupOf(old);
    Redraw();
    openItem = item;
    hotItem = nullptr;
    item->OpenPopup(PopupAnchor(item), SkinIsRtlWindow(owner->GetHandle()) != 0);
    return;
  }
  // While a menu is open, moving off the items changes nothing.
  if (openItem != nullptr)
    return;
  bool changed = false;
  if (hotItem != nullptr) {
    hotItem->state = CSkinMenuItem::Normal;
    hotItem = nullptr;
    StopHoverTimer();
    changed = true;
  }
  if (ShowMdiButtons()) {
    for (CMDIButton * button : buttons) {
      // Hovering a button starts the timer; a repaint happens only if a state changed.
      int32_t state = button->HitTest(x, y) ? CMDIButton::Hover : CMDIButton::Normal;
      if (state == CMDIButton::Hover)
        StartHoverTimer();
      changed = changed || state != button->state;
      button->state = state;
    }
  }
  if (changed)
    Redraw();
}

void CSkinMenuBar::OnHoverTimer()
{
  POINT cursor = {};
  GetCursorPos(&cursor);
  owner->ScreenToWindow(&cursor);
  // While the cursor is anywhere on the bar, the highlight stays and the timer keeps running.
  if (CSkinArea::HitTest(cursor.x, cursor.y))
    return;
  for (CMDIButton * button : buttons)
    button->state = CMDIButton::Normal;
  if (hotItem != nullptr) {
    hotItem->state = CSkinMenuItem::Normal;
    hotItem = nullptr;
  }
  StopHoverTimer();
  Redraw();
}

void CSkinMenuBar::OnLButtonDown(int x, int y)
{
  MirrorPoint(&x);
  if (CSkinMenuItem * item = ItemAt(x, y)) {
    // A press on the open item closes its menu and leaves the item hot.
    if (item == openItem) {
      ClosePopupOf(item);
      openItem = nullptr;
      item->state = CSkinMenuItem::Hot;
      hotItem = item;
      Redraw();
      StartHoverTimer();
      return;
    }
    CSkinMenuItem * old = openItem;
    if (old != nullptr)
      old->state = CSkinMenuItem::Normal;
    else
      SendMessageW(owner->GetHandle(), WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (item->HasSubMenu()) {
      item->state = CSkinMenuItem::Open;
      Redraw();
      ClosePopupOf(old);
      openItem = item;
      hotItem = nullptr;
      StopHoverTimer();
      item->OpenPopup(PopupAnchor(item), SkinIsRtlWindow(owner->GetHandle()) != 0);
      return;
    }
    item->state = CSkinMenuItem::Normal;
    Redraw();
    ClosePopupOf(old);
    openItem = hotItem = nullptr;
    StopHoverTimer();
    // An item without a sub-menu posts its command id to the owner as WM_COMMAND.
    PostMessageW(owner->GetHandle(), WM_COMMAND, item->commandId, 0);
    return;
  }
  // A press away from the items closes any open menu.
  if (openItem != nullptr) {
    CSkinMenuItem * old = openItem;
    old->state = CSkinMenuItem::Normal;
    openItem = hotItem = nullptr;
    StopHoverTimer();
    ClosePopupOf(old);
    Redraw();
  }
  if (!ShowMdiButtons())
    return;
  if (buttons[SystemMenuButton]->HitTest(x, y)) {
    BOOL maximized = FALSE;
    HWND child = owner->GetActiveMDIChild(&maximized);
    SkinTrackSystemMenu(child);
    // The system menu belongs to the child, so its parent, the MDI client, is repainted
    // afterwards.
    RedrawWindow(GetParent(child), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_NOERASE);
    return;
  }
  // The press only shows the button as pressed; OnLButtonUp carries out the action.
  for (int i = MinimizeButton; i <= CloseButton; ++i)
    if (buttons[i]->HitTest(x, y)) {
      buttons[i]->state = CMDIButton::Pressed;
      Redraw();
      return;
    }
}

void CSkinMenuBar::OnLButtonUp(int x, int y)
{
  MirrorPoint(&x);
  if (!ShowMdiButtons())
    return;
  BOOL maximized = FALSE;
  HWND child = owner->GetActiveMDIChild(&maximized);
  // The action is taken for whichever button is under the release point.
  for (int i = MinimizeButton; i <= CloseButton; ++i) {
    if (!buttons[i]->HitTest(x, y))
      continue;
    if (i == MinimizeButton)
      SendMessageW(child, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (i == RestoreButton)
      SendMessageW(GetParent(child), WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
    else
      SendMessageW(child, WM_SYSCOMMAND, SC_CLOSE, 0);
    buttons[i]->state = CMDIButton::Hover;
    Redraw();
    return;
  }
}

void CSkinMenuBar::OnRButtonUp(int, int)
{
}

void CSkinMenuBar::OnRButtonDown(int, int)
{
}

void CSkinMenuBar::CloseMenu()
{
  if (openItem == nullptr)
    return;
  CSkinMenuItem * old = openItem;
  openItem = nullptr;
  // closedItem is remembered for TakeClosedItemAt.
  closedItem = old;
  ClosePopupOf(old);
  Redraw();
}

bool CSkinMenuBar::TakeClosedItemAt(int x, int y)
{
  MirrorPoint(&x);
  bool same = closedItem != nullptr && ItemAt(x, y) == closedItem;
  // It is cleared in every case, so only the first check after a close can match.
  closedItem = nullptr;
  return same;
}

void CSkinMenuBar::SelectItem(CSkinMenuItem * item)
{
  // An item with a sub-menu is opened through a simulated press.
  if (item->HasSubMenu()) {
    OpenItemByKey(item);
    return;
  }
  if (openItem != nullptr && openItem != item) {
    CSkinMenuItem * old = openItem;
    old->state = CSkinMenuItem::Normal;
    openItem = nullptr;
    HWND frame = owner->GetHandle();
    // When the old item had no popup, an empty rect is repainted.
    RECT place = old->popup != nullptr ? PopupPlace(frame, old->popup) : RECT{};
    old->ClosePopup();
    RedrawWindow(frame, &place, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INTERNALPAINT);
  }
  if (hotItem != nullptr && hotItem != item)
    hotItem->state = CSkinMenuItem::Normal;
  item->state = CSkinMenuItem::Hot;
  hotItem = item;
  Redraw();
}

void CSkinMenuBar::Highlight(CSkinMenuItem * item)
{
  if (hotItem != nullptr)
    hotItem->state = CSkinMenuItem::Normal;
  hotItem = item;
  // item must not be null.
  hotItem->state = CSkinMenuItem::Hot;
  Redraw();
}

void CSkinMenuBar::OpenItemByKey(CSkinMenuItem * item)
{
  int x = item->GetRect().left + 1;
  // The press mirrors x again for a right-to-left owner.
  MirrorPoint(&x);
  // The press lands one pixel inside the item's top-left corner.
  OnLButtonDown(x, item->GetRect().top + 1);
}

// Returns 1 when the key was handled and 0 when no mnemonic matched.
int CSkinMenuBar::OnKey(WPARAM key)
{
  int count = int(items.size());
  switch (key) {
    case VK_RETURN:
      if (hotItem != nullptr)
        OpenItemByKey(hotItem);
      return 1;
    case VK_ESCAPE:
      if (hotItem != nullptr) {
        hotItem->state = CSkinMenuItem::Normal;
        hotItem = nullptr;
        Redraw();
      }
      return 1;
    case VK_LEFT:
    case VK_RIGHT: {
      if (count == 0)
        return 1;
      int step = key == VK_LEFT ? -1 : 1;
      CSkinMenuItem * from = openItem != nullptr ? openItem : hotItem;
      int index = IndexOf(from);
      // Wraps at both ends. With count 5 and index 0, left gives (0−1+5)%5 = 4. With no current
      // item, right gives 0 and left gives 4.
      int next = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
      // While a menu is open, the arrows move the open menu to the neighbouring item.
      if (openItem != nullptr) {
        SelectItem(items[size_t(next)]);
        return 1;
      }
      Highlight(items[size_t(next)]);
      return 1;
    }
    case WPARAM(-1):
      // This is a press at window point 0,0: an open menu closes unless an enabled item covers
      // that point.
      OnLButtonDown(0, 0);
      return 1;
    default:
      for (CSkinMenuItem * item : items)
        if (item->mnemonic != 0 && item->mnemonic == key) {
          OpenItemByKey(item);
          return 1;
        }
      return 0;
  }
}

void CSkinMenuBar::StartHoverTimer()
{
  // On the same window and id, SetTimer replaces an existing timer, so repeated starts do not add
  // timers.
  SetTimer(owner->GetHandle(), reinterpret_cast<UINT_PTR>(this), 100, HoverTimerProc);
}

void CSkinMenuBar::StopHoverTimer()
{
  if (owner != nullptr && owner->GetHandle() != nullptr)
    KillTimer(owner->GetHandle(), reinterpret_cast<UINT_PTR>(this));
}

void CALLBACK CSkinMenuBar::HoverTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
  // The id is the bar's own address, as set in StartHoverTimer.
  reinterpret_cast<CSkinMenuBar *>(id)->OnHoverTimer();
}
