/*
 * Exercises the skin library's drawing and system helpers against the real GDI and USER32 calls.
 * It covers the bitmap device context, rectangle fitting and right-to-left mirroring, monitor
 * rectangles, operating-system classes, temporary files, resource saving, tool-window parents and
 * month-calendar buttons. Each test makes its own screen DCs, windows and files and releases them
 * before it ends, so no state carries between tests.
 */
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/system/system_routines.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// DetachBitmap hands the bitmap out of the CBitmapDC so that it survives the object's destruction
// at the closing brace, and the pixel drawn beforehand must still be in it.
TEST(BitmapDC, DetachedBitmapOutlivesIt)
{
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap;
  {
    CBitmapDC dc(screen, 8, 4);
    ASSERT_NE(nullptr, dc.GetDC());
    SetPixel(dc, 1, 1, RGB(9, 8, 7));
    // From here the test owns the bitmap and must delete it itself; the emptied DC shows that the
    // wrapper keeps no hold on it.
    bitmap = dc.DetachBitmap();
    EXPECT_EQ(nullptr, dc.GetDC());
  }
  BITMAP facts;
  ASSERT_NE(0, GetObjectW(bitmap, sizeof facts, &facts));
  EXPECT_EQ(8, facts.bmWidth);
  HDC dc = CreateCompatibleDC(screen);
  // GetPixel reads a bitmap only through a DC it is selected into, and the old object is put back
  // before DeleteDC.
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(RGB(9, 8, 7), GetPixel(dc, 1, 1));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

// A rectangle is moved, not cut. The 200-wide one in 100-wide bounds keeps its width and only has
// its left edge brought to 0. The 10-high one reaching y 55 is shifted up 5 to span 40..50, and
// its left of 90 is untouched because its right edge of 100 already fits.
TEST(ScreenGeometry, FitsRectanglesInside)
{
  RECT bounds = { 0, 0, 100, 50 };
  RECT wide = { 30, 10, 230, 20 };
  SkinFitRectInside(&bounds, &wide);
  EXPECT_EQ(0, wide.left);
  EXPECT_EQ(200, wide.right);
  RECT off = { 90, 45, 100, 55 };
  SkinFitRectInside(&bounds, &off);
  EXPECT_EQ(90, off.left);
  EXPECT_EQ(40, off.top);
  EXPECT_EQ(50, off.bottom);
}

TEST(ScreenGeometry, MirrorsOnlyRightToLeftWindows)
{
  // Both windows span x 100..300, so mirroring about them maps x to 100 + 300 - x.
  HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND rtl = CreateWindowExW(WS_EX_LAYOUTRTL, L"STATIC", L"", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(nullptr, plain);
  ASSERT_NE(nullptr, rtl);
  int x = 120;
  // A left-to-right window yields null and leaves the coordinate as it was.
  EXPECT_EQ(nullptr, SkinMirrorX(plain, &x));
  EXPECT_EQ(120, x);
  EXPECT_EQ(&x, SkinMirrorX(rtl, &x));
  EXPECT_EQ(100 + 300 - 120, x);
  RECT rect = { 110, 0, 150, 10 };
  // Both edges are mirrored and swapped so left stays below right: 110..150 becomes 400-150 = 250
  // and 400-110 = 290.
  SkinMirrorRect(rtl, &rect);
  EXPECT_EQ(250, rect.left);
  EXPECT_EQ(290, rect.right);
  RECT monitor, work;
  SkinGetMonitorRect(plain, &monitor, FALSE);
  // TRUE asks for the work area, which can be no taller than a whole monitor.
  SkinGetMonitorRectFromPoint(10, 10, &work, TRUE);
  EXPECT_GT(monitor.right, monitor.left);
  EXPECT_LE(work.bottom - work.top, monitor.bottom - monitor.top);
  DestroyWindow(plain);
  DestroyWindow(rtl);
}

TEST(SystemRoutines, OperatingSystemClasses)
{
  // The first argument selects the 9x family. For NT, 5.0 and 5.1 have classes of their own, 4.x
  // is NT4 and 6.0 falls into the general NT class. For 9x, minor 10 is 98, minor 90 is Me and
  // minor 0 is the generic class.
  EXPECT_EQ(SkinOs2000, SkinOsClassOf(false, 5, 0));
  EXPECT_EQ(SkinOsXP, SkinOsClassOf(false, 5, 1));
  EXPECT_EQ(SkinOsNT, SkinOsClassOf(false, 6, 0));
  EXPECT_EQ(SkinOsNT4, SkinOsClassOf(false, 4, 0));
  EXPECT_EQ(SkinOs98, SkinOsClassOf(true, 4, 10));
  EXPECT_EQ(SkinOsMe, SkinOsClassOf(true, 4, 90));
  EXPECT_EQ(SkinOs9x, SkinOsClassOf(true, 4, 0));
  EXPECT_EQ(SkinOsNT, SkinGetOsVersion());  // Wine reports 6.1
}

struct FoundResource
{
  const wchar_t * name;
  wchar_t buffer[64];
};

// Enumeration callback that keeps only the first name. Returning FALSE ends the enumeration at
// once. An integer identifier is kept as it stands, and a string name is copied, truncated to 63
// characters plus its terminator.
BOOL WINAPI FirstResource(HMODULE, LPCWSTR, LPWSTR resource, LONG_PTR param)
{
  auto * result = reinterpret_cast<FoundResource *>(param);
  if (IS_INTRESOURCE(resource)) {
    result->name = resource;
  }
  else {
    lstrcpynW(result->buffer, resource, 64);
    result->name = result->buffer;
  }
  return FALSE;
}

TEST(SystemRoutines, TemporaryFilesAndResources)
{
  wchar_t path[MAX_PATH + 8];
  // The name given back ends in ".AVI", and the same name without that extension must already
  // exist as a file. Both are deleted at the end.
  SkinMakeTempFileName(path, L"SM$$TEMP.AVI", L"C:", L"AVI");
  std::wstring name = path;
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(L".AVI", name.substr(name.size() - 4));
  std::wstring unique = name.substr(0, name.size() - 4);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(unique.c_str()));

  // A bitmap resource of the system, written out byte for byte.
  HMODULE user = GetModuleHandleW(L"user32.dll");
  FoundResource found = { nullptr, {} };
  // Type 2 is the bitmap resource type.
  EnumResourceNamesW(user, MAKEINTRESOURCEW(2), FirstResource, reinterpret_cast<LONG_PTR>(&found));
  ASSERT_NE(nullptr, found.name);
  // SkinSaveResourceToFile gives 1 when the file is written and 0 when the resource cannot be
  // found.
  EXPECT_EQ(1, SkinSaveResourceToFile(path, user, found.name, MAKEINTRESOURCEW(2)));
  HRSRC resource = FindResourceW(user, found.name, MAKEINTRESOURCEW(2));
  WIN32_FILE_ATTRIBUTE_DATA facts;
  ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &facts));
  EXPECT_EQ(SizeofResource(user, resource), facts.nFileSizeLow);
  EXPECT_EQ(0, SkinSaveResourceToFile(path, user, L"NO SUCH RESOURCE", MAKEINTRESOURCEW(2)));
  DeleteFileW(path);
  DeleteFileW(unique.c_str());
}

