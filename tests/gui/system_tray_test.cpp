/*
 * Tests the tray-icon wrapper against the real shell and a real target window. Creating a tray
 * puts an icon in the notification area under the target window and the tray's identifier.
 * Messages sent by hand to the tray's hidden window stand in for the shell's notifications and
 * broadcasts, and the tests check the icon and tray state after each one. A Target window collects
 * the WM_COMMAND messages posted to it, and IconPresent asks the shell whether the icon is there.
 * RecordingTray records the menu while the right-click path builds it.
 */
#include "gui/MySystemTray.h"
#include "gui/resource.h"

#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The callback message the tray is created with; the tests send it to the hidden window by hand,
// as the shell would.
const UINT TrayMessage = WM_USER + 102;

// The main window's stand-in: it keeps the commands it is sent.
class Target : public CWnd
{
  public:
    // A visible popup, so that it is a real window that can hold an icon and receive posted
    // messages.
    Target() { CreateEx(0, L"STATIC", L"target", WS_POPUP | WS_VISIBLE, CRect(300, 300, 400, 400), nullptr, 0); }

    // Each call empties the queue of commands, so a check sees only the commands posted since the
    // last call.
    std::vector<WPARAM> TakeCommands()
    {
      std::vector<WPARAM> commands;
      MSG msg;
      // The filter limits this to WM_COMMAND posted to this window, taken in the order posted; a
      // message sent with SendMessage never enters the queue and so never shows up here.
      while (PeekMessageW(&msg, m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        commands.push_back(msg.wParam);
      return commands;
    }
};

// Whether the shell holds an icon of the window and identifier.
bool IconPresent(HWND window, UINT id)
{
  // NIM_MODIFY with no NIF flags set changes nothing, but it fails when the shell holds no icon
  // for this window and identifier, so its result serves as a presence test.
  NOTIFYICONDATAW probe = {};
  probe.cbSize = NOTIFYICONDATAW_V2_SIZE;
  probe.hWnd = window;
  probe.uID = id;
  return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
}

// The tray of the main window, with what its menu showed.
class RecordingTray : public MySystemTray
{
  public:
    std::vector<std::wstring> items;
    UINT defaultItem = 0;

  protected:
    void CustomizeMenu(HMENU menu) override
    {
      // The base runs first, so what is recorded is the menu after the base has changed it.
      MySystemTray::CustomizeMenu(menu);
      for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, UINT(position), text, 64, MF_BYPOSITION);
        // Each entry is "id text"; a separator reads as id 0 with empty text, and a label longer
        // than 63 characters is cut short.
        items.push_back(std::to_wstring(GetMenuItemID(menu, position)) + L" " + text);
      }
      // With FALSE this returns the item's command id, not its position.
      defaultItem = GetMenuDefaultItem(menu, FALSE, 0);
    }
};

// The default id names the tray menu; a test passes 999 to get a tray with no menu to show.
bool CreateTray(CSystemTray & tray, HWND target, UINT id = IDR_TRAY_MENU)
{
  return tray.Create(nullptr, target, TrayMessage, L"Varnel", LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), id, false,
                     nullptr, nullptr, 0, 10);
}

} // namespace

