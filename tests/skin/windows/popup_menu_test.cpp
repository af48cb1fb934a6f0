// Skinned popup menus: the menu model, placement, the popup window's layout
// and painting, the mouse and the keys (through SendInput and the thread's
// keyboard hook), and the modal tracking loop driven from a thread timer.
#include "skin/windows/window_test.h"

#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/skin_draw.h"
#include "skin/data/window_data.h"
#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/menu/menu_tracking.h"
#include "skin/menu/popup_menu.h"
#include "skin/menu/popup_menu_wnd.h"
#include "skin/wnd/skin_messages.h"

#include <commctrl.h>

#include <memory>
#include <string>

namespace {

// Command ids of BuildMenu's items; First and Second belong to its sub-menu.
enum Command : UINT { Open = 101, Save = 102, Disabled = 103, Radio = 104, Exit = 105, First = 201, Second = 202 };
// Row indices of BuildMenu's items in order; Rows is their count, 7.
enum Row { OpenRow, SaveRow, SeparatorRow, DisabledRow, MoreRow, RadioRow, ExitRow, Rows };

// Open, a checked Save, a separator, a disabled item, a sub-menu, a radio
// item and Exit.
HMENU BuildMenu(HMENU * subMenu = nullptr)
{
  HMENU menu = CreatePopupMenu(), more = CreatePopupMenu();
  AppendMenuW(more, MF_STRING, First, L"&First");
  AppendMenuW(more, MF_STRING, Second, L"S&econd");
  AppendMenuW(menu, MF_STRING, Open, L"&Open\tCtrl+O");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, Save, L"&Save");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_GRAYED, Disabled, L"&Disabled");
  // The sub-menu row carries the popup handle in place of a command id.
  AppendMenuW(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(more), L"&More");
  AppendMenuW(menu, MF_STRING, Radio, L"&Radio");
  // With first and last both Radio, Radio is the only item of its group and gets the radio check.
  CheckMenuRadioItem(menu, Radio, Radio, Radio, MF_BYCOMMAND);
  AppendMenuW(menu, MF_STRING, Exit, L"E&xit");
  if (subMenu != nullptr)
    *subMenu = more;
  return menu;
}

// The skin's popup-menu data, found by kind; tests give it to menu windows and compare frame sizes
// and pixels with it.
CSkinData * MenuLook()
{
  return SkinGetWndMan().GetSkinDataMan()->FindObjectByKind(SkinKindPopupMenu);
}

// The root menu's object, read from the object property of the stack's outermost window, or null
// with no menu open; scripts use it to reach menus made inside SkinPopupMenuTrack.
CSkinPopupMenuWnd * OutermostMenu()
{
  HWND window = SkinGetPopupMenuStack().Outermost();
  return window != nullptr ? static_cast<CSkinPopupMenuWnd *>(GetPropW(window, SkinThisProperty)) : nullptr;
}

// A point 40 pixels into the row, halfway down, converted from the popup's client to the screen.
POINT RowPoint(CSkinPopupMenuWnd * popup, int row)
{
  RECT rect = popup->GetItemRect(row);
  POINT point = { rect.left + 40, (rect.top + rect.bottom) / 2 };
  ClientToScreen(popup->GetHandle(), &point);
  return point;
}

