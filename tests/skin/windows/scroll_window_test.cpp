/*
 * Tests the skinned scroll-bar layer. SkinInitScrollBars attaches per-window bar state and a
 * window procedure; the Skin* scroll functions read and write that state and fall back to the
 * system for windows without it. The bars' drawing and mouse tracking paint from the skin and send
 * WM_HSCROLL and WM_VSCROLL codes. The fixture makes a bordered 300x200 popup with both bars at
 * range 0 to 99 and page 10, and logs the wParam of each scroll message it receives. The mouse
 * tests use real input through SendInput and MoveMouse, so they bring the window to the foreground
 * and pump messages until a condition holds.
 */
#include "skin/windows/window_test.h"

#include "common/test_paths.h"
#include "skin/ctrl/scroll_window.h"
#include "skin/ctrl/scroll_window_draw.h"
#include "skin/lib/skin_lib.h"
#include "skin/support/skin_test_support.h"

#include <string>

#include <utility>
#include <vector>

namespace {

// Colours expected from the test skin's scroll-bar images and the pressed arrow.
const COLORREF ArrowOne = RGB(0, 0, 100), ArrowTwo = RGB(0, 75, 0), TrackColor = RGB(0, 0, 200),
               ThumbColor = RGB(0, 150, 0), SizeBoxColor = RGB(200, 200, 0), PressedArrow = RGB(150, 150, 150);

// A bordered popup with both bars, given the skinned bars' state.
class SkinnedScrollWindow : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      window = CreateTestWindow(WS_POPUP | WS_BORDER | WS_HSCROLL | WS_VSCROLL | WS_VISIBLE, 100, 100, 300, 200);
      // Fields are cbSize, mask, min 0, max 99, page 10, position 0, track position 0. They are
      // set before SkinInitScrollBars because the state is read from the system when it attaches.
      SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0 };
      SetScrollInfo(window, SB_HORZ, &info, FALSE);
      SetScrollInfo(window, SB_VERT, &info, FALSE);
      ASSERT_EQ(1, SkinInitScrollBars(window));
      OnReceived = [this](HWND to, UINT message, WPARAM wParam, LPARAM) {
        if (to == window && (message == WM_HSCROLL || message == WM_VSCROLL))
          log.Add(wParam);
      };
    }
    void TearDown() override
    {
      // Cleared first so messages sent while the window is destroyed no longer reach a callback
      // that captures this.
      OnReceived = nullptr;
      if (IsWindow(window))
        DestroyWindow(window);
      SkinnedTest::TearDown();
    }
    int Count(WORD code) const { return log.Count(code); }
    // The bar's rectangle, compared against screen points by At.
    RECT Bar(int bar)
    {
      RECT rect = {};
      SkinGetScrollBarRect(SkinGetScrollState(window), bar, window, &rect);
      return rect;
    }
    static COLORREF At(POINT screen)
    {
      PumpPending();
      return ScreenPixel(screen);
    }
    static void Button(bool down)
    {
      INPUT input = {};
      input.type = INPUT_MOUSE;
      input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
      SendInput(1, &input, sizeof input);
    }
    // Pumps messages for ms milliseconds, since the condition is never met.
    static void Wait(int ms) { PumpUntil([] { return false; }, ms); }

    HWND window = nullptr;
    ScrollLog log;   // what the window received
};

