// The engine's tooltip window on the virtual display: its delay, its place
// beside the cursor within the work area, its display time, hiding when the
// mouse leaves it, its skin object and its picture.
#include "skin/windows/window_test.h"

#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/html/html_drawer.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_area.h"
#include "skin/wnd/skin_tooltip_wnd.h"
#include "skin/wnd/skin_wnd.h"

#include <cstring>
#include <memory>

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// An owner that answers with its text and counts the questions.
class TextOwner : public CSkinObject
{
  public:
    void Paint(HDC) override {}
    std::wstring GetTooltipText() override
    {
      ++asked;
      return answer;
    }
    // Returned as the tooltip text. An empty answer leaves the tooltip asking again.
    std::wstring answer;
    int asked = 0;
};

class Tooltip : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      // The engine keeps one tooltip window. The fixture takes it and fails if it is not a
      // CSkinTooltipWnd.
      tip = dynamic_cast<CSkinTooltipWnd *>(SkinGetTooltipWnd());
      ASSERT_NE(nullptr, tip);
      // Tests that install this data with SetSkinData avoid waiting out the default delay.
      quick.initialDelay = 150;
      quick.displayTime = 5000;
    }
    void TearDown() override
    {
      // Clears the owner, so the tooltip keeps no pointer to this fixture's owner member after the
      // test.
      if (tip != nullptr)
        tip->SetOwner(nullptr);
      SkinnedTest::TearDown();
    }

    bool Visible() const { return IsWindowVisible(tip->GetHandle()) != 0; }
    RECT Place() const
    {
      RECT rect = {};
      GetWindowRect(tip->GetHandle(), &rect);
      return rect;
    }
    // Milliseconds until the condition holds, or -1.
    static long long Wait(const std::function<bool()> & condition, int timeoutMs = 10000)
    {
      // Timing starts just before pumping, so a timer started by the caller's ShowText is measured
      // almost from its start.
      const ULONGLONG start = GetTickCount64();
      if (!PumpUntil(condition, timeoutMs))
        return -1;
      return static_cast<long long>(GetTickCount64() - start);
    }
    // The cursor where the mouse was moved to (the display may round).
    static POINT Cursor()
    {
      POINT cursor = {};
      GetCursorPos(&cursor);
      return cursor;
    }
    void Request(const wchar_t * answer, POINT at)
    {
      // The mouse moves first, so the placement uses the new cursor. The answer is set before
      // ShowText, so it is there when the owner is asked.
      MoveMouse(at);
      owner.answer = answer;
      tip->SetOwner(&owner);
      tip->ShowText(answer);
    }
    // The size the drawer measures for the text, with the 1-pixel frame.
    static SIZE FramedSize(const std::wstring & text)
    {
      CPPHtmlDrawer drawer;
      HDC screen = GetDC(nullptr);
      SIZE size = drawer.MeasureText(screen, text);
      ReleaseDC(nullptr, screen);
      // One pixel of frame on each side adds 2 to each dimension.
      return SIZE{ size.cx + 2, size.cy + 2 };
    }

    CSkinTooltipWnd * tip = nullptr;
    TextOwner owner;
    CTooltipSkinData quick;
};

TEST(TooltipPlacement, ModesBesideThePoint)
{
  const POINT at = { 500, 400 };
  const SIZE size = { 101, 31 };
  // Eight modes around (500,400) for a 101x31 tip. Left is x+2 (right of the cursor), x-50
  // (centred, half of 101 rounded down) or x-2-101 = 397 (left). Top is y+22 = 422 (below), y-15
  // (level) or y-2-31 = 367 (above).
  const LONG expected[][2] = {
    { 502, 422 }, { 450, 422 }, { 397, 422 }, { 502, 385 }, { 397, 385 }, { 502, 367 }, { 450, 367 }, { 397, 367 },
  };
  for (int mode = 0; mode < 8; ++mode) {
    const RECT rect = CSkinTooltipWnd::PlacementRect(mode, at, size);
    EXPECT_EQ(expected[mode][0], rect.left) << mode;
    EXPECT_EQ(expected[mode][1], rect.top) << mode;
    EXPECT_EQ(rect.left + 101, rect.right) << mode;
    EXPECT_EQ(rect.top + 31, rect.bottom) << mode;
  }
  // An unknown mode, here 9, is placed as mode 0.
  const RECT other = CSkinTooltipWnd::PlacementRect(9, at, size);
  EXPECT_EQ(502, other.left);
  EXPECT_EQ(422, other.top);
}