// Input queued without handling messages, for steps run inside a modal loop.
void QueueMove(POINT screen)
{
  INPUT input = {};
  input.type = INPUT_MOUSE;
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  // Absolute input runs from 0 to 65535 across the screen, and adding half the width rounds to the
  // nearest: on a 1024-wide screen, x = 512 gives (512 * 65536 + 512) / 1024 = 32768.
  input.mi.dx = LONG((screen.x * 65536 + width / 2) / width);
  input.mi.dy = LONG((screen.y * 65536 + height / 2) / height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
}

// Moves first, then sends down and up in one call so both land at the new point.
void QueueClick(POINT screen)
{
  QueueMove(screen);
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// A key, with Alt held around it when asked.
void QueueKey(WORD key, bool alt = false)
{
  // At most four inputs: Alt down, key down, key up, Alt up, so count ends at 2 or 4.
  INPUT inputs[4] = {};
  int count = 0;
  auto add = [&](WORD vk, DWORD flags) {
    inputs[count].type = INPUT_KEYBOARD;
    inputs[count].ki.wVk = vk;
    inputs[count].ki.dwFlags = flags;
    ++count;
  };
  if (alt)
    add(VK_MENU, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (alt)
    add(VK_MENU, KEYEVENTF_KEYUP);
  SendInput(UINT(count), inputs, sizeof(INPUT));
}

// Steps run one after the other from a thread timer, which the menu's own
// modal loop dispatches; a step that returns false is tried again at the
// next tick.
class Script
{
  public:
    // A step returns true when done and false to be tried again at the next tick.
    typedef std::function<bool()> Step;

    // Replaces any running script: its timer is killed before a new one starts, ticking every 120
    // ms by default. Steps run only while the thread dispatches messages, as the menu loops do.
    static void Start(std::vector<Step> steps, UINT period = 120)
    {
      Steps() = std::move(steps);
      Next() = 0;
      Ticks() = 0;
      KillTimer(nullptr, Timer());
      Timer() = SetTimer(nullptr, 0, period, Tick);
    }
    static bool Finished() { return Next() >= Steps().size(); }
    // Called from TearDown so that no timer fires into the next test.
    static void Stop()
    {
      KillTimer(nullptr, Timer());
      Steps().clear();
    }

  private:
    // The script's state lives in function statics because the timer callback is a static function
    // with no object.
    static std::vector<Step> & Steps()
    {
      static std::vector<Step> steps;
      return steps;
    }
    static size_t & Next()
    {
      static size_t next = 0;
      return next;
    }
    static UINT_PTR & Timer()
    {
      static UINT_PTR timer = 0;
      return timer;
    }
    static unsigned & Ticks()
    {
      static unsigned ticks = 0;
      return ticks;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
      // A menu that a failed script leaves open is ended, so that the
      // test fails instead of waiting for ever.
      if (Finished() && OutermostMenu() == nullptr) {
        KillTimer(nullptr, Timer());
        return;
      }
      // After 40 ticks, about 4.8 seconds at the default period, the script gives up: it ends the
      // root menu and posts WM_NULL so a loop waiting for a message wakes and sees that it is
      // done.
      if (++Ticks() > 40) {
        KillTimer(nullptr, Timer());
        if (CSkinPopupMenuWnd * menu = OutermostMenu())
          menu->GetRootMenu()->SetDone();
        PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
        return;
      }
      // A step that returns false stays current, so a wait is written as a predicate step.
      if (!Finished() && Steps()[Next()]())
        ++Next();
    }
};

// A step that acts once.
Script::Step Do(std::function<void()> action)
{
  return [action] {
    action();
    return true;
  };
}

// The menu messages its owner receives, in order.
struct MenuMessage
{
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class PopupMenus : public SkinnedTest
{
  protected:
    // The owner is made foreground, active and focused before a menu is shown, so tests can check
    // the menu does not take the activation. OnReceived records only the owner's messages, and
    // only those of the listed kinds.
    void SetUp() override
    {
      SkinnedTest::SetUp();
      owner = Track(CreateTestWindow(WS_POPUP | WS_BORDER, 300, 300, 240, 120));
      SetForegroundWindow(owner);
      SetActiveWindow(owner);
      SetFocus(owner);
      menu = BuildMenu(&subMenu);
      ownerMessages.clear();
      OnReceived = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (window == owner && (message == WM_MENUSELECT || message == WM_INITMENUPOPUP ||
                                message == WM_NCLBUTTONDOWN || message == WM_COMMAND ||
                                message == WM_SYSCOMMAND || (message >= 6024 && message <= 6036)))
          ownerMessages.push_back(MenuMessage{ message, wParam, lParam });
      };
      // Parks the mouse at 5,5, away from the menus shown from 40,40 and from the owner at
      // 300,300.
      MoveMouse(POINT{ 5, 5 });
    }

    // The script is stopped first so its timer cannot act on a menu while the fixture is torn
    // down.
    void TearDown() override
    {
      Script::Stop();
      OnReceived = nullptr;
      DestroyMenu(menu);
      PumpPending();
      SkinnedTest::TearDown();
    }

    // A root menu window shown at a screen point, as the tracking loop
    // shows it.
    std::unique_ptr<CSkinPopupMenuWnd> Show(int32_t mode, POINT at = POINT{ 40, 40 })
    {
      std::unique_ptr<CSkinPopupMenuWnd> popup(new CSkinPopupMenuWnd(owner, nullptr, mode));
      EXPECT_TRUE(popup->Create());
      popup->Load(menu);
      popup->SetSkinData(MenuLook());
      RECT place = {};
      // Flags 0 place the menu's top-left at the point, moved into the work area when it does not
      // fit.
      SkinPlacePopupMenu(&place, at.x, at.y, popup.get(), 0);
      popup->ShowAt(place);
      PumpPending();
      return popup;
    }

    // WPARAM(-1) matches any wParam, as in the frame test's FrameCount.
    int Count(UINT message, WPARAM wParam = WPARAM(-1)) const
    {
      int count = 0;
      for (const MenuMessage & m : ownerMessages)
        if (m.message == message && (wParam == WPARAM(-1) || m.wParam == wParam))
          ++count;
      return count;
    }

    HWND owner = nullptr;
    HMENU menu = nullptr;
    HMENU subMenu = nullptr;
    // Cleared in SetUp and again by tests that show several menus in a row.
    std::vector<MenuMessage> ownerMessages;
};

// ------------------------------------------------------------ menu model

TEST(PopupMenuModel, MnemonicsFollowTheFirstSingleMarker)
{
  struct Case
  {
    const wchar_t * text;
    uint32_t mnemonic;
  } cases[] = {
    { L"&Open", 'O' }, { L"e&xit", 'X' }, { L"Fish && &chips", 'C' }, { L"Fish && chips", 0 },
    { L"Trailing&", 0 }, { L"None", 0 }, { L"", 0 }, { L"&&&a", 'A' }, { L"&1 recent", '1' },
  };
  // The first single & marks the mnemonic, upper-cased; && is a literal and skipped, so "Fish &&
  // &chips" gives C, "&&&a" gives A, and a trailing & or none gives 0.
  for (const Case & c : cases)
    EXPECT_EQ(c.mnemonic, SkinFindMnemonic(c.text)) << std::string(c.text, c.text + wcslen(c.text));
  // A null text has no mnemonic.
  EXPECT_EQ(0u, SkinFindMnemonic(nullptr));
}

TEST(PopupMenuModel, CopiesOneLevelOfItems)
{
  HMENU subMenu = nullptr;
  HMENU menu = BuildMenu(&subMenu);
  CPopupMenu model;
  model.Load(menu);
  ASSERT_EQ(int(Rows), model.GetCount());
  EXPECT_EQ(menu, model.GetMenu());
  const auto & items = model.GetItems();
  EXPECT_EQ(L"&Open\tCtrl+O", items[OpenRow]->text);
  EXPECT_EQ(uint32_t(Open), items[OpenRow]->commandId);
  EXPECT_EQ('O', int(items[OpenRow]->mnemonic));
  EXPECT_TRUE(items[SaveRow]->IsChecked());
  EXPECT_TRUE(items[SeparatorRow]->IsSeparator());
  EXPECT_EQ(L"", items[SeparatorRow]->text);
  EXPECT_FALSE(items[DisabledRow]->IsEnabled());
  EXPECT_TRUE(items[OpenRow]->IsEnabled());
  // A sub-menu row has no command id: it reads as uint32_t(-1).
  EXPECT_EQ(uint32_t(-1), items[MoreRow]->commandId);
  EXPECT_EQ(subMenu, items[MoreRow]->subMenu);
  EXPECT_EQ('M', int(items[MoreRow]->mnemonic));
  EXPECT_TRUE(items[RadioRow]->IsChecked());
  for (int row = 0; row < Rows; ++row) {
    // Every item knows its position, starts with hot 0 and points at the menu it came from.
    EXPECT_EQ(row, items[size_t(row)]->position);
    EXPECT_EQ(0u, items[size_t(row)]->hot);
    EXPECT_EQ(menu, items[size_t(row)]->menu);
  }

  // A second load replaces the first; an empty menu leaves an empty model.
  HMENU empty = CreatePopupMenu();
  model.Load(empty);
  EXPECT_EQ(0, model.GetCount());
  EXPECT_EQ(empty, model.GetMenu());
  model.Load(subMenu);
  ASSERT_EQ(2, model.GetCount());
  EXPECT_EQ(uint32_t(Second), model.GetItems()[1]->commandId);
  model.Clear();
  EXPECT_EQ(nullptr, model.GetMenu());
  DestroyMenu(empty);
  DestroyMenu(menu);
}

TEST(PopupMenuModel, LongTextsAreCutWithTheirTerminator)
{
  HMENU menu = CreatePopupMenu();
  std::wstring longText(1000, L'w');
  AppendMenuW(menu, MF_STRING, 1, longText.c_str());
  AppendMenuW(menu, MF_STRING, 2, L"&Short");
  // 1000 characters are cut to SkinMenuTextLength - 1, leaving room for the terminator; TRUE looks
  // an item up by position and FALSE by command id, so id 2 finds Short.
  const wchar_t * text = SkinGetMenuItemInfo(menu, 0, TRUE);
  EXPECT_EQ(size_t(SkinMenuTextLength - 1), wcslen(text));
  EXPECT_STREQ(L"&Short", SkinGetMenuItemInfo(menu, 2, FALSE));
  EXPECT_STREQ(L"", SkinGetMenuItemInfo(menu, 7, TRUE)) << "no such item";
  CPopupMenu model;
  model.Load(menu);
  // The model keeps the cut text, and so does a copy of the menu.
  EXPECT_EQ(size_t(SkinMenuTextLength - 1), model.GetItems()[0]->text.size());

  HMENU copy = CreatePopupMenu();
  EXPECT_EQ(1, SkinCopyMenu(menu, copy));
  EXPECT_EQ(size_t(SkinMenuTextLength - 1), wcslen(SkinGetMenuItemInfo(copy, 0, TRUE)));
  DestroyMenu(copy);
  DestroyMenu(menu);
}

TEST(PopupMenuModel, CopiesMenusDeeply)
{
  HMENU subMenu = nullptr;
  HMENU menu = BuildMenu(&subMenu);
  HMENU copy = CreatePopupMenu();
  EXPECT_EQ(1, SkinCopyMenu(menu, copy));
  ASSERT_EQ(int(Rows), GetMenuItemCount(copy));
  for (int row = 0; row < Rows; ++row) {
    // State, id and text match row by row, the radio check and the greyed item included.
    EXPECT_EQ(GetMenuState(menu, UINT(row), MF_BYPOSITION), GetMenuState(copy, UINT(row), MF_BYPOSITION)) << row;
    EXPECT_EQ(GetMenuItemID(menu, row), GetMenuItemID(copy, row)) << row;
    EXPECT_STREQ(std::wstring(SkinGetMenuItemInfo(menu, UINT(row), TRUE)).c_str(),
                 SkinGetMenuItemInfo(copy, UINT(row), TRUE));
  }
  HMENU copiedSub = GetSubMenu(copy, MoreRow);
  ASSERT_NE(nullptr, copiedSub);
  EXPECT_NE(subMenu, copiedSub) << "the sub-menu is a copy of its own";
  EXPECT_EQ(UINT(Second), GetMenuItemID(copiedSub, 1));
  DestroyMenu(copy);
  DestroyMenu(menu);
}

TEST(PopupMenuModel, AcceleratorsMatchKeyAndRequiredModifiers)
{
  // Ctrl+O gives 1, plain O gives 2 and Alt+F4 gives 3; with no modifier held, only the plain O
  // can match.
  ACCEL table[] = { { FVIRTKEY | FCONTROL, 'O', 1 }, { FVIRTKEY, 'O', 2 }, { FVIRTKEY | FALT, VK_F4, 3 } };
  ACCEL found = {};
  // Control is not down: the first entry is passed over.
  ASSERT_EQ(1, SkinFindAccelerator(table, 3, 'O', &found));
  EXPECT_EQ(2, found.cmd);
  EXPECT_EQ(0, SkinFindAccelerator(table, 3, VK_F4, &found)) << "Alt is not down";
  EXPECT_EQ(0, SkinFindAccelerator(table, 3, 'X', &found));
  // A null table finds nothing.
  EXPECT_EQ(0, SkinFindAccelerator(nullptr, 0, 'O', &found));
}

// ------------------------------------------------------------ placement

TEST_F(PopupMenus, PlacementFollowsTheAlignmentFlags)
{
  CSkinPopupMenuWnd popup(owner, nullptr, CSkinPopupMenuWnd::ReturnMode);
  ASSERT_TRUE(popup.Create());
  popup.Load(menu);
  SIZE size = {};
  // CalcSize gives the menu's full size, from which the expected rectangles are built.
  popup.CalcSize(&size);
  int x = 300, y = 200;
  struct Case
  {
    UINT flags;
    RECT expected;
  } cases[] = {
    { 0, { x, y, x + size.cx, y + size.cy } },
    { TPM_RIGHTALIGN, { x - size.cx, y, x, y + size.cy } },
    { TPM_CENTERALIGN, { x - size.cx / 2, y, x + size.cx / 2, y + size.cy } },
    { TPM_BOTTOMALIGN, { x, y - size.cy, x + size.cx, y } },
    { TPM_VCENTERALIGN, { x, y - size.cy / 2, x + size.cx, y + size.cy / 2 } },
  };
  for (const Case & c : cases) {
    RECT place = {};
    SkinPlacePopupMenu(&place, x, y, &popup, c.flags);
    EXPECT_TRUE(EqualRect(&place, &c.expected)) << c.flags << ": " << place.left << "," << place.top;
  }
  // Near the screen's corner the menu moves inside the work area.
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT place = {};
  // Near the bottom-right corner the menu's right and bottom edges are pushed back to the work
  // area's.
  SkinPlacePopupMenu(&place, work.right - 5, work.bottom - 5, &popup, 0);
  EXPECT_EQ(work.right, place.right);
  EXPECT_EQ(work.bottom, place.bottom);
  // Right-aligned beyond the top-left, the menu's left and top edges are pulled in to the work
  // area's.
  SkinPlacePopupMenu(&place, work.left - 50, work.top - 50, &popup, TPM_RIGHTALIGN);
  EXPECT_EQ(work.left, place.left);
  EXPECT_EQ(work.top, place.top);
  popup.Close();
}

TEST_F(PopupMenus, ATallMenuTakesTheWorkAreasHeightAndScrolls)
{
  HMENU tall = CreatePopupMenu();
  for (UINT i = 0; i < 200; ++i)
    AppendMenuW(tall, MF_STRING, 1000 + i, (L"Item " + std::to_wstring(i)).c_str());
  CSkinPopupMenuWnd popup(owner, nullptr, CSkinPopupMenuWnd::ReturnMode);
  ASSERT_TRUE(popup.Create());
  popup.Load(tall);
  popup.SetSkinData(MenuLook());
  RECT work = {}, place = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SkinPlacePopupMenu(&place, 100, 100, &popup, 0);
  // 200 rows are taller than the work area, so the menu takes its full height and scrolls.
  EXPECT_EQ(work.top, place.top);
  EXPECT_EQ(work.bottom, place.bottom);
  popup.ShowAt(place);
  PumpPending();
  EXPECT_TRUE(popup.IsScrolling());
  RECT client = {};
  GetClientRect(popup.GetHandle(), &client);
  int h = popup.GetItemHeight();
  EXPECT_GT(popup.GetVisibleRows(), 0);
  EXPECT_LT(popup.GetVisibleRows(), 200);
  // At least 10 pixels are left beside the visible rows for the two scroll arrows.
  EXPECT_GE(client.bottom - popup.GetVisibleRows() * h, 10);
  EXPECT_EQ(0, popup.GetUpArrowRect().top);
  EXPECT_EQ(client.bottom, popup.GetDownArrowRect().bottom);

  // The arrows scroll one row; the up arrow stops at the first row.
  POINT up = { client.right / 2, popup.GetUpArrowRect().bottom - 1 };
  POINT down = { client.right / 2, popup.GetDownArrowRect().top + 1 };
  uint32_t command = 0;
  // A press on the up arrow at the first row keeps the menu open and scrolls nothing.
  EXPECT_EQ(CSkinPopupMenuWnd::PressStayOpen, popup.OnButtonDown(false, up, &command));
  EXPECT_EQ(0, popup.GetFirstVisible());
  EXPECT_EQ(CSkinPopupMenuWnd::PressStayOpen, popup.OnButtonDown(false, down, &command));
  EXPECT_EQ(1, popup.GetFirstVisible());
  // After one scroll, the row just under the up arrow is item 1.
  EXPECT_EQ(1, popup.HitTestItem(POINT{ 5, popup.GetUpArrowRect().bottom + 1 }));
  EXPECT_EQ(CSkinPopupMenuWnd::PressStayOpen, popup.OnButtonDown(false, up, &command));
  EXPECT_EQ(0, popup.GetFirstVisible());
  popup.Close();
  DestroyMenu(tall);
}

TEST_F(PopupMenus, VisibleRowsLeaveAtLeastTenPixelsForTheArrows)
{
  CSkinPopupMenuWnd popup(owner, nullptr, CSkinPopupMenuWnd::ReturnMode);
  ASSERT_TRUE(popup.Create());
  popup.Load(menu);
  popup.SetSkinData(MenuLook());
  int h = popup.GetItemHeight();
  ASSERT_GT(h, 10);
  auto * data = static_cast<CPopupMenuSkinData *>(MenuLook());
  // The heights of frame parts 0 and 6 add up to the frame's vertical size, so the window's height
  // minus frameHeight is the client height.
  int frameHeight = (data->GetFrameRect(0).bottom - data->GetFrameRect(0).top) +
                    (data->GetFrameRect(6).bottom - data->GetFrameRect(6).top);
  // Client heights of 5 rows and 15 pixels, and of 6 rows and 5 pixels:
  // both show 5 rows.
  for (int extra : { 5 * h + 15, 6 * h + 5 }) {
    popup.ShowAt(RECT{ 50, 50, 250, 50 + frameHeight + extra });
    RECT client = {};
    GetClientRect(popup.GetHandle(), &client);
    ASSERT_EQ(extra, client.bottom);
    EXPECT_TRUE(popup.IsScrolling());
    EXPECT_EQ(5, popup.GetVisibleRows()) << extra;
    // The spare pixels are split between the arrows: 25 spare gives an up arrow ending at 12 and a
    // down arrow starting at 125 - 12 = 113.
    int spare = extra - 5 * h;
    EXPECT_EQ(spare / 2, popup.GetUpArrowRect().bottom);
    EXPECT_EQ(extra - spare / 2, popup.GetDownArrowRect().top);
  }
  popup.Close();
}

TEST_F(PopupMenus, ARightToLeftOwnerOpensTheMenuToTheLeft)
{
  HWND rtl = Track(CreateTestWindow(WS_POPUP, 300, 300, 100, 50, WS_EX_LAYOUTRTL));
  CSkinPopupMenuWnd popup(rtl, nullptr, CSkinPopupMenuWnd::ReturnMode);
  ASSERT_TRUE(popup.Create());
  // The popup takes the owner's right-to-left layout.
  EXPECT_NE(0, GetWindowLongW(popup.GetHandle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
  popup.Load(menu);
  SIZE size = {};
  popup.CalcSize(&size);
  RECT place = {};
  SkinPlacePopupMenu(&place, 400, 200, &popup, 0);
  // With flags 0 a right-to-left menu ends at the point; TPM_RIGHTALIGN reverses that and starts
  // it there.
  EXPECT_EQ(400 - size.cx, place.left);
  EXPECT_EQ(400, place.right);
  SkinPlacePopupMenu(&place, 400, 200, &popup, TPM_RIGHTALIGN);
  EXPECT_EQ(400, place.left);
  popup.Close();
}

// ------------------------------------------------------------ the window

TEST_F(PopupMenus, AWindowOfItsOwnClassOnTheOpenMenuStack)
{
  auto popup = Show(CSkinPopupMenuWnd::ReturnMode);
  HWND window = popup->GetHandle();
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  EXPECT_STREQ(SkinPopupMenuClass, className);
  EXPECT_EQ(popup.get(), GetPropW(window, SkinThisProperty));
  EXPECT_EQ(window, SkinGetPopupMenuStack().Innermost());
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(window, GetCapture()) << "the root holds the mouse";
  EXPECT_EQ(owner, GetActiveWindow()) << "the menu does not take the activation";
  LONG exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  EXPECT_NE(0, exStyle & WS_EX_TOPMOST);
  EXPECT_NE(0, exStyle & WS_EX_TOOLWINDOW);

  // Rows lie below each other inside the skin's frame.
  RECT windowRect = {}, client = {};
  GetWindowRect(window, &windowRect);
  GetClientRect(window, &client);
  auto * data = static_cast<CPopupMenuSkinData *>(MenuLook());
  // The window is wider than its client by the widths of frame parts 3 and 5.
  EXPECT_EQ(data->GetFrameRect(3).right - data->GetFrameRect(3).left +
              data->GetFrameRect(5).right - data->GetFrameRect(5).left,
            (windowRect.right - windowRect.left) - client.right);
  int h = popup->GetItemHeight();
  // Seven rows of one height h each, the separator included.
  EXPECT_EQ(Rows * h, client.bottom);
  RECT second = popup->GetItemRect(1);
  EXPECT_EQ(h, second.top);
  EXPECT_EQ(2 * h, second.bottom);
  EXPECT_EQ(1, popup->HitTestItem(POINT{ 5, h + 1 }));
  // Points above the first row and indices past the last give no item.
  EXPECT_EQ(-1, popup->HitTestItem(POINT{ 5, -1 }));
  EXPECT_EQ(nullptr, popup->GetItem(Rows));

  popup->Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());
  // Close removes the property, the stack entry and the capture along with the window.
  EXPECT_EQ(nullptr, GetPropW(window, SkinThisProperty));
  EXPECT_NE(window, GetCapture());
}

TEST_F(PopupMenus, TheHighlightedRowShowsTheSelectionColourButADisabledOneDoesNot)
{
  auto popup = Show(CSkinPopupMenuWnd::ReturnMode);
  auto * data = static_cast<CPopupMenuSkinData *>(MenuLook());
  RECT row = popup->GetItemRect(OpenRow);
  // A point 3 pixels from the row's right end and 2 below its top, where the fill colour of the
  // row shows.
  POINT blank = { row.right - 3, row.top + 2 };
  ClientToScreen(popup->GetHandle(), &blank);
  EXPECT_EQ(data->backgroundColor, ScreenPixel(blank));

  MoveMouse(RowPoint(popup.get(), OpenRow));
  EXPECT_EQ(OpenRow, popup->GetHighlighted());
  EXPECT_EQ(data->fillColor, ScreenPixel(blank));
  ASSERT_EQ(1, Count(WM_MENUSELECT));
  // A mouse highlight reports MF_HILITE with MF_MOUSESELECT, and the menu handle as lParam.
  EXPECT_EQ(MAKEWPARAM(Open, MF_HILITE | MF_MOUSESELECT), ownerMessages.back().wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(menu), ownerMessages.back().lParam);

  // The disabled row takes the highlight index but keeps its background;
  // the open row is back to normal.
  MoveMouse(RowPoint(popup.get(), DisabledRow));
  EXPECT_EQ(DisabledRow, popup->GetHighlighted());
  EXPECT_EQ(data->backgroundColor, ScreenPixel(blank));
  RECT disabled = popup->GetItemRect(DisabledRow);
  POINT disabledBlank = { disabled.right - 3, disabled.top + 2 };
  ClientToScreen(popup->GetHandle(), &disabledBlank);
  EXPECT_EQ(data->backgroundColor, ScreenPixel(disabledBlank));

  // Leaving the menu drops a highlight the mouse made.
  MoveMouse(ScreenPoint(owner, 200, 100));
  EXPECT_EQ(-1, popup->GetHighlighted());
  popup->Close();
}

// ------------------------------------------------------------ the mouse

TEST_F(PopupMenus, AClickOnAnItemChoosesItsCommandByMode)
{
  // Menu-bar and command modes post WM_COMMAND, the system-menu mode WM_SYSCOMMAND, and the return
  // mode posts nothing but keeps the id as its result.
  struct Case
  {
    int32_t mode;
    UINT posted;
  } cases[] = { { CSkinPopupMenuWnd::MenuBarMode, WM_COMMAND }, { CSkinPopupMenuWnd::SystemMenuMode, WM_SYSCOMMAND },
                { CSkinPopupMenuWnd::CommandMode, WM_COMMAND }, { CSkinPopupMenuWnd::ReturnMode, 0 } };
  for (const Case & c : cases) {
    ownerMessages.clear();
    auto popup = Show(c.mode);
    ClickAt(RowPoint(popup.get(), ExitRow));
    PumpPending();
    EXPECT_TRUE(popup->IsDone()) << c.mode;
    EXPECT_FALSE(IsWindowVisible(popup->GetHandle()));
    EXPECT_EQ(1, Count(SkinMsgMenuClosed)) << c.mode;
    // A closing WM_MENUSELECT carries item 0 and flags 0xFFFF, which make wParam 0xFFFF0000.
    EXPECT_EQ(1, Count(WM_MENUSELECT, 0xFFFF0000)) << "closing";
    if (c.posted != 0) {
      EXPECT_EQ(1, Count(c.posted, Exit)) << c.mode;
      EXPECT_EQ(0u, popup->GetResult());
    }
    else {
      EXPECT_EQ(0, Count(WM_COMMAND));
      EXPECT_EQ(uint32_t(Exit), popup->GetResult());
    }
    popup->Close();
  }
}

TEST_F(PopupMenus, SeparatorsDisabledItemsAndSubMenuRowsAreNoChoice)
{
  auto popup = Show(CSkinPopupMenuWnd::CommandMode);
  // None of these rows closes the menu or sends a command.
  for (int row : { SeparatorRow, DisabledRow, MoreRow }) {
    ClickAt(RowPoint(popup.get(), row));
    EXPECT_FALSE(popup->IsDone()) << row;
    EXPECT_TRUE(IsWindowVisible(popup->GetHandle()));
  }
  EXPECT_EQ(0, Count(WM_COMMAND));
  EXPECT_EQ(0, Count(SkinMsgMenuClosed));
  popup->Close();
}

TEST_F(PopupMenus, APressOutsideClosesTheMenuAndTellsTheOwner)
{
  POINT outside = ScreenPoint(owner, 200, 100);
  for (int32_t mode : { CSkinPopupMenuWnd::MenuBarMode, CSkinPopupMenuWnd::ReturnMode }) {
    ownerMessages.clear();
    auto popup = Show(mode);
    ClickAt(outside);
    PumpPending();
    EXPECT_TRUE(popup->IsDone());
    EXPECT_EQ(1, Count(SkinMsgMenuClosed));
    // The menu-bar mode tells the owner with SkinMsgMenuOutsideLButton, the return mode with a
    // WM_NCLBUTTONDOWN, both with wParam 0 and the click's screen point.
    UINT told = mode == CSkinPopupMenuWnd::MenuBarMode ? UINT(SkinMsgMenuOutsideLButton) : UINT(WM_NCLBUTTONDOWN);
    ASSERT_EQ(1, Count(told)) << mode;
    for (const MenuMessage & m : ownerMessages)
      if (m.message == told) {
        EXPECT_EQ(0u, m.wParam);
        EXPECT_EQ(MAKELPARAM(outside.x, outside.y), m.lParam);
      }
    EXPECT_EQ(0u, popup->GetResult());
    popup->Close();
  }
}

TEST_F(PopupMenus, SubMenusOpenAfterTheDelayAndCloseWhenTheMouseMovesOn)
{
  auto popup = Show(CSkinPopupMenuWnd::CommandMode);
  MoveMouse(RowPoint(popup.get(), MoreRow));
  // Right after the move no sub-menu is open; it comes within 1500 ms.
  EXPECT_EQ(nullptr, popup->GetChildMenu()) << "not before the delay";
  ASSERT_TRUE(PumpUntil([&] { return popup->GetChildMenu() != nullptr; }, 1500));
  CSkinPopupMenuWnd * child = popup->GetChildMenu();
  EXPECT_EQ(popup.get(), child->GetParentMenu());
  EXPECT_EQ(subMenu, child->GetMenuHandle());
  EXPECT_EQ(child->GetHandle(), SkinGetPopupMenuStack().Innermost());
  EXPECT_EQ(1, Count(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subMenu)));
  RECT parentRect = {}, childRect = {};
  GetWindowRect(popup->GetHandle(), &parentRect);
  GetWindowRect(child->GetHandle(), &childRect);
  // The sub-menu opens beside the root, overlapping it by at most 8 pixels.
  EXPECT_GE(childRect.left, parentRect.right - 8) << "beside the row";

  // Into the sub-menu: the row that opened it stays highlighted.
  MoveMouse(RowPoint(child, 1));
  EXPECT_EQ(1, child->GetHighlighted());
  EXPECT_EQ(MoreRow, popup->GetHighlighted());

  // Another row of the root closes the sub-menu at once.
  MoveMouse(RowPoint(popup.get(), ExitRow));
  EXPECT_EQ(nullptr, popup->GetChildMenu());
  EXPECT_EQ(popup->GetHandle(), SkinGetPopupMenuStack().Innermost());

  // A click in a sub-menu climbs to the root, which delivers it.
  MoveMouse(RowPoint(popup.get(), MoreRow));
  ASSERT_TRUE(PumpUntil([&] { return popup->GetChildMenu() != nullptr; }, 1500));
  ClickAt(RowPoint(popup->GetChildMenu(), 0));
  PumpPending();
  EXPECT_TRUE(popup->IsDone());
  EXPECT_EQ(nullptr, popup->GetChildMenu());
  EXPECT_EQ(1, Count(WM_COMMAND, First));
  popup->Close();
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());
}

TEST_F(PopupMenus, SubMenusStayInsideTheWorkArea)
{
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Shown 10 pixels from the work area's bottom-right corner, leaving no room for a sub-menu on
  // the right.
  auto popup = Show(CSkinPopupMenuWnd::CommandMode, POINT{ work.right - 10, work.bottom - 10 });
  // Opened at once, without waiting for the hover delay.
  popup->OpenSubMenu(popup->GetItem(MoreRow), popup->GetItemRect(MoreRow));
  CSkinPopupMenuWnd * child = popup->GetChildMenu();
  ASSERT_NE(nullptr, child);
  RECT parentRect = {}, childRect = {};
  GetWindowRect(popup->GetHandle(), &parentRect);
  GetWindowRect(child->GetHandle(), &childRect);
  POINT rowLeft = { popup->GetItemRect(MoreRow).left, 0 };
  ClientToScreen(popup->GetHandle(), &rowLeft);
  EXPECT_EQ(rowLeft.x, childRect.right) << "to the left of its row";
  EXPECT_LE(childRect.bottom, work.bottom);
  EXPECT_GE(childRect.top, work.top + 1);
  popup->Close();
}

// ------------------------------------------------------------ the keys

TEST_F(PopupMenus, ArrowKeysSkipSeparatorsAndWrap)
{
  auto popup = Show(CSkinPopupMenuWnd::CommandMode);
  // From no highlight, the first Down lands on row 0 and marks a keyboard highlight, reported
  // without MF_MOUSESELECT.
  PressKey(VK_DOWN);
  EXPECT_EQ(OpenRow, popup->GetHighlighted());
  EXPECT_TRUE(popup->IsKeyboardHighlight());
  EXPECT_EQ(MAKEWPARAM(Open, MF_HILITE), ownerMessages.back().wParam);
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(DisabledRow, popup->GetHighlighted()) << "past the separator; disabled rows can be highlighted";
  PressKey(VK_UP);
  PressKey(VK_UP);
  PressKey(VK_UP);
  // From Disabled, Up goes to Save, then Open, then wraps round to Exit, skipping the separator.
  EXPECT_EQ(ExitRow, popup->GetHighlighted()) << "up from the first row wraps";
  PressKey(VK_DOWN);
  EXPECT_EQ(OpenRow, popup->GetHighlighted()) << "down from the last row wraps";

  // A keyboard highlight stays when the mouse leaves the menu.
  MoveMouse(ScreenPoint(owner, 200, 100));
  EXPECT_EQ(OpenRow, popup->GetHighlighted());
  popup->Close();

  // In a menu of separators only, Down finds no row and leaves the highlight at -1.
  HMENU separators = CreatePopupMenu();
  AppendMenuW(separators, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(separators, MF_SEPARATOR, 0, nullptr);
  CSkinPopupMenuWnd only(owner, nullptr, CSkinPopupMenuWnd::CommandMode);
  // Never shown: keys go straight to OnKeyDown.
  only.Create();
  only.Load(separators);
  only.OnKeyDown(VK_DOWN);
  EXPECT_EQ(-1, only.GetHighlighted());
  only.Close();
  DestroyMenu(separators);
}

TEST_F(PopupMenus, EnterAndMnemonicsChooseEscapeCloses)
{
  auto popup = Show(CSkinPopupMenuWnd::CommandMode);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  PumpPending();
  EXPECT_TRUE(popup->IsDone());
  EXPECT_EQ(1, Count(WM_COMMAND, Open));
  popup->Close();

  ownerMessages.clear();
  popup = Show(CSkinPopupMenuWnd::CommandMode);
  // D is the disabled item's mnemonic.
  PressKey('D');
  EXPECT_FALSE(popup->IsDone()) << "a disabled item's mnemonic does nothing";
  // X comes from E&xit.
  PressKey('X');
  PumpPending();
  EXPECT_TRUE(popup->IsDone());
  EXPECT_EQ(1, Count(WM_COMMAND, Exit));
  popup->Close();

  ownerMessages.clear();
  popup = Show(CSkinPopupMenuWnd::ReturnMode);
  PressKey(VK_ESCAPE);
  PumpPending();
  EXPECT_TRUE(popup->IsDone());
  EXPECT_FALSE(IsWindowVisible(popup->GetHandle()));
  EXPECT_EQ(1, Count(SkinMsgMenuClosed));
  EXPECT_EQ(0u, popup->GetResult());
  popup->Close();
}

TEST_F(PopupMenus, RightOpensLeftAndEscapeCloseOneLevel)
{
  auto popup = Show(CSkinPopupMenuWnd::MenuBarMode);
  // Right without a sub-menu row leaves the menu sideways.
  PressKey(VK_RIGHT);
  // In the menu-bar mode, Right or Left on a row without a sub-menu goes to the owner as
  // SkinMsgMenuKey, and the menu stays open.
  EXPECT_EQ(1, Count(SkinMsgMenuKey, VK_RIGHT));
  PressKey(VK_LEFT);
  EXPECT_EQ(1, Count(SkinMsgMenuKey, VK_LEFT)) << "left in the root";

  PressKey('M');
  ASSERT_NE(nullptr, popup->GetChildMenu()) << "a sub-menu's mnemonic opens it";
  PressKey(VK_ESCAPE);
  PumpPending();
  EXPECT_EQ(nullptr, popup->GetChildMenu());
  // Each round, Right on the highlighted More row opens its sub-menu, then Left or Escape closes
  // only that level while the root stays open and highlighted on More.
  for (WORD closer : { WORD(VK_LEFT), WORD(VK_ESCAPE) }) {
    ASSERT_EQ(MoreRow, popup->GetHighlighted());
    PressKey(VK_RIGHT);
    ASSERT_NE(nullptr, popup->GetChildMenu());
    PressKey(closer);
    PumpPending();
    EXPECT_EQ(nullptr, popup->GetChildMenu()) << closer;
    EXPECT_FALSE(popup->IsDone());
  }
  // Enter in the sub-menu climbs to the root.
  popup->OpenSubMenu(popup->GetItem(MoreRow), popup->GetItemRect(MoreRow));
  // Two Downs reach Second, row 1 of the sub-menu.
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  PumpUntil([&] { return popup->IsDone(); }, 500);
  EXPECT_TRUE(popup->IsDone());
  EXPECT_EQ(1, Count(WM_COMMAND, Second));
  popup->Close();
}

TEST_F(PopupMenus, AltKeysPickItemsOrLeaveTheMenu)
{
  auto popup = Show(CSkinPopupMenuWnd::CommandMode);
  // Without the Alt bit a menu key is nothing.
  EXPECT_EQ(0, popup->OnMenuKey('X', 0));
  EXPECT_FALSE(popup->IsDone());
  // Alt+S is Save's mnemonic and chooses it.
  QueueKey('S', true);
  PumpUntil([&] { return popup->IsDone(); }, 500);
  EXPECT_TRUE(popup->IsDone());
  EXPECT_EQ(1, Count(WM_COMMAND, Save));
  popup->Close();

  // Unmatched: closes the menu in the command mode, goes to the owner in
  // the others.
  popup = Show(CSkinPopupMenuWnd::CommandMode);
  QueueKey('Q', true);
  PumpUntil([&] { return popup->IsDone(); }, 500);
  EXPECT_TRUE(popup->IsDone());
  popup->Close();
  ownerMessages.clear();
  popup = Show(CSkinPopupMenuWnd::MenuBarMode);
  QueueKey('Q', true);
  PumpUntil([&] { return Count(SkinMsgMenuKey, 'Q') > 0; }, 500);
  EXPECT_FALSE(popup->IsDone());
  EXPECT_EQ(1, Count(SkinMsgMenuKey, 'Q'));
  popup->Close();
}

// ------------------------------------------------------------ tracking

TEST_F(PopupMenus, TrackingReturnsTheCommandClickedOrZero)
{
  // The first step waits for the tracking loop to show its menu; the move before the click
  // highlights the row.
  Script::Start({ [] { return OutermostMenu() != nullptr; },
                  Do([] { QueueMove(RowPoint(OutermostMenu(), SaveRow)); }),
                  Do([] { QueueClick(RowPoint(OutermostMenu(), SaveRow)); }) });
  // With TPM_RETURNCMD, Save's id is returned and no WM_COMMAND is posted.
  EXPECT_EQ(int(Save), SkinPopupMenuTrack(menu, TPM_RETURNCMD, 60, 60, owner));
  EXPECT_EQ(0, Count(WM_COMMAND));
  EXPECT_EQ(1, Count(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu)));
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr)) << "no menu window is left";
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());

  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] { QueueKey(VK_DOWN); }),
                  Do([] { QueueKey(VK_ESCAPE); }) });
  EXPECT_EQ(0, SkinPopupMenuTrack(menu, TPM_RETURNCMD, 60, 60, owner));

  // Without TPM_RETURNCMD the command is posted and the loop says 1.
  ownerMessages.clear();
  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] { QueueKey('O'); }) });
  EXPECT_EQ(1, SkinPopupMenuTrack(menu, 0, 60, 60, owner));
  PumpPending();
  EXPECT_EQ(1, Count(WM_COMMAND, Open));
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));
}

