/*
 * Checks a skinned month calendar. SetUp attaches "Dialog" to a framed test dialog. The test
 * creates the calendar, shrinks it to its minimum size, and registers and attaches a CSkinMonthCal
 * with the CalendarLook object. It then reads the colours the wrapper set and watches the
 * previous-month button change look while pressed.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/skin_month_cal.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Cells of the test skin's picture: the title buttons' normal and pressed looks.
const COLORREF PreviousNormal = RGB(0, 0, 100), NextNormal = RGB(0, 75, 0), ButtonPressed = RGB(150, 150, 150);

class Calendar : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_DATE_CLASSES };
      InitCommonControlsEx(&classes);
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 320, 240));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
    }

    // Samples the screen at the centre of a rectangle given in the window's client coordinates.
    static COLORREF Pixel(HWND window, const RECT & rect)
    {
      POINT point = { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
      ClientToScreen(window, &point);
      return ScreenPixel(point);
    }

    HWND dialog = nullptr;
    CSkinWnd * owner = nullptr;
};

TEST_F(Calendar, MonthCalendarTakesSkinColoursAndShowsItsPressedTitleButton)
{
  HWND calendar = CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE, 10, 10, 240, 180, dialog,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
  RECT least = {};
  // MCM_GETMINREQRECT gives the smallest size that shows a whole month; moving the control to it
  // keeps its title button layout predictable.
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&least));
  MoveWindow(calendar, 10, 10, least.right - least.left, least.bottom - least.top, TRUE);
  auto * control = new CSkinMonthCal(owner);
  SkinGetWndMan().AddWindow(control, calendar);
  // The wrapper is registered, given the CalendarLook object and attached in that order, as in the
  // other control tests.
  control->SetSkinData(SkinGetWndMan().GetSkinDataMan()->FindObject("CalendarLook"));
  ASSERT_NE(nullptr, control->Attach(calendar));
  PumpPending();

  // The six colour slots are expected to hold the values the skin's CalendarLook object gives
  // them.
  EXPECT_EQ(COLORREF(0x00102030), COLORREF(SendMessageW(calendar, MCM_GETCOLOR, MCSC_BACKGROUND, 0)));
  EXPECT_EQ(COLORREF(0x00304050), COLORREF(SendMessageW(calendar, MCM_GETCOLOR, MCSC_MONTHBK, 0)));
  EXPECT_EQ(COLORREF(0x00203040), COLORREF(SendMessageW(calendar, MCM_GETCOLOR, MCSC_TEXT, 0)));
  EXPECT_EQ(COLORREF(0x00405060), COLORREF(SendMessageW(calendar, MCM_GETCOLOR, MCSC_TITLEBK, 0)));
  EXPECT_EQ(COLORREF(0x00506070), COLORREF(SendMessageW(calendar, MCM_GETCOLOR, MCSC_TITLETEXT, 0)));
  EXPECT_EQ(COLORREF(0x00607080), COLORREF(SendMessageW(calendar, MCM_GETCOLOR, MCSC_TRAILINGTEXT, 0)));

  // The wrapper's own button rectangles, in client coordinates, are where the pixels are sampled.
  RECT previous = control->GetPreviousButton(), next = control->GetNextButton();
  ASSERT_FALSE(IsRectEmpty(&previous));
  ASSERT_FALSE(IsRectEmpty(&next));
  RedrawWindow(calendar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(PreviousNormal, Pixel(calendar, previous));
  EXPECT_EQ(NextNormal, Pixel(calendar, next));

  // The centre of the previous button in client coordinates, as mouse messages carry them.
  // SendMessageW delivers the press at once, so the pressed state can be read before the release.
  LPARAM onPrevious = MAKELPARAM((previous.left + previous.right) / 2, (previous.top + previous.bottom) / 2);
  SendMessageW(calendar, WM_LBUTTONDOWN, MK_LBUTTON, onPrevious);
  EXPECT_EQ(int(CSkinMonthCal::PreviousPressed), control->GetPressed());
  EXPECT_EQ(ButtonPressed, Pixel(calendar, previous));
  // After the release, the pump lets pending repaints finish before the normal look is checked.
  SendMessageW(calendar, WM_LBUTTONUP, 0, onPrevious);
  PumpPending();
  EXPECT_EQ(int(CSkinMonthCal::NonePressed), control->GetPressed());
  EXPECT_EQ(PreviousNormal, Pixel(calendar, previous));
  SkinGetWndMan().RemoveWindow(calendar, false);
}

} // namespace
