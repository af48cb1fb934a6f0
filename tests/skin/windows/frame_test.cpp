// Skinned frame windows with their menu bar and MDI client: a small frame
// program of the test's own (a top-level frame with a menu, an MDI client
// with two children) driven through SendInput.
#include "skin/windows/window_test.h"

#include "skin/data/area_data.h"
#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/menu/menu_bar.h"
#include "skin/menu/popup_menu_wnd.h"
#include "skin/wnd/skin_frame_wnd.h"
#include "skin/wnd/skin_messages.h"

#include <vector>

namespace {

// Command identifiers of the test menu; FrameCount matches the frame's recorded WM_COMMAND
// messages against them.
enum Command : UINT { FileNew = 301, FileOpen = 302, FileExit = 303, EditUndo = 311, EditCut = 312, Help = 321 };

// A function-local static, so every test shares one record: FrameProc appends to it, FrameCount
// reads it, and SetUp clears it before each test builds its frame.
std::vector<Received> & FrameMessages()
{
  static std::vector<Received> messages;
  return messages;
}

// The default WPARAM(-1) matches any wParam, so FrameCount(WM_COMMAND) counts every command while
// FrameCount(WM_COMMAND, EditCut) counts only the Cut commands.
int FrameCount(UINT message, WPARAM wParam = WPARAM(-1))
{
  int count = 0;
  for (const Received & m : FrameMessages())
    if (m.message == message && (wParam == WPARAM(-1) || m.wParam == wParam))
      ++count;
  return count;
}

// The MDI client that FrameProc hands to DefFrameProcW; it is null until AddMDIClient creates one,
// and TearDown resets it so the next test's frame does not pass a destroyed client on.
HWND mdiClient = nullptr;

// Records the four menu messages before handling them; WM_COMMAND is then answered with 0 so a
// chosen command does nothing more, and every other message goes through DefFrameProcW with the
// current MDI client.
LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_COMMAND || message == WM_SYSCOMMAND || message == WM_INITMENU || message == WM_INITMENUPOPUP)
    FrameMessages().push_back(Received{ message, wParam, lParam });
  if (message == WM_COMMAND)
    return 0;
  return DefFrameProcW(window, mdiClient, message, wParam, lParam);
}

// MDI children hand their messages to DefMDIChildProcW, which the MDI client relies on to
// maximise, restore, minimise and close them.
LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  return DefMDIChildProcW(window, message, wParam, lParam);
}

// The static flag registers both classes once per process; the classes outlive each test's
// windows, so later SetUp calls return at once.
void RegisterClasses()
{
  static bool registered = false;
  if (registered)
    return;
  WNDCLASSEXW frameClass = {};
  frameClass.cbSize = sizeof frameClass;
  frameClass.lpfnWndProc = FrameProc;
  frameClass.hInstance = GetModuleHandleW(nullptr);
  frameClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A class brush may be a system colour index plus one, here the application workspace colour.
  frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  frameClass.lpszClassName = L"SkinTestFrame";
  RegisterClassExW(&frameClass);
  // The child class copies the frame's fields and changes only the procedure, the brush and the
  // name.
  WNDCLASSEXW childClass = frameClass;
  childClass.lpfnWndProc = ChildProc;
  childClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  childClass.lpszClassName = L"SkinTestChild";
  RegisterClassExW(&childClass);
  registered = true;
}

// File (New, Open, a separator, Exit), Edit (a disabled Undo, Cut), an
// empty-text separator of the bar, and Help, a command of its own.
HMENU BuildFrameMenu()
{
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, FileNew, L"&New");
  AppendMenuW(file, MF_STRING, FileOpen, L"&Open");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, FileExit, L"E&xit");
  AppendMenuW(edit, MF_STRING | MF_GRAYED, EditUndo, L"&Undo");
  AppendMenuW(edit, MF_STRING, EditCut, L"Cu&t");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
  // A separator on the bar itself: the skinned bar leaves it out, which is why the bar ends up
  // with three items.
  AppendMenuW(bar, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(bar, MF_STRING, Help, L"&Help");
  return bar;
}

// Indices into the skinned bar's items, which skip the bar's separator: Help is item 2 on the bar,
// though it is position 3 in the menu.
enum Item { FileItem, EditItem, HelpItem };

