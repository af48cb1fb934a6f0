// Pictures of the GUI for the eye, kept in the build tree as PNG files
// (tests/gui_screenshots), each checked at chosen pixels.
#include "gui/CustomSlider.h"
#include "gui/LoginDlg.h"
#include "gui/MinimizeDlg.h"
#include "gui/MySystemTray.h"
#include "gui/gui_test_support.h"
#include "gui/resource.h"

#include "common/host_command.h"
#include "common/test_paths.h"
#include "common/wait_until.h"
#include "skin/lib/skin_lib.h"
#include "winframe/dialog.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string Folder = WindowsPathOf(GUI_SCREENSHOTS);

COLORREF ScreenPixel(int x, int y)
{
  HDC screen = GetDC(nullptr);
  COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// Saves the screen's rectangle as NAME.png.
void Shoot(const char * name, const RECT & rect)
{
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  Canvas copy(width, height, 0);
  HDC screen = GetDC(nullptr);
  BitBlt(copy.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  std::string bitmap = std::string(name) + ".bmp";
  std::wstring path = std::wstring(Folder.begin(), Folder.end()) + L"\\" + std::wstring(bitmap.begin(), bitmap.end());
  ASSERT_TRUE(WriteBitmapFile(path, width, height, [&copy](int x, int y) { return copy.Pixel(x, y); }));
  EXPECT_EQ(0, RunHostCommand("convert " + bitmap + " " + name + ".png && rm " + bitmap, Folder));
}

void ShootWindow(const char * name, HWND window)
{
  RECT rect = {};
  GetWindowRect(window, &rect);
  Shoot(name, rect);
}

void MoveMouse(POINT at, DWORD buttons = 0)
{
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  SendInput(1, &input, sizeof input);
}

// Lets the window draw what the input and the timers asked for.
void Settle(HWND window)
{
  for (int round = 0; round < 5; ++round) {
    PumpMessages();
    UpdateWindow(window);
    Sleep(20);
  }
}

class ScreenshotTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { CreateDirectoryA(Folder.c_str(), nullptr); }

    void SetUp() override
    {
      ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
      ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
    }

    void TearDown() override { SkinLibShutdown(); }
};

} // namespace

TEST_F(ScreenshotTest, TheFaceOnTheMainWindowTemplate)
{
  CDialog main(IDD_MAIN);
  ASSERT_TRUE(main.Create(IDD_MAIN));
  ASSERT_EQ(1, SkinAttachWindow(main, L"MainShapeWindow"));
  // As the main window does under a shaped skin: the plain dialog's own
  // controls give way to the face.
  const int dialogSkinControls[] = { IDC_STATUS_FRAME, IDC_LEFT_DECORATION, IDC_RIGHT_DECORATION, IDC_LOGO,
                                     50001, 50002, 50003, 50004, 50005, 50006, 50007, 50008, 50009, IDC_STAR,
                                     IDC_DIGIT0, IDC_HASH, IDC_CALL, IDC_CANCEL_CALL, IDC_SETUP, IDC_HISTORY,
                                     IDC_QUICK_DIAL, IDC_SPEAKER_VOLUME, IDC_MICROPHONE_VOLUME };
  for (int id : dialogSkinControls)
    main.GetDlgItem(id)->ShowWindow(SW_HIDE);
  const std::pair<const wchar_t *, int> placed[] = { { L"CallNumberComboBox", IDC_NUMBER_BOX },
                                                     { L"StaticLong", IDC_DETAILED_STATUS },
                                                     { L"StaticShort", IDC_STATUS_LINE } };
  for (const auto & object : placed) {
    RECT place = {};
    ASSERT_EQ(1, SkinObjectRect(SkinObjectFind(object.first), &place, nullptr));
    main.GetDlgItem(object.second)->MoveWindow(&place);
  }
  main.SetDlgItemText(IDC_DETAILED_STATUS, L"Registered as 1000");
  main.SetDlgItemText(IDC_STATUS_LINE, L"Ready");
  main.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  main.ShowWindow(SW_SHOW);
  main.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT rect = {};
  main.GetWindowRect(&rect);
  EXPECT_EQ(350, rect.right - rect.left);
  EXPECT_EQ(280, rect.bottom - rect.top);

  // The key colour is outside the window; the body is inside.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(main, region));
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 348, 278));
  EXPECT_TRUE(PtInRegion(region, 175, 140));
  DeleteObject(region);

  const POINT call = { rect.left + 257, rect.top + 80 };
  const POINT between = { rect.left + 240, rect.top + 140 };
  MoveMouse({ rect.left + 10, rect.top + 140 });
  Settle(main);
  COLORREF normal = ScreenPixel(call.x, call.y);
  COLORREF body = ScreenPixel(between.x, between.y);
  Shoot("face_normal", rect);

  MoveMouse(call);
  Settle(main);
  COLORREF hover = ScreenPixel(call.x, call.y);
  Shoot("face_hover", rect);

  MoveMouse(call, MOUSEEVENTF_LEFTDOWN);
  Settle(main);
  COLORREF pressed = ScreenPixel(call.x, call.y);
  Shoot("face_pressed", rect);
  MoveMouse(call, MOUSEEVENTF_LEFTUP);
  MoveMouse({ rect.left + 10, rect.top + 140 });
  Settle(main);

  EXPECT_NE(normal, hover);
  EXPECT_NE(normal, pressed);
  EXPECT_NE(hover, pressed);
  // The green key is green in every look; the body between keys stays as it was.
  EXPECT_GT(GetGValue(normal), GetRValue(normal));
  EXPECT_EQ(body, ScreenPixel(between.x, between.y));
  main.DestroyWindow();
}