TEST(TooltipPlacement, TheFirstModeThatFitsTheWorkArea)
{
  const RECT work = { 0, 0, 1000, 800 };
  const SIZE size = { 100, 20 };
  struct Case
  {
    int mode;
    POINT at;
    LONG left;
    LONG top;
  };
  // The asked mode is kept if it fits; otherwise the first fitting mode from 0 up is taken. E.g.
  // at (990,400), mode 0 ends at 1092 and the centred mode at 1040, both past 1000, so left of the
  // cursor gives 990-2-100 = 888. A rectangle ending exactly on the edge does not fit, as mode 0
  // at x 898 (900..1000) shows.
  const Case cases[] = {
    { 0, { 500, 400 }, 502, 422 },   // fits as asked
    { 5, { 500, 400 }, 502, 378 },
    { 0, { 940, 400 }, 890, 422 },   // near the right edge: centred under the cursor
    { 0, { 990, 400 }, 888, 422 },   // closer: left of the cursor
    { 0, { 898, 400 }, 848, 422 },   // would end on the right edge, which is outside
    { 0, { 500, 780 }, 502, 770 },   // near the bottom: level with the cursor
    { 0, { 500, 790 }, 502, 768 },   // closer: above it
    { 0, { 990, 795 }, 888, 773 },   // the corner: left of it and above
    { 4, { 5, 5 }, 7, 27 },          // the asked mode does not fit: mode 0
  };
  for (const Case & c : cases) {
    const RECT rect = CSkinTooltipWnd::ChoosePlacement(c.mode, c.at, size, work);
    EXPECT_EQ(c.left, rect.left) << c.at.x << "," << c.at.y;
    EXPECT_EQ(c.top, rect.top) << c.at.x << "," << c.at.y;
  }
  // Too large for every mode: mode 7, partly outside.
  const RECT huge = CSkinTooltipWnd::ChoosePlacement(0, POINT{ 500, 400 }, SIZE{ 2000, 20 }, work);
  EXPECT_EQ(500 - 2 - 2000, huge.left);
  EXPECT_EQ(400 - 2 - 20, huge.top);
}

TEST_F(Tooltip, TheEngineMakesOneHiddenTooltipWindow)
{
  HWND window = tip->GetHandle();
  ASSERT_TRUE(IsWindow(window));
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  EXPECT_STREQ(L"SkinCraftTooltip32", name);
  EXPECT_FALSE(Visible());
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // Topmost and tool-window styles keep it above other windows and out of the task bar.
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  // Without skin data of its own, the tooltip reports defaults of 1000 ms delay and 8000 ms
  // display time.
  EXPECT_EQ(1000u, tip->GetSkinData()->initialDelay);
  EXPECT_EQ(8000u, tip->GetSkinData()->displayTime);
}

TEST_F(Tooltip, ShownAfterTheDelayBesideTheCursorAndHiddenAfterItsTime)
{
  const POINT at = { 300, 300 };
  Request(L"Call <b>now</b>", at);
  EXPECT_FALSE(Visible());
  const long long delay = Wait([&] { return Visible(); });
  // The bounds around the default 1000 ms delay leave slack for timer and pumping granularity.
  EXPECT_GE(delay, 850);
  EXPECT_LE(delay, 4000);
  EXPECT_EQ(1, owner.asked);
  const RECT place = Place();
  // Mode 0 is measured from the cursor actually reached: two pixels right of it and 22 below.
  EXPECT_EQ(Cursor().x + 2, place.left);
  EXPECT_EQ(Cursor().y + 22, place.top);
  const SIZE size = FramedSize(L"Call <b>now</b>");
  EXPECT_EQ(size.cx, place.right - place.left);
  EXPECT_EQ(size.cy, place.bottom - place.top);

  // A display time of its skin object.
  quick.displayTime = 400;
  tip->SetSkinData(&quick);
  tip->ShowText(L"x");
  ASSERT_GE(Wait([&] { return Visible(); }), 0);
  // Timed from when it became visible, so the 400 ms display time should end within 300..1200 ms.
  const long long shown = Wait([&] { return !Visible(); });
  EXPECT_GE(shown, 300);
  EXPECT_LE(shown, 1200);
}

