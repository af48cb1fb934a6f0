// Saves pictures of windows painted from the test skin (build tree:
// tests/skin_screenshots/*.png) for a person to look at: a shaped window
// and a skinned dialog, and a dialog with one skinned control of each kind
// beside a window with both skinned scroll bars, in its normal, hover and
// pressed looks. The other tests check the pixels in detail.
#include "skin/windows/window_test.h"

#include "skin/ctrl/scroll_window.h"
#include "skin/ctrl/skin_bars.h"
#include "skin/ctrl/skin_button.h"
#include "skin/ctrl/skin_group_box.h"
#include "skin/ctrl/skin_progress_bar.h"
#include "skin/ctrl/skin_scroll_bar.h"
#include "skin/ctrl/skin_slider.h"
#include "skin/ctrl/skin_static.h"
#include "skin/ctrl/skin_tool_bar.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/image/dib_image.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/support/skin_test_support.h"

#include <commctrl.h>

#include <string>

void SaveScreenshot(const char * name, int width, int height)
{
  PumpPending();
  HDC screen = GetDC(nullptr);
  CBitmapDC copy(screen, width, height);
  BitBlt(copy, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  ReleaseDC(nullptr, screen);
  HBITMAP bitmap = copy.DetachBitmap();
  CDibImage picture;
  picture.CreateFromHBITMAP(bitmap);
  DeleteObject(bitmap);
  std::string folder = SKIN_SCREENSHOTS, stem = folder + "/" + name;
  RunOnHost("mkdir -p " + Quoted(folder));
  ASSERT_TRUE(WriteEncoded(picture, CDibImage::TypeBMP, stem + ".bmp"));
  EXPECT_EQ(0, RunOnHost(std::string(ImageConvert) + " " + Quoted(stem + ".bmp") + " " + Quoted(stem + ".png") +
                         " && rm " + Quoted(stem + ".bmp")));
}

namespace {

class Screenshot : public SkinnedTest
{
  protected:
    static void Save(const char * name, int width, int height) { SaveScreenshot(name, width, height); }
};

TEST_F(Screenshot, ShapedWindowAndDialog)
{
  HBRUSH backdrop = CreateSolidBrush(RGB(235, 235, 235));
  HWND back = Track(CreateTestWindow(WS_POPUP, 0, 0, 420, 220));
  SetClassLongPtrW(back, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(backdrop));
  InvalidateRect(back, nullptr, TRUE);
  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 256, 118));
  HWND shaped = Track(CreateTestWindow(WS_POPUP | WS_CAPTION, 320, 40, 100, 100));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  SetForegroundWindow(dialog);
  for (HWND window : { back, dialog, shaped })
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpPending();

  Save("windows", 420, 220);
  DestroyWindow(back);
  DeleteObject(backdrop);
}

