// Saves pictures of windows painted from the test skin (build tree:
// tests/skin_screenshots/*.png) for a person to look at: a shaped window
// and a skinned dialog, a dialog with one skinned control of each kind
// beside a window with both skinned scroll bars, in its normal, hover and
// pressed looks, and a dialog whose list and common controls the engine
// skinned by kind. The other tests check the pixels in detail.
#include "skin/windows/window_test.h"

#include "common/test_paths.h"
#include "skin/ctrl/scroll_window.h"
#include "skin/ctrl/skin_animate_ctrl.h"
#include "skin/ctrl/skin_bars.h"
#include "skin/ctrl/skin_button.h"
#include "skin/ctrl/skin_combo_box.h"
#include "skin/ctrl/skin_date_time.h"
#include "skin/ctrl/skin_group_box.h"
#include "skin/ctrl/skin_header.h"
#include "skin/ctrl/skin_link_wnd.h"
#include "skin/ctrl/skin_list_box.h"
#include "skin/ctrl/skin_list_ctrl.h"
#include "skin/ctrl/skin_month_cal.h"
#include "skin/ctrl/skin_progress_bar.h"
#include "skin/ctrl/skin_rebar.h"
#include "skin/ctrl/skin_rich_edit.h"
#include "skin/ctrl/skin_scroll_bar.h"
#include "skin/ctrl/skin_slider.h"
#include "skin/ctrl/skin_static.h"
#include "skin/ctrl/skin_tab.h"
#include "skin/ctrl/skin_tool_bar.h"
#include "skin/ctrl/skin_tree_ctrl.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/image/dib_image.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/support/skin_test_support.h"

#include <commctrl.h>

#include <string>