TEST_F(Tooltip, ANewRequestHidesAndWaitsAgain)
{
  tip->SetSkinData(&quick);
  Request(L"first", POINT{ 200, 200 });
  ASSERT_GE(Wait([&] { return Visible(); }), 0);
  owner.answer = L"second one";
  MoveMouse(POINT{ 260, 240 });
  // While the tip is shown, a new ShowText hides it at once and starts the 150 ms delay again. The
  // new place follows the moved cursor.
  tip->ShowText(L"second one");
  EXPECT_FALSE(Visible());
  const long long delay = Wait([&] { return Visible(); });
  EXPECT_GE(delay, 100);
  EXPECT_EQ(L"second one", tip->GetText());
  EXPECT_EQ(Cursor().x + 2, Place().left);
  EXPECT_EQ(Cursor().y + 22, Place().top);
  tip->Hide();
}

TEST_F(Tooltip, AnOwnerWithoutTextIsAskedAgain)
{
  tip->SetSkinData(&quick);
  Request(L"", POINT{ 200, 200 });
  tip->ShowText(L"pending");
  // With an empty answer the tip stays hidden and keeps asking the owner. Once the owner answers,
  // that answer is shown rather than the text given to ShowText.
  EXPECT_GE(Wait([&] { return owner.asked >= 2; }), 0);
  EXPECT_FALSE(Visible());
  owner.answer = L"now";
  EXPECT_GE(Wait([&] { return Visible(); }), 0);
  EXPECT_EQ(L"now", tip->GetText());
  tip->Hide();
}

TEST_F(Tooltip, MovingOntoTheTooltipAndOffHidesIt)
{
  tip->SetSkinData(&quick);
  // A large font makes the tip big enough for the cursor to rest in its middle.
  Request(L"<font size=24px>a large tooltip</font>", POINT{ 400, 300 });
  ASSERT_GE(Wait([&] { return Visible(); }), 0);
  const RECT place = Place();
  MoveMouse(POINT{ (place.left + place.right) / 2, (place.top + place.bottom) / 2 });
  PumpPending();
  // Resting over the tip itself does not hide it, but leaving it for (50,50) does.
  EXPECT_TRUE(Visible());
  MoveMouse(POINT{ 50, 50 });
  EXPECT_GE(Wait([&] { return !Visible(); }), 0);
}

TEST_F(Tooltip, NearTheScreenEdgeItStaysInTheWorkArea)
{
  RECT work = {};
  SkinGetMonitorRectFromPoint(0, 0, &work, TRUE);
  tip->SetSkinData(&quick);
  // The tip is requested 3 pixels inside the bottom-right corner of the work area.
  Request(L"near the corner of the screen", POINT{ work.right - 3, work.bottom - 3 });
  ASSERT_GE(Wait([&] { return Visible(); }), 0);
  const RECT place = Place();
  EXPECT_GE(place.left, work.left);
  EXPECT_GE(place.top, work.top);
  EXPECT_LT(place.right, work.right);
  EXPECT_LT(place.bottom, work.bottom);
  // With no room right of or below the cursor, the tip goes left of it, its right edge 2 pixels
  // short of the cursor.
  EXPECT_EQ(Cursor().x - 2, place.right);  // left of the cursor
  tip->Hide();
}

TEST_F(Tooltip, ASkinChangeGivesTheNewObjectOrTheDefaults)
{
  auto skin = std::make_unique<CSkinDataMan>();
  auto * object = new CTooltipSkinData;
  strcpy(object->name, "Tip");
  object->initialDelay = 123;
  object->styleSheet = "body {color:red}";
  // The skin takes the object through the unique_ptr. The raw pointer is kept only to compare with
  // what the tip adopts.
  skin->AddObject(std::unique_ptr<CSkinData>(object));
  owner.answer = L"x";
  tip->SetOwner(&owner);
  ASSERT_EQ(1, SkinGetWndMan().SetSkin(std::move(skin)));
  EXPECT_EQ(object, tip->GetSkinData());
  EXPECT_EQ(L"body {color:red}", tip->GetHtmlDrawer()->GetCssStyles());
  EXPECT_EQ(nullptr, tip->GetOwner()) << "the owner may have gone with the old skin";

  // An empty skin gives the tip its default data back, while the drawer keeps the style sheet it
  // was given.
  ASSERT_EQ(1, SkinGetWndMan().SetSkin(std::make_unique<CSkinDataMan>()));
  EXPECT_EQ(1000u, tip->GetSkinData()->initialDelay);
  EXPECT_EQ(L"body {color:red}", tip->GetHtmlDrawer()->GetCssStyles()) << "the style sheet stays";
  // Another kind of object counts as none.
  CPopupMenuSkinData menu;
  EXPECT_EQ(nullptr, tip->SetSkinData(&menu));
  EXPECT_EQ(1000u, tip->GetSkinData()->initialDelay);
}