TEST_F(SkinnedScrollWindow, StateIsAttachedOnceAndRemovedWithItsProcedure)
{
  // The fixture already attached the state, so a second attach answers 0.
  EXPECT_EQ(0, SkinInitScrollBars(window));
  EXPECT_TRUE(SkinHasScrollBarState(window));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&SkinScrollBarWindowProc), GetWindowLongPtrW(window, GWLP_WNDPROC));
  SkinScrollBar * horizontal = SkinGetScrollBar(window, SB_HORZ);
  ASSERT_NE(nullptr, horizontal);
  EXPECT_EQ(99, horizontal->info.nMax) << "read from the system at attachment";
  // SB_BOTH names no single bar, so no bar is returned.
  EXPECT_EQ(nullptr, SkinGetScrollBar(window, SB_BOTH));
  EXPECT_TRUE(horizontal->shown);
  EXPECT_TRUE(SkinGetScrollBar(window, SB_VERT)->shown);

  // Room for both bars in the frame.
  RECT client = {};
  GetClientRect(window, &client);
  // The outer 300 pixels minus a 1-pixel border on each side leaves 298, from which the vertical
  // bar's system width is taken.
  EXPECT_EQ(298 - GetSystemMetrics(SM_CXVSCROLL), client.right);
  EXPECT_EQ(198 - GetSystemMetrics(SM_CYHSCROLL), client.bottom);

  EXPECT_EQ(S_OK, SkinRemoveScrollBars(window));
  // A second removal fails because the state is already gone, and the fixture's
  // RecordingWindowProc is back in place.
  EXPECT_EQ(E_FAIL, SkinRemoveScrollBars(window));
  EXPECT_FALSE(SkinHasScrollBarState(window));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&RecordingWindowProc), GetWindowLongPtrW(window, GWLP_WNDPROC));
}

TEST_F(SkinnedScrollWindow, ScrollFunctionsKeepTheStateAndFallBackForOtherWindows)
{
  // The largest position is maximum - page + 1; with no page, the maximum.
  EXPECT_EQ(0, SkinSetScrollPos(window, SB_HORZ, 200, FALSE));
  EXPECT_EQ(90, SkinGetScrollPos(window, SB_HORZ));
  SCROLLINFO info = { sizeof info, SIF_PAGE, 0, 0, 0, 0, 0 };
  SkinSetScrollInfo(window, SB_HORZ, &info, FALSE);
  SkinSetScrollRange(window, SB_HORZ, 0, 100, FALSE);
  // Now page 0 and range 0 to 100: the call returns the old 90 and stores 100.
  EXPECT_EQ(90, SkinSetScrollPos(window, SB_HORZ, 200, FALSE));
  EXPECT_EQ(100, SkinGetScrollPos(window, SB_HORZ));

  // A page larger than the range is stored as the range's size.
  info = SCROLLINFO{ sizeof info, SIF_RANGE | SIF_PAGE, 0, 49, 500, 0, 0 };
  SkinSetScrollInfo(window, SB_VERT, &info, FALSE);
  EXPECT_EQ(50u, SkinGetScrollBarInfo(window, SB_VERT)->nPage);

  SCROLLINFO read = { sizeof read, SIF_ALL, 0, 0, 0, 0, 0 };
  EXPECT_TRUE(SkinGetScrollInfo(window, SB_HORZ, &read));
  EXPECT_EQ(100, read.nMax);
  EXPECT_FALSE(SkinGetScrollInfo(window, SB_HORZ, nullptr));
  int low = -1, high = -1;
  EXPECT_TRUE(SkinGetScrollRange(window, SB_HORZ, &low, &high));
  EXPECT_EQ(100, high);
  EXPECT_FALSE(SkinGetScrollRange(window, SB_HORZ, &low, nullptr));

  // Arrow sizes: out-of-range values refused, negative ones scale the system's.
  EXPECT_FALSE(SkinSetScrollBarArrowSize(window, SB_HORZ, 0, 16));
  EXPECT_FALSE(SkinSetScrollBarArrowSize(window, SB_HORZ, -9, 16));
  EXPECT_FALSE(SkinSetScrollBarArrowSize(window, SB_HORZ, 257, 16));
  EXPECT_TRUE(SkinSetScrollBarArrowSize(window, SB_HORZ, -2, 16));
  EXPECT_EQ(2 * GetSystemMetrics(SM_CXHSCROLL),
            SkinGetScrollMetric(SkinGetScrollBar(window, SB_HORZ), SkinScrollArrowLength));
  EXPECT_EQ(16, SkinGetScrollMetric(SkinGetScrollBar(window, SB_HORZ), SkinScrollThickness));

  EXPECT_TRUE(SkinEnableScrollBar(window, SB_BOTH, ESB_DISABLE_BOTH));
  // ESB_DISABLE_BOTH sets both of the flags' low two bits.
  EXPECT_EQ(3u, SkinGetScrollBar(window, SB_VERT)->flags & 3u);
  EXPECT_FALSE(SkinEnableScrollBar(window, SB_BOTH, ESB_DISABLE_BOTH)) << "nothing changed";

  // A window without the state gets the system's functions.
  HWND plain = CreateTestWindow(WS_POPUP | WS_HSCROLL, 0, 0, 100, 50);
  SkinSetScrollRange(plain, SB_HORZ, 0, 40, FALSE);
  SkinSetScrollPos(plain, SB_HORZ, 25, FALSE);
  EXPECT_EQ(25, GetScrollPos(plain, SB_HORZ));
  EXPECT_EQ(25, SkinGetScrollPos(plain, SB_HORZ));
  DestroyWindow(plain);
}