TEST_F(PopupMenus, SubMenusOpenInsideTheLoopAndTheirChoiceReturns)
{
  // Each wait step holds the script until the menu or sub-menu exists, so the moves and the click
  // reach windows already on screen.
  Script::Start({ [] { return OutermostMenu() != nullptr; },
                  Do([] { QueueMove(RowPoint(OutermostMenu(), MoreRow)); }),
                  [] { return OutermostMenu()->GetChildMenu() != nullptr; },
                  Do([] { QueueMove(RowPoint(OutermostMenu()->GetChildMenu(), 1)); }),
                  Do([] { QueueClick(RowPoint(OutermostMenu()->GetChildMenu(), 1)); }) });
  EXPECT_EQ(int(Second), SkinPopupMenuTrack(menu, TPM_RETURNCMD, 60, 60, owner));
  EXPECT_TRUE(Script::Finished());
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));
}

TEST_F(PopupMenus, TheLoopEndsOnQuitAndOnItsOwnersDestruction)
{
  // A quit message ends the loop with 0 and is posted again, so the loop below finds it with its
  // code 7.
  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] { PostQuitMessage(7); }) });
  EXPECT_EQ(0, SkinPopupMenuTrack(menu, TPM_RETURNCMD, 60, 60, owner));
  MSG quit = {};
  bool quitAgain = false;
  while (!quitAgain && PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE))
    quitAgain = quit.message == WM_QUIT;
  ASSERT_TRUE(quitAgain) << "the quit is posted again";
  EXPECT_EQ(7u, quit.wParam);
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));

  HWND doomed = CreateTestWindow(WS_POPUP, 100, 100, 50, 50);
  // static so the capture-less step can reach the window.
  static HWND target = nullptr;
  target = doomed;
  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] { DestroyWindow(target); }),
                  Do([] { PostMessageW(nullptr, WM_NULL, 0, 0); }) });
  EXPECT_EQ(0, SkinPopupMenuTrack(menu, TPM_RETURNCMD, 60, 60, doomed));
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());
}

