/*
 * Tests a skinned date-time picker on a skinned dialog. The fixture builds the dialog and creates
 * a picker set to 15 March 2024, 13:00. It hands the picker to a CSkinDateTime through the window
 * manager and records every notification the picker sends the dialog. Tests check painting by
 * reading screen pixels and drive the drop-down calendar with real mouse input. The drop-down's
 * own message loop blocks the test, so work inside it is done by thread timers that write into the
 * global seen record, which the test reads once the loop returns.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/skin_date_time.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"

#include <algorithm>

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Cells of the test skin's picture: the picker's background, its drop
// button closed and open.
const COLORREF Background = RGB(200, 200, 0), DropNormal = RGB(0, 0, 100), DropOpen = RGB(150, 150, 150);
// The drop-button point used throughout is PickerWidth - 9 by PickerHeight / 2, that is (151, 13)
// in client coordinates.
const int PickerWidth = 160, PickerHeight = 26;

class DateTime : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      // The date classes must be registered before a DATETIMEPICK_CLASSW window can be created.
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_DATE_CLASSES };
      InitCommonControlsEx(&classes);
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 320, 240));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      CSkinWnd * owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
      // DTS_APPCANPARSE is set here, yet the first test expects it gone once the skin object has
      // attached.
      picker = CreateWindowExW(0, DATETIMEPICK_CLASSW, L"", WS_CHILD | WS_VISIBLE | DTS_APPCANPARSE, 10, 10,
                               PickerWidth, PickerHeight, dialog, HMENU(INT_PTR(77)), GetModuleHandleW(nullptr),
                               nullptr);
      ASSERT_NE(nullptr, picker);
      SYSTEMTIME date = {};
      date.wYear = 2024;
      date.wMonth = 3;
      date.wDay = 15;
      date.wDayOfWeek = 5;
      // A nonzero hour tells the original value apart from one picked in the calendar, which the
      // mouse test expects at hour 0.
      date.wHour = 13;
      SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
      control = new CSkinDateTime(owner);
      SkinGetWndMan().AddWindow(control, picker);
      control->SetSkinData(SkinGetWndMan().GetSkinDataMan()->FindObject("DateLook"));
      ASSERT_NE(nullptr, control->Attach(picker));
      // The recorder is installed only after pending messages are handled, so notified holds only
      // what each test itself causes.
      PumpPending();
      OnReceived = [this](HWND, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->hwndFrom == picker)
          notified.push_back(reinterpret_cast<NMHDR *>(lParam)->code);
      };
    }

    void TearDown() override
    {
      // The picker notifies the dialog as it goes: a test's own recorder,
      // which may hold the test's locals, must not hear it.
      OnReceived = nullptr;
      // The picker leaves the window manager before its handle is destroyed.
      SkinGetWndMan().RemoveWindow(picker, false);
      DestroyWindow(picker);
      SkinnedTest::TearDown();
    }

    SYSTEMTIME Date() const
    {
      SYSTEMTIME date = {};
      SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
      return date;
    }

    // The middle of the drop button, in client coordinates.
    LPARAM OnDropButton() const { return MAKELPARAM(PickerWidth - 9, PickerHeight / 2); }

    // True if any notification with this code came from the picker since the recorder was
    // installed.
    bool Notified(UINT code) const
    {
      return std::find(notified.begin(), notified.end(), code) != notified.end();
    }

    HWND dialog = nullptr;
    HWND picker = nullptr;
    CSkinDateTime * control = nullptr;
    std::vector<UINT> notified;
};

// A click on the screen without handling any message: the drop-down's own
// loop must be the one that sees it.
void ClickWithoutPumping(POINT screen)
{
  INPUT inputs[3] = {};
  int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  for (INPUT & input : inputs)
    input.type = INPUT_MOUSE;
  // Absolute input runs from 0 to 65535 across the screen, and adding half the width rounds to
  // nearest: on a 1920-wide screen x = 960 gives (62914560 + 960) / 1920 = 32768.
  inputs[0].mi.dx = LONG((screen.x * 65536 + width / 2) / width);
  inputs[0].mi.dy = LONG((screen.y * 65536 + height / 2) / height);
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // SendInput only queues the input and returns, so whichever loop is running next takes the
  // click.
  SendInput(3, inputs, sizeof(INPUT));
}

// Where the open calendar shows the day, in screen coordinates.
bool FindDay(HWND calendar, WORD month, WORD day, POINT & screen)
{
  RECT client = {};
  GetClientRect(calendar, &client);
  // Scans every second pixel, top to bottom. The first hit is near a cell's top-left corner, and
  // false means the day is not shown.
  for (int y = client.top; y < client.bottom; y += 2)
    for (int x = client.left; x < client.right; x += 2) {
      MCHITTESTINFO hit = {};
      hit.cbSize = MCHITTESTINFO_V1_SIZE;
      hit.pt = POINT{ x, y };
      if (SendMessageW(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == LRESULT(MCHT_CALENDARDATE) &&
          hit.st.wMonth == month && hit.st.wDay == day) {
        // The middle of the cell: a few pixels further in both directions.
        screen = POINT{ x + 4, y + 4 };
        ClientToScreen(calendar, &screen);
        return true;
      }
    }
  return false;
}

// What the timer saw from inside the drop-down's loop.
struct DropDownSeen
{
  HWND picker = nullptr;
  HWND calendar = nullptr;
  COLORREF button = CLR_INVALID;
  bool dayFound = false;
  POINT buttonPoint = {};
};
// Global because a thread timer's callback gets no pointer to the test.
DropDownSeen seen;

// Fires 200 ms after setup, inside the drop-down loop, and kills itself so it runs once. It forces
// both windows to paint before sampling the button, then clicks 20 March.
void CALLBACK PickTheTwentieth(HWND, UINT, UINT_PTR timer, DWORD)
{
  KillTimer(nullptr, timer);
  seen.calendar = HWND(SendMessageW(seen.picker, DTM_GETMONTHCAL, 0, 0));
  if (seen.calendar == nullptr)
    return;
  UpdateWindow(seen.picker);
  UpdateWindow(seen.calendar);
  seen.button = ScreenPixel(seen.buttonPoint);
  POINT day = {};
  seen.dayFound = FindDay(seen.calendar, 3, 20, day);
  if (seen.dayFound)
    ClickWithoutPumping(day);
}

// Ends a drop-down loop that the test could not end by clicking.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR timer, DWORD)
{
  KillTimer(nullptr, timer);
  // The posted WM_QUIT ends the drop-down loop, as the quit test shows.
  PostQuitMessage(0);
}

TEST_F(DateTime, PaintsTheDateFromTheSkinAndMayNotParseText)
{
  EXPECT_EQ(0, GetWindowLongW(picker, GWL_STYLE) & DTS_APPCANPARSE);
  RedrawWindow(picker, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
  RECT client = {};
  GetClientRect(picker, &client);
  POINT corner = { 1, 1 }, button = { client.right - 9, client.bottom / 2 };
  ClientToScreen(picker, &corner);
  ClientToScreen(picker, &button);
  // (1, 1) is inside the picker but clear of the drop button, so it shows the skin's background
  // cell.
  EXPECT_EQ(Background, ScreenPixel(corner));
  EXPECT_EQ(DropNormal, ScreenPixel(button));
}

TEST_F(DateTime, OwnCalendarPicksADateWithTheMouse)
{
  seen = DropDownSeen();
  seen.picker = picker;
  RECT client = {};
  GetClientRect(picker, &client);
  seen.buttonPoint = POINT{ client.right - 9, client.bottom / 2 };
  ClientToScreen(picker, &seen.buttonPoint);
  // Both timers are set before the click because the click starts the blocking loop.
  SetTimer(nullptr, 0, 200, PickTheTwentieth);
  UINT_PTR watchdog = SetTimer(nullptr, 0, 5000, GiveUp);

  ClickAt(seen.buttonPoint);
  PumpUntil([&] { return Notified(DTN_CLOSEUP); }, 1000);
  KillTimer(nullptr, watchdog);

  ASSERT_NE(nullptr, seen.calendar);
  EXPECT_EQ(DropOpen, seen.button);
  EXPECT_TRUE(seen.dayFound);
  EXPECT_FALSE(IsWindow(seen.calendar));
  EXPECT_EQ(nullptr, HWND(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0)));
  EXPECT_TRUE(Notified(DTN_DROPDOWN));
  EXPECT_TRUE(Notified(DTN_CLOSEUP));
  SYSTEMTIME date = Date();
  EXPECT_EQ(2024, date.wYear);
  EXPECT_EQ(3, date.wMonth);
  EXPECT_EQ(20, date.wDay);
  // Picking from the calendar also clears the 13:00 time.
  EXPECT_EQ(0, date.wHour);
  PumpPending();
  // Once the loop has ended and pending painting is done, the button is back to its closed cell.
  EXPECT_EQ(DropNormal, ScreenPixel(seen.buttonPoint));
}

TEST_F(DateTime, ClickElsewhereClosesTheCalendarWithoutAChange)
{
  HWND calendar = nullptr;
  // The new recorder chains to the fixture's, so notified still fills up.
  auto record = OnReceived;
  OnReceived = [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    record(window, message, wParam, lParam);
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR *>(lParam)->code == UINT(DTN_DROPDOWN))
      calendar = HWND(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0));
  };
  // A click beside the drop button stays with the picker's own fields.
  SendMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, PickerHeight / 2));
  EXPECT_FALSE(Notified(DTN_DROPDOWN));

  // This click is only queued; the drop-down loop opened by the next line takes it as a click
  // outside and closes without choosing.
  PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
  EXPECT_EQ(1, SendMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, OnDropButton()));
  EXPECT_TRUE(Notified(DTN_DROPDOWN));
  // Closing this way sends no DTN_CLOSEUP, and the date and hour below stay as set up.
  EXPECT_FALSE(Notified(DTN_CLOSEUP));
  ASSERT_NE(nullptr, calendar);
  EXPECT_FALSE(IsWindow(calendar));
  EXPECT_EQ(15, Date().wDay);
  EXPECT_EQ(13, Date().wHour);
}

TEST_F(DateTime, QuitRequestEndsTheDropDownAndIsPostedAgain)
{
  // The quit is already queued when the drop-down starts, so its loop ends at once.
  PostQuitMessage(7);
  EXPECT_EQ(1, SendMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, OnDropButton()));
  EXPECT_EQ(nullptr, HWND(SendMessageW(picker, DTM_GETMONTHCAL, 0, 0)));
  MSG quit = {};
  // The loop posts the quit again with the same exit code; it is removed here so later pumping is
  // not ended by it.
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(WPARAM(7), quit.wParam);
  EXPECT_EQ(15, Date().wDay);
}

} // namespace