// Pumps pending messages so windows finish painting, then copies the top-left width×height of the
// screen into a memory bitmap. The bitmap is taken out with DetachBitmap, read into CDibImage and
// deleted here; the picture is written as BMP and converted to PNG on the host.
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
  // mkdir -p creates the folder when absent and succeeds when it already exists.
  std::string folder = SKIN_SCREENSHOTS, stem = folder + "/" + name;
  RunOnHost("mkdir -p " + Quoted(folder));
  ASSERT_TRUE(WriteEncoded(picture, CDibImage::TypeBMP, stem + ".bmp"));
  // Conversion and removal are chained with &&, so the BMP stays when conversion fails.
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
  // Sets the erase brush on the window class, which every window of that class shares; the
  // invalidate with erase makes it paint.
  SetClassLongPtrW(back, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(backdrop));
  InvalidateRect(back, nullptr, TRUE);
  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 256, 118));
  HWND shaped = Track(CreateTestWindow(WS_POPUP | WS_CAPTION, 320, 40, 100, 100));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  // Activates the dialog so its caption paints in its active look.
  SetForegroundWindow(dialog);
  // RDW_FRAME repaints the non-client areas, where the skin draws captions and frames;
  // RDW_UPDATENOW paints before returning.
  for (HWND window : { back, dialog, shaped })
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpPending();

  Save("windows", 420, 220);
  // The shaped window took its picture's size and shows its call button;
  // the dialog's caption band is the skin's; the backdrop shows between.
  RECT shape = {}, frame = {}, client = {};
  GetWindowRect(shaped, &shape);
  // Created 100×100, the shaped window measures 80×60 after skinning.
  EXPECT_EQ(80, shape.right - shape.left);
  EXPECT_EQ(60, shape.bottom - shape.top);
  EXPECT_NE(RGB(235, 235, 235), ScreenPixel(ScreenPoint(shaped, 48, 36)));
  GetWindowRect(dialog, &frame);
  GetClientRect(dialog, &client);
  MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT *>(&client), 2);
  // Centred horizontally on the frame, and halfway between the window top and the client top,
  // which lies inside the caption band.
  const COLORREF caption = ScreenPixel(POINT{ (frame.left + frame.right) / 2, (frame.top + client.top) / 2 });
  EXPECT_NE(GetSysColor(COLOR_ACTIVECAPTION), caption);
  EXPECT_NE(GetSysColor(COLOR_INACTIVECAPTION), caption);
  // (300,200) lies outside the dialog, created at 20–276 by 20–138, and left of the shaped window
  // at 320, so only the backdrop shows there.
  EXPECT_EQ(RGB(235, 235, 235), ScreenPixel(POINT{ 300, 200 }));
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
  // The control is registered before its data is set and it is attached. If Attach returns null,
  // it is taken out of the registry again and the caller gets null.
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
  // Registers the progress, bar, up-down and other common classes these children use before any is
  // created.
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
  // Only the push button's attach is asserted, because its face colour is what the later pixel
  // checks read.
  ASSERT_NE(nullptr, Skin<CSkinButton>(owner, button, "Button"));
  HWND check = Child(dialog, L"BUTTON", L"Check", BS_AUTOCHECKBOX, RECT{ 90, 10, 170, 30 }, 2002);
  Skin<CSkinCheckBox>(owner, check, "CheckBox");
  HWND radio = Child(dialog, L"BUTTON", L"Radio", BS_AUTORADIOBUTTON, RECT{ 180, 10, 260, 30 }, 2003);
  // The radio uses the CheckBox object of the skin.
  Skin<CSkinRadio>(owner, radio, "CheckBox");
  HWND group = Child(dialog, L"BUTTON", L"Group", BS_GROUPBOX, RECT{ 270, 5, 390, 60 }, 2004);
  Skin<CSkinGroupBox>(owner, group, "GroupBox");
  HWND label = Child(dialog, L"STATIC", L"A skinned static", SS_LEFT, RECT{ 10, 45, 160, 65 }, 2005);
  Skin<CSkinStatic>(owner, label, "LabelLook");
  HWND slider = Child(dialog, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS, RECT{ 10, 75, 160, 100 }, 2006);
  Skin<CSkinSlider>(owner, slider, "SliderLook");
  HWND upright = Child(dialog, TRACKBAR_CLASSW, L"", TBS_VERT | TBS_NOTICKS, RECT{ 360, 150, 390, 240 }, 2012);
  // Position set before skinning, so the skinned slider starts with its thumb at 30.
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
  // Range 0–99, page 10, position 30: the thumb spans a tenth of the range and sits a third of the
  // way along the 90 scrollable steps.
  SCROLLINFO info = { sizeof info, SIF_ALL, 0, 99, 10, 30, 0 };
  SetScrollInfo(scroll, SB_CTL, &info, TRUE);
  Skin<CSkinScrollBar>(owner, scroll, "ScrollLook");
  HWND tools = Child(dialog, TOOLBARCLASSNAMEW, nullptr, CCS_NOPARENTALIGN | CCS_NORESIZE | TBSTYLE_FLAT,
                     RECT{ 10, 150, 200, 180 }, 2010);
  // TB_BUTTONSTRUCTSIZE must precede adding buttons.
  SendMessageW(tools, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // One 16×16 image; every button below uses image index 0.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
  HICON icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION));
  ImageList_AddIcon(images, icon);
  SendMessageW(tools, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  // The four buttons give plain, checked, disabled (state 0) and drop-down looks.
  TBBUTTON buttons[] = { { 0, 3001, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1 },
                         { 0, 3002, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1 },
                         { 0, 3003, 0, BTNS_BUTTON, {}, 0, -1 },
                         { 0, 3004, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, -1 } };
  SendMessageW(tools, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons));
  Skin<CSkinToolBar>(owner, tools, "ToolLook");
  // A zero rect is enough because the status bar sizes and places itself along the dialog's
  // bottom.
  HWND status = Child(dialog, STATUSCLASSNAMEW, L"Ready", 0, RECT{ 0, 0, 0, 0 }, 2011);
  // Two parts: the first ends at x = 150, and −1 runs the second to the right edge.
  int edges[] = { 150, -1 };
  SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"Registered"));
  Skin<CSkinStatusBar>(owner, status, "StatusLook");

  HWND scrolled = Track(CreateTestWindow(WS_POPUP | WS_BORDER | WS_HSCROLL | WS_VSCROLL, 440, 20, 180, 140));
  // The same SCROLLINFO fills both bars of the separate window; FALSE leaves the repaint to the
  // RedrawWindow below.
  SetScrollInfo(scrolled, SB_HORZ, &info, FALSE);
  SetScrollInfo(scrolled, SB_VERT, &info, FALSE);
  // Skins the window's own non-client scroll bars rather than a scroll bar control.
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

  // A real cursor move is needed for hover; PumpUntil pumps until the face changes, since the
  // hover look appears only after the mouse messages are handled.
  MoveMouse(ScreenPoint(button, 30, 12));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(face) == RGB(255, 255, 0); }));
  Save("controls-hover", 640, 300);

  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  // Left button down at the cursor position over the button; the matching release below returns
  // the button to its normal state before cleanup.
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