TEST_F(Tooltip, ItsDrawerReadsTheProgramsStringResources)
{
  CPPHtmlDrawer * drawer = tip->GetHtmlDrawer();
  ASSERT_NE(nullptr, drawer);
  // Resource 40001 holds three lines split by \n. GetResourceStringLine picks one by index and
  // gives an empty string both for index 3, past the last line, and for id 40002, which has no
  // string.
  EXPECT_EQ(L"Open\nOpen a file\nthird", drawer->LoadResourceString(40001));
  EXPECT_EQ(L"Open", drawer->GetResourceStringLine(40001, 0));
  EXPECT_EQ(L"Open a file", drawer->GetResourceStringLine(40001, 1));
  EXPECT_EQ(L"", drawer->GetResourceStringLine(40001, 3));
  EXPECT_EQ(L"", drawer->GetResourceStringLine(40002, 0));
  HDC screen = GetDC(nullptr);
  const SIZE shown = drawer->MeasureText(screen, L"<string idres=40001>");
  const SIZE plain = drawer->MeasureText(screen, L"Open");
  ReleaseDC(nullptr, screen);
  EXPECT_GT(shown.cx, plain.cx);  // the whole string, its line feeds shown as text
}

TEST_F(Tooltip, ADeletedOwnerIsForgotten)
{
  auto gone = std::make_unique<TextOwner>();
  gone->answer = L"x";
  tip->SetOwner(gone.get());
  tip->SetSkinData(&quick);
  tip->ShowText(L"x");
  // Destroying the owner clears the tip's owner pointer at once.
  gone.reset();
  EXPECT_EQ(nullptr, tip->GetOwner());
  // The condition never holds, so this just pumps for 400 ms, longer than the 150 ms delay, and
  // the tip must still not show.
  PumpUntil([] { return false; }, 400);
  EXPECT_FALSE(Visible());
}

TEST_F(Tooltip, PaintedWithItsBackgroundAndTheMarkup)
{
  tip->SetSkinData(&quick);
  Request(L"<font color=red size=20px><b>Red text</b></font><br>and a second line", POINT{ 100, 100 });
  ASSERT_GE(Wait([&] { return Visible(); }), 0);
  PumpPending();
  const RECT place = Place();
  const COLORREF background = tip->GetSkinData()->backgroundColor;
  // A pixel 3 in from the bottom-right corner is clear of the text and shows the skin data's
  // background colour.
  EXPECT_EQ(background, ScreenPixel(POINT{ place.right - 3, place.bottom - 3 }));
  int red = 0;
  // Counting pure red pixels across the tip shows that the markup's font colour was drawn.
  for (LONG y = place.top; y < place.bottom; ++y)
    for (LONG x = place.left; x < place.right; ++x)
      red += ScreenPixel(POINT{ x, y }) == RGB(255, 0, 0) ? 1 : 0;
  EXPECT_GT(red, 20);
  SaveScreenshot("tooltip", 400, 200);
}

TEST_F(Tooltip, ACaptionButtonShowsItsTooltipThroughTheWindow)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  CSkinWnd * skinned = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, skinned);
  const CSkinArea * command = nullptr;
  // The dialog skin has an area with id 2001. Its rectangle is window-relative, so the window's
  // top-left is added to reach a screen point at its centre.
  for (const auto & area : skinned->GetAreas())
    if (area->GetAreaId() == 2001)
      command = area.get();
  ASSERT_NE(nullptr, command);
  SetForegroundWindow(dialog);
  RECT window = {};
  GetWindowRect(dialog, &window);
  const POINT over = { window.left + (command->GetRect().left + command->GetRect().right) / 2,
                       window.top + (command->GetRect().top + command->GetRect().bottom) / 2 };
  // Moving one pixel short and then onto the centre gives the window a movement that ends over the
  // button.
  MoveMouse(POINT{ over.x - 1, over.y });
  MoveMouse(over);
  const long long delay = Wait([&] { return Visible(); });
  EXPECT_GE(delay, 0);
  // No ShowText is called here, so the tip shows the text the caption button supplies.
  EXPECT_EQ(L"Command", tip->GetText());
  // The display rounds the positions SendInput gives by a pixel or two.
  EXPECT_NEAR(Cursor().x + 2, Place().left, 3);
  EXPECT_NEAR(Cursor().y + 22, Place().top, 3);
  SaveScreenshot("tooltip_caption_button", 500, 300);
}

} // namespace