TEST_F(SkinnedScrollWindow, BarsShowAndHideWithTheirRange)
{
  SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE, 0, 99, 100, 0, 0 };
  SkinSetScrollInfo(window, SB_HORZ, &info, TRUE);
  // Range 0 to 99 holds 100 positions, so a page of 100 leaves nothing to scroll. The bar hides
  // and WS_HSCROLL is cleared, unless SIF_DISABLENOSCROLL keeps it shown.
  EXPECT_FALSE(SkinGetScrollBar(window, SB_HORZ)->shown) << "a page over the whole range";
  EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_HSCROLL);
  info.fMask |= SIF_DISABLENOSCROLL;
  SkinSetScrollInfo(window, SB_HORZ, &info, TRUE);
  EXPECT_TRUE(SkinGetScrollBar(window, SB_HORZ)->shown);

  // An empty range, min equal to max, hides the vertical bar as well.
  SkinSetScrollRange(window, SB_VERT, 5, 5, TRUE);
  EXPECT_FALSE(SkinGetScrollBar(window, SB_VERT)->shown);
  EXPECT_FALSE(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL);

  SkinShowScrollBar(window, SB_BOTH, TRUE);
  LONG style = GetWindowLongW(window, GWL_STYLE);
  EXPECT_TRUE((style & WS_HSCROLL) && (style & WS_VSCROLL));
  EXPECT_TRUE(SkinGetScrollBar(window, SB_VERT)->shown);
}

TEST_F(SkinnedScrollWindow, ThumbGeometryAndHitTest)
{
  SkinScrollBar bar = {};
  bar.info = SCROLLINFO{ sizeof bar.info, SIF_ALL, 0, 99, 10, 45, 0 };
  bar.arrowLength = 16;
  bar.thickness = 16;
  bar.minThumbSize = 6;
  int size = 0, start = 0;
  RECT rect = { 0, 0, 200, 16 };
  // A 200-pixel bar with two 16-pixel arrows leaves a 168-pixel track. The thumb is 168 × 10 / 100
  // = 16.8, giving 17. The other 151 pixels cover positions 0 to 90, so position 45 starts the
  // thumb 45 / 90 × 151 = 75.5, giving 76, past the first arrow.
  SkinCalcThumb(rect, &bar, &size, &start);
  EXPECT_EQ(17, size);
  EXPECT_EQ(16 + 76, start);
  const struct
  {
    int x;
    int part;
  } cases[] = { { 3, SB_LINEUP }, { 196, SB_LINEDOWN }, { 50, SB_PAGEUP }, { 100, SB_THUMBTRACK },
                { 150, SB_PAGEDOWN } };
  for (const auto & c : cases)
    EXPECT_EQ(c.part, SkinHitTestHorzBar(rect, &bar, POINT{ c.x, 8 })) << c.x;
  // y = 16 equals the rectangle's bottom, which lies outside it.
  EXPECT_EQ(-1, SkinHitTestHorzBar(rect, &bar, POINT{ 100, 16 })) << "outside across the bar";

  // Shorter than two arrows: half each, nothing between.
  RECT tiny = { 0, 0, 20, 16 };
  // A 20-pixel bar is under two arrows' length, so each arrow gets 10 pixels: x = 9 is the first
  // and x = 10 the second.
  EXPECT_EQ(SB_LINEUP, SkinHitTestHorzBar(tiny, &bar, POINT{ 9, 8 }));
  EXPECT_EQ(SB_LINEDOWN, SkinHitTestHorzBar(tiny, &bar, POINT{ 10, 8 }));

  // An empty range neither divides by zero nor shows a thumb.
  bar.info = SCROLLINFO{ sizeof bar.info, SIF_ALL, 0, 0, 1, 0, 0 };
  SkinCalcThumb(rect, &bar, &size, &start);
  EXPECT_GE(start, 16);
}