TEST_F(PopupMenus, TheSystemMenuOffersTheItemsOfTheWindowsState)
{
  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                         WS_THICKFRAME, 200, 200, 200, 100));
  // static because the capture-less step writes it; 0xFFFF marks a command not found in the menu.
  static UINT states[5] = {};
  const UINT commands[5] = { SC_RESTORE, SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE };
  // Builds a step that reads the disabled and greyed bits of the five commands from the open
  // system menu, then closes it with Escape.
  auto inspect = [commands] {
    return Do([commands] {
      CSkinPopupMenuWnd * popup = OutermostMenu();
      for (int i = 0; i < 5; ++i) {
        states[i] = 0xFFFF;
        for (int row = 0; row < popup->GetItemCount(); ++row)
          if (popup->GetItem(row)->commandId == commands[i])
            states[i] = popup->GetItem(row)->state & (MF_DISABLED | MF_GRAYED);
      }
      QueueKey(VK_ESCAPE);
    });
  };
  auto enabled = [](int i) { return states[i] == 0; };
  for (int show : { SW_SHOWNORMAL, SW_MAXIMIZE, SW_MINIMIZE }) {
    ShowWindow(dialog, show);
    PumpPending();
    Script::Start({ [] { return OutermostMenu() != nullptr; }, inspect() });
    EXPECT_EQ(0, SkinTrackSystemMenu(dialog)) << "dismissed with Escape";
    for (UINT state : states)
      ASSERT_NE(0xFFFFu, state) << "every item is offered";
    // Normal: Restore off, the rest on; maximised: Size, Move and Maximize off; minimised: Size,
    // Move and Minimize off.
    bool normal = show == SW_SHOWNORMAL;
    EXPECT_EQ(!normal, enabled(0)) << show;
    EXPECT_EQ(normal, enabled(1)) << show;
    EXPECT_EQ(normal, enabled(2)) << show;
    EXPECT_EQ(show != SW_MINIMIZE, enabled(3)) << show;
    EXPECT_EQ(show != SW_MAXIMIZE, enabled(4)) << show;
  }
  ShowWindow(dialog, SW_SHOWNORMAL);
  PumpPending();

  // A click on the caption closes the menu, and the click still reaches
  // the window.
  static int captionClicks = 0;
  captionClicks = 0;
  OnReceived = [dialog](HWND window, UINT message, WPARAM, LPARAM) {
    if (window == dialog && message == WM_NCLBUTTONDOWN)
      ++captionClicks;
  };
  static POINT caption = {};
  // caption is static for the capture-less step, and the mouse is moved off the dialog before the
  // menu opens.
  SetWindowPos(dialog, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  caption = ScreenPoint(dialog, 60, 8);
  MoveMouse(POINT{ 20, 20 });
  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] { QueueClick(caption); }) });
  EXPECT_EQ(0, SkinTrackSystemMenu(dialog)) << "dismissed";
  PumpPending();
  EXPECT_EQ(1, captionClicks);
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));

  // A chosen command reaches the window as WM_SYSCOMMAND.
  ReceivedMessages().clear();
  // The step clicks the Close row, wherever it sits in the menu.
  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] {
                    CSkinPopupMenuWnd * popup = OutermostMenu();
                    for (int row = 0; row < popup->GetItemCount(); ++row)
                      if (popup->GetItem(row)->commandId == SC_CLOSE)
                        QueueClick(RowPoint(popup, row));
                  }) });
  SkinTrackSystemMenu(dialog);
  PumpPending();
  EXPECT_TRUE(WasReceived(WM_SYSCOMMAND, SC_CLOSE));
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));
}

