/*
 * Checks the library's public entry points. Before SkinLibStartup each one refuses and records
 * SkinErrorNotInitialized, and a start and shut-down on one thread pair up on that thread's hooks.
 * With the SkinnedTest fixture's skin in place, it checks opening skin files and resources,
 * finding and painting objects, the dialog default name, and change notifications.
 * SkinGetLastError is read after each call, so the recorded reason is checked as well as the zero
 * return. It also covers the start-up Unicode check's message box, answered by a thread timer, and
 * CUnicodeString's conversions and length limits.
 */
#include "skin/windows/window_test.h"

#include "common/test_paths.h"
#include "skin/data/memory_stream.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/unicode_string.h"
#include "skin/support/skin_test_support.h"
#include "skin/support/surface.h"
#include "skin/system/system_routines.h"
#include "skin/wnd/skin_messages.h"

#include <string>
#include <vector>

namespace {

// Copies each char into one wchar_t with no code-page conversion, so only plain ASCII text comes
// through unchanged; the tests use it for generated host paths.
std::wstring Wide(const std::string & text)
{
  return std::wstring(text.begin(), text.end());
}

// A packed container around the bytes.
std::string PackedFile(const std::string & folder, const char * name, const std::string & bytes)
{
  // SkinPackStream writes the packed form of plain into packed, so the file holds a valid
  // container around arbitrary content; SkinOpenFile then gets past unpacking and fails on what is
  // inside.
  CMemoryStream plain(bytes.data(), uint32_t(bytes.size())), packed;
  SkinPackStream(plain, packed);
  std::string path = folder + "/" + name;
  WriteHostFile(path, packed.GetData(), packed.GetSize());
  return path;
}

// Before SkinLibStartup every call returns its failure value, and the ones checked record
// SkinErrorNotInitialized.
TEST(SkinLibrary, EveryFunctionWaitsForTheStart)
{
  EXPECT_EQ(0, SkinOpenFile(L"skin.smf"));
  EXPECT_EQ(SkinErrorNotInitialized, SkinGetLastError());
  EXPECT_EQ(nullptr, SkinObjectFind(L"Dialog"));
  EXPECT_EQ(0, SkinSetDialogDefault(L"Dialog"));
  EXPECT_EQ(SkinErrorNotInitialized, SkinGetLastError());
  SkinLibShutdown();  // harmless without a start

  // Two starts on one thread install one pair of hooks; one shut-down stops.
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  HHOOK hook = SkinFindWindowHook(GetCurrentThreadId());
  ASSERT_NE(nullptr, hook);
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  EXPECT_EQ(hook, SkinFindWindowHook(GetCurrentThreadId()));
  EXPECT_EQ(SkinOk, SkinGetLastError());
  // One shut-down clears both the window and the keyboard hook for this thread even after two
  // starts, and later calls report not initialized again.
  SkinLibShutdown();
  EXPECT_EQ(nullptr, SkinFindWindowHook(GetCurrentThreadId()));
  EXPECT_EQ(nullptr, SkinFindKeyboardHook(GetCurrentThreadId()));
  EXPECT_EQ(0, SkinClearDialogDefault());
  EXPECT_EQ(SkinErrorNotInitialized, SkinGetLastError());
}

class SkinLibraryStarted : public SkinnedTest
{
};

// Each failing open returns 0 and leaves its own code: a missing file fails on read, a packed
// nine-byte payload fails on the header, and a packed 200-byte payload fails on format.
TEST_F(SkinLibraryStarted, OpeningSkinsRecordsTheReason)
{
  std::string folder = MakeWorkFolder("open");
  std::string header(200, 'x');
  struct Case { std::string path; int code; };
  const Case cases[] = {
    { folder + "/missing.smf", SkinErrorFileRead },
    { PackedFile(folder, "short.smf", "SKINCRAFT"), SkinErrorHeader },
    { PackedFile(folder, "foreign.smf", header), SkinErrorFormat },
  };
  for (const Case & c : cases) {
    // The path is streamed into the failure message so a failing case can be told apart.
    EXPECT_EQ(0, SkinOpenFile(Wide(WindowsPath(c.path)).c_str())) << c.path;
    EXPECT_EQ(c.code, SkinGetLastError()) << c.path;
  }
  // Written raw, not through PackedFile, so unpacking itself fails.
  WriteHostFile(folder + "/garbage.smf", "\xFF\xFF\xFF\x7F garbage", 12);
  EXPECT_EQ(0, SkinOpenFile(Wide(WindowsPath(folder + "/garbage.smf")).c_str()));
  EXPECT_EQ(SkinErrorUnpack, SkinGetLastError());
  // The skin in use stays.
  EXPECT_NE(nullptr, SkinObjectFind(L"Dialog"));

  // A valid skin file then succeeds and resets the last error to SkinOk.
  EXPECT_EQ(1, SkinOpenFile(Wide(WindowsPath(SKIN_WINDOWS_SMF)).c_str()));
  EXPECT_EQ(SkinOk, SkinGetLastError());

  // A resource name absent from the test module yields SkinErrorNoResource.
  EXPECT_EQ(0, SkinOpenResource(GetModuleHandleW(nullptr), L"NOSKIN", L"SKINCRAFT"));
  EXPECT_EQ(SkinErrorNoResource, SkinGetLastError());
}

TEST_F(SkinLibraryStarted, ObjectsAreFoundReadAndPainted)
{
  EXPECT_EQ(nullptr, SkinObjectFind(L"NoSuchObject"));
  EXPECT_EQ(SkinErrorNoObject, SkinGetLastError());

  CSkinData * button = SkinObjectFind(L"Static");
  ASSERT_NE(nullptr, button);
  RECT rect = {};
  // Seeded with 7 so the test can see SkinObjectRect overwrite it with 0.
  DWORD placement = 7;
  COLORREF background = 0;
  EXPECT_EQ(1, SkinObjectRect(button, &rect, &placement));
  EXPECT_EQ(0u, placement);
  EXPECT_EQ(1, SkinObjectField(button, &background));
  EXPECT_EQ(button->color1, background);

  Surface surface(20, 10, RGB(255, 255, 255));
  RECT all = { 0, 0, 20, 10 };
  // Static is not a custom object, so no part can be drawn from it; on Slider an unknown part name
  // fails and a known one draws into the 20×10 surface.
  EXPECT_EQ(0, SkinPartDraw(button, L"Background", surface.Dc(), &all)) << "only custom objects have properties";
  CSkinData * slider = SkinObjectFind(L"Slider");
  ASSERT_NE(nullptr, slider);
  EXPECT_EQ(0, SkinPartDraw(slider, L"Missing", surface.Dc(), &all));
  EXPECT_EQ(1, SkinPartDraw(slider, L"Background", surface.Dc(), &all));
  EXPECT_EQ(RGB(200, 200, 0), surface.At(10, 5)) << "the left-edge block of frame.bmp";
}

// A 60-character name is cut to 50 when stored; the getter returns a narrow string.
TEST_F(SkinLibraryStarted, DialogDefaultKeepsFiftyCharacters)
{
  std::wstring name(60, L'n');
  EXPECT_EQ(1, SkinSetDialogDefault(name.c_str()));
  EXPECT_EQ(std::string(50, 'n'), SkinGetDialogDefault());
  // After clearing, the getter returns an empty string, not null, since EXPECT_STREQ against an
  // empty literal needs a string.
  EXPECT_EQ(1, SkinClearDialogDefault());
  EXPECT_STREQ("", SkinGetDialogDefault());
}

// Registration sends at once: message 0 selects SkinMsgSkinChanged, any other value is sent as
// given (4000 here). Each successful open sends again to every registered window, so after other
// unregisters its count stays at 2 while window's reaches 3.
TEST_F(SkinLibraryStarted, NotifiedAtOnceAndAfterEverySkinChange)
{
  HWND window = Track(CreateTestWindow(WS_POPUP, 10, 10, 50, 50));
  HWND other = Track(CreateTestWindow(WS_POPUP, 70, 10, 50, 50));
  EXPECT_EQ(1, SkinNotifyRegister(window, 0));
  EXPECT_EQ(1, SkinNotifyRegister(other, 4000));
  EXPECT_EQ(1, CountReceived(SkinMsgSkinChanged));
  EXPECT_EQ(1, CountReceived(4000));
  ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
  EXPECT_EQ(2, CountReceived(SkinMsgSkinChanged));
  EXPECT_EQ(2, CountReceived(4000));
  EXPECT_EQ(1, SkinNotifyUnregister(other));
  ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
  EXPECT_EQ(3, CountReceived(SkinMsgSkinChanged));
  EXPECT_EQ(2, CountReceived(4000));
  SkinNotifyUnregister(window);
}

// The start-up check's message boxes, answered from their modal loops.
struct UnicodeBoxes
{
  // Title searched for by the timer; set to the module path, which the check's box uses as its
  // caption.
  std::string caption;
  std::vector<std::string> texts;
} unicodeBoxes;

// Runs on a 20 ms thread timer, which the message box's modal loop still dispatches. It finds a
// #32770 window with the expected caption, records the text of control 0xFFFF and posts IDOK to
// close the box; ticks with no box open do nothing.
void CALLBACK AnswerUnicodeBox(HWND, UINT, UINT_PTR, DWORD)
{
  HWND box = FindWindowA("#32770", unicodeBoxes.caption.c_str());
  if (box == nullptr)
    return;
  // GetDlgItemTextA truncates to 200 bytes including the terminator.
  char text[200] = {};
  GetDlgItemTextA(box, 0xFFFF, text, 200);
  unicodeBoxes.texts.push_back(text);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Returns 0, as a failing wide call would, so SkinRequireUnicode treats the wide interface as
// absent.
UINT WINAPI NoWideInterface(LPWSTR, UINT)
{
  return 0;
}

// GetWindowsDirectoryW succeeds, so the first check passes and shows nothing. NoWideInterface
// makes the second show one box and return false; the vector holding exactly one text proves both.
TEST(SkinLibrary, ASystemWithoutTheWideInterfaceIsToldAtStartUp)
{
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  unicodeBoxes.caption = program;
  // A thread timer with no window, so its callback runs inside whichever message loop is pumping,
  // including the box's modal loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, AnswerUnicodeBox);
  EXPECT_TRUE(SkinRequireUnicode(&GetWindowsDirectoryW));
  EXPECT_FALSE(SkinRequireUnicode(&NoWideInterface));
  KillTimer(nullptr, timer);
  EXPECT_EQ(std::vector<std::string>{ "This application requires an OS that supports Unicode." }, unicodeBoxes.texts);
}

// SetNarrow with length 15 takes only the first 15 characters and drops the trailing X. A
// 70000-character wide string is refused and leaves the length at 0. A null pointer is accepted
// and gives an empty string.
TEST(SkinUnicodeString, ConvertsBothWaysWithinItsLengths)
{
  CUnicodeString text(L"Dialog");
  EXPECT_STREQ("Dialog", text.GetNarrow());
  EXPECT_EQ(6, text.GetLength());
  EXPECT_TRUE(text.SetNarrow("MainShapeWindowX", 15));
  EXPECT_STREQ(L"MainShapeWindow", text.GetWide());
  std::wstring huge(70000, L'x');
  EXPECT_FALSE(text.SetWide(huge.c_str()));
  EXPECT_EQ(0, text.GetLength());
  EXPECT_TRUE(text.SetWide(nullptr));
  EXPECT_STREQ("", text.GetNarrow());
}

} // namespace