TEST_F(SkinnedScrollWindow, PaintsFromTheSkinsScrollBarObject)
{
  SkinSetScrollPos(window, SB_HORZ, 45, TRUE);
  RECT horizontal = Bar(SB_HORZ), vertical = Bar(SB_VERT);
  // With no arrow size set, arrows are the system's scroll-arrow width, so half an arrow in from
  // each end lands on an arrow image.
  int arrow = GetSystemMetrics(SM_CXHSCROLL), middle = (horizontal.top + horizontal.bottom) / 2;
  int size = 0, start = 0;
  SkinCalcThumb(horizontal, SkinGetScrollBar(window, SB_HORZ), &size, &start);
  EXPECT_EQ(ArrowOne, At(POINT{ horizontal.left + arrow / 2, middle }));
  EXPECT_EQ(ArrowTwo, At(POINT{ horizontal.right - arrow / 2, middle }));
  EXPECT_EQ(ThumbColor, At(POINT{ start + size / 2, middle }));
  // Three pixels either side of the thumb show the track image.
  EXPECT_EQ(TrackColor, At(POINT{ start - 3, middle }));
  EXPECT_EQ(TrackColor, At(POINT{ start + size + 3, middle }));
  // The square where the two bars meet, inside the vertical bar's column and the horizontal bar's
  // row, shows the size-box image.
  EXPECT_EQ(SizeBoxColor, At(POINT{ vertical.left + 3, horizontal.top + 3 })) << "the size box";
  EXPECT_EQ(ArrowOne, At(POINT{ (vertical.left + vertical.right) / 2, vertical.top + arrow / 2 }));

  // The quick update draws the bar at once, without a non-client paint.
  SCROLLINFO info = { sizeof info, SIF_POS, 0, 0, 0, 0, 0 };
  EXPECT_EQ(0, SkinSetScrollInfoDirect(window, SB_HORZ, &info, TRUE));
  EXPECT_EQ(ThumbColor, At(POINT{ horizontal.left + arrow + 2, middle }));
  EXPECT_EQ(TrackColor, At(POINT{ start + size / 2, middle }));
}