namespace {

// How many pixels of the screen's rectangle pass the test.
int CountOnScreen(const RECT & rect, const std::function<bool(COLORREF)> & test)
{
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  Canvas copy(width, height, 0);
  HDC screen = GetDC(nullptr);
  BitBlt(copy.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      count += test(copy.Pixel(x, y)) ? 1 : 0;
  return count;
}

RECT ScreenRect(HWND window)
{
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

// A skinned dialog shows its whole client area below the skin's caption:
// its buttons stand inside the window, and the caption band is the skin's,
// not the system's.
void ExpectSkinnedWithButtonsInside(HWND dialog)
{
  RECT client = {};
  GetClientRect(dialog, &client);
  MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT *>(&client), 2);
  for (int id : { IDOK, IDCANCEL }) {
    const RECT button = ScreenRect(GetDlgItem(dialog, id));
    EXPECT_LE(button.bottom, client.bottom) << id;
    EXPECT_GE(button.top, client.top) << id;
  }
  const RECT window = ScreenRect(dialog);
  EXPECT_GT(client.top - window.top, GetSystemMetrics(SM_CYCAPTION)) << "the skin's taller caption";
  const COLORREF caption = ScreenPixel((window.left + window.right) / 2, (window.top + client.top) / 2);
  EXPECT_NE(GetSysColor(COLOR_ACTIVECAPTION), caption);
  EXPECT_NE(GetSysColor(COLOR_INACTIVECAPTION), caption);
}

HWND PictureOf(HWND dialog)
{
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP)
      return child;
  return nullptr;
}

} // namespace

