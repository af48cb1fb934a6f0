/*
 * Tests windows skinned with shape objects. The window takes the size, region and picture of its
 * image, loses its frame styles and keeps them off, and lets its body drag like a caption. Its
 * caption buttons post commands, a resizeable shape moves its frame pieces to a new size, and
 * detaching gives the window back. The ShapedWindow fixture creates and skins each window, and Hit
 * sends it a hit test at a window-relative point. Each test reads results through Win32, screen
 * pixels or the engine's window manager.
 */
#include "skin/windows/window_test.h"

#include "skin/data/skin_format.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/caption_button.h"
#include "skin/wnd/shape_wnd.h"
#include "skin/wnd/skin_messages.h"

namespace {

// Colours of the test skin's picture: the body, and a caption button's normal and pressed faces.
const COLORREF Body = RGB(30, 90, 160), ButtonNormal = RGB(0, 0, 255), ButtonPressed = RGB(0, 255, 255);

class ShapedWindow : public SkinnedTest
{
  protected:
    // Creates a window with a client edge and the given style and skins it with the named object.
    // Frame and client are then repainted at once, so screen pixels are current when a test reads
    // them.
    HWND Shaped(const wchar_t * name, DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)
    {
      HWND window = Track(CreateTestWindow(style, 400, 100, 200, 200, WS_EX_CLIENTEDGE));
      EXPECT_EQ(1, SkinAttachWindow(window, name));
      RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      PumpPending();
      return window;
    }

    static int Hit(HWND window, int x, int y)
    {
      POINT at = ScreenPoint(window, x, y);
      // WM_NCHITTEST takes screen coordinates in lParam, so the window-relative point is mapped
      // first.
      return int(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)));
    }
};

