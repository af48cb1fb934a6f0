/*
 * Checks drawing and control wrappers against real windows. PaintedWindow fills its client area
 * through an off-screen bitmap, and the test reads a pixel back through CClientDC. The second test
 * drives the slider, check box, font and tooltip wrappers, and checks each one by what its control
 * answers to messages.
 */
#include "winframe/window_test_support.h"

#include "winframe/controls.h"
#include "winframe/gdi.h"

#include <gtest/gtest.h>

namespace {

// A window that paints its client area through the paint context and
// answers erasing without drawing, as the custom controls do.
class PaintedWindow : public CWnd
{
  public:
    int paints = 0;
    int erasures = 0;

  protected:
    void OnPaint()
    {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(client);
      // Off-screen first, then one copy: the pattern of the skinned sliders.
      CDC memory;
      ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
      CBitmap bitmap;
      ASSERT_TRUE(bitmap.CreateCompatibleBitmap(dc, client.Width(), client.Height()));
      HGDIOBJ previous = memory.SelectObject(&bitmap);
      memory.FillSolidRect(client, RGB(0, 128, 255));
      dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
      // Putting the previous object back leaves the bitmap unselected, so it can be deleted when
      // it goes out of scope.
      memory.SelectObject(previous);
      ++paints;
    }
    BOOL OnEraseBkgnd(CDC *)
    {
      ++erasures;
      // Returning TRUE reports the background as erased, so no default erase runs.
      return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintedWindow, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST(DrawingTest, PaintContextsAndBitmapsDrawTheWindow)
{
  PaintedWindow window;
  ASSERT_TRUE(window.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, CRect(20, 20, 120, 80), nullptr, 0));
  window.Invalidate();
  // UpdateWindow sends WM_PAINT at once for the invalidated window, so the counts are set before
  // the checks.
  window.UpdateWindow();
  EXPECT_GE(window.paints, 1);
  EXPECT_GE(window.erasures, 1);

  CClientDC dc(&window);
  // (50, 30) lies inside the borderless popup's 100 by 60 client area, so the fill colour shows
  // the copy reached the window.
  EXPECT_EQ(dc.GetPixel(50, 30), RGB(0, 128, 255));
  BITMAP description{};
  CBitmap empty;
  // A CBitmap with no handle reports failure.
  EXPECT_FALSE(empty.GetBitmap(&description));
}

TEST(DrawingTest, ControlWrappersTalkToTheirControls)
{
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"STATIC", L"", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));

  CSliderCtrl slider;
  ASSERT_TRUE(slider.Create(TRACKBAR_CLASSW, L"", TBS_VERT, CRect(0, 0, 20, 100), &parent, 50061));
  // The range covers all 16-bit values.
  slider.SetRange(0, 65535);
  slider.SetPos(1000);
  EXPECT_EQ(slider.GetRangeMin(), 0);
  EXPECT_EQ(slider.GetRangeMax(), 65535);
  EXPECT_EQ(slider.GetPos(), 1000);
  // The parent's lookup by ID returns the wrapper object itself.
  EXPECT_EQ(parent.GetDlgItem(50061), &slider);

  CButton box;
  ASSERT_TRUE(box.Create(L"BUTTON", L"Remember", BS_AUTOCHECKBOX, CRect(30, 0, 130, 20), &parent, 213));
  box.SetCheck(BST_CHECKED);
  EXPECT_EQ(parent.IsDlgButtonChecked(213), static_cast<UINT>(BST_CHECKED));

  // The control keeps the font it was given.
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfUnderline = TRUE;
  lstrcpyW(font.lfFaceName, L"Tahoma");
  CFont underlined;
  ASSERT_TRUE(underlined.CreateFontIndirect(&font));
  box.SetFont(&underlined);
  // The font handle comes back from the control, not a copy of the font.
  EXPECT_EQ(box.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(underlined.m_hObject));

  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&parent, TTS_ALWAYSTIP));
  EXPECT_TRUE(tips.AddTool(&box, L"", nullptr, 1001));
  EXPECT_EQ(tips.SendMessage(TTM_GETTOOLCOUNT), 1);
  tips.Activate(false);
}

} // namespace