namespace {

// What the timer saw and did from inside the date-time picker's drop-down.
struct OpenPicker
{
  HWND picker = nullptr;
  HWND dialog = nullptr;
  CSkinAnimateCtrl * animation = nullptr;
  // Set by the timer while the drop-down is open; the test reads it after the send that opened it
  // returns.
  bool open = false;
};
OpenPicker openPicker;

// Runs once, since the timer kills itself first. DTM_GETMONTHCAL returns a handle only while the
// picker's calendar is open, so a non-zero result means it opened.
void CALLBACK PictureWhileOpen(HWND, UINT, UINT_PTR timer, DWORD)
{
  KillTimer(nullptr, timer);
  openPicker.open = SendMessageW(openPicker.picker, DTM_GETMONTHCAL, 0, 0) != 0;
  // A null window with RDW_ALLCHILDREN repaints the whole desktop, so every window is current for
  // the picture.
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The playing animation draws its next frame itself.
  int frame = openPicker.animation->GetCurrentFrame();
  // Waits up to 1000 ms for a frame change, so the picture shows the animation moving.
  PumpUntil([frame] { return openPicker.animation->GetCurrentFrame() != frame; }, 1000);
  // Saved from inside the drop-down's loop; a press elsewhere ends it.
  SaveScreenshot("attached-dialog", 800, 520);
  // Posted rather than sent, so the drop-down's loop handles it after this callback returns;
  // closing the calendar lets the test's send return.
  PostMessageW(openPicker.dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
}

// Every control here gets id 0, since each is found by its handle.
HWND Control(HWND dialog, const wchar_t * className, const wchar_t * text, DWORD style, RECT rect)
{
  return Child(dialog, className, text, style, rect, 0);
}

} // namespace

// Every list and common control of a dialog, skinned by the engine as they
// are created: lists with skinned scroll bars, edits, combo boxes (one
// dropped down), controls on a tab, a month calendar, a rebar, a link, an
// animation playing, and a date-time picker with its calendar open.
TEST_F(Screenshot, DialogWithItsControlsAttachedByKind)
{
  INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_LINK_CLASS |
                                                     ICC_COOL_CLASSES | ICC_ANIMATE_CLASS };
  InitCommonControlsEx(&classes);
  // Registers RichEdit20W; when loading fails the rich edit is skipped below and FreeLibrary is
  // not called.
  HMODULE richEdit = LoadLibraryW(L"riched20.dll");
  // Set before the children are created, so each is attached by kind as it is made.
  AutomaticControls = true;
  HBRUSH backdrop = CreateSolidBrush(RGB(235, 235, 235));
  HWND back = Track(CreateTestWindow(WS_POPUP, 0, 0, 800, 520));
  SetClassLongPtrW(back, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(backdrop));
  InvalidateRect(back, nullptr, TRUE);
  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 760, 380));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  CSkinWnd * owner = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, owner);

  HWND list = Control(dialog, L"LISTBOX", L"", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, RECT{ 10, 10, 150, 110 });
  HWND tree = Control(dialog, WC_TREEVIEWW, L"", WS_VSCROLL | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT,
                      RECT{ 160, 10, 300, 110 });
  HWND view = Control(dialog, WC_LISTVIEWW, L"", LVS_REPORT, RECT{ 310, 10, 500, 110 });
  // Twenty entries in the list and the tree give them more rows than their 100-pixel height shows.
  for (int i = 0; i < 20; ++i) {
    std::wstring text = L"Item " + std::to_wstring(i + 1);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    TVINSERTSTRUCTW node = {};
    node.hInsertAfter = TVI_LAST;
    node.item.mask = TVIF_TEXT;
    node.item.pszText = const_cast<wchar_t *>(text.c_str());
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&node));
  }
  // Two 80-pixel columns give the list view a header, which is checked below as its own skinned
  // child.
  for (int column = 0; column < 2; ++column) {
    LVCOLUMNW header = {};
    header.mask = LVCF_TEXT | LVCF_WIDTH;
    header.cx = 80;
    header.pszText = const_cast<wchar_t *>(column == 0 ? L"Number" : L"Name");
    SendMessageW(view, LVM_INSERTCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&header));
  }
  for (int row = 0; row < 12; ++row) {
    // Each row's text is 100 followed by the row number, from 1000 to 10011.
    std::wstring text = L"100" + std::to_wstring(row);
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<wchar_t *>(text.c_str());
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  HWND edit = Control(dialog, L"EDIT", L"An edit", ES_MULTILINE | WS_VSCROLL, RECT{ 610, 10, 750, 60 });
  HWND rich = Control(dialog, L"RichEdit20W", L"A rich edit", ES_MULTILINE, RECT{ 610, 65, 750, 110 });
  // The rich edit class may be missing, so it is skinned only when created, and then by hand with
  // RichLook.
  if (rich != nullptr)
    Skin<CSkinRichEdit>(owner, rich, "RichLook");
  HWND closed = Control(dialog, L"COMBOBOX", L"", CBS_DROPDOWN | WS_VSCROLL, RECT{ 10, 120, 150, 260 });
  HWND dropped = Control(dialog, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{ 160, 120, 300, 260 });
  for (HWND combo : { closed, dropped })
    for (const wchar_t * number : { L"1000", L"1001", L"555-0100" })
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
  // Both combos hold the same three strings; closed selects the first and dropped the second.
  SendMessageW(closed, CB_SETCURSEL, 0, 0);
  SendMessageW(dropped, CB_SETCURSEL, 1, 0);

  HWND tabs = Control(dialog, WC_TABCONTROLW, L"", 0, RECT{ 10, 160, 300, 300 });
  for (const wchar_t * title : { L"Calls", L"Contacts" }) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t *>(title);
    // Inserting at the current item count appends each tab.
    SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)),
                 reinterpret_cast<LPARAM>(&item));
  }
  // A static on the tab's area, used by the transparency check below.
  HWND onTab = Control(dialog, L"STATIC", L"On the tab", SS_LEFT, RECT{ 30, 200, 150, 230 });
  HWND button = Control(dialog, L"BUTTON", L"", BS_PUSHBUTTON, RECT{ 30, 240, 110, 264 });

  HWND picker = Control(dialog, DATETIMEPICK_CLASSW, L"", 0, RECT{ 610, 230, 750, 256 });
  HWND calendar = Control(dialog, MONTHCAL_CLASSW, L"", 0, RECT{ 310, 120, 600, 320 });
  RECT least = {};
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&least));
  // MCM_GETMINREQRECT gives the smallest size that shows a full month, and the calendar is resized
  // to it.
  SetWindowPos(calendar, nullptr, 0, 0, least.right, least.bottom, SWP_NOMOVE | SWP_NOZORDER);
  HWND rebar = Control(dialog, REBARCLASSNAMEW, L"", CCS_NORESIZE | CCS_NODIVIDER | RBS_VARHEIGHT,
                       RECT{ 610, 120, 750, 150 });
  REBARBANDINFOW band = {};
  // REBARBANDINFOW_V3_SIZE declares the struct at the size that holds the fields the mask uses.
  band.cbSize = REBARBANDINFOW_V3_SIZE;
  band.fMask = RBBIM_TEXT | RBBIM_SIZE | RBBIM_CHILDSIZE | RBBIM_STYLE;
  band.fStyle = RBBS_NOGRIPPER;
  band.lpText = const_cast<wchar_t *>(L"Band");
  band.cx = 120;
  band.cyMinChild = 24;
  // Index −1 appends the band.
  SendMessageW(rebar, RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band));
  HWND link = Control(dialog, WC_LINK, L"<a>www.example.test</a>", 0, RECT{ 610, 160, 750, 184 });
  // The markup in the text makes the link; the link is skinned by hand with LinkLook.
  Skin<CSkinLinkWnd>(owner, link, "LinkLook");
  HWND clip = Control(dialog, ANIMATE_CLASSW, L"", 0, RECT{ 610, 190, 650, 220 });

  // Attached by kind, each into the dialog's map.
  EXPECT_NE(nullptr, dynamic_cast<CSkinListBox *>(owner->FindChildControl(list)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinTreeCtrl *>(owner->FindChildControl(tree)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinListCtrl *>(owner->FindChildControl(view)));
  // The list view's header is attached too and enters the dialog's map as a grandchild.
  EXPECT_NE(nullptr, dynamic_cast<CSkinHeader *>(owner->FindChildControl(ListView_GetHeader(view))));
  // A plain EDIT gets a CSkinRichEdit, as the combo's edit does in the registry tests.
  EXPECT_NE(nullptr, dynamic_cast<CSkinRichEdit *>(owner->FindChildControl(edit)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinComboBox *>(owner->FindChildControl(closed)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinTab *>(owner->FindChildControl(tabs)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinStatic *>(owner->FindChildControl(onTab)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinButton *>(owner->FindChildControl(button)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinDateTime *>(owner->FindChildControl(picker)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinMonthCal *>(owner->FindChildControl(calendar)));
  EXPECT_NE(nullptr, dynamic_cast<CSkinRebar *>(owner->FindChildControl(rebar)));
  auto * animation = dynamic_cast<CSkinAnimateCtrl *>(owner->FindChildControl(clip));
  ASSERT_NE(nullptr, animation);
  // Opens the clip from resource 1 of the test module.
  ASSERT_EQ(1, SendMessageW(clip, ACM_OPENW, 0, LPARAM(1)));
  // A repeat count of −1 loops until ACM_STOP, and frames 0 to 0xFFFF play the whole clip.
  ASSERT_EQ(1, SendMessageW(clip, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF)));
  // Three frames drawn show the skinned control is playing.
  EXPECT_TRUE(PumpUntil([&] { return animation->GetCurrentFrame() >= 3; }));

  SetForegroundWindow(dialog);
  // Dropped before the repaint so the picture shows the open list.
  SendMessageW(dropped, CB_SHOWDROPDOWN, TRUE, 0);
  for (HWND window : { back, dialog })
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpPending();

  // The transparent static shows the tab's own pixels around its text.
  POINT onStatic = ScreenPoint(onTab, 115, 25), besideStatic = ScreenPoint(onTab, 125, 25);
  // The static spans 120×30. (115,25) is inside it past its short text, and (125,25) is just
  // outside on the tab, so equal pixels mean the static painted no background of its own there.
  EXPECT_EQ(ScreenPixel(besideStatic), ScreenPixel(onStatic));
  // The lists' scroll bars show the test skin's arrow and track. (The tree
  // view shows and hides its bar itself through the system's functions,
  // which only the interception hands to the skin.)
  for (HWND scrolled : { list, view }) {
    RECT client = {};
    GetClientRect(scrolled, &client);
    // Five pixels right of the client area is the vertical scroll bar in the non-client area: near
    // the top is the up arrow, halfway down the track.
    POINT arrow = { client.right + 5, 5 }, track = { client.right + 5, client.bottom / 2 };
    ClientToScreen(scrolled, &arrow);
    ClientToScreen(scrolled, &track);
    EXPECT_EQ(RGB(0, 0, 100), ScreenPixel(arrow));
    // The track only has to differ from the system scroll bar colour.
    EXPECT_NE(GetSysColor(COLOR_SCROLLBAR), ScreenPixel(track));
  }

  // The picker's own calendar, opened by a press on its drop button (sent:
  // a real click would close the open combo list first); the picture is
  // taken while it is open.
  openPicker = OpenPicker{ picker, dialog, animation, false };
  // The timer fires 300 ms later from inside the drop-down's modal loop, which the send below
  // enters.
  SetTimer(nullptr, 0, 300, PictureWhileOpen);
  RECT pickerClient = {};
  GetClientRect(picker, &pickerClient);
  // The press lands 9 pixels left of the client's right edge, on the drop button. SendMessageW
  // returns only after the calendar closes, so openPicker.open is already set when it is checked.
  SendMessageW(picker, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pickerClient.right - 9, pickerClient.bottom / 2));
  EXPECT_TRUE(openPicker.open);

  // The animation is stopped before the windows go.
  SendMessageW(clip, ACM_STOP, 0, 0);
  DestroyWindow(back);
  DeleteObject(backdrop);
  if (richEdit != nullptr)
    FreeLibrary(richEdit);
}