class Frames : public SkinnedTest
{
  protected:
    // The shared record is cleared before the frame exists, so its WM_INIT* counts start at zero.
    // The mouse is parked at 600,600, outside the 420 by 300 frame, so no item starts out under
    // the cursor.
    void SetUp() override
    {
      SkinnedTest::SetUp();
      RegisterClasses();
      FrameMessages().clear();
      menu = BuildFrameMenu();
      // The menu is given at creation, so the plain window holds it until Skin attaches the skin.
      frame = CreateWindowExW(0, L"SkinTestFrame", L"Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 420, 300,
                              nullptr, menu, GetModuleHandleW(nullptr), nullptr);
      ShowWindow(frame, SW_SHOW);
      SetForegroundWindow(frame);
      PumpPending();
      MoveMouse(POINT{ 600, 600 });
    }

    // The frame is destroyed only if it still exists; mdiClient is cleared and the queue pumped
    // before the base class tears the skin library down.
    void TearDown() override
    {
      if (IsWindow(frame))
        DestroyWindow(frame);
      mdiClient = nullptr;
      PumpPending();
      SkinnedTest::TearDown();
    }

    // Creates the MDI client at a placeholder 100 by 100, then stretches it over the frame's
    // client area; the children are cascaded 30 pixels apart, at 10,10 and 40,40, each 160 by 100.
    void AddMDIClient(bool maximizedChild)
    {
      CLIENTCREATESTRUCT create = {};
      // The MDI client numbers its children's window-menu ids from 1000.
      create.idFirstChild = 1000;
      mdiClient = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 100, 100,
                                  frame, nullptr, GetModuleHandleW(nullptr), &create);
      RECT client = {};
      GetClientRect(frame, &client);
      MoveWindow(mdiClient, 0, 0, client.right, client.bottom, TRUE);
      for (int i = 0; i < 2; ++i) {
        MDICREATESTRUCTW child = {};
        child.szClass = L"SkinTestChild";
        child.szTitle = i == 0 ? L"First" : L"Second";
        child.hOwner = GetModuleHandleW(nullptr);
        child.x = child.y = 10 + 30 * i;
        child.cx = 160;
        child.cy = 100;
        child.style = WS_OVERLAPPEDWINDOW;
        children[i] = reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&child)));
      }
      // Only the second child, the last created, is maximised when asked.
      if (maximizedChild)
        SendMessageW(mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[1]), 0);
      PumpPending();
    }

    // Attaches the frame skin by name, expecting 1, and returns the skin object the manager holds
    // for the frame, pumping first so the attachment's messages are handled.
    CSkinFrameWnd * Skin()
    {
      EXPECT_EQ(1, SkinGetWndMan().AttachFrameWnd(frame, "Frame"));
      PumpPending();
      return static_cast<CSkinFrameWnd *>(SkinGetWndMan().FindSkinWnd(frame));
    }

    // The centre of a bar item in screen coordinates. Item rectangles are relative to the window's
    // top-left, as ScreenPoint takes them: an item at 40..80 by 20..38 gives the window origin
    // plus 60,29.
    POINT ItemPoint(CSkinFrameWnd * skinned, int item)
    {
      const RECT & rect = skinned->GetMenuBar().GetItems()[size_t(item)]->GetRect();
      return ScreenPoint(frame, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }

    // The popup of the bar's open item, or null when no item is open.
    CSkinPopupMenuWnd * OpenPopup(CSkinFrameWnd * skinned)
    {
      CSkinMenuItem * open = skinned->GetMenuBar().GetOpenItem();
      return open != nullptr ? open->popup : nullptr;
    }

    // A point 30 pixels into the row, halfway down, converted from the popup's client to the
    // screen.
    POINT RowPoint(CSkinPopupMenuWnd * popup, int row)
    {
      RECT rect = popup->GetItemRect(row);
      POINT point = { rect.left + 30, (rect.top + rect.bottom) / 2 };
      ClientToScreen(popup->GetHandle(), &point);
      return point;
    }

    HWND frame = nullptr;
    HMENU menu = nullptr;
    // The two MDI children, filled only by AddMDIClient.
    HWND children[2] = {};
};