// A popup with the tool-window style and a thick frame counts as a tool-window parent.
TEST(SystemRoutines, ToolWindowParentsAndMonthCalendarButtons)
{
  HWND tool = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_THICKFRAME, 0, 0, 50, 50, nullptr,
                              nullptr, nullptr, nullptr);
  EXPECT_EQ(1, SkinIsToolWindowParent(tool));
  DestroyWindow(tool);

  INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_DATE_CLASSES };
  InitCommonControlsEx(&classes);
  HWND calendar = CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_POPUP | WS_VISIBLE, 0, 0, 250, 200, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(nullptr, calendar);
  RECT minimum;
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&minimum));
  // Sized to the minimum rectangle the calendar reports, so that the navigation buttons lie where
  // the lookup expects them.
  SetWindowPos(calendar, nullptr, 0, 0, minimum.right, minimum.bottom, SWP_NOZORDER);
  RECT previous, next;
  EXPECT_EQ(1, SkinFindMonthCalButtons(calendar, &previous, &next));
  EXPECT_FALSE(IsRectEmpty(&previous));
  EXPECT_FALSE(IsRectEmpty(&next));
  // The previous button must lie wholly to the left of the next one.
  EXPECT_LT(previous.right, next.left);
  DestroyWindow(calendar);
}

} // namespace