TEST_F(ShapedWindow, TakesTheShapeAndPictureOfItsImage)
{
  HWND window = Shaped(L"MainShapeWindow");
  // A second attach on a skinned window returns 0, where the first returned 1.
  EXPECT_EQ(0, SkinAttachWindow(window, L"MainShapeWindow")) << "already skinned";
  RECT rect = {};
  GetWindowRect(window, &rect);
  EXPECT_EQ(80, rect.right - rect.left);
  EXPECT_EQ(60, rect.bottom - rect.top);
  LONG style = GetWindowLongW(window, GWL_STYLE), exStyle = GetWindowLongW(window, GWL_EXSTYLE);
  EXPECT_EQ(0, style & (WS_THICKFRAME | WS_DLGFRAME | WS_BORDER));
  EXPECT_EQ(0, exStyle & (WS_EX_CLIENTEDGE | WS_EX_TOOLWINDOW)) << "shown in the task bar";

  // The key-coloured corner is outside the window.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(window, region));
  // (5,5) lies on the key-coloured corner and (30,30) on the body.
  EXPECT_FALSE(PtInRegion(region, 5, 5));
  EXPECT_TRUE(PtInRegion(region, 30, 30));
  DeleteObject(region);
  // Window-relative points: (60,50) is on the body and (48,36) on the call button.
  EXPECT_EQ(Body, ScreenPixel(ScreenPoint(window, 60, 50)));
  EXPECT_EQ(ButtonNormal, ScreenPixel(ScreenPoint(window, 48, 36)));
  EXPECT_EQ(Body, ScreenPixel(ScreenPoint(window, 40, 30))) << "the button's key pixel shows the body";

  // Later frame styles are refused.
  SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | WS_THICKFRAME);
  SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  EXPECT_EQ(0, GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_EQ(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(ShapedWindow, BodyDragsWhenTheWindowHadACaption)
{
  HWND dragged = Shaped(L"MainShapeWindow");
  // With WS_CAPTION in the original style, the body answers HTCAPTION and so drags the window,
  // while a caption button stays HTCLIENT. A window made with WS_POPUP alone gets HTCLIENT on its
  // body.
  EXPECT_EQ(HTCAPTION, Hit(dragged, 60, 50));
  EXPECT_EQ(HTCLIENT, Hit(dragged, 48, 36)) << "a caption button";
  HWND plain = Shaped(L"MainShapeWindow", WS_POPUP);
  EXPECT_EQ(HTCLIENT, Hit(plain, 60, 50));
}

TEST_F(ShapedWindow, CallButtonPostsItsCommandAndToggleSwitches)
{
  HWND window = Shaped(L"MainShapeWindow");
  ClickAt(ScreenPoint(window, 48, 36));
  // The call button at (48,36) posts WM_COMMAND with its id, 50031.
  EXPECT_TRUE(PumpUntil([] { return WasReceived(WM_COMMAND, 50031); }));

  auto * object = SkinGetWndMan().FindSkinWnd(window);
  ASSERT_NE(nullptr, object);
  CSkinCaptionButton * toggle = nullptr;
  // The toggle is found among the window's areas by its kind and its id, 50032, so its paint state
  // can be read directly.
  for (const auto & area : object->GetAreas())
    if (area->GetSkinKind() == SkinKindCaptionButton && static_cast<CSkinCaptionButton *>(area.get())->GetAreaId() == 50032)
      toggle = static_cast<CSkinCaptionButton *>(area.get());
  ASSERT_NE(nullptr, toggle);
  POINT inside = ScreenPoint(window, 48, 16), away = ScreenPoint(window, 70, 50);
  // The first click presses the toggle. Moving away then sends the leave message, yet the pressed
  // face stays on screen.
  ClickAt(inside);
  EXPECT_EQ(CSkinCaptionButton::Pressed, toggle->GetPaintState());
  MoveMouse(away);
  EXPECT_TRUE(PumpUntil([] { return WasReceived(SkinMsgCaptionButtonLeave, 50032); }));
  EXPECT_EQ(ButtonPressed, ScreenPixel(ScreenPoint(window, 48, 16))) << "a toggle stays pressed";
  // A few pixels aside, so that the second click is no double click.
  ClickAt(ScreenPoint(window, 53, 18));
  // The second click sets it back to Normal. Each click posts a command, so two WM_COMMAND
  // messages with 50032 are counted.
  EXPECT_EQ(CSkinCaptionButton::Normal, toggle->GetPaintState());
  MoveMouse(away);
  EXPECT_TRUE(PumpUntil([] { return CountReceived(SkinMsgCaptionButtonLeave, 50032) == 2; }));
  EXPECT_EQ(ButtonNormal, ScreenPixel(ScreenPoint(window, 48, 16)));
  EXPECT_EQ(2, CountReceived(WM_COMMAND, 50032));
}

TEST_F(ShapedWindow, ResizeableShapeFollowsItsSize)
{
  HWND window = Shaped(L"Resizeable", WS_POPUP);
  RECT rect = {};
  GetWindowRect(window, &rect);
  EXPECT_EQ(276, rect.right - rect.left);
  EXPECT_EQ(160, rect.bottom - rect.top);
  // The test waits until the shape buffer has been painted before resizing the window.
  EXPECT_TRUE(PumpUntil([] { return WasReceived(SkinMsgShapeBufferPaint); }));
  auto * object = dynamic_cast<CSkinResizeShapeWnd *>(SkinGetWndMan().FindSkinWnd(window));
  ASSERT_NE(nullptr, object);

  SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  PumpPending();
  // After resizing to 400x300, the top-right piece is 103 wide (297..400) and the bottom-left
  // piece is 12 tall (288..300). Both sit against the new right and bottom edges.
  RECT topRight = object->GetFrameRect(CSkinWnd::TopRight), bottomLeft = object->GetFrameRect(CSkinWnd::BottomLeft);
  EXPECT_EQ(297, topRight.left);
  EXPECT_EQ(400, topRight.right);
  EXPECT_EQ(288, bottomLeft.top);
  EXPECT_EQ(300, bottomLeft.bottom);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(window, region));
  // (1,1) is cut from the region while (399,299) stays in it, so the region was rebuilt for the
  // new size.
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_TRUE(PtInRegion(region, 399, 299));
  DeleteObject(region);

  struct Case { int x, y, code; };
  // Body hit tests in window coordinates. Points a few pixels from an edge give the sizing codes,
  // corners give the diagonal ones, the strip under the top gives HTCAPTION and the middle gives
  // HTCLIENT.
  const Case cases[] = {
    { 4, 4, HTTOPLEFT }, { 200, 2, HTTOP }, { 200, 15, HTCAPTION }, { 397, 2, HTTOPRIGHT }, { 395, 100, HTRIGHT },
    { 3, 100, HTLEFT }, { 397, 297, HTBOTTOMRIGHT }, { 2, 297, HTBOTTOMLEFT }, { 200, 295, HTBOTTOM },
    { 200, 100, HTCLIENT }, { 372, 14, HTCAPTION },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.code, object->HitTestBody(c.x, c.y)) << c.x << "," << c.y;
  // Expected colours are halved when the window is inactive. The top edge at (200,4) is blue 200
  // or 100, and the middle at (200,100) has green and blue at 200 or 100.
  int shade = object->IsActive() ? 1 : 2;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(RGB(0, 0, 200 / shade), ScreenPixel(ScreenPoint(window, 200, 4)));
  EXPECT_EQ(RGB(0, 200 / shade, 200 / shade), ScreenPixel(ScreenPoint(window, 200, 100)));
}

TEST_F(ShapedWindow, DetachingRestoresStylesAndShape)
{
  HWND window = Shaped(L"MainShapeWindow");
  // Detaching returns 1 and puts back the thick frame and client edge that were cleared at attach.
  ASSERT_EQ(1, SkinDetachWindow(window));
  EXPECT_NE(0, GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_NE(0, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn gives ERROR when the window has no region, so the shape is gone.
  EXPECT_EQ(ERROR, GetWindowRgn(window, region));
  DeleteObject(region);
  EXPECT_EQ(0, SkinAttachWindow(window, L"Dialog")) << "a frame object is no shape";
}

} // namespace
