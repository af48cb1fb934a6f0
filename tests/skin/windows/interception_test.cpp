#include "skin/windows/window_test.h"

#include "common/child_program.h"
#include "common/test_paths.h"
#include "skin/hook/user32_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/support/skin_test_support.h"
#include "skin/system/system_routines.h"

#include <cstring>
#include <string>

namespace {

// The window test skin with a system-colour table: entry n is n × 0x010101
// for the first five, 0x0000FF for COLOR_WINDOW (5).
std::wstring SkinWithColorTable()
{
  std::string folder = MakeWorkFolder("colortable");
  std::string source = std::string(SKIN_FIXTURES) + "/windows";
  std::string packed = folder + "/colors.smf";
  std::string table = "object SysColorTable \\\"Colors\\\"\\n  entry0 0x00000000\\n  entry1 0x00010101\\n"
                      "  entry2 0x00020202\\n  entry3 0x00030303\\n  entry4 0x00040404\\n  entry5 0x000000FF\\nend";
  EXPECT_EQ(0, RunOnHost("cp " + Quoted(source) + "/*.bmp " + Quoted(folder) + " && { cat " +
                         Quoted(source + "/skin.txt") + "; printf \"" + table + "\\n\"; } > " +
                         Quoted(folder + "/skin.txt") + " && " + SKIN_PACKER + " pack " + Quoted(folder) + " " +
                         Quoted(packed)));
  std::string path = WindowsPath(packed);
  return std::wstring(path.begin(), path.end());
}

using Interception = SkinnedTest;

// Wine's default version is a newer NT system: the product redirects
// nothing there, and the system colours stay the system's even with a skin
// that carries its own.
TEST_F(Interception, NothingIsRedirectedUnderWinesDefaultVersion)
{
  ASSERT_EQ(1, SkinGetOsVersion());
  EXPECT_EQ(0, SkinInstallUser32Hooks());
  EXPECT_EQ(0, SkinRemoveUser32Hooks());
  DWORD window = GetSysColor(COLOR_WINDOW);
  HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
  ASSERT_EQ(1, SkinOpenFile(SkinWithColorTable().c_str()));
  EXPECT_EQ(window, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(brush, GetSysColorBrush(COLOR_WINDOW));
}

// The 32-bit mechanisms, each in the child program run as a system of its
// class: import tables patched on 98 and Me, the functions redirected in
// place on NT 4 to XP.
TEST_F(Interception, OlderSystemsRedirectTheColourAndScrollFunctions)
{
  if (sizeof(void *) != 4)
    GTEST_SKIP() << "the interception is 32-bit code";
  const std::wstring wideSkin = SkinWithColorTable();
  const std::string skin(wideSkin.begin(), wideSkin.end());
  const std::string child = WindowsPath(SKIN_INTERCEPTION_CHILD);
  const char * const key = "Software\\Wine\\AppDefaults\\skin_interception_child.exe";
  const struct
  {
    const char * version;
    int osClass;
  } systems[] = { { "win98", SkinOs98 }, { "winme", SkinOsMe }, { "nt40", SkinOsNT4 }, { "winxp", SkinOsXP } };
  for (const auto & system : systems) {
    HKEY versionKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                             &versionKey, nullptr));
    RegSetValueExA(versionKey, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(system.version),
                   DWORD(strlen(system.version) + 1));
    RegCloseKey(versionKey);
    const DWORD exitCode =
      RunChildProgram("\"" + child + "\" \"" + skin + "\" " + std::to_string(system.osClass));
    EXPECT_EQ(0u, exitCode) << system.version << ": the check at this line of interception_child.cpp failed";
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, key);
}

// What the redirected colour functions answer.
TEST_F(Interception, SkinsColourTableAnswersEveryIndex)
{
  COLORREF color = 0;
  HBRUSH brush = nullptr;
  EXPECT_FALSE(SkinSkinnedSysColor(COLOR_WINDOW, &color, &brush)) << "the test skin has no table";
  ASSERT_EQ(1, SkinOpenFile(SkinWithColorTable().c_str()));
  ASSERT_TRUE(SkinSkinnedSysColor(COLOR_WINDOW, &color, &brush));
  EXPECT_EQ(COLORREF(0x0000FF), color);
  LOGBRUSH look = {};
  ASSERT_NE(0, GetObjectW(brush, sizeof look, &look));
  EXPECT_EQ(COLORREF(0x0000FF), look.lbColor);
  ASSERT_TRUE(SkinSkinnedSysColor(3, &color, nullptr));
  EXPECT_EQ(COLORREF(0x030303), color);
  HBRUSH first = nullptr;
  SkinSkinnedSysColor(0, nullptr, &first);
  for (int beyond : { 31, 40 }) {
    ASSERT_TRUE(SkinSkinnedSysColor(beyond, &color, &brush));
    EXPECT_EQ(COLORREF(0), color) << "entry 0 beyond the system colours";
    EXPECT_EQ(first, brush);
  }
}

} // namespace
