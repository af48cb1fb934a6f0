/*
 * Tests two custom controls on a visible host window: the level slider, which only skin objects
 * place and show, and the picture control. The slider tests start the skin library, open the test
 * skin, create sliders under the host, press them with WM_LBUTTONDOWN messages and check the
 * level, the messages posted to the host and the painted bars pixel by pixel. The picture tests
 * write a framed test bitmap to a temporary file before each test and compare the window's pixels
 * with that picture's colours at each place.
 */
#include "gui/CustomBitmap.h"
#include "gui/CustomSlider.h"
#include "gui/gui_test_support.h"

#include "skin/lib/skin_lib.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

namespace {

// The message every slider posts to its parent; the two sliders share it and differ in wParam.
const UINT LevelMessage = WM_USER + 101;
const COLORREF Blue = RGB(0, 0, 255);
const COLORREF Red = RGB(255, 0, 0);

// Reads the screen through the window's device context, so the window must be visible and painted
// (UpdateWindow) first.
COLORREF WindowPixel(HWND window, int x, int y)
{
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// A visible top-level window at the screen's corner that holds the controls.
class Host : public CWnd
{
  public:
    // WS_CLIPCHILDREN keeps the host's own painting off the children's pixels.
    Host() { CreateEx(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 200, 200), nullptr, 0); }

    // The level messages posted to the window: (speaker flag, level) pairs.
    std::vector<std::pair<WPARAM, LPARAM>> TakeLevels()
    {
      std::vector<std::pair<WPARAM, LPARAM>> levels;
      MSG msg;
      // Filtering on LevelMessage alone removes only the level messages, so each call answers just
      // what was posted since the last.
      while (PeekMessageW(&msg, m_hWnd, LevelMessage, LevelMessage, PM_REMOVE))
        levels.emplace_back(msg.wParam, msg.lParam);
      return levels;
    }
};

// The child's rectangle in the parent's client coordinates, as text.
std::string WindowRectIn(const CWnd & parent, const CWnd & child)
{
  // GetWindowRect gives screen coordinates; ScreenToClient maps both corners into the host's
  // client area.
  CRect rect;
  child.GetWindowRect(rect);
  parent.ScreenToClient(rect);
  return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
         std::to_string(rect.bottom);
}

class CustomSliderTest : public ::testing::Test
{
  protected:
    // Each test starts and shuts down the library, so a skin opened in one test does not carry
    // into the next.
    void SetUp() override { ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr))); }
    void TearDown() override { SkinLibShutdown(); }
};

} // namespace

TEST_F(CustomSliderTest, WithoutSkinObjectsItStaysHiddenAndIgnoresPresses)
{
  Host host;
  CustomSlider slider(true, LevelMessage);
  ASSERT_TRUE(slider.Create(&host));
  EXPECT_FALSE(slider.IsWindowVisible());
  slider.SetLevel(30);
  // With no skin the press at (1, 1) changes nothing and posts nothing.
  slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_EQ(30, slider.GetLevel());
  EXPECT_TRUE(host.TakeLevels().empty());
}

TEST_F(CustomSliderTest, TheSkinPlacesAndShowsEachSlider)
{
  ASSERT_EQ(1, SkinOpenFile(TestSkinPath().c_str()));
  Host host;
  CustomSlider speaker(true, LevelMessage);
  CustomSlider microphone(false, LevelMessage);
  ASSERT_TRUE(speaker.Create(&host));
  ASSERT_TRUE(microphone.Create(&host));
  // The skin has "SpeakerV" and "SpeakerH": the vertical one wins.
  EXPECT_TRUE(speaker.IsVertical());
  EXPECT_TRUE(speaker.IsWindowVisible());
  // 20 wide and 100 tall; the microphone's 40 10 140 30 is 100 × 20.
  EXPECT_EQ("10 10 30 110", WindowRectIn(host, speaker));
  EXPECT_FALSE(microphone.IsVertical());
  EXPECT_TRUE(microphone.IsWindowVisible());
  EXPECT_EQ("40 10 140 30", WindowRectIn(host, microphone));
}

TEST_F(CustomSliderTest, APressSetsTheLevelAndTellsTheParent)
{
  ASSERT_EQ(1, SkinOpenFile(TestSkinPath().c_str()));
  Host host;
  CustomSlider speaker(true, LevelMessage);
  CustomSlider microphone(false, LevelMessage);
  ASSERT_TRUE(speaker.Create(&host));
  ASSERT_TRUE(microphone.Create(&host));
  struct Case
  {
    CustomSlider * slider;
    int x;
    int y;
    int level;
  };
  // The speaker bar is 20 × 100 and vertical, the microphone's 100 × 20.
  const Case cases[] = {
    { &speaker, 5, 9, 100 },   { &speaker, 5, 0, 100 },   { &speaker, 5, 91, 0 }, { &speaker, 5, 99, 0 },
    { &speaker, 5, 50, 50 },   { &speaker, 5, 25, 75 },   { &speaker, 5, 10, 90 }, { &speaker, 5, 90, 10 },
    { &microphone, 9, 5, 0 },  { &microphone, 91, 5, 100 }, { &microphone, 50, 5, 50 }, { &microphone, 33, 5, 33 },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(testing::Message() << (test.slider == &speaker ? "speaker" : "microphone") << " at " << test.x
                                    << ", " << test.y);
    test.slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(test.x, test.y));
    EXPECT_EQ(test.level, test.slider->GetLevel());
    std::vector<std::pair<WPARAM, LPARAM>> levels = host.TakeLevels();
    ASSERT_EQ(1u, levels.size());
    // wParam is 1 for the speaker and 0 for the microphone; lParam carries the new level.
    EXPECT_EQ(WPARAM(test.slider == &speaker ? 1 : 0), levels[0].first);
    EXPECT_EQ(LPARAM(test.level), levels[0].second);
  }
}

