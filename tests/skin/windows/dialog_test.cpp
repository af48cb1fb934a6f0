/*
 * Tests the skinned dialog. Skinned creates a tracked test dialog, attaches the "Dialog" skin,
 * brings it to the front and paints it. Tests then read screen pixels, the window region, hit-test
 * codes and the messages the dialog received. Real mouse moves and clicks drive the caption
 * buttons, whose area messages carry the button's id in wParam. Other tests detach the skin or
 * destroy the window from within a notification, then check that the window manager holds no
 * window.
 */
#include "skin/windows/window_test.h"

#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/caption_button.h"
#include "skin/wnd/skin_dialog.h"
#include "skin/wnd/skin_messages.h"

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
const COLORREF ButtonNormal = RGB(0, 0, 255), ButtonHover = RGB(255, 255, 0), ButtonDisabled = RGB(128, 128, 128);

class SkinnedDialog : public SkinnedTest
{
  protected:
    // A dialog skinned with "Dialog": 276 by 160, the skin's design size.
    HWND Skinned(DWORD style = FramedStyle)
    {
      // Asked for at 256 by 118; attaching a framed dialog resizes it to the skin's size, while
      // the unframed test keeps its own.
      HWND dialog = Track(CreateTestDialog(style, 100, 100, 256, 118));
      EXPECT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      // Foreground so the frame is normally drawn active; the colour checks still allow the
      // inactive shade.
      SetForegroundWindow(dialog);
      RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      PumpPending();
      return dialog;
    }

    static CSkinDialog * Object(HWND dialog)
    {
      // Null when the manager holds no skin object for the handle or one of another type.
      return dynamic_cast<CSkinDialog *>(SkinGetWndMan().FindSkinWnd(dialog));
    }
};

TEST_F(SkinnedDialog, PaintsItsFrameAndClientFromTheSkin)
{
  HWND dialog = Skinned();
  // A second attach to an already skinned window returns 0.
  EXPECT_EQ(0, SkinAttachDialog(dialog, L"Dialog")) << "already skinned";
  CSkinDialog * object = Object(dialog);
  ASSERT_NE(nullptr, object);
  // The skin object is also stored as the window property "OBJECT".
  EXPECT_EQ(object, GetPropW(dialog, L"OBJECT"));
  RECT rect = {};
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(276, rect.right - rect.left);
  EXPECT_EQ(160, rect.bottom - rect.top);

  // Active frame parts at full colour, inactive ones at half.
  int shade = object->IsActive() ? 1 : 2;
  // Inactive, the expected blue is 200 / 2 = 100.
  EXPECT_EQ(RGB(0, 0, 200 / shade), ScreenPixel(ScreenPoint(dialog, 130, 4)));
  EXPECT_EQ(RGB(200 / shade, 200 / shade, 0), ScreenPixel(ScreenPoint(dialog, 5, 80)));
  EXPECT_EQ(RGB(50 / shade, 50 / shade, 50 / shade), ScreenPixel(ScreenPoint(dialog, 130, 155)));
  EXPECT_EQ(RGB(0, 200, 200), ScreenPixel(ScreenPoint(dialog, 138, 80))) << "the client part";
  EXPECT_EQ(ButtonNormal, ScreenPixel(ScreenPoint(dialog, 209, 15)));

  // The key colour of the top-left corner is cut out of the window.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn returns ERROR when no region is set, so success shows the skin set one.
  ASSERT_NE(ERROR, GetWindowRgn(dialog, region));
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_TRUE(PtInRegion(region, 40, 15));
  EXPECT_TRUE(PtInRegion(region, 275, 159));
  DeleteObject(region);
}