TEST(SystemTrayTest, TheIconStaysUntilRemovedAndComesBackWithTheTaskbar)
{
  Target target;
  {
    CSystemTray tray;
    // Before Create, the tray reports itself both hidden and removed.
    EXPECT_TRUE(tray.IsHidden());
    EXPECT_TRUE(tray.IsRemoved());
    ASSERT_TRUE(CreateTray(tray, target));
    EXPECT_TRUE(tray.IsShown());
    EXPECT_FALSE(tray.IsHidden());
    EXPECT_FALSE(tray.IsRemoved());
    EXPECT_EQ(HWND(target), tray.GetTargetWindow());
    EXPECT_EQ(TrayMessage, tray.GetCallbackMessage());
    EXPECT_TRUE(IconPresent(target, IDR_TRAY_MENU));

    // The taskbar is made anew without the icon; the shell says so.
    NOTIFYICONDATAW gone = {};
    gone.cbSize = NOTIFYICONDATAW_V2_SIZE;
    gone.hWnd = target;
    gone.uID = IDR_TRAY_MENU;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
    // The icon was deleted behind the tray's back; the taskbar-created broadcast makes the tray
    // add it again, and the work-area change below does the same.
    SendMessageW(tray.GetHiddenWindow(), CSystemTray::TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(IconPresent(target, IDR_TRAY_MENU));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
    SendMessageW(tray.GetHiddenWindow(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_TRUE(IconPresent(target, IDR_TRAY_MENU));

    EXPECT_TRUE(tray.RemoveIcon());
    EXPECT_FALSE(tray.IsShown());
    EXPECT_FALSE(IconPresent(target, IDR_TRAY_MENU));
    // Once the icon has been removed on purpose, a new taskbar does not bring it back.
    SendMessageW(tray.GetHiddenWindow(), CSystemTray::TaskbarCreatedMessage(), 0, 0);
    EXPECT_FALSE(IconPresent(target, IDR_TRAY_MENU));
    // Removing an icon that is already gone still reports success.
    EXPECT_TRUE(tray.RemoveIcon());

    // It is created again so that leaving the scope shows the destructor taking the icon away.
    ASSERT_TRUE(CreateTray(tray, target));
  }
  // Its destruction takes the icon away.
  EXPECT_FALSE(IconPresent(target, IDR_TRAY_MENU));
}

TEST(SystemTrayTest, ADoubleClickSendsTheFirstItemsCommand)
{
  Target target;
  CSystemTray tray;
  ASSERT_TRUE(CreateTray(tray, target));
  // A return of 1 means the notification was for this tray's identifier; the command posted is
  // that of the menu's first item.
  EXPECT_EQ(1, tray.OnTrayNotification(IDR_TRAY_MENU, WM_LBUTTONDBLCLK));
  EXPECT_EQ(std::vector<WPARAM>{ ID_TRAY_SHOW }, target.TakeCommands());
  // Through the hidden window too, as the shell would send it.
  EXPECT_EQ(1, SendMessageW(tray.GetHiddenWindow(), TrayMessage, IDR_TRAY_MENU, WM_LBUTTONDBLCLK));
  EXPECT_EQ(std::vector<WPARAM>{ ID_TRAY_SHOW }, target.TakeCommands());

  // These are taken as the tray's own notifications (1), but they post nothing; a different
  // identifier returns 0.
  EXPECT_EQ(1, tray.OnTrayNotification(IDR_TRAY_MENU, WM_LBUTTONUP));
  EXPECT_EQ(1, tray.OnTrayNotification(IDR_TRAY_MENU, WM_MOUSEMOVE));
  EXPECT_EQ(0, tray.OnTrayNotification(IDR_TRAY_MENU + 1, WM_LBUTTONDBLCLK));
  EXPECT_TRUE(target.TakeCommands().empty());
}

TEST(SystemTrayTest, WithoutTargetOrMenuNothingHappens)
{
  Target target;
  CSystemTray withoutTarget;
  ASSERT_TRUE(CreateTray(withoutTarget, nullptr));
  // With no target given, the hidden window stands as the target, so nothing reaches Target.
  EXPECT_EQ(withoutTarget.GetHiddenWindow(), withoutTarget.GetTargetWindow());
  EXPECT_EQ(0, withoutTarget.OnTrayNotification(IDR_TRAY_MENU, WM_LBUTTONDBLCLK));

  CSystemTray withoutMenu;
  ASSERT_TRUE(CreateTray(withoutMenu, target, 999));
  // Identifier 999 names no menu, so neither a double click nor a right click has anything to
  // send, and both return 0.
  EXPECT_EQ(0, withoutMenu.OnTrayNotification(999, WM_LBUTTONDBLCLK));
  EXPECT_EQ(0, withoutMenu.OnTrayNotification(999, WM_RBUTTONUP));
  EXPECT_TRUE(target.TakeCommands().empty());
}

TEST(SystemTrayTest, ARightClickShowsTheTranslatedMenuAndSendsTheChoice)
{
  Target target;
  RecordingTray tray;
  ASSERT_TRUE(CreateTray(tray, target));
  ActionQueue actions;
  bool menuShown = false;
  // The queued action makes the choice while the menu is up: the first Down highlights the first
  // item, Show, and Return picks it, which is why ID_TRAY_SHOW is expected.
  actions.PostAfterInput([&] {
    menuShown = FindWindowW(L"#32768", nullptr) != nullptr;
    SendKey(VK_DOWN);
    SendKey(VK_RETURN);
  });
  EXPECT_EQ(1, tray.OnTrayNotification(IDR_TRAY_MENU, WM_RBUTTONUP));
  EXPECT_TRUE(menuShown);
  std::vector<std::wstring> expected = { L"32776 Show", L"32777 Settings", L"0 ", L"32778 Exit" };
  EXPECT_EQ(expected, tray.items);
  EXPECT_EQ(UINT(ID_TRAY_SHOW), tray.defaultItem);
  EXPECT_EQ(std::vector<WPARAM>{ ID_TRAY_SHOW }, target.TakeCommands());
}

TEST(SystemTrayTest, AnAnimationStepsThroughItsIconsAndPutsTheIconBack)
{
  Target target;
  CSystemTray tray;
  ASSERT_TRUE(CreateTray(tray, target));
  const HICON own = tray.GetIcon();
  // Without an icon list there is nothing to animate, so the call fails.
  EXPECT_FALSE(tray.Animate(50, 60)) << "no icons to show";
  const std::vector<HICON> icons = { LoadIconW(nullptr, MAKEINTRESOURCEW(32513)),
                                     LoadIconW(nullptr, MAKEINTRESOURCEW(32514)),
                                     LoadIconW(nullptr, MAKEINTRESOURCEW(32515)) };
  tray.SetIconList(icons);

  // Each tick of the hidden window's timer shows the next icon, round the
  // list; the shell holds the icon all the while.
  ASSERT_TRUE(tray.Animate(50, 60));
  // Starting the animation shows the first icon at once.
  EXPECT_EQ(icons[0], tray.GetIcon());
  std::vector<HICON> shown;
  for (int tick = 0; tick < 4; ++tick) {
    // Timer 4567 drives the steps. Starting from index 0, four ticks go to 1, 2, wrap to 0, then
    // 1.
    SendMessageW(tray.GetHiddenWindow(), WM_TIMER, 4567, 0);
    shown.push_back(tray.GetIcon());
  }
  EXPECT_EQ((std::vector<HICON>{ icons[1], icons[2], icons[0], icons[1] }), shown);
  SendMessageW(tray.GetHiddenWindow(), WM_TIMER, 4568, 0);
  EXPECT_EQ(icons[1], tray.GetIcon()) << "another timer steps nothing";
  EXPECT_TRUE(IconPresent(target, IDR_TRAY_MENU));
  tray.StopAnimation();
  EXPECT_FALSE(tray.IsAnimating());
  EXPECT_EQ(own, tray.GetIcon());

  // Left to its timer, it ends by itself once its second has passed.
  ASSERT_TRUE(tray.Animate(20, 1));
  const DWORD start = GetTickCount();
  // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
  while (tray.IsAnimating() && GetTickCount() - start < 20000) {
    PumpMessages();
    // With no handles, this just waits up to 10 ms for input, so the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_FALSE(tray.IsAnimating());
  EXPECT_EQ(own, tray.GetIcon());
  EXPECT_TRUE(IconPresent(target, IDR_TRAY_MENU));
}

namespace {

// Switches the system's minimise and restore animation for this session.
void SetWindowAnimation(bool on)
{
  ANIMATIONINFO animation = {};
  animation.cbSize = sizeof animation;
  animation.iMinAnimate = on ? 1 : 0;
  SystemParametersInfoW(SPI_SETANIMATION, sizeof animation, &animation, 0);
}

} // namespace

TEST(SystemTrayTest, AWindowLeavesTheTaskbarForTheTrayAndComesBack)
{
  ANIMATIONINFO saved = {};
  saved.cbSize = sizeof saved;
  SystemParametersInfoW(SPI_GETANIMATION, sizeof saved, &saved, 0);
  HWND parking = nullptr;
  // Both runs must end the same way, with the system animation on and off; the saved setting is
  // put back after the loop.
  for (bool animated : { true, false }) {
    SCOPED_TRACE(animated ? "animated" : "not animated");
    SetWindowAnimation(animated);
    Target window;
    CSystemTray::MinimiseToTray(window);
    HWND parent = GetAncestor(window, GA_PARENT);
    ASSERT_NE(nullptr, parent);
    wchar_t className[16] = {};
    GetClassNameW(parent, className, 16);
    EXPECT_STREQ(L"Static", className);
    EXPECT_FALSE(IsWindowVisible(parent));
    EXPECT_FALSE(window.GetStyle() & WS_VISIBLE);
    // The parking window is made once.
    if (parking != nullptr) {
      EXPECT_EQ(parking, parent);
    }
    parking = parent;

    CSystemTray::MaximiseFromTray(window);
    EXPECT_EQ(GetDesktopWindow(), GetAncestor(window, GA_PARENT));
    EXPECT_TRUE(window.IsWindowVisible());
  }
  SystemParametersInfoW(SPI_SETANIMATION, sizeof saved, &saved, 0);
}

TEST(SystemTrayTest, TheAnimationEndsBesideTheClock)
{
  // A worked example: a side of the clock lies within 5 pixels of the matching side of the area,
  // so 1024 minus 1022 makes it level, and right is cut to the clock's left, 1200.
  const RECT area = { 1000, 980, 1280, 1024 };
  // A horizontal taskbar: the clock sits at the right, level with the area.
  RECT cut = CSystemTray::CutOffClock(area, { 1200, 982, 1270, 1022 });
  EXPECT_EQ(1200, cut.right);
  EXPECT_EQ(980, cut.top);
  // A vertical one: the clock sits at the bottom, above the area's end; the
  // area then starts below the clock. Five pixels or fewer count as level.
  const RECT column = { 1200, 600, 1280, 1000 };
  // 1000 minus 640 leaves a gap of 360, so the clock is not level: top moves to the clock's
  // bottom, 640.
  cut = CSystemTray::CutOffClock(column, { 1205, 600, 1275, 640 });
  EXPECT_EQ(640, cut.top);
  EXPECT_EQ(1280, cut.right);
  // 1000 minus 995 is 5, so this clock counts as level, and right is cut to 1205.
  cut = CSystemTray::CutOffClock(column, { 1205, 960, 1275, 995 });
  EXPECT_EQ(1205, cut.right);
  EXPECT_EQ(600, cut.top);
}
