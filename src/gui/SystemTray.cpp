/*
 * Keeps one icon in the notification area and moves windows to and from it. Create registers a
 * hidden window class, makes one hidden window, fills the icon data and adds the icon; the flags
 * it used are saved so the icon can be added again when the taskbar is rebuilt. The hidden
 * window's procedure serves only the tray made last: it re-adds the icon, steps the icon animation
 * on its timer and handles the icon's mouse messages when they are sent to it. MinimiseToTray and
 * MaximiseFromTray reparent a window to or from a hidden parking window, optionally drawing the
 * caption animation toward the notification area.
 */
#include "gui/SystemTray.h"

#include "winframe/app.h"

namespace {

const wchar_t HiddenWindowClass[] = L"TrayIconClass";

// The hidden window's timer that steps an animation.
const UINT_PTR AnimationTimerId = 4567;
// The object the hidden window serves: the one made last.
CSystemTray * currentTray = nullptr;
// The menu's default item (shown bold, chosen by a double-click): its first.
const int DefaultItemPosition = 0;
// Holds a window while it is in the notification area, so that it leaves
// the taskbar; made on first use and kept.
HWND parkingWindow = nullptr;

// False when the query fails as well as when the user turned window animation off.
bool SystemAnimatesWindows()
{
  ANIMATIONINFO animation = {};
  animation.cbSize = sizeof animation;
  return SystemParametersInfoW(SPI_GETANIMATION, sizeof animation, &animation, 0) && animation.iMinAnimate != 0;
}

bool HasClass(HWND window, const wchar_t * className)
{
  // Class names longer than 63 characters are truncated before the compare.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return wcscmp(name, className) == 0;
}

// Carries the rectangle through EnumChildWindows' LPARAM.
struct AreaSearch
{
  RECT area;
};

// The notification area's rectangle replaces the whole-taskbar rectangle; finding the clock cuts
// it off and returns FALSE to end the enumeration, so windows after the clock are never looked at.
BOOL CALLBACK FindAreaParts(HWND child, LPARAM parameter)
{
  AreaSearch * search = reinterpret_cast<AreaSearch *>(parameter);
  if (HasClass(child, L"TrayNotifyWnd")) {
    GetWindowRect(child, &search->area);
  } else if (HasClass(child, L"TrayClockWClass")) {
    RECT clock = {};
    GetWindowRect(child, &clock);
    search->area = CSystemTray::CutOffClock(search->area, clock);
    return FALSE;
  }
  return TRUE;
}

// Where the animation of a window going to or coming from the tray ends.
RECT NotificationAreaRect()
{
  // Three fallbacks in turn: the taskbar window's parts, the taskbar position from
  // SHAppBarMessage, and the corner of the work area.
  HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (taskbar != nullptr) {
    AreaSearch search = {};
    GetWindowRect(taskbar, &search.area);
    // Without a notification window or clock among its children, the whole taskbar rectangle is
    // returned.
    EnumChildWindows(taskbar, &FindAreaParts, reinterpret_cast<LPARAM>(&search));
    return search.area;
  }
  APPBARDATA bar = {};
  bar.cbSize = sizeof bar;
  if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar) != 0) {
    RECT area = bar.rc;
    // Example: a vertical bar with bottom 1040 gives top 940 and bottom 1024, a strip near its
    // end; a horizontal bar with right 1920 gives left 1820 and right 1904.
    if (bar.uEdge == ABE_LEFT || bar.uEdge == ABE_RIGHT) {
      area.top = bar.rc.bottom - 100;
      area.bottom = bar.rc.bottom - 16;
    } else {
      area.left = bar.rc.right - 100;
      area.right = bar.rc.right - 16;
    }
    return area;
  }
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The bottom-right 150 by 30 pixels of the work area.
  return { work.right - 150, work.bottom - 30, work.right, work.bottom };
}

} // namespace

UINT CSystemTray::TaskbarCreatedMessage()
{
  // Registered once on first call; every later call returns the same message id.
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}


// Example: with area bottom 100 and clock bottom 40, the clock sits above (40 < 95), so the area
// keeps the part below it; with clock bottom 98 they are side by side, so the area ends at the
// clock's left edge.
RECT CSystemTray::CutOffClock(const RECT & area, const RECT & clock)
{
  RECT cut = area;
  if (clock.bottom < area.bottom - 5)
    cut.top = clock.bottom;
  else
    cut.right = clock.left;
  return cut;
}


CSystemTray::CSystemTray()
{
  // The object made last takes over the hidden window's messages; the destructor clears this only
  // if no newer tray took over.
  currentTray = this;
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  // Balloons and hidden icons are used only on NT with major version 5 or more.
  balloons = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
}


CSystemTray::~CSystemTray()
{
  RemoveIcon();
  if (hiddenWindow != nullptr)
    DestroyWindow(hiddenWindow);
  if (currentTray == this)
    currentTray = nullptr;
}