TEST_F(SkinnedDialog, CaptionButtonsAnswerARealMouse)
{
  HWND dialog = Skinned();
  POINT command = ScreenPoint(dialog, 208, 14);
  MoveMouse(command);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(ScreenPoint(dialog, 209, 15)) == ButtonHover; }));
  // The hover colour is reached by pumping, and the owner is also sent an area mouse-move for
  // button 2001.
  EXPECT_TRUE(WasReceived(SkinMsgAreaMouseMove, 2001));

  ClickAt(command);
  EXPECT_TRUE(PumpUntil([] { return WasReceived(WM_COMMAND, 2001); }));
  EXPECT_TRUE(WasReceived(SkinMsgAreaLButtonDown, 2001));
  EXPECT_TRUE(WasReceived(SkinMsgAreaLButtonUp, 2001));
  // The point of an area message is relative to the area.
  for (const Received & received : ReceivedMessages()) {
    if (received.message == SkinMsgAreaLButtonDown && received.wParam == 2001) {
      // The click at window point (208, 14) arrives as (8, 6), so this area starts at (200, 8) in
      // window coordinates.
      EXPECT_EQ(MAKELPARAM(8, 6), received.lParam);
    }
  }

  // Leaving the button: the hover timer notices, the owner hears of it.
  MoveMouse(ScreenPoint(dialog, 138, 80));
  EXPECT_TRUE(PumpUntil([] { return WasReceived(SkinMsgCaptionButtonLeave, 2001); }));
  EXPECT_EQ(ButtonNormal, ScreenPixel(ScreenPoint(dialog, 209, 15)));

  ClickAt(ScreenPoint(dialog, 258, 14));
  // A click on the close button reaches the owner as WM_SYSCOMMAND with SC_CLOSE.
  EXPECT_TRUE(PumpUntil([] { return WasReceived(WM_SYSCOMMAND, SC_CLOSE); }));
}

TEST_F(SkinnedDialog, CloseButtonWithoutSystemMenuIsDisabled)
{
  HWND dialog = Skinned(FramedStyle & ~WS_SYSMENU);
  EXPECT_EQ(ButtonDisabled, ScreenPixel(ScreenPoint(dialog, 259, 15)));
  ClickAt(ScreenPoint(dialog, 258, 14));
  // With a condition that is never met, this just pumps for the full 150 ms.
  PumpUntil([] { return false; }, 150);
  EXPECT_FALSE(WasReceived(WM_SYSCOMMAND, SC_CLOSE));
  EXPECT_FALSE(WasReceived(SkinMsgAreaLButtonDown, 1028));
}