TEST_F(ScreenshotTest, TheLoginAndClosingDialogs)
{
  // As in the phone: every new dialog takes the skin's dialog frame.
  ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
  CLoginDlg login;
  login.m_account = L"1000";
  login.m_password = L"secret";
  login.m_remember = 1;
  RunDialog(login, [](HWND dialog) {
    Settle(dialog);
    ShootWindow("login", dialog);
    ExpectSkinnedWithButtonsInside(dialog);
    // The account is selected for typing over; the password shows as
    // marks, not selected.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(CountOnScreen(ScreenRect(GetDlgItem(dialog, IDC_ACCOUNT)), [&](COLORREF c) { return c == highlight; }),
              20);
    const RECT password = ScreenRect(GetDlgItem(dialog, IDC_PASSWORD));
    EXPECT_EQ(0, CountOnScreen(password, [&](COLORREF c) { return c == highlight; }));
    EXPECT_GT(CountOnScreen(password, [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160; }),
              12);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  CMinimizeDlg closing;
  RunDialog(closing, [](HWND dialog) {
    Settle(dialog);
    ShootWindow("minimize", dialog);
    ExpectSkinnedWithButtonsInside(dialog);
    // The picture of the tray shows the bitmap resource pixel for pixel.
    HWND picture = PictureOf(dialog);
    ASSERT_NE(nullptr, picture);
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_TRAY_PICTURE));
    ASSERT_NE(nullptr, bitmap);
    BITMAP size = {};
    GetObjectW(bitmap, sizeof size, &size);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT shown = ScreenRect(picture);
    int differing = 0;
    for (int y = 1; y < size.bmHeight; y += 3)
      for (int x = 1; x < size.bmWidth; x += 3)
        differing += ScreenPixel(shown.left + x, shown.top + y) != GetPixel(memory, x, y) ? 1 : 0;
    EXPECT_EQ(0, differing);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  SkinClearDialogDefault();
}

TEST_F(ScreenshotTest, TheTrayMenuOpen)
{
  CWnd target;
  ASSERT_TRUE(target.CreateEx(0, L"STATIC", L"target", WS_POPUP | WS_VISIBLE, CRect(600, 600, 620, 620), nullptr, 0));
  MySystemTray tray;
  ASSERT_TRUE(tray.Create(nullptr, target, WM_USER + 102, L"Varnel", LoadIconW(GetModuleHandleW(nullptr),
                          MAKEINTRESOURCEW(IDR_MAINFRAME)), IDR_TRAY_MENU, false, nullptr, nullptr, 0, 10));
  MoveMouse({ 500, 400 });
  PumpMessages();
  ActionQueue actions;
  bool shot = false;
  // Under a loaded display a menu now and then never reaches the screen
  // (its window exists, nothing is drawn): such a showing is closed and the
  // menu opened again.
  for (int showing = 0; showing < 3 && !shot; ++showing) {
    actions.PostAfterInput([&] {
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (menu != nullptr) {
        RECT rect = {};
        GetWindowRect(menu, &rect);
        // The menu opens at the cursor.
        EXPECT_LE(std::abs(rect.left - 500), 2);
        HMENU shown = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        RECT show = {}, separator = {}, exit = {};
        const bool placed = GetMenuItemRect(nullptr, shown, 0, &show) &&
                            GetMenuItemRect(nullptr, shown, 2, &separator) && GetMenuItemRect(nullptr, shown, 3, &exit);
        ASSERT_TRUE(placed);
        const auto ink = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128; };
        const auto separatorLine = [&] {
          const COLORREF background = ScreenPixel(separator.left + 1, separator.top);
          return CountOnScreen(separator, [&](COLORREF c) { return c != background; });
        };
        // Letters, not the dark of a place not drawn yet.
        const auto lettered = [&](const RECT & item) {
          const int count = CountOnScreen(item, ink);
          return count > 0 && count < (item.right - item.left) * (item.bottom - item.top) / 2;
        };
        // The menu window exists before it has reached the screen, and
        // reaches it part by part.
        const bool drawn = WaitUntil(
            [&] {
              UpdateWindow(menu);
              Sleep(10);
              return lettered(show) && lettered(exit) &&
                     separatorLine() >= (separator.right - separator.left) * 8 / 10;
            },
            std::chrono::seconds(10));
        if (drawn) {
          ShootWindow("tray_menu", menu);
          shot = true;
          // Its default item, "Show", is bold: more ink than "Exit" of as
          // many letters.
          EXPECT_GT(CountOnScreen(show, ink) * 10, CountOnScreen(exit, ink) * 12);
        }
      }
      SendKey(VK_ESCAPE);
    });
    tray.OnTrayNotification(IDR_TRAY_MENU, WM_RBUTTONUP);
  }
  EXPECT_TRUE(shot);
}

TEST_F(ScreenshotTest, TheVolumeSlidersOnTheFace)
{
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(100, 100, 450, 380),
                            nullptr, 0));
  CustomSlider speaker(true, WM_USER + 101);
  CustomSlider microphone(false, WM_USER + 101);
  ASSERT_TRUE(speaker.Create(&host));
  ASSERT_TRUE(microphone.Create(&host));
  speaker.SetLevel(60);
  microphone.SetLevel(25);
  Settle(host);
  RECT area = { 100 + 50, 100 + 120, 100 + 235, 100 + 150 };
  Shoot("sliders", area);
  // Lit up to the level from the left, the groove beyond it.
  CRect rect;
  speaker.GetWindowRect(rect);
  COLORREF lit = ScreenPixel(rect.left + 5, rect.top + 7);
  COLORREF unlit = ScreenPixel(rect.right - 5, rect.top + 7);
  EXPECT_GT(GetGValue(lit), GetGValue(unlit) + 40);
}