TEST_F(CustomSliderTest, TheLevelIsClampedAndShownAsTheFullBarsShare)
{
  ASSERT_EQ(1, SkinOpenFile(TestSkinPath().c_str()));
  Host host;
  CustomSlider speaker(true, LevelMessage);
  CustomSlider microphone(false, LevelMessage);
  ASSERT_TRUE(speaker.Create(&host));
  ASSERT_TRUE(microphone.Create(&host));
  // Out-of-range levels are clamped to 0..100.
  speaker.SetLevel(150);
  EXPECT_EQ(100, speaker.GetLevel());
  speaker.SetLevel(-5);
  EXPECT_EQ(0, speaker.GetLevel());

  speaker.SetLevel(30);
  microphone.SetLevel(70);
  // UpdateWindow paints now, so the pixels read below show the new levels.
  speaker.UpdateWindow();
  microphone.UpdateWindow();
  // The full bar (red) fills the speaker's bottom 30 rows and the
  // microphone's left 70 columns; the empty bar (blue) the rest.
  EXPECT_EQ(Blue, WindowPixel(speaker, 10, 0));
  EXPECT_EQ(Blue, WindowPixel(speaker, 10, 69));
  // Row 70 is the first full row: 100 − 30 = 70.
  EXPECT_EQ(Red, WindowPixel(speaker, 10, 70));
  EXPECT_EQ(Red, WindowPixel(speaker, 10, 99));
  EXPECT_EQ(Red, WindowPixel(microphone, 0, 10));
  EXPECT_EQ(Red, WindowPixel(microphone, 69, 10));
  EXPECT_EQ(Blue, WindowPixel(microphone, 70, 10));
  EXPECT_EQ(Blue, WindowPixel(microphone, 99, 10));
}

namespace {

class CustomBitmapTest : public ::testing::Test
{
  protected:
    // Each test gets a fresh picture file; TearDown deletes it.
    void SetUp() override { ASSERT_TRUE(WriteFramedPicture(picture, Magenta)); }
    void TearDown() override { DeleteFileW(picture.c_str()); }

    // True while the window has an update region waiting to be painted, i.e. something invalidated
    // it.
    bool HasUpdate(const CWnd & window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

    std::wstring picture = TemporaryFile(L"framed.bmp");
};

} // namespace

TEST_F(CustomBitmapTest, APictureIsCentredOrShowsItsMiddle)
{
  Host host;
  CCustomBitmap large;
  CCustomBitmap small;
  ASSERT_TRUE(large.Create(&host, CRect(0, 0, 40, 20), true));
  ASSERT_TRUE(small.Create(&host, CRect(50, 0, 58, 4), true));
  EXPECT_EQ(1, large.GetDlgCtrlID());
  ASSERT_TRUE(large.LoadBitmapFile(picture.c_str(), 0));
  ASSERT_TRUE(small.LoadBitmapFile(picture.c_str(), 0));
  large.UpdateWindow();
  small.UpdateWindow();
  // 16 × 8 in 40 × 20: the picture starts at (12, 6).
  for (int y = 1; y < 7; ++y) {
    for (int x = 1; x < 15; ++x)
      ASSERT_EQ(FramedPictureColour(Magenta, x, y), WindowPixel(large, 12 + x, 6 + y)) << x << ", " << y;
  }
  // 16 × 8 in 8 × 4: the control shows the picture from (4, 2).
  for (int y = 0; y < 4; ++y) {
    // (16 − 8) / 2 = 4 and (8 − 4) / 2 = 2 give the picture's middle.
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(FramedPictureColour(Magenta, 4 + x, 2 + y), WindowPixel(small, x, y)) << x << ", " << y;
  }
}

TEST_F(CustomBitmapTest, OnlyASuccessfulLoadRepaints)
{
  Host host;
  // The text is what the control shows while it has no picture.
  CCustomBitmap bitmap(L"No picture");
  ASSERT_TRUE(bitmap.Create(&host, CRect(0, 0, 60, 30), true));
  bitmap.UpdateWindow();
  // Without a picture: a box around the text over the client area.
  EXPECT_EQ(RGB(0, 0, 0), WindowPixel(bitmap, 0, 0));
  EXPECT_EQ(RGB(0, 0, 0), WindowPixel(bitmap, 59, 29));

  // A failed load leaves no pending repaint.
  EXPECT_FALSE(bitmap.LoadBitmapFile(TemporaryFile(L"missing.bmp").c_str(), 0));
  EXPECT_FALSE(HasUpdate(bitmap));
  EXPECT_FALSE(bitmap.LoadBitmapResource(9999, 0));
  EXPECT_FALSE(HasUpdate(bitmap));
  EXPECT_TRUE(bitmap.LoadBitmapFile(picture.c_str(), Green));
  EXPECT_TRUE(HasUpdate(bitmap));
  bitmap.UpdateWindow();
  // Centred in 60 × 30: (60 − 16) / 2 = 22, (30 − 8) / 2 = 11 is the picture's own (0, 0).
  EXPECT_EQ(FramedPictureColour(Magenta, 0, 0), WindowPixel(bitmap, 22, 11));

  // A failed load after a good one: the text box takes four fifths of the
  // last picture's size.
  EXPECT_FALSE(bitmap.LoadBitmapFile(TemporaryFile(L"missing.bmp").c_str(), 0));
  // The failed load asks for no repaint, so the test invalidates to see what the next paint draws.
  bitmap.Invalidate();
  bitmap.UpdateWindow();
  EXPECT_EQ(RGB(0, 0, 0), WindowPixel(bitmap, 11, 5));
}