TEST_F(SkinnedDialog, HitTestsFollowTheFrame)
{
  HWND fixed = Skinned();
  auto hit = [](HWND dialog, int x, int y) {
    POINT at = ScreenPoint(dialog, x, y);
    return int(SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
  };
  EXPECT_EQ(HTCAPTION, hit(fixed, 130, 15));
  EXPECT_EQ(HTCAPTION, hit(fixed, 208, 14)) << "a caption button";
  EXPECT_EQ(HTCLIENT, hit(fixed, 138, 80));
  // On a fixed frame the borders return 0 instead of a sizing code.
  EXPECT_EQ(0, hit(fixed, 5, 80)) << "no sizing border";
  EXPECT_EQ(0, hit(fixed, 130, 155));

  HWND sizable = Skinned(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
  CSkinDialog * object = Object(sizable);
  ASSERT_NE(nullptr, object);
  struct Case { int x, y, code; };
  // Sizing bands are thin: (100, 4) is HTTOP but (100, 5) is caption, and (272, 1) is a corner
  // while (270, 1) is caption.
  const Case cases[] = {
    { 4, 4, HTTOPLEFT }, { 5, 0, HTCAPTION }, { 100, 4, HTTOP }, { 100, 5, HTCAPTION }, { 272, 1, HTTOPRIGHT },
    { 270, 1, HTCAPTION }, { 270, 80, HTRIGHT }, { 5, 80, HTLEFT }, { 271, 159, HTBOTTOMRIGHT },
    { 270, 159, HTBOTTOM }, { 0, 155, HTBOTTOMLEFT }, { 130, 150, HTBOTTOM }, { 138, 80, HTCLIENT },
  };
  // HitTest takes window coordinates directly, where WM_NCHITTEST above took screen points.
  for (const Case & c : cases)
    EXPECT_EQ(c.code, object->HitTest(POINT{ c.x, c.y })) << c.x << "," << c.y;
}

TEST_F(SkinnedDialog, DetachingGivesTheDialogItsOwnLookBack)
{
  HWND dialog = Skinned();
  EXPECT_EQ(1, SkinDetachWindow(dialog));
  // Detaching twice returns 0 the second time.
  EXPECT_EQ(0, SkinDetachWindow(dialog));
  EXPECT_EQ(nullptr, GetPropW(dialog, L"OBJECT"));
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // Detaching removes the window region.
  EXPECT_EQ(ERROR, GetWindowRgn(dialog, region));
  DeleteObject(region);
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
}

TEST_F(SkinnedDialog, DetachedWhileAButtonIsHovered)
{
  HWND dialog = Skinned();
  MoveMouse(ScreenPoint(dialog, 208, 14));
  // Waiting for the hover message makes sure the hover timer is running before the detach.
  ASSERT_TRUE(PumpUntil([] { return WasReceived(SkinMsgAreaMouseMove, 2001); }));
  ASSERT_EQ(1, SkinDetachWindow(dialog));
  // The hover timer went with the button; its ticks would find it freed.
  MoveMouse(ScreenPoint(dialog, 138, 80));
  PumpUntil([] { return false; }, 300);
  EXPECT_FALSE(WasReceived(SkinMsgCaptionButtonLeave));
}

TEST_F(SkinnedDialog, LeaveNotificationMayDestroyTheWindow)
{
  HWND dialog = Skinned();
  // The window is destroyed from inside the leave notification sent from the hover timer's tick.
  OnReceived = [](HWND window, UINT message, WPARAM, LPARAM) {
    if (message == SkinMsgCaptionButtonLeave)
      DestroyWindow(window);
  };
  MoveMouse(ScreenPoint(dialog, 208, 14));
  MoveMouse(ScreenPoint(dialog, 138, 80));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }));
  // A count of 0 shows the destroyed window's skin object left the manager.
  EXPECT_EQ(0u, SkinGetWndMan().GetWindowCount());
}

TEST_F(SkinnedDialog, DestroyedByItsOwnHandlerMidClick)
{
  HWND dialog = Skinned();
  OnReceived = [](HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == SkinMsgAreaLButtonDown && wParam == 2001)
      DestroyWindow(window);
  };
  ClickAt(ScreenPoint(dialog, 208, 14));
  PumpUntil([&] { return !IsWindow(dialog); });
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
  EXPECT_EQ(0u, SkinGetWndMan().GetWindowCount());
}

TEST_F(SkinnedDialog, UnframedDialogKeepsTheSystemFrame)
{
  // Only WS_POPUP, with no caption, so the skin does not replace the frame or resize the window.
  HWND dialog = Track(CreateTestDialog(WS_POPUP, 100, 100, 200, 100));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpPending();
  RECT rect = {};
  GetWindowRect(dialog, &rect);
  EXPECT_EQ(200, rect.right - rect.left) << "not fitted to the skin";
  EXPECT_EQ(RGB(0, 200, 200), ScreenPixel(ScreenPoint(dialog, 100, 50))) << "the skinned client background";
  // Resizing it re-lays it out through the deferred message.
  SetWindowPos(dialog, nullptr, 0, 0, 240, 120, SWP_NOMOVE | SWP_NOZORDER);
  PumpPending();
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // (230, 110) lies only inside the enlarged client, so the skin's background there shows the new
  // layout was painted.
  EXPECT_EQ(RGB(0, 200, 200), ScreenPixel(ScreenPoint(dialog, 230, 110)));
}

} // namespace