TEST_F(SkinnedScrollWindow, HeldArrowRepeatsAfterADelayAndPausesOffIt)
{
  RECT horizontal = Bar(SB_HORZ);
  int arrow = GetSystemMetrics(SM_CXHSCROLL), middle = (horizontal.top + horizontal.bottom) / 2;
  POINT second = { horizontal.right - arrow / 2, middle };
  SetForegroundWindow(window);
  MoveMouse(second);
  // A real press on the second arrow: one line-down comes at once, and the arrow is drawn with its
  // pressed image.
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return Count(SB_LINEDOWN) >= 1; }));
  EXPECT_TRUE(PumpUntil([&] { return At(second) == PressedArrow; }));
  // One more after 300 ms, then about one every 55 ms.
  ASSERT_TRUE(PumpUntil([&] { return Count(SB_LINEDOWN) >= 6; }));
  const std::vector<ScrollLog::Time> held = log.Times(SB_LINEDOWN);
  // 280 rather than 300 allows for timer slack.
  EXPECT_GE(MillisecondsBetween(held[0], held[1]), 280) << "the repeat waits 300 ms";
  // The repeats after the second message leave held.size() - 2 intervals, each expected to take at
  // least 45 ms.
  EXPECT_GE(MillisecondsBetween(held[1], held.back()), 45 * static_cast<long long>(held.size() - 2));

  // Off the arrow nothing repeats: the count stops once the move has come.
  MoveMouse(POINT{ horizontal.left + 100, horizontal.top - 40 });
  int paused = 0;
  // A repeat may already be queued when the mouse moves, so the test waits until a whole 250 ms
  // window passes with no new line-down.
  EXPECT_TRUE(PumpUntil([&] {
    const int before = Count(SB_LINEDOWN);
    Wait(250);
    paused = Count(SB_LINEDOWN);
    return paused == before;
  })) << "off the arrow nothing repeats";
  MoveMouse(second);
  // More than one further message shows the repeat itself has resumed, not just one queued message
  // arriving.
  EXPECT_TRUE(PumpUntil([&] { return Count(SB_LINEDOWN) > paused + 1; })) << "back on it, the repeat resumes";
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return Count(SB_ENDSCROLL) == 1; }));
  int released = Count(SB_LINEDOWN);
  Wait(150);
  // No line-down arrives after the release and its end-scroll.
  EXPECT_EQ(released, Count(SB_LINEDOWN));
  EXPECT_TRUE(PumpUntil([&] { return At(second) == ArrowTwo; }));
}

TEST_F(SkinnedScrollWindow, DraggedThumbTracksAndSnapsBackFarFromTheBar)
{
  RECT horizontal = Bar(SB_HORZ);
  int middle = (horizontal.top + horizontal.bottom) / 2;
  int size = 0, start = 0;
  SkinCalcThumb(horizontal, SkinGetScrollBar(window, SB_HORZ), &size, &start);
  SetForegroundWindow(window);
  MoveMouse(POINT{ start + size / 2, middle });
  Button(true);
  // The press on the thumb starts tracking before any move.
  ASSERT_TRUE(PumpUntil([&] { return SkinIsThumbTracking(window) != 0; }));
  // 80 pixels along and 10 down is still near the bar, so tracking reports a position between 1
  // and 90.
  MoveMouse(POINT{ start + size / 2 + 80, middle + 10 });
  ASSERT_TRUE(PumpUntil([&] { return Count(SB_THUMBTRACK) >= 1; }));
  int dragged = log.events.back().second;
  EXPECT_GT(dragged, 0);
  EXPECT_LE(dragged, 90);

  // More than 24 pixels below the bar: back to where the drag began.
  MoveMouse(POINT{ start + size / 2 + 80, horizontal.bottom + 40 });
  ASSERT_TRUE(PumpUntil([&] { return log.events.back().first == SB_THUMBTRACK && log.events.back().second == 0; }));
  MoveMouse(POINT{ start + size / 2 + 80, middle });
  ASSERT_TRUE(PumpUntil([&] { return log.events.back().second == dragged; }));
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return Count(SB_ENDSCROLL) == 1; }));
  ASSERT_GE(log.events.size(), 2u);
  // The release sends the tracked position as SB_THUMBPOSITION just before SB_ENDSCROLL, and
  // tracking ends.
  EXPECT_EQ(SB_THUMBPOSITION, log.events[log.events.size() - 2].first);
  EXPECT_EQ(dragged, log.events[log.events.size() - 2].second);
  EXPECT_FALSE(SkinIsThumbTracking(window));
}

// The window test skin without its scroll-bar object, packed into a file.
std::wstring SkinWithoutScrollBars()
{
  // Copies the fixture's bitmaps, uses awk to drop every line from "object ScrollBar" through the
  // next "end", then packs the folder into an .smf file. It returns the package's Windows path
  // widened to wchar_t.
  std::string folder = MakeWorkFolder("no_scroll_bars");
  std::string source = std::string(SKIN_FIXTURES) + "/windows";
  std::string packed = folder + "/no_scroll_bars.smf";
  EXPECT_EQ(0, RunOnHost("cp " + Quoted(source) + "/*.bmp " + Quoted(folder) +
                         " && awk '/^object ScrollBar/{skip=1} !skip{print} skip&&/^end$/{skip=0}' < " +
                         Quoted(source + "/skin.txt") + " > " + Quoted(folder + "/skin.txt") + " && " + SKIN_PACKER +
                         " pack " + Quoted(folder) + " " + Quoted(packed)));
  std::string path = WindowsPath(packed);
  return std::wstring(path.begin(), path.end());
}