bool CSystemTray::Create(HINSTANCE module, HWND notifyWindow, UINT callbackMessage, const wchar_t * tip, HICON icon,
                         UINT iconId, bool hide, const wchar_t * balloonText, const wchar_t * balloonTitle,
                         DWORD balloonIconFlags, UINT balloonSeconds)
{
  // The low byte of GetVersion is the major version; below 4 nothing is made, Create returns false
  // and RemoveIcon then does nothing.
  enabled = LOBYTE(LOWORD(GetVersion())) >= 4;
  if (!enabled)
    return false;
  instance = module;

  WNDCLASSW windowClass = {};
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = &HiddenWindowProcedure;
  windowClass.hInstance = AfxGetInstanceHandle();
  windowClass.lpszClassName = HiddenWindowClass;
  // A repeated registration fails because the class exists, and the existing class is used.
  RegisterClassW(&windowClass);
  // One hidden window is kept across Create calls.
  if (hiddenWindow == nullptr)
    hiddenWindow = CreateWindowExW(0, HiddenWindowClass, L"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, nullptr, nullptr, AfxGetInstanceHandle(), nullptr);

  // The version-2 size carries the balloon and state fields.
  data.cbSize = NOTIFYICONDATAW_V2_SIZE;
  // Mouse messages go to notifyWindow when given, else to the hidden window.
  data.hWnd = notifyWindow != nullptr ? notifyWindow : hiddenWindow;
  data.uID = iconId;
  data.hIcon = icon;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = callbackMessage;
  // lstrcpynW truncates to TipLength characters including the terminator.
  lstrcpynW(data.szTip, tip != nullptr ? tip : L"", TipLength);

  bool withBalloon = balloons && balloonText != nullptr;
  if (withBalloon) {
    data.uFlags |= NIF_INFO;
    lstrcpynW(data.szInfo, balloonText, 256);
    lstrcpynW(data.szInfoTitle, balloonTitle != nullptr ? balloonTitle : L"", 64);
    // Example: 10 seconds become a 10000 ms timeout.
    data.uTimeout = balloonSeconds * 1000;
    data.dwInfoFlags = balloonIconFlags;
  }
  hidden = hide;
  targetWindow = notifyWindow;
  if (balloons && hidden) {
    // This replaces every earlier flag, so a hidden icon is added with only its state.
    data.uFlags = NIF_STATE;
    data.dwState = NIS_HIDDEN;
    data.dwStateMask = NIS_HIDDEN;
  }
  // Saved for AddIconAgain, which re-adds with the same flags.
  creationFlags = data.uFlags;

  bool result = true;
  // A hidden icon without balloon support is never added; Create returns true with shown false.
  if (!hidden || balloons) {
    result = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    // A failed add marks the icon removed and hidden, so RemoveIcon and AddIconAgain then do
    // nothing.
    removed = hidden = !result;
    shown = result;
  }
  if (withBalloon)
    data.szInfo[0] = 0;
  return result;
}


bool CSystemTray::RemoveIcon()
{
  // Cleared first, so AddIconAgain will not restore the icon even if the delete fails.
  shown = false;
  if (!enabled || removed)
    return true;
  // Deleting needs only the window and icon id.
  data.uFlags = 0;
  if (Shell_NotifyIconW(NIM_DELETE, &data))
    removed = hidden = true;
  // True also when the icon was already removed or the tray is disabled.
  return removed;
}


void CSystemTray::AddIconAgain()
{
  // Only an icon that was shown and is not hidden is added again.
  if (!shown || hidden)
    return;
  data.uFlags = creationFlags;
  bool added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  hidden = !added;
  shown = added;
}


void CSystemTray::ShowIcon(HICON icon)
{
  // Only the icon changes; tip and state stay. A failed modify is ignored.
  data.uFlags = NIF_ICON;
  data.hIcon = icon;
  Shell_NotifyIconW(NIM_MODIFY, &data);
}


void CSystemTray::SetIconList(const std::vector<HICON> & icons)
{
  animationIcons = icons;
}


// Needs icons and the hidden window, which receives the timer; a running animation is stopped
// first.
bool CSystemTray::Animate(UINT delayMilliseconds, int seconds)
{
  if (animationIcons.empty() || hiddenWindow == nullptr)
    return false;
  StopAnimation();
  animationTimer = SetTimer(hiddenWindow, AnimationTimerId, delayMilliseconds, nullptr);
  // Zero means the timer could not be made, so no icon is changed.
  if (animationTimer == 0)
    return false;
  // Saved so StopAnimation can put the icon back.
  iconBeforeAnimation = data.hIcon;
  animationStart = _time64(nullptr);
  animationSeconds = seconds;
  animationIndex = 0;
  ShowIcon(animationIcons[0]);
  return true;
}


void CSystemTray::StepAnimation()
{
  if (animationTimer == 0)
    return;
  // Example: with 3 seconds the animation ends on the first tick 3 or more whole seconds after
  // start; zero or fewer ends on the first tick.
  if (_time64(nullptr) - animationStart >= animationSeconds) {
    StopAnimation();
    return;
  }
  // With three icons the index runs 0, 1, 2, 0 and so on.
  animationIndex = (animationIndex + 1) % animationIcons.size();
  ShowIcon(animationIcons[animationIndex]);
}


void CSystemTray::StopAnimation()
{
  if (animationTimer == 0)
    return;
  KillTimer(hiddenWindow, animationTimer);
  animationTimer = 0;
  ShowIcon(iconBeforeAnimation);
}


HWND CSystemTray::GetTargetWindow() const
{
  return targetWindow != nullptr ? targetWindow : data.hWnd;
}


HMENU CSystemTray::LoadTrayMenu() const
{
  // The menu resource has the same id as the icon; without the module from Create the
  // application's resources are used.
  return LoadMenuW(instance != nullptr ? instance : AfxGetResourceHandle(), MAKEINTRESOURCEW(data.uID));
}


LRESULT CSystemTray::OnTrayNotification(WPARAM iconId, LPARAM mouseMessage)
{
  // Returns 0 for another icon's messages or without a target window; 1 once a message is handled.
  if (iconId != data.uID || targetWindow == nullptr)
    return 0;
  switch (LOWORD(mouseMessage)) {
    case WM_RBUTTONUP: {
      HMENU menu = LoadTrayMenu();
      if (menu == nullptr)
        return 0;
      HMENU popup = GetSubMenu(menu, 0);
      if (popup == nullptr) {
        DestroyMenu(menu);
        return 0;
      }
      // By position, so the first item is bold and is the one a double-click chooses.
      SetMenuDefaultItem(popup, DefaultItemPosition, TRUE);
      CustomizeMenu(popup);
      POINT cursor = {};
      GetCursorPos(&cursor);
      SetForegroundWindow(data.hWnd);
      // Commands go to the target window; the menu is destroyed once tracking ends.
      TrackPopupMenu(popup, 0, cursor.x, cursor.y, 0, targetWindow, nullptr);
      // Lets the menu close when the user clicks elsewhere.
      PostMessageW(data.hWnd, WM_NULL, 0, 0);
      DestroyMenu(menu);
      break;
    }
    case WM_LBUTTONDBLCLK: {
      SetForegroundWindow(data.hWnd);
      HMENU menu = LoadTrayMenu();
      if (menu == nullptr)
        return 0;
      HMENU popup = GetSubMenu(menu, 0);
      // Zero is posted as the command when the menu has no submenu.
      UINT command = popup != nullptr ? GetMenuItemID(popup, DefaultItemPosition) : 0;
      DestroyMenu(menu);
      PostMessageW(targetWindow, WM_COMMAND, command, 0);
      break;
    }
    default:
      break;
  }
  return 1;
}


LRESULT CALLBACK CSystemTray::HiddenWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Messages for any window but the current tray's hidden window get default handling.
  CSystemTray * tray = currentTray;
  if (tray == nullptr || window != tray->hiddenWindow)
    return DefWindowProcW(window, message, wParam, lParam);
  // The taskbar was rebuilt or the work area changed, so the icon may be gone from the
  // notification area.
  if (message == TaskbarCreatedMessage() || (message == WM_SETTINGCHANGE && wParam == SPI_SETWORKAREA)) {
    tray->AddIconAgain();
    return 0;
  }
  if (message == WM_TIMER && wParam == AnimationTimerId) {
    tray->StepAnimation();
    return 0;
  }
  // Reached only when the hidden window itself is the icon's callback window.
  if (message == tray->data.uCallbackMessage)
    return tray->OnTrayNotification(wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}


void CSystemTray::MinimiseToTray(HWND window)
{
  // The caption is drawn moving from the window toward the notification area only when the system
  // animates windows.
  if (SystemAnimatesWindows()) {
    RECT from = {};
    GetWindowRect(window, &from);
    RECT to = NotificationAreaRect();
    DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
  }
  // The parking window is made once, never destroyed, and shared by all windows sent to the tray.
  if (parkingWindow == nullptr)
    parkingWindow = CreateWindowExW(0, L"Static", L"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  SetParent(window, parkingWindow);
  // The visible bit is cleared in the style directly rather than by showing the window hidden.
  SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_VISIBLE);
}


void CSystemTray::MaximiseFromTray(HWND window)
{
  if (SystemAnimatesWindows()) {
    RECT to = {};
    // The window's rectangle is taken while it is still parked, then it is made top-level again
    // before the animation.
    GetWindowRect(window, &to);
    SetParent(window, nullptr);
    RECT from = NotificationAreaRect();
    DrawAnimatedRects(window, IDANI_CAPTION, &from, &to);
  } else {
    SetParent(window, nullptr);
  }
  // The visible bit set back, the redraw paints the whole window with its frame and children.
  SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | WS_VISIBLE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  // The parking window is activated first, then the window, which is also brought to the
  // foreground.
  if (parkingWindow != nullptr)
    SetActiveWindow(parkingWindow);
  SetActiveWindow(window);
  SetForegroundWindow(window);
}
