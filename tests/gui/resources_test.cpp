/*
 * Checks the resources built into the test's own module. Each dialog template is created with a
 * popup as parent, and its caption, its size in dialog units and its controls, by id and window
 * class, are compared with a table. The second test loads the main icon at three sizes, two more
 * icons, the cursor, the bitmaps, the accelerators, the tray menu, a string and the logo file, and
 * checks their sizes or contents.
 */
#include "gui/resource.h"

#include "common/test_paths.h"
#include "gui/gui_test_support.h"
#include "pbase/core/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
  // Returning FALSE leaves every message to the default dialog handling; only the created controls
  // matter here.
  return FALSE;
}

std::wstring ClassOf(HWND window)
{
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // Lower-casing lets the table ignore how the system capitalises class names, so "Button" becomes
  // "button".
  return CharLowerW(name);
}

// The dialog's client size in dialog units.
SIZE SizeInUnits(HWND dialog)
{
  RECT client = {};
  GetClientRect(dialog, &client);
  // MapDialogRect turns 4 × 8 dialog units into pixels, the average character cell. A
  // 442-pixel-wide client with 8-pixel cells gives 442 * 4 / 8 = 221 units.
  RECT unit = { 0, 0, 4, 8 };
  MapDialogRect(dialog, &unit);
  // Integer division rounds down, which is why the size checks allow a difference of 1.
  return { client.right * 4 / unit.right, client.bottom * 8 / unit.bottom };
}

struct Control
{
  int id;
  const wchar_t * className;
};

struct TemplateCase
{
  int id;
  const wchar_t * caption;
  SIZE size;  // 0 × 0 when the layout is free
  std::vector<Control> controls;
};

// Class names as ClassOf reports them, in lower case.
const wchar_t Button[] = L"button";
const wchar_t Edit[] = L"edit";
const wchar_t Static[] = L"static";
const wchar_t Combo[] = L"combobox";
const wchar_t List[] = L"listbox";

} // namespace

TEST(ResourcesTest, EveryDialogTemplateHoldsItsControls)
{
  // IDD_MAIN and the Audio page have free layouts, so only their captions and controls are
  // checked. The trackbar class is written in lower case to match ClassOf.
  const TemplateCase templates[] = {
    { IDD_MAIN, L"Varnel", { 0, 0 },
      { { IDC_NUMBER_BOX, Combo }, { 50000, Button }, { 50009, Button }, { IDC_STAR, Button }, { IDC_HASH, Button },
        { IDC_CALL, Button }, { IDC_CANCEL_CALL, Button }, { IDC_SETUP, Button }, { IDC_QUICK_DIAL, Button },
        { IDC_HISTORY, Button }, { IDC_INFO, Button }, { 50041, Button }, { IDC_DELETE_DIGIT, Button },
        { IDC_MICROPHONE_VOLUME, L"msctls_trackbar32" }, { IDC_SPEAKER_VOLUME, L"msctls_trackbar32" },
        { IDC_STATUS_FRAME, Button }, { IDC_LEFT_DECORATION, Static }, { IDC_RIGHT_DECORATION, Static },
        { IDC_LOGO, Static }, { IDC_DETAILED_STATUS, Static }, { IDC_STATUS_LINE, Static },
        { IDC_APP_NAME, Static } } },
    { 107, L"Network", { 221, 154 }, { { 224, Button }, { 225, Button }, { 226, Button }, { 227, Edit },
                                       { 218, Edit }, { 223, Edit }, { 1113, Button }, { 1112, Button } } },
    { 108, L"Audio", { 0, 0 }, { { 228, Combo }, { 229, Combo }, { 1078, Button }, { 230, Edit }, { 231, Edit },
                                 { 232, Edit }, { 233, Edit }, { 1101, Button }, { 1107, Static }, { 1108, Static },
                                 { 1053, Button } } },
    { 111, L"Trace", { 221, 151 }, { { 235, Button }, { 236, Edit }, { 237, Edit }, { 245, Button }, { 238, Button },
                                     { 244, Button }, { 1054, Static }, { 1055, Static } } },
    { 112, L"Quick Dial", { 118, 300 }, { { 1031, Button }, { 1034, Button }, { 1043, Button }, { 1045, Button },
                                          { 1047, Button }, { 1048, Button } } },
    { 113, L"Quick Dial Edit", { 172, 87 }, { { 1121, Static }, { 1056, Combo }, { 1119, Static }, { 1046, Edit },
                                              { 1120, Static }, { 1044, Edit }, { 1032, Button }, { 1057, Button },
                                              { 1033, Button }, { IDCANCEL, Button } } },
    { 114, L"Settings", { 220, 207 }, { { 1060, Edit }, { 209, Edit }, { 213, Button }, { 224, Button }, { 228, Combo },
                                        { 229, Combo }, { 1078, Button }, { 1101, Button }, { 1107, Static },
                                        { 1108, Static }, { 1100, Static }, { 1099, Static }, { 1063, Static },
                                        { 1073, Static }, { 1111, Button }, { 1147, Static }, { 1061, Edit } } },
    { 136, L"About", { 220, 121 }, { { 1097, Static }, { 1098, Static }, { 1132, Static }, { 1134, Static } } },
    { IDD_LOGIN, L"Login", { 189, 102 }, { { IDC_LOGIN_GROUP, Button }, { IDC_ACCOUNT_LABEL, Static },
                                           { IDC_ACCOUNT, Edit }, { IDC_PASSWORD_LABEL, Static },
                                           { IDC_PASSWORD, Edit }, { IDC_REMEMBER_ACCOUNT, Button },
                                           { IDOK, Button }, { IDCANCEL, Button } } },
    { 259, L"SIP", { 221, 255 }, { { 1092, Combo }, { 1070, Button }, { 1071, Edit }, { 1076, Edit }, { 1077, Edit },
                                   { 1074, Button }, { 1075, Edit }, { 208, Edit }, { 209, Edit }, { 213, Button },
                                   { 1069, Button }, { 1073, Static }, { 1122, Static } } },
    { 260, L"Skin", { 221, 194 }, { { 204, List }, { 203, Static }, { 1130, Button }, { 1131, Static } } },
    { 261, L"Language", { 221, 194 }, { { 1133, List }, { 203, Static } } },
    { 262, L"Other", { 221, 204 }, { { 1135, Button }, { 1136, Button }, { 1140, Button }, { 1141, Button },
                                     { 1142, Button }, { 1143, Button }, { 1139, Button }, { 1144, Button },
                                     { 1145, Button }, { 1146, Button } } },
    { IDD_MINIMIZE, L"Closing application", { 242, 141 },
      { { IDC_MINIMIZE_TEXT1, Static }, { IDC_MINIMIZE_TEXT2, Static }, { IDC_MINIMIZE_TEXT3, Static },
        { IDC_REMEMBER_CHOICE, Button }, { IDOK, Button }, { IDCANCEL, Button } } },
  };
  // The host has no WS_VISIBLE, so it is never shown; it only gives the dialogs a parent.
  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
  for (const TemplateCase & test : templates) {
    SCOPED_TRACE(test.id);
    // Templates come from the test executable itself, so the resources must be linked into it.
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(test.id), host, &PlainDialog, 0);
    ASSERT_NE(nullptr, dialog);
    wchar_t caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    EXPECT_STREQ(test.caption, caption);
    // A zero width marks a free layout and skips the size check.
    if (test.size.cx != 0) {
      SIZE size = SizeInUnits(dialog);
      EXPECT_NEAR(test.size.cx, size.cx, 1);
      EXPECT_NEAR(test.size.cy, size.cy, 1);
    }
    for (const Control & control : test.controls) {
      HWND item = GetDlgItem(dialog, control.id);
      // The id is streamed, so a failure names the control.
      ASSERT_NE(nullptr, item) << control.id;
      EXPECT_EQ(std::wstring(control.className), ClassOf(item)) << control.id;
    }
    DestroyWindow(dialog);
  }
  DestroyWindow(host);
}