HWND Child(HWND dialog, const wchar_t * className, const wchar_t * text, DWORD style, RECT rect, int id)
{
  return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, dialog, reinterpret_cast<HMENU>(INT_PTR(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// Skins a child as the registry will, with the named object of the test skin.
template <class Control>
Control * Skin(CSkinWnd * owner, HWND child, const char * look)
{
  auto * control = new Control(owner);
  SkinGetWndMan().AddWindow(control, child);
  control->SetSkinData(SkinGetWndMan().GetSkinDataMan()->FindObject(look));
  if (control->Attach(child) == nullptr) {
    SkinGetWndMan().RemoveWindow(child, false);
    return nullptr;
  }
  return control;
}

TEST_F(Screenshot, EveryControlInItsNormalHoverAndPressedLooks)
{
  INITCOMMONCONTROLSEX classes = { sizeof classes,
                                   ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_WIN95_CLASSES };
  InitCommonControlsEx(&classes);
  HBRUSH backdrop = CreateSolidBrush(RGB(235, 235, 235));
  HWND back = Track(CreateTestWindow(WS_POPUP, 0, 0, 640, 300));
  SetClassLongPtrW(back, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(backdrop));
  InvalidateRect(back, nullptr, TRUE);
  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 400, 250));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  CSkinWnd * owner = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, owner);

  HWND button = Child(dialog, L"BUTTON", L"", BS_PUSHBUTTON, RECT{ 10, 10, 80, 34 }, 2001);
  ASSERT_NE(nullptr, Skin<CSkinButton>(owner, button, "Button"));
  HWND check = Child(dialog, L"BUTTON", L"Check", BS_AUTOCHECKBOX, RECT{ 90, 10, 170, 30 }, 2002);
  Skin<CSkinCheckBox>(owner, check, "CheckBox");
  HWND radio = Child(dialog, L"BUTTON", L"Radio", BS_AUTORADIOBUTTON, RECT{ 180, 10, 260, 30 }, 2003);
  Skin<CSkinRadio>(owner, radio, "CheckBox");
  HWND group = Child(dialog, L"BUTTON", L"Group", BS_GROUPBOX, RECT{ 270, 5, 390, 60 }, 2004);
  Skin<CSkinGroupBox>(owner, group, "GroupBox");
  HWND label = Child(dialog, L"STATIC", L"A skinned static", SS_LEFT, RECT{ 10, 45, 160, 65 }, 2005);
  Skin<CSkinStatic>(owner, label, "LabelLook");
  HWND slider = Child(dialog, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS, RECT{ 10, 75, 160, 100 }, 2006);
  Skin<CSkinSlider>(owner, slider, "SliderLook");
  HWND upright = Child(dialog, TRACKBAR_CLASSW, L"", TBS_VERT | TBS_NOTICKS, RECT{ 360, 150, 390, 240 }, 2012);
  SendMessageW(upright, TBM_SETPOS, TRUE, 30);
  Skin<CSkinSlider>(owner, upright, "SliderLook");
  HWND rising = Child(dialog, PROGRESS_CLASSW, L"", PBS_VERTICAL, RECT{ 330, 150, 350, 240 }, 2013);
  SendMessageW(rising, PBM_SETPOS, 40, 0);
  Skin<CSkinProgressBar>(owner, rising, "ProgressLook");
  HWND across = Child(dialog, UPDOWN_CLASSW, L"", UDS_HORZ, RECT{ 250, 150, 310, 170 }, 2014);
  Skin<CSkinSpin>(owner, across, "SpinLook");
  HWND spin = Child(dialog, UPDOWN_CLASSW, L"", 0, RECT{ 170, 70, 190, 110 }, 2007);
  Skin<CSkinSpin>(owner, spin, "SpinLook");
  HWND progress = Child(dialog, PROGRESS_CLASSW, L"", 0, RECT{ 200, 75, 390, 95 }, 2008);
  SendMessageW(progress, PBM_SETPOS, 60, 0);
  Skin<CSkinProgressBar>(owner, progress, "ProgressLook");
  HWND scroll = Child(dialog, L"SCROLLBAR", L"", SBS_HORZ, RECT{ 10, 120, 390, 137 }, 2009);
  SCROLLINFO info = { sizeof info, SIF_ALL, 0, 99, 10, 30, 0 };
  SetScrollInfo(scroll, SB_CTL, &info, TRUE);
  Skin<CSkinScrollBar>(owner, scroll, "ScrollLook");
  HWND tools = Child(dialog, TOOLBARCLASSNAMEW, nullptr, CCS_NOPARENTALIGN | CCS_NORESIZE | TBSTYLE_FLAT,
                     RECT{ 10, 150, 200, 180 }, 2010);
  SendMessageW(tools, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
  HICON icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION));
  ImageList_AddIcon(images, icon);
  SendMessageW(tools, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  TBBUTTON buttons[] = { { 0, 3001, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1 },
                         { 0, 3002, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1 },
                         { 0, 3003, 0, BTNS_BUTTON, {}, 0, -1 },
                         { 0, 3004, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, -1 } };
  SendMessageW(tools, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons));
  Skin<CSkinToolBar>(owner, tools, "ToolLook");
  HWND status = Child(dialog, STATUSCLASSNAMEW, L"Ready", 0, RECT{ 0, 0, 0, 0 }, 2011);
  int edges[] = { 150, -1 };
  SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Registered"));
  Skin<CSkinStatusBar>(owner, status, "StatusLook");

  HWND scrolled = Track(CreateTestWindow(WS_POPUP | WS_BORDER | WS_HSCROLL | WS_VSCROLL, 440, 20, 180, 140));
  SetScrollInfo(scrolled, SB_HORZ, &info, FALSE);
  SetScrollInfo(scrolled, SB_VERT, &info, FALSE);
  ASSERT_EQ(1, SkinInitScrollBars(scrolled));
  SetForegroundWindow(dialog);
  SetFocus(slider);  // the push button unfocused shows its normal face
  for (HWND window : { back, dialog, scrolled })
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpPending();

  // One pixel tells the state: the push button's faces are flat colours.
  POINT face = ScreenPoint(button, 4, 4);
  EXPECT_EQ(RGB(0, 0, 255), ScreenPixel(face));
  EXPECT_EQ(RGB(0, 150, 0), ScreenPixel(ScreenPoint(progress, 20, 10)));
  Save("controls-normal", 640, 300);

  MoveMouse(ScreenPoint(button, 30, 12));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(face) == RGB(255, 255, 0); }));
  Save("controls-hover", 640, 300);

  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &input, sizeof input);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(face) == RGB(0, 255, 255); }));
  Save("controls-pressed", 640, 300);
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
  PumpPending();

  DestroyWindow(scrolled);
  ImageList_Destroy(images);
  DestroyWindow(back);
  DeleteObject(backdrop);
}

} // namespace
