/*
 * Tests skinned controls inside a skinned test dialog. The first group covers font lending and
 * return, placement from the owner's skin object, refusal by the parent, destruction, clipping,
 * hover and tooltips. The later groups cover buttons, check boxes, radios, group boxes, statics,
 * status, control and tool bars, sliders, spins, progress bars and scroll bars. Each child is made
 * with CreateWindowExW and skinned through Adopt, which registers it, gives it skin data and
 * attaches it, removing the registration again when Attach fails. Many checks drive real input
 * (SendInput, MoveMouse, PressKey) and read colours off the screen, so the dialog must be in front
 * and uncovered.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/skin_button.h"
#include "skin/ctrl/skin_control.h"
#include "skin/ctrl/skin_bars.h"
#include "skin/ctrl/skin_group_box.h"
#include "skin/ctrl/skin_progress_bar.h"
#include "skin/ctrl/skin_scroll_bar.h"
#include "skin/ctrl/skin_slider.h"
#include "skin/ctrl/skin_static.h"
#include "skin/ctrl/skin_tool_bar.h"
#include "skin/data/control_data.h"
#include "skin/data/list_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_tooltip.h"

#include <map>

namespace {

// A popup with caption and modal frame, the dialog these tests attach "Dialog" to.
const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// The single colour PaintedControl fills with, so a pixel shows whose drawing reached the screen.
const COLORREF Painted = RGB(255, 0, 0);
const int LabelId = 1001, ProgressId = 1002, PlainId = 1003;

// A control that paints itself in one colour and counts its hover turns.
class PaintedControl : public CSkinControl
{
  public:
    using CSkinControl::CSkinControl;

    // Fills the whole client area with Painted in place of the control's own drawing, so a Painted
    // pixel proves the skinned paint path ran.
    void Paint(HDC dc) override
    {
      RECT client = {};
      GetClientRect(window, &client);
      HBRUSH brush = CreateSolidBrush(Painted);
      FillRect(dc, &client, brush);
      DeleteObject(brush);
    }
    // Counts each hover start and end, then passes it on so the base behaviour still runs.
    void OnHoverStart() override { ++hoverStarts; CSkinControl::OnHoverStart(); }
    void OnHoverEnd() override { ++hoverEnds; CSkinControl::OnHoverEnd(); }

    int hoverStarts = 0;
    int hoverEnds = 0;
};

// What reached a control's own procedure from the engine.
struct ControlLog
{
  // The procedure the window had before Subclass replaced it; every logged message is passed on to
  // it.
  WNDPROC own;
  // How many WM_SETFONT messages reached the window after it was subclassed.
  int setFont;
  // The redraw flag, the low word of lParam, of the last WM_SETFONT.
  WPARAM lastRedraw;
};
std::map<HWND, ControlLog> & Logs()
{
  // A function-local static shared by all tests and keyed by window handle, so SetUp clears it.
  static std::map<HWND, ControlLog> logs;
  return logs;
}

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // operator[] creates an entry for a window that has none, so the log is found by handle alone.
  ControlLog & log = Logs()[window];
  if (message == WM_SETFONT) {
    ++log.setFont;
    // WM_SETFONT carries its redraw flag in the low word of lParam.
    log.lastRedraw = LOWORD(lParam);
  }
  return CallWindowProcW(log.own, window, message, wParam, lParam);
}

LRESULT CALLBACK RefusingParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // Answering 1 to the pre-skin query is what the refusal test expects to stop the skin; every
  // other message goes to the dialog's saved procedure.
  if (message == SkinMsgPreSkinQuery)
    return 1;
  return CallWindowProcW(Logs()[window].own, window, message, wParam, lParam);
}

HWND Subclass(HWND window, WNDPROC procedure)
{
  // Saves the current procedure before replacing it and starts the counters at zero, so only
  // messages after this point are counted.
  Logs()[window] = ControlLog{ reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)), 0, 0 };
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  return window;
}

// The tooltip seam: a plain visible window that records being hidden.
class FakeTooltip : public SkinTooltipWindow
{
  public:
    // Wraps a real visible window so the mouse can be moved onto it; it records the owner, the
    // shown text and how many times it was hidden.
    explicit FakeTooltip(HWND window) : window(window) {}
    HWND GetHandle() const override { return window; }
    CSkinObject * GetOwner() const override { return owner; }
    void SetOwner(CSkinObject * object) override { owner = object; }
    CSkinData * SetSkinData(CSkinData *) override { return nullptr; }
    void ShowText(const std::wstring & text, const POINT *) override { shown = text; }
    void Hide() override { ++hidden; }

    HWND window;
    CSkinObject * owner = nullptr;
    std::wstring shown;
    int hidden = 0;
};

class SkinnedControl : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      // The progress, bar (tool bar, status bar, trackbar, tooltip) and up-down classes are
      // registered before any child is made.
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS };
      InitCommonControlsEx(&classes);
      // Window handles can be reused between tests, so entries from an earlier test must not carry
      // over.
      Logs().clear();
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
      // The control's own font; the tests check that it is saved while the skin lends its font and
      // given back on removal.
      ownFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
      PumpPending();
    }
    void TearDown() override
    {
      // FakeTooltip objects are locals of the test bodies and are already destroyed, so the
      // library must stop pointing at them before the base tear-down runs.
      SkinSetTooltipWnd(nullptr);
      SkinnedTest::TearDown();
      DeleteObject(ownFont);
    }

    HWND Child(const wchar_t * className, int id, DWORD style = 0)
    {
      // Each child made here starts at 5,5, 60 by 20, with the text Label; attaching is expected
      // to move it to its skin object's place.
      HWND child = CreateWindowExW(0, className, L"Label", WS_CHILD | WS_VISIBLE | style, 5, 5, 60, 20, dialog,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
      // The own font is set before subclassing, so this WM_SETFONT is not counted and setFont
      // counts only the engine's.
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(ownFont), FALSE);
      return Subclass(child, LoggingProc);
    }

    // Skins the child as the registry will: registered, given the kind's
    // default object, attached. Null when it stayed unskinned.
    PaintedControl * Attach(HWND child, uint32_t kind, CSkinData * fallback = nullptr)
    {
      return Adopt(new PaintedControl(owner, kind), child, fallback);
    }

    template <class Control>
    Control * Adopt(Control * control, HWND child, CSkinData * fallback)
    {
      // Registration comes first, then skin data (the fallback, else the "Static" object), then
      // Attach. When Attach returns null the registration is removed again, so no half-skinned
      // entry stays behind.
      SkinGetWndMan().AddWindow(control, child);
      control->SetSkinData(fallback != nullptr ? fallback : Skin()->FindObject("Static"));
      if (control->Attach(child) == nullptr) {
        SkinGetWndMan().RemoveWindow(child, false);
        return nullptr;
      }
      // Lets pending messages from the attach run before the test looks.
      PumpPending();
      return control;
    }

    // The skin data of the skin the manager currently holds.
    static CSkinDataMan * Skin() { return SkinGetWndMan().GetSkinDataMan(); }
    static HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)); }

    HWND dialog = nullptr;
    CSkinWnd * owner = nullptr;
    HFONT ownFont = nullptr;
};

TEST_F(SkinnedControl, TakesPlaceAndFontFromItsObjectInTheOwnerAndGivesTheFontBack)
{
  HWND label = Child(L"STATIC", LabelId);
  PaintedControl * control = Attach(label, SkinKindStatic);
  ASSERT_NE(nullptr, control);
  // The label's id finds its own object, DialogLabel, in the owner's skin in place of the "Static"
  // default.
  EXPECT_STREQ("DialogLabel", control->GetSkinName());

  // Worked: the window moves from 5,5 at 60 by 20 to its object's 20,40 at 100 by 20, measured in
  // dialog client coordinates.
  RECT rect = {};
  GetWindowRect(label, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&rect), 2);
  EXPECT_EQ(20, rect.left);
  EXPECT_EQ(40, rect.top);
  EXPECT_EQ(100, rect.right - rect.left);
  EXPECT_EQ(20, rect.bottom - rect.top);

  // The save request came first, so the control's own font is kept.
  const ControlLog & log = Logs()[label];
  // Exactly one WM_SETFONT came from the engine, with redraw 0.
  EXPECT_EQ(1, log.setFont);
  EXPECT_EQ(0u, log.lastRedraw) << "a placed control is repainted by the move";
  EXPECT_EQ(ownFont, control->GetSavedFont());
  // The label now carries the font its skin object lends.
  EXPECT_EQ(static_cast<CControlSkinData *>(control->GetSkinData())->GetFont(), FontOf(label));

  // Painted through the control's own drawing, not the static's.
  EXPECT_EQ(Painted, ScreenPixel(ScreenPoint(label, 50, 10)));

  // Re-skinning lends the font again and keeps the control's own saved.
  control->SetSkinData(Skin()->FindObject("Static"));
  PumpPending();
  // The second lending is a second WM_SETFONT, and the saved font is still the own one, not the
  // font lent the first time.
  EXPECT_EQ(2, Logs()[label].setFont);
  EXPECT_EQ(ownFont, control->GetSavedFont());

  // Removal gives the own font back with redraw 1 and puts LoggingProc back as the window
  // procedure.
  SkinGetWndMan().RemoveWindow(label, false);
  EXPECT_EQ(ownFont, FontOf(label));
  EXPECT_EQ(1u, Logs()[label].lastRedraw) << "given back with a redraw";
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&LoggingProc), GetWindowLongPtrW(label, GWLP_WNDPROC));
}

TEST_F(SkinnedControl, ObjectWithoutFontFlagGivesTheOwnFontBackWithoutRedraw)
{
  // A local object with fontFlag 1 and created resources lends its font; it must outlive the
  // control, so the window is removed before the test returns.
  CStaticSkinData lending;
  lending.fontFlag = 1;
  lending.CreateResources();
  HWND plain = Child(L"STATIC", PlainId);
  PaintedControl * control = Attach(plain, SkinKindStatic, &lending);
  ASSERT_NE(nullptr, control);
  // PlainId has no object of its own in the owner, so the fallback passed in stays as the
  // control's data.
  EXPECT_EQ(&lending, control->GetSkinData()) << "no object of its own in the owner: the default stays";
  EXPECT_EQ(lending.GetFont(), FontOf(plain));
  // This font is lent with redraw 1, unlike the placed label, which is repainted by its move.
  EXPECT_EQ(1u, Logs()[plain].lastRedraw);

  // Switching to the Static object gives the own font back with redraw 0 and drops the saved font.
  control->SetSkinData(Skin()->FindObject("Static"));
  PumpPending();
  EXPECT_EQ(ownFont, FontOf(plain));
  EXPECT_EQ(0u, Logs()[plain].lastRedraw);
  EXPECT_EQ(nullptr, control->GetSavedFont());
  SkinGetWndMan().RemoveWindow(plain, false);
}

TEST_F(SkinnedControl, ControlsWithoutTextNeverGetAFont)
{
  // The progress bar has its own object with the font flag, yet the test expects it to receive no
  // WM_SETFONT at any point, removal included.
  HWND progress = Child(PROGRESS_CLASSW, ProgressId);
  PaintedControl * control = Attach(progress, SkinKindProgressBar);
  ASSERT_NE(nullptr, control);
  EXPECT_STREQ("DialogProgress", control->GetSkinName()) << "its object has the font flag";
  control->SetSkinData(Skin()->FindObject("Static"));
  PumpPending();
  EXPECT_EQ(nullptr, control->GetSavedFont());
  SkinGetWndMan().RemoveWindow(progress, false);
  EXPECT_EQ(0, Logs()[progress].setFont);
}

TEST_F(SkinnedControl, ParentCanRefuseTheSkin)
{
  // The dialog now answers the pre-skin query with 1; its old procedure is saved in Logs and
  // restored at the end.
  Subclass(dialog, RefusingParentProc);
  HWND label = Child(L"STATIC", LabelId);
  // Attach is refused and Adopt removes the registration, so the window procedure and the font
  // stay untouched.
  EXPECT_EQ(nullptr, Attach(label, SkinKindStatic));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&LoggingProc), GetWindowLongPtrW(label, GWLP_WNDPROC));
  EXPECT_EQ(ownFont, FontOf(label));
  EXPECT_EQ(0, Logs()[label].setFont);
  // Restores the dialog's own procedure so the fixture tears down an ordinary skinned dialog.
  SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Logs()[dialog].own));
}

TEST_F(SkinnedControl, DestroyedControlLeavesTheRegistryAndItsOwner)
{
  HWND label = Child(L"STATIC", LabelId);
  ASSERT_NE(nullptr, Attach(label, SkinKindStatic));
  // Destroying the window alone, without RemoveWindow, is expected to drop the control from the
  // registry and leave the dialog's entry.
  DestroyWindow(label);
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(label));
  EXPECT_NE(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
}

TEST_F(SkinnedControl, PaintsOnlyInsideItsWindowRegion)
{
  HWND label = Child(L"STATIC", LabelId);
  ASSERT_NE(nullptr, Attach(label, SkinKindStatic));
  // The region covers only x 0..50 of the now 100-wide control; after SetWindowRgn the system owns
  // the region handle.
  SetWindowRgn(label, CreateRectRgn(0, 0, 50, 20), TRUE);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpPending();
  EXPECT_EQ(Painted, ScreenPixel(ScreenPoint(label, 10, 10)));
  // x 80 lies outside the region, so the control's Painted fill must not appear there.
  EXPECT_NE(Painted, ScreenPixel(ScreenPoint(label, 80, 10)));
}

TEST_F(SkinnedControl, HoverFollowsTheMouseAndTheTooltipSurvivesAMoveOntoIt)
{
  // The fake tooltip's window sits at 500,500, 60 by 30; the point (520, 510) used below lies
  // inside it.
  HWND tipWindow = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 500, 500, 60, 30));
  FakeTooltip tooltip(tipWindow);
  SkinSetTooltipWnd(&tooltip);
  // SS_NOTIFY makes the static take mouse input; without it a static lets the mouse through to its
  // parent.
  HWND label = Child(L"STATIC", LabelId, SS_NOTIFY);
  PaintedControl * control = Attach(label, SkinKindStatic);
  ASSERT_NE(nullptr, control);
  control->SetTooltipText(L"Calls");
  // The dialog is brought to the front so that real mouse moves reach it.
  SetForegroundWindow(dialog);

  MoveMouse(ScreenPoint(label, 30, 10));
  // PumpUntil pumps while polling; the hover starts only once the real move has arrived.
  ASSERT_TRUE(PumpUntil([&] { return control->IsHovered(); }));
  // A second move inside the same control belongs to the same visit.
  MoveMouse(ScreenPoint(label, 40, 12));
  PumpPending();
  EXPECT_EQ(1, control->hoverStarts) << "one start per visit";
  EXPECT_EQ(L"Calls", tooltip.shown);
  EXPECT_EQ(control, tooltip.owner);

  // Onto the visible tooltip: the hover ends, the tooltip stays.
  MoveMouse(POINT{ 520, 510 });
  ASSERT_TRUE(PumpUntil([&] { return !control->IsHovered(); }));
  EXPECT_EQ(1, control->hoverEnds);
  EXPECT_EQ(0, tooltip.hidden);

  // Anywhere else: hidden.
  MoveMouse(ScreenPoint(label, 30, 10));
  ASSERT_TRUE(PumpUntil([&] { return control->IsHovered(); }));
  // (5, 700) lies in neither the label nor the tooltip window, so the hover ends and the tooltip
  // is hidden once.
  MoveMouse(POINT{ 5, 700 });
  ASSERT_TRUE(PumpUntil([&] { return !control->IsHovered(); }));
  EXPECT_EQ(2, control->hoverEnds);
  EXPECT_EQ(1, tooltip.hidden);
}

// The test skin's button face colours, one for each state.
const COLORREF FaceNormal = RGB(0, 0, 255), FaceHover = RGB(255, 255, 0), FacePressed = RGB(0, 255, 255),
               FaceDisabled = RGB(128, 128, 128), FaceDefault = RGB(0, 150, 0), FaceFocused = RGB(0, 0, 200);
const int ButtonId = 1004;

class SkinnedButton : public SkinnedControl
{
  protected:
    // A push button with no text, so that its face shows everywhere.
    HWND Button(DWORD style = BS_PUSHBUTTON)
    {
      // Placed at 40,40, 60 by 24. Adopt uses the button kind's default object and stores the
      // wrapper, or null when refused, in control.
      HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | style, 40, 40, 60, 24, dialog,
                                    reinterpret_cast<HMENU>(INT_PTR(ButtonId)), GetModuleHandleW(nullptr), nullptr);
      control = Adopt(new CSkinButton(owner), button, Skin()->FindObjectByKind(SkinKindButton));
      return button;
    }
    // Pumps first so that pending repaints reach the screen; (4, 4) is inside the face, away from
    // any text.
    COLORREF Face(HWND button)
    {
      PumpPending();
      return ScreenPixel(ScreenPoint(button, 4, 4));
    }
    // Sends a mouse button event at the current cursor position; with no move flag set, the cursor
    // stays put.
    static void Mouse(DWORD flags)
    {
      INPUT input = {};
      input.type = INPUT_MOUSE;
      input.mi.dwFlags = flags;
      SendInput(1, &input, sizeof input);
    }
    // Counts the BN_CLICKED notifications the dialog has received from this button's id.
    static int Clicks() { return CountReceived(WM_COMMAND, MAKEWPARAM(ButtonId, BN_CLICKED)); }

    CSkinButton * control = nullptr;
};

TEST_F(SkinnedButton, DrawsEveryStateFromTheSkinAndClicksOnlyInside)
{
  HWND button = Button();
  ASSERT_NE(nullptr, control);
  SetForegroundWindow(dialog);
  SetFocus(dialog);
  EXPECT_EQ(FaceNormal, Face(button));

  MoveMouse(ScreenPoint(button, 30, 12));
  ASSERT_TRUE(PumpUntil([&] { return control->IsHovered(); }));
  EXPECT_EQ(FaceHover, Face(button));

  Mouse(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(PumpUntil([&] { return control->IsPressed(); }));
  EXPECT_EQ(FacePressed, Face(button));
  // Dragged off while held: drawn raised, and no click on release there.
  MoveMouse(ScreenPoint(button, 30, 80));
  // y 80 is well below the 24-high button, so the drag off it ends the pressed look.
  ASSERT_TRUE(PumpUntil([&] { return !control->IsPressed(); }));
  Mouse(MOUSEEVENTF_LEFTUP);
  // Waits 50 ms with nothing to wait for, giving any click notification time to arrive.
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(0, Clicks());

  MoveMouse(ScreenPoint(button, 30, 12));
  Mouse(MOUSEEVENTF_LEFTDOWN);
  Mouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(PumpUntil([] { return Clicks() == 1; }));
  // The click also moves focus to the button; with the mouse still over it, the hover face is
  // drawn.
  EXPECT_EQ(button, GetFocus());
  EXPECT_EQ(FaceHover, Face(button)) << "the hover face before the focused one";
  MoveMouse(ScreenPoint(button, 30, 80));
  ASSERT_TRUE(PumpUntil([&] { return !control->IsHovered(); }));
  EXPECT_EQ(FaceFocused, Face(button));

  // The disabled face replaces the focused one.
  EnableWindow(button, FALSE);
  EXPECT_EQ(FaceDisabled, Face(button));
  SkinGetWndMan().RemoveWindow(button, false);
}

TEST_F(SkinnedButton, SpaceBarClicksAndDefaultButtonsShowTheirFace)
{
  // BS_DEFPUSHBUTTON gives the default face before any focus.
  HWND button = Button(BS_DEFPUSHBUTTON);
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(FaceDefault, Face(button));
  // A change of the default style is seen at once.
  LONG style = GetWindowLongW(button, GWL_STYLE);
  // Only the style bits change, with no message to the button, yet the repaint after invalidating
  // already shows the plain face.
  SetWindowLongW(button, GWL_STYLE, (style & ~BS_DEFPUSHBUTTON) | BS_PUSHBUTTON);
  InvalidateRect(button, nullptr, FALSE);
  EXPECT_EQ(FaceNormal, Face(button));
  SetWindowLongW(button, GWL_STYLE, style);
  InvalidateRect(button, nullptr, FALSE);
  EXPECT_EQ(FaceDefault, Face(button));

  SetForegroundWindow(dialog);
  // Focus alone gives the focused face.
  SetFocus(button);
  EXPECT_EQ(FaceFocused, Face(button));

  // After the first PressKey call the button is expected to be pressed; the next call completes
  // the click.
  PressKey(VK_SPACE, false);
  ASSERT_TRUE(PumpUntil([&] { return control->IsPressed(); }));
  EXPECT_EQ(FacePressed, Face(button));
  PressKey(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return Clicks() == 1; }));
  EXPECT_FALSE(control->IsPressed());
  SkinGetWndMan().RemoveWindow(button, false);
}

TEST_F(SkinnedButton, NewTextDoesNotLeaveTheSystemDrawingOnScreen)
{
  HWND button = Button();
  ASSERT_NE(nullptr, control);
  // Setting new text makes the system button paint it; the test expects the skin face back over
  // it, with the text still stored.
  SetWindowTextW(button, L"Call");
  PumpPending();
  EXPECT_EQ(FaceNormal, Face(button));
  wchar_t text[8] = {};
  GetWindowTextW(button, text, 8);
  EXPECT_STREQ(L"Call", text);
  SkinGetWndMan().RemoveWindow(button, false);
}

// The check-box skin object's indicator colours, one for each state the tests reach.
const COLORREF BoxNormal = RGB(0, 0, 100), BoxChecked = RGB(100, 0, 0), BoxDisabled = RGB(100, 0, 100),
               BoxHotUnchecked = RGB(0, 75, 0), BoxHotChecked = RGB(200, 0, 0);

class SkinnedCheckBox : public SkinnedButton
{
  protected:
    template <class Control>
    HWND Box(DWORD style, int id, int y, Control ** object)
    {
      // Placed at x 130 and the given y, 60 by 20, with the check-box kind's default object; the
      // wrapper type decides between check box and radio.
      HWND box = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | style, 130, y, 60, 20, dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
      *object = Adopt(new Control(owner), box, Skin()->FindObjectByKind(SkinKindCheckBox));
      return box;
    }
    // The indicator sits at the left, centred; the background beside it.
    COLORREF Indicator(HWND box)
    {
      // Pumps first; (5, 10) is the middle of the indicator at the left of the 20-high box.
      PumpPending();
      return ScreenPixel(ScreenPoint(box, 5, 10));
    }
    static LRESULT Check(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0); }
};

TEST_F(SkinnedCheckBox, ClicksAndSpaceToggleWithOneCommandEachAndDrawEveryState)
{
  CSkinCheckBox * control = nullptr;
  HWND box = Box(BS_AUTOCHECKBOX, ButtonId, 10, &control);
  ASSERT_NE(nullptr, control);
  SetForegroundWindow(dialog);
  // The indicator is drawn from the check-box records and the area beside it, at x 40, from the
  // push-button face.
  EXPECT_EQ(BoxNormal, Indicator(box));
  EXPECT_EQ(FaceNormal, ScreenPixel(ScreenPoint(box, 40, 10)));

  // A real click inside the box checks it, sends one BN_CLICKED and focuses it, hence the hot
  // checked indicator.
  ClickAt(ScreenPoint(box, 30, 10));
  ASSERT_TRUE(PumpUntil([] { return Clicks() == 1; }));
  EXPECT_EQ(BST_CHECKED, Check(box));
  EXPECT_EQ(BoxHotChecked, Indicator(box)) << "focused and checked";

  // Space on the focused box unchecks it and sends a second click notification.
  PressKey(VK_SPACE);
  ASSERT_TRUE(PumpUntil([] { return Clicks() == 2; }));
  EXPECT_EQ(BST_UNCHECKED, Check(box));
  EXPECT_EQ(BoxHotUnchecked, Indicator(box));

  // Disabled: checked falls back from the empty disabled records to the
  // checked one; unchecked shows its own.
  SetFocus(dialog);
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  EnableWindow(box, FALSE);
  EXPECT_EQ(BoxChecked, Indicator(box));
  SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(BoxDisabled, Indicator(box));
  PumpUntil([] { return false; }, 50);
  // BM_SETCHECK and disabling send no clicks, so the count stays at 2.
  EXPECT_EQ(2, Clicks());
  SkinGetWndMan().RemoveWindow(box, false);
}

TEST_F(SkinnedCheckBox, ThreeStateBoxCyclesThroughIndeterminate)
{
  CSkinCheckBox * control = nullptr;
  HWND box = Box(BS_AUTO3STATE, ButtonId, 10, &control);
  ASSERT_NE(nullptr, control);
  SetForegroundWindow(dialog);
  SetFocus(box);
  // Starting from unchecked, the auto three-state box steps through checked, indeterminate and
  // unchecked, one step per space press.
  const LRESULT cycle[] = { BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED };
  for (int i = 0; i < 3; ++i) {
    PressKey(VK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return Clicks() == i + 1; }));
    EXPECT_EQ(cycle[i], Check(box)) << "press " << i;
  }
  SkinGetWndMan().RemoveWindow(box, false);
}

TEST_F(SkinnedCheckBox, AutoRadioChecksItselfAndUnchecksItsGroupOnly)
{
  // The first radio has no WS_GROUP: the group starts at the first sibling.
  CSkinRadio * radios[4] = {};
  HWND windows[4];
  // Ids 2001 to 2004, 22 pixels apart; only the fourth has WS_GROUP, so the first three form one
  // group and the fourth starts another.
  for (int i = 0; i < 4; ++i)
    windows[i] = Box(BS_AUTORADIOBUTTON | (i == 3 ? WS_GROUP : 0), 2001 + i, 10 + 22 * i, &radios[i]);
  for (CSkinRadio * radio : radios)
    ASSERT_NE(nullptr, radio);
  // One radio in each group is checked before the click, so the test can see which one the click
  // clears.
  SendMessageW(windows[0], BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(windows[3], BM_SETCHECK, BST_CHECKED, 0);
  SetForegroundWindow(dialog);
  ClickAt(ScreenPoint(windows[2], 30, 10));
  ASSERT_TRUE(PumpUntil([] { return WasReceived(WM_COMMAND, MAKEWPARAM(2003, BN_CLICKED)); }));
  EXPECT_EQ(BST_UNCHECKED, Check(windows[0]));
  EXPECT_EQ(BST_UNCHECKED, Check(windows[1]));
  EXPECT_EQ(BST_CHECKED, Check(windows[2]));
  EXPECT_EQ(BST_CHECKED, Check(windows[3])) << "another group";
  for (HWND window : windows)
    SkinGetWndMan().RemoveWindow(window, false);
}

TEST_F(SkinnedCheckBox, PushLikeStyleBringsTheButtonLookAndRegionAndTakesThemAway)
{
  CSkinCheckBox * control = nullptr;
  HWND box = Box(BS_AUTOCHECKBOX, ButtonId, 10, &control);
  ASSERT_NE(nullptr, control);
  HRGN region = CreateRectRgn(0, 0, 0, 0);

  LONG style = GetWindowLongW(box, GWL_STYLE);
  // Adding BS_PUSHLIKE through the style alone is expected to give the box a window region at
  // once.
  SetWindowLongW(box, GWL_STYLE, style | BS_PUSHLIKE);
  EXPECT_NE(ERROR, GetWindowRgn(box, region));
  InvalidateRect(box, nullptr, FALSE);
  EXPECT_EQ(FaceNormal, Indicator(box)) << "the push button's face, no indicator";
  SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  // A checked push-like box is drawn with the pressed face.
  EXPECT_EQ(FacePressed, Indicator(box)) << "checked shows pressed";

  SetWindowLongW(box, GWL_STYLE, style);
  // With the old style back, GetWindowRgn returns ERROR because the window no longer has a region.
  EXPECT_EQ(ERROR, GetWindowRgn(box, region));
  InvalidateRect(box, nullptr, FALSE);
  EXPECT_EQ(BoxChecked, Indicator(box));
  DeleteObject(region);
  SkinGetWndMan().RemoveWindow(box, false);
}

class SkinnedGroupBox : public SkinnedButton
{
  protected:
    HWND Group(const wchar_t * title)
    {
      // A group box at 20,20, 200 by 80, with the group-box kind's default object.
      HWND group = CreateWindowExW(0, L"BUTTON", title, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, 20, 200, 80, dialog,
                                   reinterpret_cast<HMENU>(INT_PTR(ButtonId)), GetModuleHandleW(nullptr), nullptr);
      control = Adopt(new CSkinGroupBox(owner), group, Skin()->FindObjectByKind(SkinKindGroupBox));
      return group;
    }
    COLORREF At(HWND group, int x, int y)
    {
      PumpPending();
      return ScreenPixel(ScreenPoint(group, x, y));
    }

    CSkinGroupBox * control = nullptr;
};

// The dialog background and the group box's border and title colours; the latter two share values
// with button faces.
const COLORREF DialogClient = RGB(0, 200, 200), Border = FaceDisabled, TitleFace = FacePressed;

TEST_F(SkinnedGroupBox, EmptyTitleDrawsOnlyTheBorderFromHalfTheLetterHeight)
{
  HWND group = Group(L"");
  ASSERT_NE(nullptr, control);
  HDC dc = GetDC(group);
  RECT title = {}, border = {};
  // Asks for the layout of an empty title with flags 0; the title and border rectangles come back
  // in client coordinates.
  control->LayoutTitle(dc, L"", 0, &title, &border);
  ReleaseDC(group, dc);
  EXPECT_EQ(4, title.left);
  // The border top lies half a letter's height down, which the check only bounds from below by y
  // 4.
  EXPECT_GT(border.top, 4);
  EXPECT_EQ(Border, At(group, 100, border.top + 1));
  // Two pixels above the border the parent's client colour shows, so nothing is drawn above the
  // border line.
  EXPECT_EQ(DialogClient, At(group, 100, border.top - 2)) << "above the border";
  EXPECT_EQ(DialogClient, At(group, 100, 50)) << "the inside shows the parent";
  EXPECT_EQ(DialogClient, At(group, 8, 2)) << "no title face";
  SkinGetWndMan().RemoveWindow(group, false);
}

TEST_F(SkinnedGroupBox, ShorterTitleLeavesNoRemains)
{
  HWND group = Group(L"A rather long group title");
  ASSERT_NE(nullptr, control);
  // The long title's face reaches x 90 on the top row.
  EXPECT_EQ(TitleFace, At(group, 90, 1));
  SetWindowTextW(group, L"A");
  // After the shorter text, x 90 must show the parent again, not the old face.
  EXPECT_EQ(DialogClient, At(group, 90, 1));
  EXPECT_EQ(TitleFace, At(group, 5, 1));
  wchar_t text[8] = {};
  GetWindowTextW(group, text, 8);
  EXPECT_STREQ(L"A", text);
  SkinGetWndMan().RemoveWindow(group, false);
}

TEST_F(SkinnedButton, OwnerDrawnButtonsStayUnskinned)
{
  // BS_OWNERDRAW is refused: Adopt returns null and removes the registration.
  HWND button = Button(BS_OWNERDRAW);
  EXPECT_EQ(nullptr, control);
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(button));
}

// Background colours for the label, the status bar and its parts, followed by the tool-bar
// colours.
const COLORREF LabelBack = RGB(100, 50, 0), StatusBack = RGB(200, 200, 0), StatusPart = RGB(200, 100, 0);
const COLORREF ToolNormal = RGB(100, 0, 100), ToolPressed = RGB(50, 50, 50), ToolHover = RGB(150, 150, 150),
               ToolDisabled = RGB(50, 0, 50), ToolBackLeft = RGB(100, 100, 0), ToolBackRight = RGB(0, 100, 100);
const int BarId = 1005;

// Controls that show rather than take input, each in its own test skin object.
class SkinnedDisplay : public SkinnedControl
{
  protected:
    template <class Control>
    HWND Create(Control ** made, const wchar_t * className, const wchar_t * text, DWORD style, const char * look,
                HWND parent = nullptr, RECT rect = RECT{ 20, 20, 140, 50 })
    {
      // Places the control, by default at 20,20 to 140,50 in the dialog, then skins it with the
      // named object; made is null when the control is refused.
      HWND child = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent : dialog,
                                   reinterpret_cast<HMENU>(INT_PTR(BarId)), GetModuleHandleW(nullptr), nullptr);
      *made = Adopt(new Control(owner), child, Skin()->FindObject(look));
      return child;
    }
    static COLORREF At(HWND window, int x, int y)
    {
      PumpPending();
      return ScreenPixel(ScreenPoint(window, x, y));
    }
    // Whether any pixel of the rectangle (every second one) differs from the colour.
    static bool AnyOtherThan(HWND window, const RECT & rect, COLORREF color)
    {
      PumpPending();
      // Steps by 2 in both directions, a quarter of the pixels, which is enough to catch drawn
      // text.
      for (int y = rect.top; y < rect.bottom; y += 2)
        for (int x = rect.left; x < rect.right; x += 2)
          if (ScreenPixel(ScreenPoint(window, x, y)) != color)
            return true;
      return false;
    }
};

TEST_F(SkinnedDisplay, TextStaticDrawsItsTextOnTheSkinBackgroundWhateverHappensToIt)
{
  CSkinStatic * control = nullptr;
  HWND label = Create(&control, L"STATIC", L"", SS_LEFT, "LabelLook");
  ASSERT_NE(nullptr, control);
  // An SS_LEFT static counts as a text static to the skin.
  EXPECT_EQ(CSkinStatic::Text, control->GetContentKind());
  EXPECT_EQ(LabelBack, At(label, 60, 15));
  // This look paints its own background, so the static is not made transparent.
  EXPECT_FALSE(GetWindowLongW(label, GWL_EXSTYLE) & WS_EX_TRANSPARENT);

  SetWindowTextW(label, L"Registered");
  // (110, 25) is past the text, where leftover system drawing would show.
  EXPECT_EQ(LabelBack, At(label, 110, 25)) << "no system drawing after new text";
  // The top-left 50 by 14 holds the first letters of the text.
  EXPECT_TRUE(AnyOtherThan(label, RECT{ 0, 0, 50, 14 }, LabelBack)) << "the text is drawn";
  EnableWindow(label, FALSE);
  EXPECT_EQ(LabelBack, At(label, 110, 25));
  EXPECT_TRUE(AnyOtherThan(label, RECT{ 0, 0, 50, 14 }, LabelBack));

  // Erasing (the parent repainting under it) paints the skin background too.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_EQ(LabelBack, At(label, 110, 25));
  SkinGetWndMan().RemoveWindow(label, false);
}

TEST_F(SkinnedDisplay, TransparentStaticShowsItsBackgroundWindow)
{
  CStaticSkinData seeThrough;
  // A default-built static object is expected to ask for the parent's background.
  ASSERT_NE(0u, seeThrough.parentBackground);
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 20, 120, 30, dialog,
                               reinterpret_cast<HMENU>(INT_PTR(BarId)), GetModuleHandleW(nullptr), nullptr);
  // The local object must outlive the control, so the window is removed before the test returns.
  ASSERT_NE(nullptr, Adopt(new CSkinStatic(owner), label, &seeThrough));
  // With the parent background requested, WS_EX_TRANSPARENT is set and the dialog's client colour
  // shows through.
  EXPECT_TRUE(GetWindowLongW(label, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_EQ(DialogClient, At(label, 60, 15));
  SkinGetWndMan().RemoveWindow(label, false);
}

TEST_F(SkinnedDisplay, OwnerDrawnSimpleAndMetafileStaticsStayUnskinned)
{
  // Each of these styles is refused, so nothing stays registered and the window is destroyed
  // directly.
  for (DWORD style : { DWORD(SS_OWNERDRAW), DWORD(SS_SIMPLE), DWORD(SS_ENHMETAFILE) }) {
    CSkinStatic * control = nullptr;
    HWND label = Create(&control, L"STATIC", L"", style, "LabelLook");
    EXPECT_EQ(nullptr, control) << style;
    EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(label));
    DestroyWindow(label);
  }
  CSkinStatic * icon = nullptr;
  // SS_ICON is accepted and classed as an icon static.
  HWND label = Create(&icon, L"STATIC", L"", SS_ICON, "LabelLook");
  ASSERT_NE(nullptr, icon);
  EXPECT_EQ(CSkinStatic::Icon, icon->GetContentKind());
  SkinGetWndMan().RemoveWindow(label, false);
}

TEST_F(SkinnedDisplay, StatusBarDrawsItsPartsFromTheSkinOrItsBuiltInLook)
{
  CSkinStatusBar * control = nullptr;
  HWND bar = Create(&control, STATUSCLASSNAMEW, L"", 0, "StatusLook");
  ASSERT_NE(nullptr, control);
  // Skinning is expected to add WS_CLIPCHILDREN to the status bar.
  EXPECT_TRUE(GetWindowLongW(bar, GWL_STYLE) & WS_CLIPCHILDREN);
  // Two parts ending at x 80 and x 160; the rest of the bar lies beyond the last part.
  int edges[] = { 80, 160 };
  SendMessageW(bar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  // A text far too long for the 80-wide second part, so that it has to end in an ellipsis.
  SendMessageW(bar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"A status text far longer than its part"));
  RECT client = {}, second = {};
  GetClientRect(bar, &client);
  SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&second));
  int middle = client.bottom / 2;
  EXPECT_EQ(StatusPart, At(bar, 40, middle));
  EXPECT_EQ(StatusBack, At(bar, (160 + client.right) / 2, middle)) << "beyond the last part";
  EXPECT_TRUE(AnyOtherThan(bar, second, StatusPart)) << "the part's text";
  // Two pixels inside the part's right edge the part colour still shows, so the text stops short
  // there.
  EXPECT_EQ(StatusPart, At(bar, second.right - 2, middle)) << "the text ends in an ellipsis inside its part";

  // SetSkinData returns the old object; with null the control keeps status data of its own and
  // draws the system button-face look.
  EXPECT_EQ(Skin()->FindObject("StatusLook"), control->SetSkinData(nullptr));
  EXPECT_NE(nullptr, control->GetStatusSkinData());
  InvalidateRect(bar, nullptr, TRUE);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), At(bar, 40, middle)) << "the built-in look";
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedDisplay, ControlBarPaintsTheSkinBackground)
{
  // A plain static skinned as a control bar with the ToolLook object.
  CSkinControlBar * control = nullptr;
  HWND bar = Create(&control, L"STATIC", L"", 0, "ToolLook");
  ASSERT_NE(nullptr, control);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Its background shows one colour at the left and another at the right.
  EXPECT_EQ(ToolBackLeft, At(bar, 5, 5));
  EXPECT_EQ(ToolBackRight, At(bar, 110, 25));
  SkinGetWndMan().RemoveWindow(bar, false);
}

class SkinnedToolBar : public SkinnedDisplay
{
  protected:
    // Command ids of the four buttons that Tools adds; the string resource 101 used by the tooltip
    // test belongs to Plain.
    enum Command { Plain = 101, Off = 102, Checked = 103, DropDown = 104 };

    void TearDown() override
    {
      SkinnedDisplay::TearDown();
      // Destroys the last list Tools made, when a test leaves one.
      if (images != nullptr)
        ImageList_Destroy(images);
    }
    // A flat tool bar with white images: a plain, a disabled, a checked and
    // a drop-down button.
    HWND Tools(HWND parent = nullptr, RECT rect = RECT{ 10, 10, 210, 50 })
    {
      // No parent alignment and no resizing, so the bar keeps the rectangle given here.
      const DWORD style = CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_FLAT;
      HWND bar = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent : dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(BarId)), GetModuleHandleW(nullptr), nullptr);
      // Tells the tool bar the TBBUTTON size before any buttons are added.
      SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
      // A one-image list holding a white 16 by 16 bitmap; every button uses image 0.
      images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
      HDC screen = GetDC(nullptr);
      HBITMAP white = CreateCompatibleBitmap(screen, 16, 16);
      HDC memory = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(memory, white);
      RECT all = { 0, 0, 16, 16 };
      FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      SelectObject(memory, old);
      DeleteDC(memory);
      ReleaseDC(nullptr, screen);
      ImageList_Add(images, white, nullptr);
      DeleteObject(white);
      SendMessageW(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
      // Plain, disabled (state 0), checked and drop-down buttons; iString -1 gives them no text.
      TBBUTTON buttons[] = {
        { 0, Plain, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1 },
        { 0, Off, 0, BTNS_BUTTON, {}, 0, -1 },
        { 0, Checked, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1 },
        { 0, DropDown, TBSTATE_ENABLED, BTNS_DROPDOWN, {}, 0, -1 },
      };
      SendMessageW(bar, TB_ADDBUTTONSW, 4, reinterpret_cast<LPARAM>(buttons));
      control = Adopt(new CSkinToolBar(owner), bar, Skin()->FindObject("ToolLook"));
      return bar;
    }
    RECT Button(HWND bar, int command)
    {
      RECT rect = {};
      // TB_GETRECT takes the command id, not the button index.
      SendMessageW(bar, TB_GETRECT, WPARAM(command), reinterpret_cast<LPARAM>(&rect));
      return rect;
    }
    COLORREF Face(HWND bar, int command)
    {
      // One pixel in from the top-left corner, away from the centred image.
      RECT rect = Button(bar, command);
      return At(bar, rect.left + 1, rect.top + 1);
    }

    HIMAGELIST images = nullptr;
    CSkinToolBar * control = nullptr;
};

TEST_F(SkinnedToolBar, DrawsEveryButtonFaceAndImageAndTheDropDownArrow)
{
  HWND bar = Tools();
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(ToolNormal, Face(bar, Plain));
  EXPECT_EQ(ToolDisabled, Face(bar, Off));
  EXPECT_EQ(ToolPressed, Face(bar, Checked));
  EXPECT_EQ(ToolNormal, Face(bar, DropDown));
  // No button has text yet, so the images are centred.
  EXPECT_FALSE(control->HasButtonText());

  // Without text every image is centred in its button.
  RECT plain = Button(bar, Plain);
  int middle = (plain.top + plain.bottom) / 2;
  EXPECT_EQ(RGB(255, 255, 255), At(bar, (plain.left + plain.right) / 2, middle));
  EXPECT_NE(RGB(255, 255, 255), At(bar, (Button(bar, Off).left + Button(bar, Off).right) / 2, middle))
    << "a disabled button without a disabled list is embossed";

  // The drop-down arrow takes 6 pixels of the button from the image.
  RECT drop = Button(bar, DropDown);
  // Worked: in a 38-wide button the image area is 38 - 6 = 32 wide, and the 16-wide image starts
  // (32 - 16) / 2 = 8 pixels in; the column at right - 6 holds the arrow.
  int imageLeft = drop.left + (drop.right - 6 - drop.left - 16) / 2;
  EXPECT_EQ(RGB(0, 0, 0), At(bar, drop.right - 6, middle - 2));
  EXPECT_EQ(RGB(0, 0, 0), At(bar, drop.right - 6, middle + 1));
  EXPECT_EQ(RGB(255, 255, 255), At(bar, imageLeft, middle));
  EXPECT_NE(RGB(255, 255, 255), At(bar, imageLeft + 16, middle));

  // The common control's own presses show at once.
  SendMessageW(bar, TB_CHECKBUTTON, Plain, TRUE);
  EXPECT_EQ(ToolPressed, Face(bar, Plain));
  // Enabling the formerly disabled button gives it the normal face.
  SendMessageW(bar, TB_ENABLEBUTTON, Off, TRUE);
  EXPECT_EQ(ToolNormal, Face(bar, Off));
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedToolBar, HoverFaceAndOneTooltipPerButton)
{
  HWND tipWindow = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 500, 500, 60, 30));
  FakeTooltip tooltip(tipWindow);
  SkinSetTooltipWnd(&tooltip);
  HWND bar = Tools();
  ASSERT_NE(nullptr, control);
  // A stored text is set, yet the text shown over a button is expected to be "TB".
  control->SetTooltipText(L"tips");
  SetForegroundWindow(dialog);

  RECT plain = Button(bar, Plain), drop = Button(bar, DropDown);
  MoveMouse(ScreenPoint(bar, plain.left + 4, plain.top + 4));
  // GetTooltipButton gives the button index, 0 for Plain and 3 for DropDown, or -1 when the cursor
  // is over none.
  ASSERT_TRUE(PumpUntil([&] { return control->GetTooltipButton() == 0; }));
  EXPECT_TRUE(PumpUntil([&] { return Face(bar, Plain) == ToolHover; }));
  EXPECT_EQ(L"TB", tooltip.shown);
  EXPECT_EQ(control, tooltip.owner);

  // Cleared so the test can see whether another move in the same button shows the tooltip again.
  tooltip.shown.clear();
  MoveMouse(ScreenPoint(bar, plain.left + 6, plain.top + 5));
  PumpPending();
  EXPECT_TRUE(tooltip.shown.empty()) << "the same button does not restart the tooltip";
  MoveMouse(ScreenPoint(bar, drop.left + 4, drop.top + 4));
  ASSERT_TRUE(PumpUntil([&] { return control->GetTooltipButton() == 3; }));
  EXPECT_EQ(L"TB", tooltip.shown) << "restarted for the next button";
  EXPECT_TRUE(PumpUntil([&] { return Face(bar, Plain) == ToolNormal; }));

  MoveMouse(POINT{ 5, 700 });
  // Leaving the bar resets the tooltip button to -1.
  EXPECT_TRUE(PumpUntil([&] { return control->GetTooltipButton() == -1; }));
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedToolBar, TheTooltipShowsTheSecondLineOfTheButtonsString)
{
  // The engine's own tooltip; the program's string 101 is "Plain\nPlain button".
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  ASSERT_NE(nullptr, tooltip);
  HWND bar = Tools();
  ASSERT_NE(nullptr, control);
  control->SetTooltipText(L"tips");
  SetForegroundWindow(dialog);
  RECT plain = Button(bar, Plain);
  MoveMouse(ScreenPoint(bar, plain.left + 4, plain.top + 4));
  // Waits up to 3000 ms for the engine's tooltip window to appear.
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tooltip->GetHandle()) != 0; }, 3000));
  // The tooltip text is the part of string 101 after the newline.
  EXPECT_EQ(L"Plain button", control->GetTooltipText());
  MoveMouse(POINT{ 5, 700 });
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tooltip->GetHandle()) == 0; }));
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedToolBar, LongButtonTextIsFetchedWholeAndCut)
{
  HWND bar = Tools(nullptr, RECT{ 10, 10, 250, 70 });
  ASSERT_NE(nullptr, control);
  // 150 characters; the wrapper is expected to return the first 99 of them.
  std::wstring text(150, L'x');
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT;
  info.pszText = &text[0];
  ASSERT_TRUE(SendMessageW(bar, TB_SETBUTTONINFOW, Plain, reinterpret_cast<LPARAM>(&info)));
  EXPECT_TRUE(control->HasButtonText());
  EXPECT_EQ(std::wstring(99, L'x'), control->GetButtonText(Plain));
  // A button without text gives an empty string.
  EXPECT_EQ(L"", control->GetButtonText(Off));
  // With text the image sits near the top of its button.
  InvalidateRect(bar, nullptr, FALSE);
  RECT plain = Button(bar, Plain);
  EXPECT_EQ(RGB(255, 255, 255), At(bar, (plain.left + plain.right) / 2, plain.top + 4));
  SkinGetWndMan().RemoveWindow(bar, false);
}

// Refuses the pre-skin query only when RefusesAutomaticControl says so for this window and lParam;
// every other message gets default handling.
LRESULT CALLBACK DockingBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == SkinMsgPreSkinQuery && RefusesAutomaticControl(window, lParam))
    return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(SkinnedToolBar, BackgroundTurnsOnlyWhenDockedAtASide)
{
  WNDCLASSW docking = {};
  docking.lpfnWndProc = DockingBarProc;
  docking.hInstance = GetModuleHandleW(nullptr);
  // A window class registered for this test alone and unregistered at its end.
  docking.lpszClassName = L"AfxControlBar42sd";
  RegisterClassW(&docking);
  // Each case gives the dock's alignment style bits and whether the bar's background is expected
  // to be turned.
  struct Case
  {
    DWORD align;
    bool turned;
  } cases[] = { { 0x1000, true }, { 0x4000, true }, { 0x2000, false }, { 0, false } };
  for (const Case & c : cases) {
    HWND dock = CreateWindowExW(0, L"AfxControlBar42sd", L"", WS_CHILD | WS_VISIBLE | c.align, 0, 0, 80, 118,
                                dialog, nullptr, GetModuleHandleW(nullptr), nullptr);
    // A 40 by 110 bar inside the 80 by 118 dock; its buttons sit at the top, leaving background
    // below them.
    HWND bar = Tools(dock, RECT{ 0, 0, 40, 110 });
    ASSERT_NE(nullptr, control);
    // Drawn below the buttons: the background alone.
    if (c.turned) {
      // Turned: the same colour at the left and right of a row, but different colours high and
      // low.
      EXPECT_EQ(At(bar, 5, 60), At(bar, 35, 60)) << c.align;
      EXPECT_NE(At(bar, 20, 40), At(bar, 20, 100)) << c.align;
    }
    else {
      // Not turned: the left and right background colours, as in the control-bar test.
      EXPECT_EQ(ToolBackLeft, At(bar, 5, 100)) << c.align;
      EXPECT_EQ(ToolBackRight, At(bar, 35, 100)) << c.align;
    }
    SkinGetWndMan().RemoveWindow(bar, false);
    DestroyWindow(dock);
    // Tools makes a new image list on each call, so each round destroys its own.
    ImageList_Destroy(images);
    images = nullptr;
  }
  UnregisterClassW(L"AfxControlBar42sd", GetModuleHandleW(nullptr));
}

const COLORREF Blue200 = RGB(0, 0, 200), Green150 = RGB(0, 150, 0), Red100 = RGB(100, 0, 0), Navy100 = RGB(0, 0, 100),
               Green75 = RGB(0, 75, 0), Grey150 = RGB(150, 150, 150), Grey50 = RGB(50, 50, 50),
               Grey25 = RGB(25, 25, 25), Grey75 = RGB(75, 75, 75), Purple50 = RGB(50, 0, 50), Olive = RGB(200, 200, 0);

// Controls that show a value, driven by a real mouse.
class SkinnedValue : public SkinnedDisplay
{
  protected:
    void TearDown() override
    {
      // The scroll-bar fixture installs a handler that captures the fixture, so the handler is
      // cleared before tear-down.
      OnReceived = nullptr;
      SkinnedDisplay::TearDown();
    }
    static void Button(bool down)
    {
      INPUT input = {};
      input.type = INPUT_MOUSE;
      // A left button press or release at the current cursor position.
      input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
      SendInput(1, &input, sizeof input);
    }
    // Pumps messages for the given time, with no condition to meet.
    static void Wait(int ms) { PumpUntil([] { return false; }, ms); }
    static POINT Centre(const RECT & rect) { return POINT{ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 }; }
};

TEST_F(SkinnedValue, SliderDrawsChannelAndThumbAndGivesItsStyleBack)
{
  CSkinSlider * control = nullptr;
  HWND slider = Create(&control, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS, "SliderLook", nullptr,
                       RECT{ 20, 20, 220, 50 });
  ASSERT_NE(nullptr, control);
  // Skinning adds TBS_BOTH, and removal takes it away again.
  EXPECT_TRUE(GetWindowLongW(slider, GWL_STYLE) & TBS_BOTH);
  RECT thumb = {}, channel = {};
  SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_EQ(Red100, At(slider, Centre(thumb).x, Centre(thumb).y));
  // Three quarters along the channel, away from the thumb at position 0.
  EXPECT_EQ(Green150, At(slider, (channel.left + channel.right) * 3 / 4, Centre(channel).y));
  // The top row of the 30-high slider is skin background.
  EXPECT_EQ(Blue200, At(slider, 150, 1));

  // The common control moves the thumb; the skin draws it there.
  SendMessageW(slider, TBM_SETPOS, TRUE, 80);
  // TBM_SETPOS with TRUE redraws the control; the thumb rectangle is read again at its new place.
  SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  EXPECT_EQ(Red100, At(slider, Centre(thumb).x, Centre(thumb).y));
  SkinGetWndMan().RemoveWindow(slider, false);
  EXPECT_FALSE(GetWindowLongW(slider, GWL_STYLE) & TBS_BOTH);
}

TEST_F(SkinnedValue, VerticalSliderTurnsTheHorizontalThumb)
{
  CSkinSlider * control = nullptr;
  HWND slider = Create(&control, TRACKBAR_CLASSW, L"", TBS_VERT | TBS_NOTICKS, "SliderLook", nullptr,
                       RECT{ 20, 10, 50, 110 });
  ASSERT_NE(nullptr, control);
  RECT thumb = {};
  SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  EXPECT_EQ(Red100, At(slider, Centre(thumb).x, Centre(thumb).y));
  // 20 pixels below the thumb lies the channel, which runs down the vertical slider.
  EXPECT_EQ(Green150, At(slider, Centre(thumb).x, thumb.bottom + 20)) << "the channel runs along the slider";
  EXPECT_EQ(Blue200, At(slider, 1, 90));
  SkinGetWndMan().RemoveWindow(slider, false);
}

TEST_F(SkinnedValue, SpinShowsHotPressedAndDisabledButtonsWithFallbacks)
{
  CSkinSpin * control = nullptr;
  HWND spin = Create(&control, UPDOWN_CLASSW, L"", 0, "SpinLook", nullptr, RECT{ 30, 20, 60, 80 });
  ASSERT_NE(nullptr, control);
  SetForegroundWindow(dialog);
  // A 30 by 60 spin: the first button is in the top half at y 15 and the second in the bottom half
  // at y 45.
  EXPECT_EQ(Navy100, At(spin, 15, 15));
  EXPECT_EQ(Green75, At(spin, 15, 45));

  MoveMouse(ScreenPoint(spin, 15, 15));
  EXPECT_TRUE(PumpUntil([&] { return At(spin, 15, 15) == Grey25; })) << "hot first button";
  EXPECT_EQ(Green75, At(spin, 15, 45));
  MoveMouse(ScreenPoint(spin, 15, 45));
  EXPECT_TRUE(PumpUntil([&] { return At(spin, 15, 45) == Grey75; })) << "hot second button";
  // With the second button pressed the state changes, but the look falls back to the normal
  // picture.
  Button(true);
  EXPECT_TRUE(PumpUntil([&] { return control->GetButtonState() == CSkinSpin::SecondPressed; }));
  EXPECT_EQ(Green75, At(spin, 15, 45)) << "no pressed picture: the normal one";
  Button(false);
  MoveMouse(ScreenPoint(spin, 15, 15));
  Button(true);
  EXPECT_TRUE(PumpUntil([&] { return At(spin, 15, 15) == Grey150; })) << "pressed first button";
  Button(false);
  // Leaving the control returns the state to None.
  MoveMouse(POINT{ 5, 700 });
  EXPECT_TRUE(PumpUntil([&] { return control->GetButtonState() == CSkinSpin::None; }));

  EnableWindow(spin, FALSE);
  InvalidateRect(spin, nullptr, FALSE);
  // The first button has a disabled picture; the second falls back to its normal one.
  EXPECT_EQ(Purple50, At(spin, 15, 15));
  EXPECT_EQ(Green75, At(spin, 15, 45)) << "no disabled picture: the normal one";
  SkinGetWndMan().RemoveWindow(spin, false);
}

TEST_F(SkinnedValue, HorizontalSpinWithoutItsOwnArtworkTurnsTheVerticalOne)
{
  CSkinSpin * control = nullptr;
  HWND spin = Create(&control, UPDOWN_CLASSW, L"", UDS_HORZ, "SpinLook", nullptr, RECT{ 30, 20, 90, 50 });
  ASSERT_NE(nullptr, control);
  // A 60 by 30 spin: the halves must differ, and either order is accepted.
  COLORREF left = At(spin, 15, 15), right = At(spin, 45, 15);
  EXPECT_NE(left, right);
  EXPECT_TRUE((left == Navy100 && right == Green75) || (left == Green75 && right == Navy100));
  // (15, 5) matches (15, 15), so the turned picture fills its half from top to bottom.
  EXPECT_EQ(left, At(spin, 15, 5));
  SkinGetWndMan().RemoveWindow(spin, false);
}

class SkinnedProgress : public SkinnedValue
{
  protected:
    HWND Progress(DWORD style = 0, RECT rect = RECT{ 20, 20, 220, 40 })
    {
      HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(BarId)), GetModuleHandleW(nullptr), nullptr);
      // Range 0..100, step 10 and position 30 are set before skinning, so taking the values over
      // has to copy them.
      SendMessageW(bar, PBM_SETRANGE32, 0, 100);
      SendMessageW(bar, PBM_SETSTEP, 10, 0);
      SendMessageW(bar, PBM_SETPOS, 30, 0);
      // The fixture keeps the skin object so that tests can change its mode and picture; TearDown
      // puts both back.
      data = static_cast<CProgressBarSkinData *>(Skin()->FindObject("ProgressLook"));
      control = Adopt(new CSkinProgressBar(owner), bar, data);
      return bar;
    }
    void TearDown() override
    {
      if (data != nullptr) {
        // Restores the mode and the bar picture's source that DrawsTheDonePartInEveryMode changes.
        data->values[1] = CSkinProgressBar::Fitted;
        data->bar.source = RECT{ 20, 10, 30, 20 };
      }
      SkinnedValue::TearDown();
    }
    // The bar's client pixel in the middle row.
    COLORREF Row(HWND bar, int x)
    {
      // Invalidates with erase first, so the pixel read shows the current data.
      InvalidateRect(bar, nullptr, TRUE);
      RECT client = {};
      GetClientRect(bar, &client);
      return At(bar, x, client.bottom / 2);
    }

    CProgressBarSkinData * data = nullptr;
    CSkinProgressBar * control = nullptr;
};

TEST_F(SkinnedProgress, TakesTheValuesOverAndStopsAtTheEnd)
{
  HWND bar = Progress();
  ASSERT_NE(nullptr, control);
  ASSERT_TRUE(control->IsTakenOver());
  EXPECT_EQ(30, SendMessageW(bar, PBM_GETPOS, 0, 0));
  EXPECT_EQ(0, SendMessageW(bar, PBM_GETRANGE, TRUE, 0));
  EXPECT_EQ(100, SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  PBRANGE range = {};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(0, range.iLow);
  EXPECT_EQ(100, range.iHigh);

  // Worked: 30 plus eight steps of 10 would be 110, but the position stops at the maximum of 100.
  for (int i = 0; i < 8; ++i)
    SendMessageW(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(100, SendMessageW(bar, PBM_GETPOS, 0, 0)) << "no wrap-around";
  // PBM_SETPOS returns the previous position, and 150 is clamped to 100.
  EXPECT_EQ(100, SendMessageW(bar, PBM_SETPOS, 150, 0));
  EXPECT_EQ(100, SendMessageW(bar, PBM_GETPOS, 0, 0));
  // PBM_DELTAPOS returns the old 100 and moves the position by -60 to 40.
  EXPECT_EQ(100, SendMessageW(bar, PBM_DELTAPOS, WPARAM(-60), 0));
  EXPECT_EQ(40, SendMessageW(bar, PBM_GETPOS, 0, 0));
  // Returns the old range 0..100; the position 40 lies below the new range 50..80.
  EXPECT_EQ(MAKELONG(0, 100), SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(50, 80)));
  EXPECT_EQ(50, SendMessageW(bar, PBM_GETPOS, 0, 0)) << "raised to the new minimum";
  // Setting the bar colour returns CLR_DEFAULT while the values are taken over.
  EXPECT_EQ(LRESULT(CLR_DEFAULT), SendMessageW(bar, PBM_SETBARCOLOR, 0, RGB(1, 2, 3)));

  // Detached, the common control has range, position and step back.
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  SendMessageW(bar, PBM_SETPOS, 60, 0);
  SkinGetWndMan().RemoveWindow(bar, false);
  // After removal the common control reports the values set while it was skinned, 60 and 100, and
  // PBM_SETSTEP returns the old step of 10.
  EXPECT_EQ(60, SendMessageW(bar, PBM_GETPOS, 0, 0));
  EXPECT_EQ(100, SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  EXPECT_EQ(10, SendMessageW(bar, PBM_SETSTEP, 1, 0));
}

TEST_F(SkinnedProgress, DrawsTheDonePartInEveryMode)
{
  HWND bar = Progress();
  ASSERT_NE(nullptr, control);
  RECT client = {};
  GetClientRect(bar, &client);
  int width = client.right;
  SendMessageW(bar, PBM_SETPOS, 50, 0);
  for (uint32_t mode : { 0u, 1u, 2u }) {
    // values[1] holds the drawing mode; each of the modes 0 to 2 fills the first half at position
    // 50.
    data->values[1] = mode;
    EXPECT_EQ(Green150, Row(bar, width / 4)) << mode;
    EXPECT_EQ(Blue200, Row(bar, width * 3 / 4)) << mode;
  }
  // Blocks are whole: 47 % of the bar leaves its last partial block empty.
  data->values[1] = CSkinProgressBar::Blocks;
  SendMessageW(bar, PBM_SETPOS, 47, 0);
  // Worked for a 200-wide client: filled = 47 * 200 / 100 = 94, and whole blocks end at 94 / 10 *
  // 10 = 90, so x 88 is filled and x 91 is empty.
  int filled = 47 * width / 100, blocks = filled / 10 * 10;
  EXPECT_EQ(Green150, Row(bar, blocks - 2));
  EXPECT_EQ(Blue200, Row(bar, blocks + 1));

  // A bar image without width draws one unbroken bar of colour 2.
  data->bar.source = RECT{ 20, 10, 20, 20 };
  COLORREF saved = data->color2;
  data->color2 = Olive;
  EXPECT_EQ(Olive, Row(bar, filled - 2));
  EXPECT_EQ(Blue200, Row(bar, filled + 2));
  data->color2 = saved;

  // An empty range shows no bar.
  SendMessageW(bar, PBM_SETRANGE32, 5, 5);
  EXPECT_EQ(Blue200, Row(bar, 2));
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedProgress, VerticalBarRunsAlongItsHeight)
{
  HWND bar = Progress(PBS_VERTICAL, RECT{ 20, 10, 40, 110 });
  ASSERT_NE(nullptr, control);
  SendMessageW(bar, PBM_SETPOS, 50, 0);
  InvalidateRect(bar, nullptr, TRUE);
  RECT client = {};
  GetClientRect(bar, &client);
  COLORREF top = At(bar, client.right / 2, 5), bottom = At(bar, client.right / 2, client.bottom - 5);
  // Either end may be the filled one.
  EXPECT_TRUE((top == Green150 && bottom == Blue200) || (top == Blue200 && bottom == Green150));
  // x 2 matches the centre column, so the bar fills the whole width.
  EXPECT_EQ(top, At(bar, 2, 5));
  SkinGetWndMan().RemoveWindow(bar, false);
}

class SkinnedScrollBar : public SkinnedValue
{
  protected:
    HWND Bar(DWORD style = SBS_HORZ, RECT rect = RECT{ 20, 40, 220, 57 })
    {
      HWND bar = CreateWindowExW(0, L"SCROLLBAR", L"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(BarId)), GetModuleHandleW(nullptr), nullptr);
      // Range 0..99, page 10 and position 0, set before skinning.
      SCROLLINFO info = { sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0 };
      SetScrollInfo(bar, SB_CTL, &info, TRUE);
      control = Adopt(new CSkinScrollBar(owner), bar, Skin()->FindObject("ScrollLook"));
      // Logs every scroll notification from this bar; with followPages set, it acts as a parent
      // that moves the bar one page per SB_PAGEDOWN.
      OnReceived = [this, bar](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        if ((message != WM_HSCROLL && message != WM_VSCROLL) || reinterpret_cast<HWND>(lParam) != bar)
          return;
        log.Add(wParam);
        if (followPages && LOWORD(wParam) == SB_PAGEDOWN)
          SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 10, TRUE);
      };
      return bar;
    }

    ScrollLog log;   // what the control sent its parent
    bool followPages = false;
    CSkinScrollBar * control = nullptr;
};

TEST_F(SkinnedScrollBar, TakesTheValuesOverAndDrawsEveryPieceAndLook)
{
  HWND bar = Bar();
  ASSERT_NE(nullptr, control);
  ASSERT_TRUE(control->IsTakenOver());
  EXPECT_EQ(99, control->GetInfo().nMax);
  EXPECT_EQ(10u, control->GetInfo().nPage);
  // Arrows 10 wide; thumb MulDiv(10, 180, 100) = 18 long at the start.
  EXPECT_EQ(Navy100, At(bar, 5, 8));
  EXPECT_EQ(Green75, At(bar, 195, 8));
  // x 19 lies inside the thumb at 10..28, and x 100 lies on the track.
  EXPECT_EQ(Green150, At(bar, 19, 8));
  EXPECT_EQ(Blue200, At(bar, 100, 8));

  // Position 45: the thumb starts 10 + MulDiv(45, 162, 90) = 91 pixels in.
  SetScrollPos(bar, SB_CTL, 45, TRUE);
  EXPECT_EQ(45, control->GetInfo().nPos);
  // Derivation: 162 is the 180-pixel track less the 18-pixel thumb, and 90 is nMax 99 less nPage
  // 10 plus one, the highest position; the thumb spans 91..109.
  EXPECT_EQ(Green150, At(bar, 92, 8));
  EXPECT_EQ(Blue200, At(bar, 89, 8));
  EXPECT_EQ(Blue200, At(bar, 110, 8));
  EXPECT_EQ(45, SendMessageW(bar, SBM_GETPOS, 0, 0));

  // Beyond the range: the nearest end.
  SCROLLINFO beyond = { sizeof beyond, SIF_POS, 0, 0, 0, 500, 0 };
  // Positions outside the range are clamped to 0..99.
  SetScrollInfo(bar, SB_CTL, &beyond, TRUE);
  EXPECT_EQ(99, GetScrollPos(bar, SB_CTL));
  beyond.nPos = -5;
  SetScrollInfo(bar, SB_CTL, &beyond, TRUE);
  EXPECT_EQ(0, GetScrollPos(bar, SB_CTL));
  SCROLLINFO read = { sizeof read, SIF_ALL, 0, 0, 0, 0, 0 };
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &read));
  EXPECT_EQ(99, read.nMax);
  EXPECT_EQ(10u, read.nPage);

  // Hover and press looks, disabled look with its fallbacks.
  SetForegroundWindow(dialog);
  MoveMouse(ScreenPoint(bar, 5, 8));
  // Each arrow shows its hot picture only while the cursor is over it.
  EXPECT_TRUE(PumpUntil([&] { return At(bar, 5, 8) == Grey25; }));
  MoveMouse(ScreenPoint(bar, 195, 8));
  EXPECT_TRUE(PumpUntil([&] { return At(bar, 195, 8) == Grey25 && At(bar, 5, 8) == Navy100; }));
  Button(true);
  EXPECT_TRUE(PumpUntil([&] { return At(bar, 195, 8) == Grey150; }));
  Button(false);
  MoveMouse(ScreenPoint(bar, 100, 8));
  // Over the track the element is the page after the thumb, and the second arrow turns normal
  // again.
  EXPECT_TRUE(PumpUntil([&] { return control->GetElement() == CSkinScrollBar::PageAfter; }));
  EXPECT_EQ(Green75, At(bar, 195, 8));
  MoveMouse(POINT{ 5, 700 });
  EXPECT_TRUE(PumpUntil([&] { return control->GetElement() == CSkinScrollBar::Nowhere; })) << "left";
  EnableWindow(bar, FALSE);
  // The first arrow has a disabled picture; the second falls back to normal.
  EXPECT_EQ(Purple50, At(bar, 5, 8));
  EXPECT_EQ(Green75, At(bar, 195, 8));
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedScrollBar, HeldArrowRepeatsPausesOffItAndEndsOnRelease)
{
  HWND bar = Bar();
  ASSERT_NE(nullptr, control);
  SetForegroundWindow(dialog);
  MoveMouse(ScreenPoint(bar, 195, 8));
  Button(true);
  // One at once, then about one every 50 ms.
  ASSERT_TRUE(PumpUntil([&] { return log.Count(SB_LINEDOWN) >= 6; }));
  const std::vector<ScrollLog::Time> held = log.Times(SB_LINEDOWN);
  // At least 40 ms pass between the first and second line-down, and on average between the later
  // ones.
  EXPECT_GE(MillisecondsBetween(held[0], held[1]), 40) << "one at once";
  EXPECT_GE(MillisecondsBetween(held[1], held.back()), 40 * static_cast<long long>(held.size() - 2));

  // Off the arrow the repeat pauses: the count stops growing once the move
  // has come.
  MoveMouse(ScreenPoint(bar, 100, 40));
  int paused = 0;
  // Waits 300 ms at a time until one wait adds no line-down, that is, until the move off the arrow
  // has taken effect.
  EXPECT_TRUE(PumpUntil([&] {
    const int before = log.Count(SB_LINEDOWN);
    Wait(300);
    paused = log.Count(SB_LINEDOWN);
    return paused == before;
  })) << "off the arrow the repeat pauses";
  MoveMouse(ScreenPoint(bar, 195, 8));
  // Back on the arrow, at least four more line-downs arrive.
  EXPECT_TRUE(PumpUntil([&] { return log.Count(SB_LINEDOWN) >= paused + 4; })) << "back on it, it resumes";

  Button(false);
  // The release ends with SB_ENDSCROLL, and no line-down follows it.
  ASSERT_TRUE(PumpUntil([&] { return log.Count(SB_ENDSCROLL) == 1; }));
  int released = log.Count(SB_LINEDOWN);
  Wait(200);
  EXPECT_EQ(released, log.Count(SB_LINEDOWN)) << "nothing after the release";
  EXPECT_EQ(SB_ENDSCROLL, log.events.back().first);
  EXPECT_FALSE(control->IsTracking());
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedScrollBar, PageRepeatStopsWhenTheThumbReachesTheCursor)
{
  HWND bar = Bar();
  ASSERT_NE(nullptr, control);
  followPages = true;
  SetForegroundWindow(dialog);
  MoveMouse(ScreenPoint(bar, 150, 8));
  Button(true);
  // Position 70 puts the thumb over x = 136 ... 154; the repeat ends there.
  EXPECT_TRUE(PumpUntil([&] { return GetScrollPos(bar, SB_CTL) == 70; }));
  // Worked: position 70 puts the thumb at 10 + MulDiv(70, 162, 90) = 136 up to 154, over x 150,
  // while at 60 it spans 118..136, so the repeat went on until 70.
  Wait(300);
  // Seven SB_PAGEDOWN notifications, each moved 10 by the handler, take the position from 0 to 70.
  EXPECT_EQ(7, log.Count(SB_PAGEDOWN));
  EXPECT_EQ(70, GetScrollPos(bar, SB_CTL));
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return log.Count(SB_ENDSCROLL) == 1; }));
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedScrollBar, DraggedThumbReportsPositionsWithinTheRange)
{
  HWND bar = Bar();
  ASSERT_NE(nullptr, control);
  SetForegroundWindow(dialog);
  // x 19 lies on the thumb at position 0, which spans 10..28.
  MoveMouse(ScreenPoint(bar, 19, 8));
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return log.Count(SB_THUMBTRACK) == 1; }));
  EXPECT_EQ(0, log.events.back().second);
  MoveMouse(ScreenPoint(bar, 100, 8));
  // Far past the end and off the bar, the reported position stops at 90, the highest.
  MoveMouse(ScreenPoint(bar, 400, 30));
  ASSERT_TRUE(PumpUntil([&] { return !log.events.empty() && log.events.back().second == 90; }));
  // At position 90 the thumb spans 172..190, so x 180 shows the pressed thumb.
  EXPECT_EQ(Grey50, At(bar, 180, 8)) << "the pressed thumb drawn where it is dragged";
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return log.Count(SB_ENDSCROLL) == 1; }));
  for (const auto & event : log.events)
    if (event.first == SB_THUMBTRACK) {
      EXPECT_GE(event.second, 0);
      EXPECT_LE(event.second, 90);
    }
  ASSERT_GE(log.events.size(), 3u);
  // The drag ends with SB_THUMBPOSITION at 90, followed by SB_ENDSCROLL.
  EXPECT_EQ(SB_THUMBPOSITION, log.events[log.events.size() - 2].first);
  EXPECT_EQ(90, log.events[log.events.size() - 2].second);
  EXPECT_EQ(SB_ENDSCROLL, log.events.back().first);
  SkinGetWndMan().RemoveWindow(bar, false);
}

TEST_F(SkinnedScrollBar, SizeGripAndTinyBarsStayInsideTheControl)
{
  // A 17 by 17 size grip shows the grip picture.
  HWND grip = Bar(SBS_SIZEGRIP, RECT{ 20, 40, 37, 57 });
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(Olive, At(grip, 8, 8));
  SkinGetWndMan().RemoveWindow(grip, false);

  // Shorter than two arrows: half each, no thumb, no division by zero.
  HWND tiny = Bar(SBS_HORZ, RECT{ 20, 80, 32, 97 });
  ASSERT_NE(nullptr, control);
  RECT first = {}, second = {}, thumb = {};
  control->GetPartRects(&first, &second, &thumb);
  // Worked: the bar is 12 wide, so each arrow gets 6 pixels and the thumb rectangle is empty.
  EXPECT_EQ(6, first.right);
  EXPECT_EQ(6, second.left);
  EXPECT_TRUE(IsRectEmpty(&thumb));
  EXPECT_EQ(Navy100, At(tiny, 2, 8));
  EXPECT_EQ(Green75, At(tiny, 9, 8));
  SkinGetWndMan().RemoveWindow(tiny, false);
}

TEST_F(SkinnedValue, DetachedControlsDrawTheirOwnLookAgain)
{
  struct Case
  {
    const wchar_t * className;
    DWORD style;
    const char * look;
    POINT at;
    COLORREF skinned;
  };
  // Each case gives the class, style, skin object, a sample point and the colour the skin gives
  // that point.
  const Case cases[] = {
    { L"STATIC", SS_LEFT, "LabelLook", { 100, 20 }, LabelBack },
    { TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS, "SliderLook", { 100, 1 }, Blue200 },
    { UPDOWN_CLASSW, 0, "SpinLook", { 10, 6 }, Navy100 },
    { PROGRESS_CLASSW, 0, "ProgressLook", { 100, 10 }, Blue200 },
    { L"SCROLLBAR", SBS_HORZ, "ScrollLook", { 100, 8 }, Blue200 },
  };
  for (const Case & c : cases) {
    HWND child = CreateWindowExW(0, c.className, L"", WS_CHILD | WS_VISIBLE | c.style, 20, 20, 200, 30, dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(BarId)), GetModuleHandleW(nullptr), nullptr);
    CSkinData * data = Skin()->FindObject(c.look);
    CSkinControl * control = nullptr;
    // The wrapper is chosen by the object's kind; the scroll-bar case falls to the default branch.
    switch (data->GetKind()) {
      case SkinKindStatic: control = Adopt(new CSkinStatic(owner), child, data); break;
      case SkinKindSlider: control = Adopt(new CSkinSlider(owner), child, data); break;
      case SkinKindSpin: control = Adopt(new CSkinSpin(owner), child, data); break;
      case SkinKindProgressBar: control = Adopt(new CSkinProgressBar(owner), child, data); break;
      default: control = Adopt(new CSkinScrollBar(owner), child, data); break;
    }
    ASSERT_NE(nullptr, control) << c.look;
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_EQ(c.skinned, At(child, c.at.x, c.at.y)) << c.look;
    SkinGetWndMan().RemoveWindow(child, false);
    // After removal the dialog and its children are repainted, so the control draws its own look
    // again.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_NE(c.skinned, At(child, c.at.x, c.at.y)) << c.look << ": the common control's own look";
    // The window is no longer registered, so it is destroyed directly.
    DestroyWindow(child);
  }
}

} // namespace