// ------------------------------------------------------------ pictures

// 16 by 16 icons of plain colours.
HIMAGELIST ColourIcons(std::initializer_list<COLORREF> colours)
{
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, int(colours.size()), 0);
  HDC screen = GetDC(nullptr);
  for (COLORREF colour : colours) {
    CBitmapDC icon(screen, 16, 16);
    SkinFillRect(icon, RECT{ 0, 0, 16, 16 }, colour);
    // Each icon is its colour with a white 8 by 8 centre.
    SkinFillRect(icon, RECT{ 4, 4, 12, 12 }, RGB(255, 255, 255));
    // Detached so the bitmap outlives the DC; ImageList_Add copies it, so the bitmap is deleted
    // here.
    HBITMAP bitmap = icon.DetachBitmap();
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  ReleaseDC(nullptr, screen);
  return list;
}

TEST_F(PopupMenus, Pictures)
{
  SetWindowPos(owner, nullptr, 0, 0, 420, 300, SWP_NOZORDER);
  PumpPending();
  HIMAGELIST icons = ColourIcons({ RGB(200, 40, 40), RGB(40, 160, 40) });
  // Pairs of command id and image index: Open shows icon 0 and Exit icon 1.
  const int32_t pairs[] = { Open, 0, Exit, 1 };
  {
    CSkinPopupMenuWnd popup(owner, nullptr, CSkinPopupMenuWnd::CommandMode);
    ASSERT_TRUE(popup.Create());
    popup.Load(menu);
    popup.SetSkinData(MenuLook());
    popup.SetMenuImages(CSkinWnd::MenuImageTable{ pairs, 2, icons, nullptr, nullptr });
    RECT place = {};
    SkinPlacePopupMenu(&place, 20, 20, &popup, 0);
    popup.ShowAt(place);
    MoveMouse(RowPoint(&popup, MoreRow));
    ASSERT_TRUE(PumpUntil([&] { return popup.GetChildMenu() != nullptr; }, 1500));
    MoveMouse(RowPoint(popup.GetChildMenu(), 0));
    SaveScreenshot("popup_menu", 420, 300);
    popup.Close();
  }
  {
    HMENU tall = CreatePopupMenu();
    for (UINT i = 0; i < 60; ++i)
      AppendMenuW(tall, MF_STRING, 1000 + i, (L"Item " + std::to_wstring(i)).c_str());
    CSkinPopupMenuWnd popup(owner, nullptr, CSkinPopupMenuWnd::CommandMode);
    ASSERT_TRUE(popup.Create());
    popup.Load(tall);
    popup.SetSkinData(MenuLook());
    popup.ShowAt(RECT{ 20, 20, 160, 280 });
    POINT down = { 10, popup.GetDownArrowRect().top + 1 };
    uint32_t command = 0;
    // Two presses on the down arrow scroll two rows before the picture.
    popup.OnButtonDown(false, down, &command);
    popup.OnButtonDown(false, down, &command);
    PumpPending();
    SaveScreenshot("popup_menu_scrolling", 420, 300);
    popup.Close();
    DestroyMenu(tall);
  }
  ImageList_Destroy(icons);

  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0,
                                       300, 200));
  MoveMouse(ScreenPoint(dialog, 20, 40));
  // The Down highlights a row of the system menu for the picture, and Escape ends the loop.
  Script::Start({ [] { return OutermostMenu() != nullptr; }, Do([] { QueueKey(VK_DOWN); }),
                  Do([] { SaveScreenshot("system_menu", 420, 300); }), Do([] { QueueKey(VK_ESCAPE); }) });
  SkinTrackSystemMenu(dialog);
}

} // namespace