TEST_F(SkinnedScrollWindow, WithoutASkinObjectTheBarsTakeTheSystemsStyle)
{
  ASSERT_EQ(1, SkinOpenFile(SkinWithoutScrollBars().c_str()));
  SkinScrollBarDrawItem item = {};
  item.stage = SkinScrollBarDrawItem::PrePaint;
  // With no scroll-bar object, the pre-paint custom draw answers 0.
  EXPECT_EQ(0, SkinScrollBarCustomDraw(0, &item));
  SkinSetScrollPos(window, SB_HORZ, 45, TRUE);
  RECT horizontal = Bar(SB_HORZ), vertical = Bar(SB_VERT);
  int middle = (horizontal.top + horizontal.bottom) / 2, size = 0, start = 0;
  SkinCalcThumb(horizontal, SkinGetScrollBar(window, SB_HORZ), &size, &start);
  POINT thumb = { start + size / 2, middle };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(face, At(thumb));
  COLORREF page = At(POINT{ start - 4, middle });
  // The page area may be drawn in any of these three system colours, so each is accepted.
  EXPECT_TRUE(page == GetSysColor(COLOR_SCROLLBAR) || page == GetSysColor(COLOR_BTNHIGHLIGHT) ||
              page == GetSysColor(COLOR_BTNFACE));
  // This popup's bars don't sit in a parent's bottom-right corner, so the size box is only filled
  // with the button face.
  EXPECT_EQ(face, At(POINT{ vertical.left + 3, horizontal.top + 3 })) << "no size grip outside a parent's corner";

  // A flat bar with hot tracking shows the thumb under the mouse dark.
  SkinSetScrollBarStyle(window, SB_BOTH, SkinScrollBar::FlatHot);
  SetForegroundWindow(window);
  MoveMouse(thumb);
  // FlatHot draws the thumb under the mouse in the shadow colour, and that look ends once the
  // mouse is far away.
  EXPECT_TRUE(PumpUntil([&] { return At(thumb) == GetSysColor(COLOR_BTNSHADOW); }));
  MoveMouse(POINT{ 5, 700 });
  EXPECT_TRUE(PumpUntil([&] { return At(thumb) == face; })) << "the hot look goes with the mouse";

  // In the bottom-right corner of its parent's client area: a size grip.
  HWND parent = CreateTestWindow(WS_POPUP | WS_VISIBLE, 450, 100, 200, 150);
  // The child fills the parent's 200x150 client area, so its bars' corner is the parent's
  // bottom-right corner.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 200, 150,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0 };
  SetScrollInfo(child, SB_HORZ, &info, FALSE);
  SetScrollInfo(child, SB_VERT, &info, FALSE);
  ASSERT_EQ(1, SkinInitScrollBars(child));
  RedrawWindow(child, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  RECT childHorizontal = {}, childVertical = {};
  SkinGetHorzBarRect(SkinGetScrollState(child), child, &childHorizontal);
  SkinGetVertBarRect(SkinGetScrollState(child), child, &childVertical);
  bool drawn = false;
  PumpPending();
  // Any pixel in the corner square that differs from the button face counts as part of the grip's
  // lines.
  for (int y = childHorizontal.top; y < childHorizontal.bottom; ++y)
    for (int x = childVertical.left; x < childVertical.right; ++x)
      drawn = drawn || ScreenPixel(POINT{ x, y }) != face;
  EXPECT_TRUE(drawn) << "the grip's lines";
  DestroyWindow(parent);
}

} // namespace