TEST_F(Frames, TheMenuMovesFromTheWindowToTheSkinnedBar)
{
  RECT clientBefore = {};
  GetClientRect(frame, &clientBefore);
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  // Attaching takes the menu off the window, so the system no longer draws a bar of its own, and
  // the skin keeps the same handle.
  EXPECT_EQ(nullptr, GetMenu(frame));
  EXPECT_EQ(menu, skinned->GetMenu());
  const auto & items = skinned->GetMenuBar().GetItems();
  ASSERT_EQ(3u, items.size()) << "the separator is not on the bar";
  EXPECT_EQ(L"&File", items[FileItem]->text);
  EXPECT_EQ(L"&Help", items[HelpItem]->text);
  EXPECT_EQ(uint32_t(Help), items[HelpItem]->commandId);
  EXPECT_TRUE(items[FileItem]->HasSubMenu());
  EXPECT_EQ('F', int(items[FileItem]->mnemonic));

  // The bar lies below the caption band, the client below the bar.
  RECT bar = skinned->GetMenuBar().GetRect();
  // The bar starts where the top frame band ends, so a taller top band moves the bar down.
  EXPECT_EQ(skinned->GetFrameRect(CSkinWnd::Top).bottom, bar.top);
  EXPECT_GT(bar.bottom, bar.top);
  POINT clientOrigin = { 0, 0 };
  ClientToScreen(frame, &clientOrigin);
  // origin is the window's top-left on screen, so clientOrigin.y - origin.y is the client's offset
  // inside the window, which must equal the bar's bottom.
  POINT origin = ScreenPoint(frame, 0, 0);
  EXPECT_EQ(bar.bottom, clientOrigin.y - origin.y);
  POINT onBar = ItemPoint(skinned, FileItem);
  // The skin's hit test answers HTMENU over a bar item and HTCAPTION in the caption band at
  // 150,10.
  EXPECT_EQ(HTMENU, SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)));
  POINT inCaption = ScreenPoint(frame, 150, 10);
  EXPECT_EQ(HTCAPTION, SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(inCaption.x, inCaption.y)));

  // Detaching gives the menu back.
  EXPECT_EQ(1, SkinDetachWindow(frame));
  EXPECT_EQ(menu, GetMenu(frame));
}

TEST_F(Frames, ClicksOpenMenusAndChooseCommands)
{
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  ClickAt(ItemPoint(skinned, FileItem));
  CSkinPopupMenuWnd * popup = OpenPopup(skinned);
  ASSERT_NE(nullptr, popup);
  // Opening File sends WM_INITMENU once with the whole bar menu and WM_INITMENUPOPUP once with the
  // File sub-menu.
  EXPECT_EQ(1, FrameCount(WM_INITMENU, reinterpret_cast<WPARAM>(menu)));
  EXPECT_EQ(1, FrameCount(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(menu, 0))));
  EXPECT_EQ(CSkinMenuItem::Open, skinned->GetMenuBar().GetItems()[FileItem]->state);
  RECT popupRect = {};
  GetWindowRect(popup->GetHandle(), &popupRect);
  RECT item = skinned->GetMenuBar().GetItems()[FileItem]->GetRect();
  // The popup's top edge lies on its item's bottom, converted from window to screen coordinates.
  EXPECT_EQ(ScreenPoint(frame, item.left, item.bottom).y, popupRect.top) << "below its item";

  // Moving to Edit while File is open opens Edit instead.
  MoveMouse(ItemPoint(skinned, EditItem));
  // Hovering alone switches menus once one is open; PumpUntil waits up to 1000 ms for the switch.
  PumpUntil([&] { return skinned->GetMenuBar().GetOpenItem() == skinned->GetMenuBar().GetItems()[EditItem]; }, 1000);
  ASSERT_EQ(skinned->GetMenuBar().GetItems()[EditItem], skinned->GetMenuBar().GetOpenItem());
  popup = OpenPopup(skinned);
  ASSERT_NE(nullptr, popup);
  // The Edit popup is the innermost on the popup stack, the one that keys go to.
  EXPECT_EQ(popup->GetHandle(), SkinGetPopupMenuStack().Innermost());
  // The disabled Undo does nothing; Cut is posted to the frame.
  ClickAt(RowPoint(popup, 0));
  EXPECT_NE(nullptr, skinned->GetMenuBar().GetOpenItem());
  ClickAt(RowPoint(popup, 1));
  // The command arrives posted, hence the wait before counting.
  PumpUntil([&] { return FrameCount(WM_COMMAND, EditCut) > 0; }, 1000);
  EXPECT_EQ(1, FrameCount(WM_COMMAND, EditCut));
  PumpPending();
  EXPECT_EQ(nullptr, skinned->GetMenuBar().GetOpenItem());
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());

  // An item without a sub-menu is a command of its own.
  ClickAt(ItemPoint(skinned, HelpItem));
  PumpUntil([&] { return FrameCount(WM_COMMAND, Help) > 0; }, 1000);
  EXPECT_EQ(1, FrameCount(WM_COMMAND, Help));

  // A second click on an open item's title closes its menu.
  ClickAt(ItemPoint(skinned, FileItem));
  // ASSERT because the second click below only makes sense with File open.
  ASSERT_NE(nullptr, OpenPopup(skinned));
  ClickAt(ItemPoint(skinned, FileItem));
  PumpPending();
  EXPECT_EQ(nullptr, skinned->GetMenuBar().GetOpenItem());
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());

  // A click into the client closes an open menu.
  ClickAt(ItemPoint(skinned, FileItem));
  ASSERT_NE(nullptr, OpenPopup(skinned));
  // 300,250 lies in the frame's client area, below the bar.
  ClickAt(ScreenPoint(frame, 300, 250));
  PumpUntil([&] { return skinned->GetMenuBar().GetOpenItem() == nullptr; }, 1000);
  EXPECT_EQ(nullptr, skinned->GetMenuBar().GetOpenItem());
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());
  // No window of the popup menu class is left behind.
  EXPECT_EQ(nullptr, FindWindowW(SkinPopupMenuClass, nullptr));
}

