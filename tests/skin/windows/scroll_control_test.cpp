/*
 * Tests the skinned wrappers for list boxes, combo boxes, tree views, list views and edit
 * controls. Each one is attached to a child of a skinned test dialog, and the tests check that it
 * installs skinned scroll bars, colours, borders and button looks from a named skin object, and
 * that owner-drawn or unsupported styles stay unskinned. Child subclasses each new window with
 * LoggingProc, so the tests can count LVM_SCROLL messages that reach the control's own procedure.
 * Adopt then wraps the window the way the window manager would. SetUp saves the engine's OS class
 * and TearDown restores it, so tests that switch classes don't affect later ones.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/scroll_window.h"
#include "skin/ctrl/skin_combo_box.h"
#include "skin/ctrl/skin_list_box.h"
#include "skin/ctrl/skin_list_ctrl.h"
#include "skin/ctrl/skin_rich_edit.h"
#include "skin/ctrl/skin_tree_ctrl.h"
#include "skin/data/list_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/system/system_routines.h"

#include <richedit.h>

#include <map>

namespace {

// A captioned modal-frame popup, so the dialog has a non-client frame for the skin to draw.
const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Colours the test skin's objects are expected to produce. The tests compare against these, so
// they must equal what the skin fixture specifies.
const COLORREF ListColor = 0x00204060, ListText = 0x00F0F0F0, TreeColor = 0x00103050, TreeText = 0x00E0E0E0,
               TreeLines = 0x00008080, ListViewColor = 0x00305070, ListViewText = 0x00D0D0D0,
               EditColor = 0x00405060, EditText = 0x00C0C0C0, ReadOnlyColor = 0x00506070, RichColor = 0x00605040;
const COLORREF ComboColor = 0x00708090, FocusColor = 0x00A0B0C0, DisabledColor = 0x00304050,
               DisabledText = 0x00606060;
// Cells of the test skin's picture: the border image, and the combo button's
// normal, pressed and hot images.
const COLORREF BorderColor = RGB(0, 0, 200), ButtonNormal = RGB(0, 0, 100), ButtonPressed = RGB(150, 150, 150),
               ButtonHot = RGB(0, 75, 0);

// What reached a control's own procedure: the last list-view scroll.
struct OwnLog
{
  // The procedure the control had before LoggingProc replaced it; every message is forwarded to
  // it.
  WNDPROC own;
  // How many LVM_SCROLL messages reached the control, and the lParam of the last one, which is the
  // vertical scroll amount.
  int scrolls;
  LPARAM scrolledBy;
};
// A function-local static, keyed by window handle. SetUp clears it so entries from an earlier test
// whose handle is reused don't carry over.
std::map<HWND, OwnLog> & Logs()
{
  static std::map<HWND, OwnLog> logs;
  return logs;
}

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Child stores the entry before installing this procedure, so the lookup finds the saved
  // original procedure.
  OwnLog & log = Logs()[window];
  if (message == LVM_SCROLL) {
    ++log.scrolls;
    log.scrolledBy = lParam;
  }
  // Every message goes on to the original procedure, so the control behaves normally while being
  // observed.
  return CallWindowProcW(log.own, window, message, wParam, lParam);
}

class ScrollControl : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      osClass = SkinEngineOsClass();
      // The list-view and tree-view classes must be registered before any WC_LISTVIEWW or
      // WC_TREEVIEWW child is created.
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES };
      InitCommonControlsEx(&classes);
      Logs().clear();
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 300, 200));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      // The dialog's skin window becomes the owner passed to every control that Adopt creates.
      owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
      PumpPending();
    }
    void TearDown() override
    {
      SkinSetEngineOsClass(osClass);
      SkinnedTest::TearDown();
    }

    // Creates a visible 160x100 child at (10,10) with control ID 1100 and, by default, a client
    // edge. It is subclassed before Adopt runs, so the skin's subclass sits above LoggingProc;
    // removing the skin therefore leaves LoggingProc in place.
    HWND Child(const wchar_t * className, DWORD style, DWORD exStyle = WS_EX_CLIENTEDGE)
    {
      HWND child = CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, 160, 100, dialog,
                                   reinterpret_cast<HMENU>(INT_PTR(1100)), GetModuleHandleW(nullptr), nullptr);
      Logs()[child] = OwnLog{ reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)), 0, 0 };
      SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LoggingProc));
      return child;
    }

    // Skins the child as the registry will; null when it stayed unskinned.
    template <class Control>
    Control * Adopt(HWND child, const char * look)
    {
      // Registers the control with the manager before attaching, matching the registry's order.
      // When Attach refuses the window (owner-drawn styles in these tests), the registration is
      // undone so the window stays plain and unknown to the manager.
      auto * control = new Control(owner);
      SkinGetWndMan().AddWindow(control, child);
      control->SetSkinData(Skin()->FindObject(look));
      if (control->Attach(child) == nullptr) {
        SkinGetWndMan().RemoveWindow(child, false);
        return nullptr;
      }
      PumpPending();
      return control;
    }

    static CSkinDataMan * Skin() { return SkinGetWndMan().GetSkinDataMan(); }

    // SkinnedMaximum reads nMax from the skinned bar's own state and OwnMaximum reads it from the
    // system. Comparing the two shows whether the skinned bar followed the control.
    static int SkinnedMaximum(HWND window, int bar)
    {
      SCROLLINFO info = FullInfo();
      SkinGetScrollInfo(window, bar, &info);
      return info.nMax;
    }
    static int OwnMaximum(HWND window, int bar)
    {
      SCROLLINFO info = FullInfo();
      GetScrollInfo(window, bar, &info);
      return info.nMax;
    }
    static SCROLLINFO FullInfo()
    {
      // SIF_ALL so every field is filled in; only nMax is used.
      SCROLLINFO info = {};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      return info;
    }

    HWND dialog = nullptr;
    CSkinWnd * owner = nullptr;
    int osClass = 0;
};

TEST_F(ScrollControl, ListBoxGetsSkinnedBarsColoursAndBorderUntilDetached)
{
  HWND list = Child(L"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT);
  CSkinListBox * control = Adopt<CSkinListBox>(list, "ListLook");
  ASSERT_NE(nullptr, control);
  // IsScrollControl answers 1 for a list box.
  EXPECT_EQ(1, control->IsScrollControl());

  // The bars took their sizes from the skin's scroll-bar object.
  ASSERT_TRUE(control->AreScrollBarsInstalled());
  ASSERT_TRUE(SkinHasScrollBarState(list));
  // Both bars are checked even though the list only has WS_VSCROLL. The sizes of 10 and the
  // FlatHot style come from the skin's scroll-bar object.
  for (int bar : { SB_HORZ, SB_VERT }) {
    const SkinScrollBar * one = SkinGetScrollBar(list, bar);
    EXPECT_EQ(10, one->arrowLength);
    EXPECT_EQ(10, one->thickness);
    EXPECT_EQ(10u, one->minThumbSize);
    EXPECT_EQ(uint32_t(SkinScrollBar::FlatHot), one->style);
  }

  // The list's background comes from the colour answer the dialog reflects.
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  PumpPending();
  RECT client = {};
  GetClientRect(list, &client);
  // The centre of the client area, converted to screen coordinates for ScreenPixel.
  POINT inside = { client.right / 2, client.bottom / 2 };
  ClientToScreen(list, &inside);
  EXPECT_EQ(ListColor, ScreenPixel(inside));
  EXPECT_EQ(BorderColor, ScreenPixel(ScreenPoint(list, 0, 0)));

  // Detaching removes the skinned bar state and unwinds the skin's subclass, so LoggingProc is the
  // window procedure again.
  SkinGetWndMan().RemoveWindow(list, false);
  EXPECT_FALSE(SkinHasScrollBarState(list));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&LoggingProc), GetWindowLongPtrW(list, GWLP_WNDPROC));
}

TEST_F(ScrollControl, ObjectWithoutBorderImageLeavesTheUsualBorder)
{
  HWND list = Child(L"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT);
  ASSERT_NE(nullptr, Adopt<CSkinListBox>(list, "PlainListLook"));
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  PumpPending();
  // The corner pixel only has to differ from the border image's colour; the system's own edge is
  // not checked exactly.
  EXPECT_NE(BorderColor, ScreenPixel(ScreenPoint(list, 0, 0)));
}

TEST_F(ScrollControl, OwnerDrawnListBoxStaysPlainButTheComboListIsSkinned)
{
  HWND ownerDrawn = Child(L"LISTBOX", WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  // An owner-drawn list box is refused, and the failed Adopt leaves no registration behind.
  EXPECT_EQ(nullptr, Adopt<CSkinListBox>(ownerDrawn, "ListLook"));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(ownerDrawn));

  HWND combo = Child(L"COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0);
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  // The combo's drop-down list is reached through GetComboBoxInfo. It is skinned even though the
  // combo itself is owner-drawn, and it knows it belongs to a combo.
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  ASSERT_NE(nullptr, info.hwndList);
  CSkinListBox * list = Adopt<CSkinListBox>(info.hwndList, "ListLook");
  ASSERT_NE(nullptr, list);
  EXPECT_TRUE(list->IsComboList());
  SkinGetWndMan().RemoveWindow(info.hwndList, false);
}

// On classes 3 and 4 the control's own scroll changes are copied into the
// skinned bars; elsewhere they are not (the interception carries them).
TEST_F(ScrollControl, SkinnedBarsFollowTheListOnlyOnClassesThreeAndFour)
{
  struct Case { int osClass; bool follows; };
  // For each OS class a fresh list gets 40 items. The system maximum becomes 39 (items 0 to 39).
  // On SkinOs98 and SkinOsMe the skinned maximum must follow to 39; on the other two it must keep
  // the value it had before.
  for (Case one : { Case{ SkinOsNT, false }, Case{ SkinOs98, true }, Case{ SkinOsMe, true }, Case{ SkinOsXP, false } }) {
    SCOPED_TRACE(one.osClass);
    SkinSetEngineOsClass(one.osClass);
    HWND list = Child(L"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT);
    ASSERT_NE(nullptr, Adopt<CSkinListBox>(list, "ListLook"));
    int before = SkinnedMaximum(list, SB_VERT);
    for (int item = 0; item < 40; ++item)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
    PumpPending();
    ASSERT_EQ(39, OwnMaximum(list, SB_VERT));
    EXPECT_EQ(one.follows ? 39 : before, SkinnedMaximum(list, SB_VERT));
    SkinGetWndMan().RemoveWindow(list, false);
    // Each case destroys its list so the next case's child, with the same ID and place, is the
    // only one.
    DestroyWindow(list);
  }
}

TEST_F(ScrollControl, TreeViewTakesTheSkinColoursAndFollowsARereskin)
{
  HWND tree = Child(WC_TREEVIEWW, TVS_HASLINES);
  CSkinTreeCtrl * control = Adopt<CSkinTreeCtrl>(tree, "TreeLook");
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(TreeColor, COLORREF(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)));
  EXPECT_EQ(TreeText, COLORREF(SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0)));
  EXPECT_EQ(TreeLines, COLORREF(SendMessageW(tree, TVM_GETLINECOLOR, 0, 0)));

  // Switching the skin object on an attached tree reapplies its colours without detaching and
  // reattaching.
  control->SetSkinData(Skin()->FindObject("EditLook"));
  PumpPending();
  EXPECT_EQ(EditColor, COLORREF(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)));
  EXPECT_EQ(EditText, COLORREF(SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0)));
  SkinGetWndMan().RemoveWindow(tree, false);
}

TEST_F(ScrollControl, ListViewTakesTheSkinColoursUnlessOwnerDrawn)
{
  HWND view = Child(WC_LISTVIEWW, LVS_REPORT);
  ASSERT_NE(nullptr, Adopt<CSkinListCtrl>(view, "ListViewLook"));
  EXPECT_EQ(ListViewColor, COLORREF(SendMessageW(view, LVM_GETBKCOLOR, 0, 0)));
  // The text background is given the same colour as the view background.
  EXPECT_EQ(ListViewColor, COLORREF(SendMessageW(view, LVM_GETTEXTBKCOLOR, 0, 0)));
  EXPECT_EQ(ListViewText, COLORREF(SendMessageW(view, LVM_GETTEXTCOLOR, 0, 0)));
  SkinGetWndMan().RemoveWindow(view, false);

  HWND ownerDrawn = Child(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDRAWFIXED);
  // An owner-drawn report view is refused.
  EXPECT_EQ(nullptr, Adopt<CSkinListCtrl>(ownerDrawn, "ListViewLook"));
}

// Dragging the thumb scrolls the list at once, by lines of 16 pixels in
// report and list views and by pixels in icon views.
TEST_F(ScrollControl, ListViewThumbDragScrollsByTheViewsUnit)
{
  struct Case { DWORD view; int osClass; int scrolls; LPARAM by; };
  // Thumb position 3 from the top gives, on SkinOs98, one LVM_SCROLL of 3 lines × 16 = 48 pixels
  // in report view and 3 pixels in icon view. On SkinOsNT no LVM_SCROLL reaches the control at
  // all.
  for (Case one : { Case{ LVS_REPORT, SkinOs98, 1, 48 }, Case{ LVS_ICON, SkinOs98, 1, 3 },
                    Case{ LVS_REPORT, SkinOsNT, 0, 0 } }) {
    SCOPED_TRACE(testing::Message() << one.view << " " << one.osClass);
    SkinSetEngineOsClass(one.osClass);
    HWND view = Child(WC_LISTVIEWW, one.view);
    ASSERT_NE(nullptr, Adopt<CSkinListCtrl>(view, "ListViewLook"));
    // WM_VSCROLL goes through the skin's subclass first; any LVM_SCROLL it produces is recorded by
    // LoggingProc below it.
    SendMessageW(view, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
    EXPECT_EQ(one.scrolls, Logs()[view].scrolls);
    EXPECT_EQ(one.by, Logs()[view].scrolledBy);
    SkinGetWndMan().RemoveWindow(view, false);
    DestroyWindow(view);
  }
}

TEST_F(ScrollControl, EditAnswersTheOwnersColourQuestionsFromTheSkin)
{
  HWND edit = Child(L"EDIT", ES_MULTILINE | WS_VSCROLL);
  CSkinRichEdit * control = Adopt<CSkinRichEdit>(edit, "EditLook");
  ASSERT_NE(nullptr, control);

  // A memory DC lets the test read back the background and text colours that the handlers set on
  // it.
  HDC dc = CreateCompatibleDC(nullptr);
  // Reads a brush's colour through its LOGBRUSH.
  auto brushColor = [](HBRUSH brush) {
    LOGBRUSH look = {};
    GetObjectW(brush, sizeof look, &look);
    return look.lbColor;
  };
  EXPECT_EQ(EditColor, brushColor(control->OnCtlColorEdit(dc)));
  EXPECT_EQ(EditColor, GetBkColor(dc));
  EXPECT_EQ(EditText, GetTextColor(dc));
  // The static-colour answer uses the read-only colour for the background and keeps the edit's
  // text colour.
  EXPECT_EQ(ReadOnlyColor, brushColor(control->OnCtlColorStatic(dc)));
  EXPECT_EQ(ReadOnlyColor, GetBkColor(dc));
  EXPECT_EQ(EditText, GetTextColor(dc));
  DeleteDC(dc);
  SkinGetWndMan().RemoveWindow(edit, false);
}

// Only a rich-edit object sets the rich edit's own background colour.
TEST_F(ScrollControl, RichEditObjectSetsTheRichEditBackground)
{
  // Loading riched20.dll registers RICHEDIT_CLASSW so the child can be created.
  ASSERT_NE(nullptr, LoadLibraryW(L"riched20.dll"));
  HWND rich = Child(RICHEDIT_CLASSW, ES_MULTILINE);
  ASSERT_NE(nullptr, Adopt<CSkinRichEdit>(rich, "RichLook"));
  // EM_SETBKGNDCOLOR returns the previous background colour, so setting RichColor reveals the
  // colour the skin had set.
  EXPECT_EQ(RichColor, COLORREF(SendMessageW(rich, EM_SETBKGNDCOLOR, 0, LPARAM(RichColor))));
  SkinGetWndMan().RemoveWindow(rich, false);

  HWND plain = Child(RICHEDIT_CLASSW, ES_MULTILINE);
  ASSERT_NE(nullptr, Adopt<CSkinRichEdit>(plain, "EditLook"));
  // Under EditLook the rich edit's own background was not set to the edit colour.
  EXPECT_NE(EditColor, COLORREF(SendMessageW(plain, EM_SETBKGNDCOLOR, 0, LPARAM(RichColor))));
  SkinGetWndMan().RemoveWindow(plain, false);
}

class ComboBox : public ScrollControl
{
  protected:
    void SetUp() override
    {
      ScrollControl::SetUp();
      // A drop-down-list combo with two strings and no client edge, skinned with ComboLook for
      // every test in this fixture.
      combo = Child(L"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0);
      for (const wchar_t * item : { L"one", L"two" })
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      control = Adopt<CSkinComboBox>(combo, "ComboLook");
      ASSERT_NE(nullptr, control);
    }
    void TearDown() override
    {
      // The combo is unregistered before the base TearDown restores the OS class.
      SkinGetWndMan().RemoveWindow(combo, false);
      ScrollControl::TearDown();
    }

    // Repaints the combo, then reads the screen pixel at client coordinates (x, y).
    COLORREF At(int x, int y)
    {
      RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      PumpPending();
      POINT point = { x, y };
      ClientToScreen(combo, &point);
      return ScreenPixel(point);
    }
    COLORREF ButtonPixel()
    {
      RECT button = control->GetButtonRect();
      // The centre of the skinned button's rectangle.
      return At((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    }
    // Inside the frame, between the text and the button.
    COLORREF GapPixel()
    {
      RECT text = control->GetTextRect();
      return At(text.right + 1, (text.top + text.bottom) / 2);
    }

    HWND combo = nullptr;
    CSkinComboBox * control = nullptr;
};

TEST_F(ComboBox, PaintsFrameFillFocusAndButtonFromTheSkin)
{
  // With no client edge, the skin's frame is drawn so that client (0,0) shows the border image.
  EXPECT_EQ(BorderColor, At(0, 0));
  EXPECT_EQ(ComboColor, GapPixel());
  EXPECT_EQ(ButtonNormal, ButtonPixel());
  RECT text = control->GetTextRect();
  EXPECT_EQ(ComboColor, At(text.left + 1, text.top + 1));

  SetFocus(combo);
  EXPECT_EQ(FocusColor, At(text.left + 1, text.top + 1));

  // A disabled combo: disabled fill and the normal button for the missing
  // disabled image.
  SetFocus(dialog);
  EnableWindow(combo, FALSE);
  EXPECT_EQ(DisabledColor, GapPixel());
  EXPECT_EQ(DisabledColor, At(text.left + 1, text.top + 1));
  EXPECT_EQ(ButtonNormal, ButtonPixel());
}

TEST_F(ComboBox, ButtonTurnsHotPressedAndNormalAgain)
{
  RECT button = control->GetButtonRect();
  LPARAM onButton = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  SendMessageW(combo, WM_MOUSEMOVE, 0, onButton);
  EXPECT_EQ(int(CSkinComboBox::ButtonHover), control->GetButtonState());
  EXPECT_EQ(ButtonHot, ButtonPixel());

  // (2,2) lies off the button, so moving there ends the hot state.
  SendMessageW(combo, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(int(CSkinComboBox::ButtonNormal), control->GetButtonState()) << "off the button the hot look ends";

  SendMessageW(combo, WM_MOUSEMOVE, 0, onButton);
  // Leaving the window also drops the hot state, even from over the button.
  SendMessageW(combo, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(int(CSkinComboBox::ButtonNormal), control->GetButtonState());

  SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, onButton);
  EXPECT_EQ(int(CSkinComboBox::ButtonPressed), control->GetButtonState());
  EXPECT_EQ(ButtonPressed, ButtonPixel());
  SendMessageW(combo, WM_LBUTTONUP, 0, onButton);
  EXPECT_EQ(int(CSkinComboBox::ButtonNormal), control->GetButtonState());
  // Closes any drop-down the press may have opened.
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboBox, EditAndListPartsTakeTheSkinColours)
{
  auto brushColor = [](LRESULT brush) {
    LOGBRUSH look = {};
    GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof look, &look);
    return look.lbColor;
  };
  HDC dc = CreateCompatibleDC(nullptr);
  // Sends each colour message to the combo with the memory DC, as a child part would, and returns
  // the brush it answers with.
  auto ask = [&](UINT message) { return SendMessageW(combo, message, reinterpret_cast<WPARAM>(dc), 0); };
  EXPECT_EQ(ComboColor, brushColor(ask(WM_CTLCOLOREDIT)));
  EXPECT_EQ(ComboColor, GetBkColor(dc));
  // The same DC is reused, so the text colour read next is the one set by the list-box answer.
  EXPECT_EQ(DisabledColor, brushColor(ask(WM_CTLCOLORLISTBOX)));
  EXPECT_EQ(DisabledText, GetTextColor(dc));
  EnableWindow(combo, FALSE);
  // Once disabled, the edit answer switches to the disabled fill and text.
  EXPECT_EQ(DisabledColor, brushColor(ask(WM_CTLCOLOREDIT)));
  EXPECT_EQ(DisabledText, GetTextColor(dc));
  DeleteDC(dc);
}

TEST_F(ComboBox, SimpleAndVariableOwnerDrawnCombosStayPlain)
{
  struct Case { DWORD style; bool skinned; };
  // Simple and variable-height owner-drawn combos are refused, while fixed owner-drawn and
  // drop-down combos are skinned. For the skinned ones, IsOwnerDraw must match CBS_OWNERDRAWFIXED.
  for (Case one : { Case{ CBS_SIMPLE, false }, Case{ CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, false },
                    Case{ CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, true }, Case{ CBS_DROPDOWN, true } }) {
    SCOPED_TRACE(one.style);
    HWND other = Child(L"COMBOBOX", one.style, 0);
    CSkinComboBox * skinned = Adopt<CSkinComboBox>(other, "ComboLook");
    EXPECT_EQ(one.skinned, skinned != nullptr);
    // Only accepted combos need removing; a refused Adopt has already undone its registration.
    if (skinned != nullptr) {
      EXPECT_EQ((one.style & CBS_OWNERDRAWFIXED) != 0, skinned->IsOwnerDraw());
      SkinGetWndMan().RemoveWindow(other, false);
    }
  }
}

} // namespace
