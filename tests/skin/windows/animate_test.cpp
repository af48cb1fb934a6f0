/*
 * Tests the skinned animation control by driving a real animate window inside a skinned dialog and
 * sampling its pixels from the screen. Every clip frame is one flat colour, so a single sampled
 * pixel tells which frame is shown. Each test builds the control with Make after SetUp has written
 * a 20 × 16, eight-frame, five-per-second clip to a fresh work folder. The tests send ACM_OPEN,
 * ACM_PLAY and ACM_STOP, then check the sizes, frames, parent notices, the playback thread and any
 * temporary files.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/skin_animate_ctrl.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/support/avi_clip.h"
#include "skin/support/skin_test_support.h"

#include <string>
#include <vector>

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The test skin: the dialog's client, the control's background cell.
const COLORREF DialogClient = RGB(0, 200, 200), Background = RGB(200, 200, 0);
// Used as the child id, so the parent's WM_COMMAND notices carry it in wParam's low word.
const int ControlId = 55;
// The resource clip: 40 × 30, six frames.
const int ResourceWidth = 40, ResourceHeight = 30;

// Turns a clip frame's colour into the form GetPixel returns, so screen samples can be compared
// with it.
COLORREF Frame(int n)
{
  avi_clip::Rgb color = avi_clip::FrameColor(n);
  return RGB(color.red, color.green, color.blue);
}

// The temporary folder's files whose names start with "SM".
std::vector<std::wstring> TempClipFiles()
{
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW((std::wstring(folder) + L"SM*").c_str(), &found);
  // With no match the list is empty, so a before and after comparison still works.
  if (search == INVALID_HANDLE_VALUE)
    return names;
  do
    names.push_back(found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

class Animation : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_ANIMATE_CLASS };
      InitCommonControlsEx(&classes);
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 320, 240));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
      std::string folder = MakeWorkFolder("animation");
      ASSERT_TRUE(WriteHostFile(folder + "/clip.avi", nullptr, 0));
      // At five frames a second each frame lasts 200 ms.
      std::vector<uint8_t> clip = avi_clip::Make(20, 16, 8, 5);
      ASSERT_TRUE(WriteHostFile(folder + "/clip.avi", clip.data(), clip.size()));
      std::string path = WindowsPath(folder + "/clip.avi");
      // Widening each char this way gives the right path only for ASCII paths.
      clipPath.assign(path.begin(), path.end());
    }

    void TearDown() override
    {
      // control is non-null only after Make; a test that destroys the window itself clears it so
      // that this cleanup is skipped.
      if (control != nullptr) {
        SkinGetWndMan().RemoveWindow(animation, false);
        DestroyWindow(animation);
      }
      SkinnedTest::TearDown();
    }

    void Make(DWORD style, int width, int height)
    {
      animation = CreateWindowExW(0, ANIMATE_CLASSW, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                                  dialog, HMENU(INT_PTR(ControlId)), GetModuleHandleW(nullptr), nullptr);
      ASSERT_NE(nullptr, animation);
      // The control is registered with the window manager and given the "AnimLook" skin data
      // before Attach, and pending messages are then pumped so that its first painting reaches the
      // screen.
      control = new CSkinAnimateCtrl(owner);
      SkinGetWndMan().AddWindow(control, animation);
      control->SetSkinData(SkinGetWndMan().GetSkinDataMan()->FindObject("AnimLook"));
      ASSERT_NE(nullptr, control->Attach(animation));
      PumpPending();
    }

    COLORREF At(int x, int y) const { return ScreenPixel(ScreenPoint(animation, x, y)); }

    SIZE WindowSize() const
    {
      RECT rect = {};
      GetWindowRect(animation, &rect);
      return SIZE{ rect.right - rect.left, rect.bottom - rect.top };
    }

    // The colours the control shows while it plays, each change once, until
    // playback ends or the time runs out.
    // The colours seen while the clip plays, ending with the one it settles
    // on: the playback thread draws its last frame just before it stops, and
    // the display may show that drawing a moment later.
    std::vector<COLORREF> WatchPlayback(COLORREF lastFrame, int timeoutMs = 3000)
    {
      std::vector<COLORREF> shown;
      // Records each change of colour at (5, 5) and stops once the control reports that it no
      // longer plays, or when the timeout passes.
      PumpUntil([&] {
        COLORREF now = At(5, 5);
        if (shown.empty() || shown.back() != now)
          shown.push_back(now);
        return !control->IsPlaying();
      }, timeoutMs);
      PumpUntil([&] { return At(5, 5) == lastFrame; }, 1000);
      COLORREF last = At(5, 5);
      if (shown.empty() || shown.back() != last)
        shown.push_back(last);
      return shown;
    }

    int Notices(WORD code) const
    {
      // Counts the parent's WM_COMMAND messages whose wParam holds this control's id and the
      // notice code.
      return CountReceived(WM_COMMAND, MAKEWPARAM(ControlId, code));
    }

    HWND dialog = nullptr;
    CSkinWnd * owner = nullptr;
    HWND animation = nullptr;
    CSkinAnimateCtrl * control = nullptr;
    std::wstring clipPath;
};

TEST_F(Animation, PlaysARangeOnceAtTheClipsRateAndKeepsItsLastFrame)
{
  // Without ACS_CENTER the 60 × 60 control takes the clip's 20 × 16 size when the clip opens.
  Make(0, 60, 60);
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(clipPath.c_str())));
  EXPECT_EQ(20, WindowSize().cx) << "resized to the clip";
  EXPECT_EQ(16, WindowSize().cy);
  PumpPending();
  EXPECT_EQ(Frame(0), At(5, 5)) << "the first frame before playing";

  // wParam 1 plays the range once; lParam gives frame 2 as the first and frame 5 as the last.
  ASSERT_EQ(1, SendMessageW(animation, ACM_PLAY, 1, MAKELPARAM(2, 5)));
  EXPECT_EQ(1, Notices(ACN_START));
  DWORD start = GetTickCount();
  std::vector<COLORREF> shown = WatchPlayback(Frame(5));
  DWORD took = GetTickCount() - start;
  // Sampled from the screen: a busy machine may miss a frame, never the
  // order or the last one.
  std::vector<COLORREF> expected = { Frame(0), Frame(2), Frame(3), Frame(4), Frame(5) };
  size_t next = 0;
  for (COLORREF colour : shown) {
    // The samples must form a subsequence of the expected frames. Any colour that is not found
    // further along pushes next past the end and fails the check.
    while (next < expected.size() && expected[next] != colour)
      ++next;
    EXPECT_LT(next, expected.size()) << "a colour out of order or not among the frames: " << colour;
  }
  EXPECT_EQ(Frame(5), shown.back());
  EXPECT_GE(shown.size(), 4u);
  EXPECT_GE(took, 700u) << "four frames at five a second";
  EXPECT_EQ(0, Notices(ACN_STOP)) << "no stop notice at the natural end";
  EXPECT_EQ(5, control->GetCurrentFrame());
  // A forced repaint shows that the control itself keeps drawing the last frame, not only the
  // playback thread.
  InvalidateRect(animation, nullptr, FALSE);
  PumpPending();
  EXPECT_EQ(Frame(5), At(5, 5));

  // To the clip's end: by 0xFFFF, and by a last frame beyond the clip.
  for (LPARAM range : { MAKELPARAM(6, 0xFFFF), MAKELPARAM(6, 40) }) {
    ASSERT_EQ(1, SendMessageW(animation, ACM_PLAY, 1, range));
    std::vector<COLORREF> toEnd = WatchPlayback(Frame(7));
    EXPECT_EQ(Frame(7), toEnd.back());
    EXPECT_EQ(7, control->GetCurrentFrame());
  }
}

TEST_F(Animation, StopEndsThePlaybackThreadAndTellsTheParent)
{
  Make(0, 60, 60);
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(clipPath.c_str())));
  // Stopping with nothing playing still returns 1 but sends no notice.
  EXPECT_EQ(1, SendMessageW(animation, ACM_STOP, 0, 0));
  EXPECT_EQ(0, Notices(ACN_STOP)) << "nothing to stop";

  // wParam -1 repeats without end, so only ACM_STOP can end this playback.
  ASSERT_EQ(1, SendMessageW(animation, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF)));
  ASSERT_TRUE(PumpUntil([&] { return At(5, 5) == Frame(1); }));
  HANDLE thread = nullptr;
  // A duplicate lets the test wait on the thread independently of the control's own handle.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), control->GetPlaybackThread(), GetCurrentProcess(), &thread, 0,
                              FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(1, SendMessageW(animation, ACM_STOP, 0, 0));
  EXPECT_EQ(1, Notices(ACN_STOP));
  EXPECT_FALSE(control->IsPlaying());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "the thread has ended when the stop returns";
  CloseHandle(thread);
  // Closing the clip right after is safe.
  EXPECT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, 0));
}

TEST_F(Animation, ResourceClipPlaysAndLeavesNoFileBehind)
{
  std::vector<std::wstring> before = TempClipFiles();
  Make(ACS_AUTOPLAY, 10, 10);
  // A small integer is taken as a resource id; the module's clip is 40 × 30 with six frames.
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, LPARAM(1)));
  EXPECT_EQ(ResourceWidth, WindowSize().cx);
  EXPECT_EQ(ResourceHeight, WindowSize().cy);
  EXPECT_TRUE(control->IsPlaying()) << "plays at once with ACS_AUTOPLAY";
  EXPECT_TRUE(PumpUntil([&] { return At(5, 5) == Frame(3); }));
  SendMessageW(animation, ACM_STOP, 0, 0);
  // The copy goes with the clip (the library keeps the file open).
  EXPECT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, 0));
  EXPECT_EQ(before, TempClipFiles());
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, LPARAM(1)));
  DestroyWindow(animation);
  // The window is destroyed without removing it from the window manager, and the pointer is
  // cleared so that TearDown does not touch it.
  control = nullptr;
  EXPECT_EQ(before, TempClipFiles()) << "nor when the control goes with the clip open";
  Make(0, 10, 10);

  // Errors: no such resource, no such file, a file that is no clip.
  EXPECT_EQ(0, SendMessageW(animation, ACM_OPENW, 0, LPARAM(99)));
  EXPECT_EQ(0, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(L"C:\\no\\such\\clip.avi")));
  std::string folder = MakeWorkFolder("animation-bad");
  ASSERT_TRUE(WriteHostFile(folder + "/bad.avi", "not a clip", 10));
  std::string bad = WindowsPath(folder + "/bad.avi");
  std::wstring badPath(bad.begin(), bad.end());
  EXPECT_EQ(0, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(badPath.c_str())));
  EXPECT_EQ(before, TempClipFiles());
}

TEST_F(Animation, CentredClipIsCutEvenlyAndTransparentOneShowsTheWindowBehind)
{
  // In a 12 × 12 centred control, the 20 × 16 clip is cut equally on each side, so both opposite
  // corners still show frame 0.
  Make(ACS_CENTER, 12, 12);
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(clipPath.c_str())));
  EXPECT_EQ(12, WindowSize().cx) << "a centred control keeps its size";
  PumpPending();
  EXPECT_EQ(Frame(0), At(0, 0));
  EXPECT_EQ(Frame(0), At(11, 11));
  SkinGetWndMan().RemoveWindow(animation, false);
  DestroyWindow(animation);

  // A 20 × 16 clip centred in 40 × 40 starts at x (40-20)/2 = 10 and y (40-16)/2 = 12. Pixel (10,
  // 12) is therefore its top-left and (9, 20) lies just outside it.
  Make(ACS_CENTER, 40, 40);
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(clipPath.c_str())));
  PumpPending();
  EXPECT_EQ(Background, At(2, 2)) << "the skin's background around a smaller clip";
  EXPECT_EQ(Frame(0), At(20, 20));
  EXPECT_EQ(Frame(0), At(10, 12));
  EXPECT_EQ(Background, At(9, 20));
  SkinGetWndMan().RemoveWindow(animation, false);
  DestroyWindow(animation);

  // Every pixel of the flat frames has the top-left colour.
  Make(ACS_CENTER | ACS_TRANSPARENT, 40, 40);
  ASSERT_EQ(1, SendMessageW(animation, ACM_OPENW, 0, reinterpret_cast<LPARAM>(clipPath.c_str())));
  PumpPending();
  EXPECT_EQ(DialogClient, At(20, 20));
  // Played, the thread asks this thread for the background on each frame.
  ASSERT_EQ(1, SendMessageW(animation, ACM_PLAY, 2, MAKELPARAM(0, 0xFFFF)));
  PumpUntil([&] { return control->GetCurrentFrame() >= 3; });
  EXPECT_EQ(DialogClient, At(20, 20));
  EXPECT_EQ(1, SendMessageW(animation, ACM_STOP, 0, 0));
}

} // namespace