TEST_F(Frames, AltAndF10OpenTheMenusFromTheKeyboard)
{
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  // The keyboard tests need the frame active to receive the keys.
  ASSERT_EQ(frame, GetActiveWindow());
  CSkinMenuBar & bar = skinned->GetMenuBar();

  // Alt with a mnemonic opens its menu; a mnemonic there chooses.
  INPUT keys[4] = {};
  for (INPUT & key : keys)
    key.type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_MENU;
  keys[1].ki.wVk = 'F';
  keys[2].ki.wVk = 'F';
  keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
  keys[3].ki.wVk = VK_MENU;
  keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, keys, sizeof(INPUT));
  PumpUntil([&] { return bar.GetOpenItem() != nullptr; }, 1000);
  ASSERT_EQ(bar.GetItems()[FileItem], bar.GetOpenItem());
  // O is Open's mnemonic in the File menu that Alt+F opened.
  PressKey('O');
  PumpUntil([&] { return FrameCount(WM_COMMAND, FileOpen) > 0; }, 1000);
  EXPECT_EQ(1, FrameCount(WM_COMMAND, FileOpen));
  EXPECT_EQ(nullptr, bar.GetOpenItem());

  // F10 highlights the first item, Right the next one, Enter opens it;
  // Right in the open menu moves to the next one, Escape closes.
  PressKey(VK_F10);
  EXPECT_EQ(bar.GetItems()[FileItem], bar.GetHotItem());
  PressKey(VK_RIGHT);
  EXPECT_EQ(bar.GetItems()[EditItem], bar.GetHotItem());
  PressKey(VK_RETURN);
  PumpPending();
  ASSERT_EQ(bar.GetItems()[EditItem], bar.GetOpenItem());
  // Right from the open Edit menu reaches Help, which has no popup: the bar only highlights it and
  // no item stays open.
  PressKey(VK_RIGHT);
  PumpPending();
  EXPECT_EQ(bar.GetItems()[HelpItem], bar.GetHotItem()) << "Help has no menu of its own: it is highlighted";
  EXPECT_EQ(nullptr, bar.GetOpenItem());
  PressKey(VK_LEFT);
  PumpPending();
  EXPECT_EQ(bar.GetItems()[EditItem], bar.GetHotItem());
  // Escape drops the highlight and leaves no popup on the stack.
  PressKey(VK_ESCAPE);
  EXPECT_EQ(nullptr, bar.GetHotItem());
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());
}