TEST(ResourcesTest, IconsCursorPicturesMenuAcceleratorsAndStrings)
{
  HINSTANCE module = GetModuleHandleW(nullptr);
  // Each size is requested explicitly; the colour bitmap's width shows an icon of that size was
  // produced.
  for (int size : { 48, 32, 16 }) {
    HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, 0));
    ASSERT_NE(nullptr, icon) << size;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour = {};
    // GetIconInfo creates the colour and mask bitmaps, which the caller must delete.
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(size, colour.bmWidth);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  EXPECT_NE(nullptr, LoadIconW(module, MAKEINTRESOURCEW(IDI_CALL)));
  EXPECT_NE(nullptr, LoadIconW(module, MAKEINTRESOURCEW(IDI_HANGUP)));
  EXPECT_NE(nullptr, LoadCursorW(module, MAKEINTRESOURCEW(IDC_HAND_CURSOR)));
  for (int id : { IDB_LEFT_DECORATION, IDB_RIGHT_DECORATION, IDB_TRAY_PICTURE }) {
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    EXPECT_NE(nullptr, bitmap) << id;
    DeleteObject(bitmap);
  }
  HACCEL accelerators = LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(nullptr, accelerators);
  // With a null buffer the call returns the number of entries, so a positive count means the table
  // is not empty.
  EXPECT_GT(CopyAcceleratorTableW(accelerators, nullptr, 0), 0);

  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_TRAY_MENU));
  ASSERT_NE(nullptr, menu);
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(nullptr, popup);
  // The 0 at position 2 is the separator, whose item id reads as 0.
  const UINT items[] = { ID_TRAY_SHOW, ID_TRAY_SETTINGS, 0, ID_TRAY_EXIT };
  ASSERT_EQ(4, GetMenuItemCount(popup));
  for (int position = 0; position < 4; ++position)
    EXPECT_EQ(items[position], GetMenuItemID(popup, position));
  DestroyMenu(menu);

  wchar_t text[32] = {};
  LoadStringW(module, IDS_SETTINGS, text, 32);
  EXPECT_STREQ(L"Settings", text);

  // The logo is read from a host file through its Z: path, not from the module's resources.
  HBITMAP logo = static_cast<HBITMAP>(LoadImageA(nullptr, WindowsPathOf(GUI_LOGO_FILE).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(nullptr, logo);
  BITMAP description = {};
  GetObjectW(logo, sizeof description, &description);
  EXPECT_EQ(163, description.bmWidth);
  EXPECT_EQ(48, description.bmHeight);
  DeleteObject(logo);
}
