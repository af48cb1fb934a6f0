// A program for the tests of the skin engine's interception of USER32, which
// is 32-bit code. The engine picks its mechanism from the system's version,
// and Wine gives each program name a version of its own: the tests set one
// for this program and run it with the path of a skin whose colour table
// answers COLOR_WINDOW with 0x0000FF, and with the class that version must
// give ("<skin> <class>").
//
// It checks what the colour and scroll-bar functions answer before, while and
// after the engine runs, and ends with 0 when everything held, else with the
// line of the first check that failed (named on the error stream).
#include "skin/ctrl/scroll_window.h"
#include "skin/hook/user32_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/system/system_routines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "line %d: %s does not hold\n", __LINE__, #condition); \
      return __LINE__;                                                    \
    }                                                                     \
  } while (0)

namespace {

typedef DWORD(WINAPI * SysColorFunction)(int);

const COLORREF SkinnedWindowColor = 0x0000FF;

SysColorFunction FoundSysColor()
{
  return reinterpret_cast<SysColorFunction>(
    reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSysColor")));
}

COLORREF BrushColor(HBRUSH brush)
{
  LOGBRUSH look = {};
  return GetObjectW(brush, sizeof look, &look) != 0 ? look.lbColor : CLR_INVALID;
}

// The system's own state of a bar, whatever the interception.
SCROLLINFO SystemScrollInfo(HWND window, int bar)
{
  SCROLLINFO info = { sizeof info, SIF_ALL, 0, 0, 0, 0, 0 };
  SkinSystemScroll().getScrollInfo(window, bar, &info);
  return info;
}

// What the program saw before the engine started.
struct Before
{
  bool inPlace;
  SysColorFunction sysColor;   // looked up then
  unsigned char entry[8];      // its first bytes
  DWORD windowColor;
  HWND plain;                  // both bars, never skinned
  HWND skinned;                // both bars, skinned while the engine runs
};

HWND WindowWithBars()
{
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_HSCROLL | WS_VSCROLL, 10, 10, 200, 150, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0 };
  SetScrollInfo(window, SB_HORZ, &info, FALSE);
  SetScrollInfo(window, SB_VERT, &info, FALSE);
  return window;
}

// The phases are functions of their own, so that each call goes through
// this program's import table as it stands then (a function may keep an
// imported address in a register across calls).
__attribute__((noinline)) int Prepare(int osClass, Before & before)
{
  CHECK(SkinGetOsVersion() == osClass);
  before.inPlace = osClass >= SkinOsNT4;
  before.sysColor = FoundSysColor();
  memcpy(before.entry, reinterpret_cast<const void *>(before.sysColor), sizeof before.entry);
  before.windowColor = GetSysColor(COLOR_WINDOW);
  CHECK(before.windowColor != SkinnedWindowColor);
  before.plain = WindowWithBars();
  before.skinned = WindowWithBars();
  CHECK(before.plain != nullptr && before.skinned != nullptr);
  return 0;
}

__attribute__((noinline)) int WhileRunning(const Before & before)
{
  // Colours: this program's calls, an address looked up now and one looked
  // up before (redirected only where the function itself was).
  CHECK(GetSysColor(COLOR_WINDOW) == SkinnedWindowColor);
  CHECK(FoundSysColor()(COLOR_WINDOW) == SkinnedWindowColor);
  CHECK(before.sysColor(COLOR_WINDOW) == (before.inPlace ? SkinnedWindowColor : before.windowColor));
  CHECK(BrushColor(GetSysColorBrush(COLOR_WINDOW)) == SkinnedWindowColor);

  // A window without skinned bars reaches the system's functions, in place
  // through the instructions moved out of them.
  HWND plain = before.plain;
  CHECK(SetScrollPos(plain, SB_VERT, 20, FALSE) == 0);
  CHECK(GetScrollPos(plain, SB_VERT) == 20);
  CHECK(SetScrollRange(plain, SB_VERT, 0, 50, FALSE));
  int low = -1, high = -1;
  CHECK(GetScrollRange(plain, SB_VERT, &low, &high) && low == 0 && high == 50);
  SCROLLINFO page = { sizeof page, SIF_PAGE, 0, 0, 5, 0, 0 };
  SetScrollInfo(plain, SB_VERT, &page, FALSE);
  SCROLLINFO read = { sizeof read, SIF_ALL, 0, 0, 0, 0, 0 };
  CHECK(GetScrollInfo(plain, SB_VERT, &read) && read.nPos == 20 && read.nMax == 50 && read.nPage == 5);
  CHECK(ShowScrollBar(plain, SB_HORZ, FALSE));
  CHECK(EnableScrollBar(plain, SB_VERT, ESB_DISABLE_BOTH));

  // A window with skinned bars: every scroll function works on its skinned
  // state, and the system's own bars keep what they had.
  HWND skinned = before.skinned;
  CHECK(SkinInitScrollBars(skinned) == 1);
  const SkinScrollBar & horizontal = *SkinGetScrollBar(skinned, SB_HORZ);
  CHECK(SetScrollPos(skinned, SB_HORZ, 200, FALSE) == 0);
  CHECK(horizontal.info.nPos == 90);
  CHECK(GetScrollPos(skinned, SB_HORZ) == 90);
  CHECK(SetScrollRange(skinned, SB_HORZ, 0, 100, FALSE));
  CHECK(GetScrollRange(skinned, SB_HORZ, &low, &high) && low == 0 && high == 100);
  page.nPage = 20;
  SetScrollInfo(skinned, SB_HORZ, &page, FALSE);
  CHECK(horizontal.info.nPage == 20);
  read.fMask = SIF_PAGE;
  CHECK(GetScrollInfo(skinned, SB_HORZ, &read) && read.nPage == 20);
  EnableScrollBar(skinned, SB_HORZ, ESB_DISABLE_BOTH);
  CHECK((horizontal.flags & 3) == 3);
  CHECK(ShowScrollBar(skinned, SB_VERT, FALSE));
  CHECK(!(SkinGetScrollBar(skinned, SB_VERT)->flags & SkinScrollBar::Wanted));
  const SCROLLINFO system = SystemScrollInfo(skinned, SB_HORZ);
  CHECK(system.nPos == 0 && system.nMax == 99 && system.nPage == 10);
  CHECK(SkinRemoveScrollBars(skinned) == S_OK);
  return 0;
}

__attribute__((noinline)) int AfterStopping(const Before & before)
{
  CHECK(GetSysColor(COLOR_WINDOW) == before.windowColor);
  CHECK(FoundSysColor()(COLOR_WINDOW) == before.windowColor);
  CHECK(before.sysColor(COLOR_WINDOW) == before.windowColor);
  CHECK(memcmp(before.entry, reinterpret_cast<const void *>(before.sysColor), sizeof before.entry) == 0);
  CHECK(GetScrollPos(before.plain, SB_VERT) == 20);
  return 0;
}

int Run(const std::wstring & skin, int osClass)
{
  Before before = {};
  if (int failed = Prepare(osClass, before))
    return failed;
  CHECK(SkinLibStartup(GetModuleHandleW(nullptr)) == 1);
  CHECK(SkinOpenFile(skin.c_str()) == 1);
  int failed = WhileRunning(before);
  // Stopped: everything answers as before, and the functions' code is whole.
  SkinLibShutdown();
  if (failed == 0)
    failed = AfterStopping(before);
  DestroyWindow(before.plain);
  DestroyWindow(before.skinned);
  return failed;
}

} // namespace

int main(int argc, char ** argv)
{
  if (argc != 3) {
    fprintf(stderr, "usage: interception_child SKIN CLASS\n");
    return 1;
  }
  const std::string skin = argv[1];
  return Run(std::wstring(skin.begin(), skin.end()), atoi(argv[2]));
}