TEST_F(Frames, AMaximisedMDIChildGetsFourButtonsOnTheBar)
{
  AddMDIClient(true);
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  // Each MDI child is attached with the same frame skin as the frame.
  for (HWND child : children)
    ASSERT_EQ(1, SkinGetWndMan().AttachFrameWnd(child, "Frame"));
  PumpPending();
  ASSERT_NE(nullptr, skinned->GetMDIClient());
  BOOL maximized = FALSE;
  EXPECT_EQ(children[1], skinned->GetActiveMDIChild(&maximized));
  EXPECT_TRUE(maximized);
  CSkinMenuBar & bar = skinned->GetMenuBar();
  // A maximised active child puts its buttons on the bar.
  EXPECT_TRUE(bar.ShowMdiButtons());
  // Repaints the frame, non-client area included, before the screenshot is taken.
  RedrawWindow(frame, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  PumpPending();
  SaveScreenshot("frame_mdi_maximized", 440, 320);

  // Restore, then maximise again and minimise, then close.
  auto press = [&](int button) {
    const RECT & rect = bar.GetButton(button).rect;
    ClickAt(ScreenPoint(frame, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    PumpPending();
  };
  // Restoring the child takes the buttons off the bar.
  press(CSkinMenuBar::RestoreButton);
  EXPECT_FALSE(IsZoomed(children[1]));
  EXPECT_FALSE(bar.ShowMdiButtons());
  // Maximised again by message rather than by a click, so the Minimize button can be tried next.
  SendMessageW(mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[1]), 0);
  PumpPending();
  ASSERT_TRUE(bar.ShowMdiButtons());
  press(CSkinMenuBar::MinimizeButton);
  EXPECT_TRUE(IsIconic(children[1]));
  // With the second child minimised, maximising the first brings the buttons back, so Close acts
  // on the first child.
  SendMessageW(mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[0]), 0);
  PumpPending();
  ASSERT_TRUE(bar.ShowMdiButtons());
  press(CSkinMenuBar::CloseButton);
  EXPECT_FALSE(IsWindow(children[0]));
}

TEST_F(Frames, Pictures)
{
  AddMDIClient(false);
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  for (HWND child : children)
    ASSERT_EQ(1, SkinGetWndMan().AttachFrameWnd(child, "Frame"));
  // The mouse crosses Help before File is clicked, then rests on the popup's second row, Open, for
  // the picture.
  MoveMouse(ItemPoint(skinned, HelpItem));
  ClickAt(ItemPoint(skinned, FileItem));
  CSkinPopupMenuWnd * popup = OpenPopup(skinned);
  ASSERT_NE(nullptr, popup);
  MoveMouse(RowPoint(popup, 1));
  SaveScreenshot("frame_menu_bar", 440, 320);
  // Escape closes the menu before TearDown destroys the frame.
  PressKey(VK_ESCAPE);
  PumpPending();
}

TEST_F(Frames, HitTestsFollowTheSizingBorder)
{
  CSkinFrameWnd * sizable = Skin();
  ASSERT_NE(nullptr, sizable);
  // A popup with a caption but no sizing frame: its edges must give no sizing hit codes.
  HWND fixedWindow = CreateWindowExW(0, L"SkinTestFrame", L"Fixed", WS_POPUP | WS_CAPTION | WS_SYSMENU, 50, 50, 300,
                                     200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(fixedWindow, SW_SHOW);
  ASSERT_EQ(1, SkinGetWndMan().AttachFrameWnd(fixedWindow, "Frame"));
  auto * fixed = static_cast<CSkinFrameWnd *>(SkinGetWndMan().FindSkinWnd(fixedWindow));
  PumpPending();
  struct Case
  {
    CSkinFrameWnd * skinned;
    int x, y;  // from the window's corners: negative counts from the right or bottom
    int expected;
  } cases[] = {
    { sizable, 1, 1, HTTOPLEFT },   { sizable, -2, 1, HTTOPRIGHT },  { sizable, 150, 1, HTTOP },
    { sizable, 150, 15, HTCAPTION }, { sizable, 2, 100, HTLEFT },    { sizable, -2, 100, HTRIGHT },
    { sizable, -2, -2, HTBOTTOMRIGHT }, { sizable, 1, -2, HTBOTTOMLEFT }, { sizable, 150, -2, HTBOTTOM },
    { sizable, 150, 150, HTCLIENT }, { fixed, 1, 1, HTCAPTION },    { fixed, -2, 1, HTCAPTION },
    { fixed, 2, 100, 0 },            { fixed, -2, 100, 0 },         { fixed, -2, -2, 0 },
    { fixed, 150, -2, 0 },           { fixed, 150, 120, HTCLIENT },
  };
  for (const Case & c : cases) {
    RECT size = c.skinned->GetWindowSize();
    // Negative offsets count back from the window's size: for the 420 by 300 frame, -2,-2 becomes
    // 418,298.
    int x = c.x < 0 ? size.right + c.x : c.x, y = c.y < 0 ? size.bottom + c.y : c.y;
    POINT screen = ScreenPoint(c.skinned->GetHandle(), x, y);
    EXPECT_EQ(c.expected, SendMessageW(c.skinned->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)))
      << (c.skinned == fixed ? "fixed " : "sizable ") << x << "," << y;
  }
  // A right click on the frame never opens the system menu.
  POINT caption = ScreenPoint(fixedWindow, 150, 15);
  // The handler returns 0 and pushes no popup on the menu stack.
  EXPECT_EQ(0, SendMessageW(fixedWindow, WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(caption.x, caption.y)));
  EXPECT_TRUE(SkinGetPopupMenuStack().IsEmpty());
  DestroyWindow(fixedWindow);
}

TEST_F(Frames, MenusSetByTheApplicationMoveToTheBar)
{
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  HMENU other = CreateMenu();
  AppendMenuW(other, MF_STRING | MF_GRAYED, 401, L"&Grey");
  AppendMenuW(other, MF_STRING, 402, L"&Plain");
  // The application sets a new menu while the frame is skinned; SWP_FRAMECHANGED has the frame
  // recompute its non-client area, and by then the skin has taken the new menu off the window.
  SetMenu(frame, other);
  SetWindowPos(frame, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  PumpPending();
  EXPECT_EQ(other, skinned->GetMenu());
  EXPECT_EQ(nullptr, GetMenu(frame));
  ASSERT_EQ(2u, skinned->GetMenuBar().GetItems().size());
  // A greyed item ignores the mouse.
  ClickAt(ItemPoint(skinned, 0));
  PumpPending();
  EXPECT_EQ(0, FrameCount(WM_COMMAND, 401));
  EXPECT_EQ(nullptr, skinned->GetMenuBar().GetHotItem());
  ClickAt(ItemPoint(skinned, 1));
  PumpUntil([] { return FrameCount(WM_COMMAND, 402) > 0; }, 1000);
  EXPECT_EQ(1, FrameCount(WM_COMMAND, 402));
  // The old menu is the application's again.
  DestroyMenu(menu);

  // The skinned SetMenu refuses what is not a menu.
  EXPECT_FALSE(skinned->SetMenu(nullptr));
  EXPECT_EQ(other, skinned->GetMenu());
}

TEST_F(Frames, ItemsThatDoNotFitWrapIntoMoreRows)
{
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  CSkinMenuBar & bar = skinned->GetMenuBar();
  // At 400 pixels all three items fit on one row.
  int oneRow = bar.CalcHeight(400);
  ASSERT_GT(oneRow, 0);
  // A row's height is an item's height plus 2, so oneRow - 2 is one item's height.
  int itemHeight = oneRow - 2;
  // Each item is wider than half of 60 pixels: three rows.
  HDC dc = GetWindowDC(frame);
  for (CSkinMenuItem * item : bar.GetItems()) {
    // With each item wider than 30 and at most 60 pixels, no two share a 60-pixel row, so three
    // items take three rows.
    SIZE size = item->Measure(dc, false);
    ASSERT_GT(size.cx, 30);
    ASSERT_LE(size.cx, 60);
  }
  ReleaseDC(frame, dc);
  EXPECT_EQ(3 * (itemHeight + 2), bar.CalcHeight(60));
}

TEST_F(Frames, TwoQuickReleasesOnAMaximisedCaptionRestoreIt)
{
  CSkinFrameWnd * skinned = Skin();
  ASSERT_NE(nullptr, skinned);
  ShowWindow(frame, SW_MAXIMIZE);
  PumpPending();
  ASSERT_TRUE(IsZoomed(frame));
  // Both releases within one second of the clock: a loaded machine may
  // hold the test between them past the next second, and it tries again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    SYSTEMTIME first = {}, second = {};
    // Waits until the clock is at most 600 ms into its second, leaving 400 ms for both releases to
    // fall in the same second.
    for (GetSystemTime(&first); first.wMilliseconds > 600; GetSystemTime(&first))
      Sleep(20);
    // The first release keeps the frame maximised; the second, in the same second of the system
    // clock, restores it.
    skinned->OnNcLButtonUp(HTCAPTION, 150, 10);
    EXPECT_TRUE(IsZoomed(frame));
    skinned->OnNcLButtonUp(HTCAPTION, 150, 10);
    GetSystemTime(&second);
    // Releases in different seconds make no pair, so the frame is maximised again and the attempt
    // repeated, up to five times.
    if (second.wSecond == first.wSecond)
      break;
    ShowWindow(frame, SW_MAXIMIZE);
    PumpPending();
  }
  PumpPending();
  EXPECT_FALSE(IsZoomed(frame));
}

} // namespace
