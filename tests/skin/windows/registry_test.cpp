/*
 * Tests the window registry CSkinWndMan: what happens to attached windows when another skin is
 * opened, how window classes map to kinds, and how child controls are attached, re-skinned and
 * dropped with their dialog. SkinChange builds variant skins on the host by copying the fixture's
 * bitmaps, filtering its skin.txt through a sed or awk command and packing the folder. Each test
 * therefore loads a skin that differs from the fixture in one known way. ChildControls sets
 * AutomaticControls, so the engine attaches controls by kind as they are created or as their
 * dialog is skinned. The last test computes anchored rectangles from skin data alone, with no
 * windows.
 */
#include "skin/windows/window_test.h"

#include "common/test_paths.h"
#include "skin/ctrl/skin_animate_ctrl.h"
#include "skin/ctrl/skin_button.h"
#include "skin/ctrl/control_factory.h"
#include "skin/ctrl/skin_combo_box.h"
#include "skin/ctrl/skin_date_time.h"
#include "skin/ctrl/skin_group_box.h"
#include "skin/ctrl/skin_list_box.h"
#include "skin/ctrl/skin_progress_bar.h"
#include "skin/ctrl/skin_rich_edit.h"
#include "skin/ctrl/skin_static.h"
#include "skin/ctrl/skin_tab.h"
#include "skin/data/control_data.h"
#include "skin/data/skin_data.h"
#include "skin/data/skin_format.h"
#include "skin/data/window_data.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/support/skin_test_support.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <string>

namespace {

// Caption, system menu and modal frame give the dialog a non-client area where the skin's frame
// parts paint.
const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

class SkinChange : public SkinnedTest
{
  protected:
    // The window test skin changed by a shell filter over its source, packed
    // into a file; its Windows path.
    static std::wstring VariantSkin(const std::string & name, const std::string & filter)
    {
      std::string folder = MakeWorkFolder(name);
      std::string source = std::string(SKIN_FIXTURES) + "/windows";
      std::string packed = folder + "/" + name + ".smf";
      // Runs as one shell command chained with &&, so 0 means every step succeeded: the bitmaps
      // are copied unchanged, only skin.txt passes through the filter, and the packer turns the
      // folder into an .smf.
      EXPECT_EQ(0, RunOnHost("cp " + Quoted(source) + "/*.bmp " + Quoted(folder) + " && " + filter + " < " +
                             Quoted(source + "/skin.txt") + " > " + Quoted(folder + "/skin.txt") + " && " +
                             SKIN_PACKER + " pack " + Quoted(folder) + " " + Quoted(packed)));
      // The packed file is a host path; WindowsPath turns it into one the Windows side can open,
      // and it is then widened char by char.
      std::string path = WindowsPath(packed);
      return std::wstring(path.begin(), path.end());
    }
};

// Two windows are attached and the dialog is registered for notifications; opening a recoloured
// skin keeps both attached with objects from the new skin, and a later skin lacking shaped-window
// objects drops only the shaped one.
TEST_F(SkinChange, ReskinsEveryWindowAndDropsThoseWithoutData)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
  HWND shaped = Track(CreateTestWindow(WS_POPUP, 400, 100, 100, 100));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  ASSERT_EQ(1, SkinNotifyRegister(dialog, 0));

  // The top edge takes the picture of the top-right corner.
  std::wstring recoloured =
    VariantSkin("recoloured", "sed -e 's/part1 \"frame.bmp\" 10 0 20 30 2/part1 \"frame.bmp\" 20 0 30 30 2/' "
                              "-e 's/part10 \"frame.bmp\" 40 0 50 30 2/part10 \"frame.bmp\" 50 0 60 30 2/'");
  // The two sed expressions shift the frame.bmp coordinates of part1 and part10 by 10, which is
  // what makes the top edge paint from the corner's picture.
  ASSERT_EQ(1, SkinOpenFile(recoloured.c_str()));
  EXPECT_EQ(2u, SkinGetWndMan().GetWindowCount());
  EXPECT_EQ(2, CountReceived(SkinMsgSkinChanged)) << "once at registration, once after the change";
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, object);
  // The object's data now belongs to the current manager, so it was re-resolved against the newly
  // loaded skin.
  EXPECT_EQ(SkinGetWndMan().GetSkinDataMan(), object->GetSkinData()->GetOwner());
  RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  // The expected green depends on activation: 150 when the dialog is active, 150 / 2 = 75 when
  // not.
  int shade = object->IsActive() ? 1 : 2;
  EXPECT_EQ(RGB(0, 150 / shade, 0), ScreenPixel(ScreenPoint(dialog, 130, 4)));

  // A skin without shaped-window objects unskins the shaped window.
  std::wstring unshaped = VariantSkin("unshaped", "awk '/^object ShapeWnd/{skip=1} !skip{print} skip&&/^end$/{skip=0}'");
  // The awk filter skips every line from one starting with object ShapeWnd through its end line.
  // The shaped window's kind then has no object, so the registry detaches it and its OBJECT
  // property goes, while the dialog stays.
  ASSERT_EQ(1, SkinOpenFile(unshaped.c_str()));
  EXPECT_EQ(1u, SkinGetWndMan().GetWindowCount());
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(shaped));
  EXPECT_EQ(nullptr, GetPropW(shaped, L"OBJECT"));
  EXPECT_NE(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
  // Only the dialog is registered, so this open adds exactly one message, taking the count from 2
  // to 3.
  EXPECT_EQ(3, CountReceived(SkinMsgSkinChanged));
  SkinNotifyUnregister(dialog);
}

TEST_F(SkinChange, ObjectOfTheSameKindStandsInForAMissingName)
{
  HWND shaped = Track(CreateTestWindow(WS_POPUP, 400, 100, 100, 100));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  std::wstring renamed = VariantSkin("renamed", "sed -e 's/\"MainShapeWindow\"/\"OtherShape\"/' -e 's/alpha 255/alpha 128/'");
  // The sed renames MainShapeWindow and lowers alpha to 128; the window loses its named object and
  // takes the skin's other object of the same kind, OtherShape.
  ASSERT_EQ(1, SkinOpenFile(renamed.c_str()));
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(shaped);
  ASSERT_NE(nullptr, object);
  EXPECT_STREQ("OtherShape", object->GetSkinName());
  // Translucent now: layered, with the skin's alpha (invisible without a
  // compositor, so only the window's attributes are checked).
  EXPECT_NE(0, GetWindowLongW(shaped, GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(shaped, &key, &alpha, &flags));
  EXPECT_EQ(128, alpha);
  // Both a colour key and an alpha value are in effect on the layered window.
  EXPECT_EQ(DWORD(LWA_COLORKEY | LWA_ALPHA), flags);
}

TEST_F(SkinChange, SkinWithoutApplicationObjectGivesNoRegions)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  std::wstring plain =
    VariantSkin("noapplication", "awk '/^object Application/{skip=1} !skip{print} skip&&/^end$/{skip=0}'");
  // With no Application object the dialog stays skinned, but gets region flag 0 and the key colour
  // checked below, and CreateWindowRegion yields no region.
  ASSERT_EQ(1, SkinOpenFile(plain.c_str()));
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(0, object->GetRegionFlag());
  EXPECT_EQ(COLORREF(0xFF00FF), object->GetKeyColor());
  EXPECT_EQ(nullptr, object->CreateWindowRegion());
}

// Kinds are looked up by class name; the plain dialog class and a null name both give 0.
TEST(SkinRegistry, KnowsTheKindsOfWindowClasses)
{
  CSkinWndMan & registry = SkinGetWndMan();
  EXPECT_EQ(uint32_t(SkinKindEdit), registry.GetClassKind("Edit"));
  EXPECT_EQ(uint32_t(SkinKindControlBar), registry.GetClassKind("AfxControlBar70sud"));
  EXPECT_EQ(uint32_t(SkinKindLinkWnd), registry.GetClassKind("Link Window"));
  EXPECT_EQ(0u, registry.GetClassKind("#32770"));
  EXPECT_EQ(0u, registry.GetClassKind(nullptr));
}

// Thread body: creates and skins a window and returns without destroying it, so the system
// destroys the window when the thread exits. The handle is written through out before returning;
// the caller reads it only after the wait.
DWORD WINAPI MakeSkinnedWindowAndEnd(void * out)
{
  HWND window = CreateTestWindow(WS_POPUP, 10, 10, 50, 50);
  SkinGetWndMan().AttachShapeWnd(window, "MainShapeWindow");
  *static_cast<HWND *>(out) = window;
  return 0;
}

TEST_F(SkinChange, WindowsOfEndedThreadsAreForgotten)
{
  // A skinned window whose thread ends dies without WM_NCDESTROY.
  HWND orphan = nullptr;
  HANDLE thread = CreateThread(nullptr, 0, MakeSkinnedWindowAndEnd, &orphan, 0, nullptr);
  // The wait ensures orphan has been written and the window is gone; 5000 ms bounds a hang.
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  ASSERT_NE(nullptr, orphan);
  EXPECT_FALSE(IsWindow(orphan));
  // The next skin open no longer counts the dead window, leaving the registry empty.
  ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
  EXPECT_EQ(0u, SkinGetWndMan().GetWindowCount());
}

} // namespace

// The controls of skinned windows, attached by the engine itself.
class ChildControls : public SkinChange
{
  protected:
    void SetUp() override
    {
      // AutomaticControls is set after the base SetUp, so it applies to this test's windows. The
      // date-time, tab and animate classes must be registered before any of them is created.
      SkinChange::SetUp();
      AutomaticControls = true;
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_WIN95_CLASSES | ICC_DATE_CLASSES };
      InitCommonControlsEx(&classes);
    }

    // The default rect gives a 55×20 child at (5,5); the id travels in the HMENU argument, as
    // child windows carry it there.
    static HWND Child(HWND parent, const wchar_t * className, DWORD style, int id, RECT rect = RECT{ 5, 5, 60, 25 })
    {
      return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent,
                             reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    }

    // dynamic_cast yields null both when the window has no control and when its control is of
    // another class, so one check covers presence and kind.
    template <class Control>
    static Control * ControlOf(HWND window)
    {
      return dynamic_cast<Control *>(SkinGetWndMan().FindSkinWnd(window));
    }
};

TEST_F(ChildControls, EveryControlGetsTheClassOfItsKindAndGoesWithTheDialog)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 320, 240));
  // Made before the dialog is skinned: attached with it.
  HWND push = Child(dialog, L"BUTTON", BS_PUSHBUTTON, 1101);
  HWND ownerDrawn = Child(dialog, L"BUTTON", BS_OWNERDRAW, 1102);
  HWND group = Child(dialog, L"BUTTON", BS_GROUPBOX, 1103);
  HWND radio = Child(dialog, L"BUTTON", BS_AUTORADIOBUTTON, 1104);
  HWND label = Child(dialog, L"STATIC", SS_LEFT, 1001);
  HWND progress = Child(dialog, PROGRESS_CLASSW, 0, 1002);
  HWND dropDown = Child(dialog, L"COMBOBOX", CBS_DROPDOWN, 1105, RECT{ 5, 60, 120, 160 });
  HWND simple = Child(dialog, L"COMBOBOX", CBS_SIMPLE, 1106, RECT{ 130, 60, 250, 160 });
  HWND unknown = Child(dialog, L"SysIPAddress32", 0, 1107);
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  // Made afterwards: attached as it is created.
  HWND picker = Child(dialog, DATETIMEPICK_CLASSW, 0, 1108, RECT{ 5, 170, 150, 195 });
  HWND tabs = Child(dialog, WC_TABCONTROLW, 0, 1109, RECT{ 160, 170, 300, 230 });
  HWND clip = Child(dialog, ANIMATE_CLASSW, 0, 1110);
  CSkinWnd * owner = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, owner);

  EXPECT_NE(nullptr, ControlOf<CSkinButton>(push));
  // An owner-drawn button counts as a check box, which leaves it unskinned.
  EXPECT_EQ(uint32_t(SkinKindCheckBox), SkinGetWindowKind(ownerDrawn));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(ownerDrawn));
  EXPECT_EQ(nullptr, owner->FindChildControl(ownerDrawn));
  EXPECT_EQ(uint32_t(SkinKindRadio), SkinGetWindowKind(radio));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(radio)) << "the skin has no radio object";
  EXPECT_NE(nullptr, ControlOf<CSkinGroupBox>(group));
  EXPECT_NE(nullptr, ControlOf<CSkinProgressBar>(progress));
  EXPECT_NE(nullptr, ControlOf<CSkinComboBox>(dropDown));
  EXPECT_NE(nullptr, ControlOf<CSkinDateTime>(picker));
  EXPECT_NE(nullptr, ControlOf<CSkinTab>(tabs));
  EXPECT_NE(nullptr, ControlOf<CSkinAnimateCtrl>(clip));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(unknown)) << "the skin has no object of its kind";
  // Each skinned child, including the label and the simple combo checked elsewhere, sits in the
  // dialog's own map under the same object the registry holds.
  for (HWND window : { push, group, label, progress, dropDown, simple, picker, tabs, clip })
    EXPECT_EQ(SkinGetWndMan().FindSkinWnd(window), owner->FindChildControl(window));

  // The static with the id of one of the dialog's child objects takes that
  // object, and its place; the others take the skin's object of their kind.
  auto * labelControl = ControlOf<CSkinStatic>(label);
  ASSERT_NE(nullptr, labelControl);
  EXPECT_STREQ("DialogLabel", labelControl->GetSkinName());
  RECT placed = {};
  GetWindowRect(label, &placed);
  // Converts the screen rect to dialog client coordinates; the RECT is passed as two POINTs.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&placed), 2);
  // The DialogLabel object moved the label from its created (5,5) to (20,40).
  EXPECT_EQ(20, placed.left);
  EXPECT_EQ(40, placed.top);
  EXPECT_STREQ("Button", ControlOf<CSkinButton>(push)->GetSkinName());

  // Combo lists: only the always-open list of a simple combo box is skinned.
  COMBOBOXINFO dropInfo = {}, simpleInfo = {};
  // GetComboBoxInfo needs cbSize set before the call.
  dropInfo.cbSize = simpleInfo.cbSize = sizeof(COMBOBOXINFO);
  ASSERT_TRUE(GetComboBoxInfo(dropDown, &dropInfo));
  ASSERT_TRUE(GetComboBoxInfo(simple, &simpleInfo));
  // The drop-down list of a CBS_DROPDOWN combo stays unskinned, while its edit still gets a
  // control.
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(dropInfo.hwndList));
  EXPECT_NE(nullptr, ControlOf<CSkinListBox>(simpleInfo.hwndList));
  EXPECT_NE(nullptr, ControlOf<CSkinRichEdit>(dropInfo.hwndItem)) << "the combo's edit is an edit";
  EXPECT_EQ(SkinGetWndMan().FindSkinWnd(simpleInfo.hwndList), owner->FindChildControl(simpleInfo.hwndList))
    << "grandchildren enter the dialog's map too";

  // A destroyed control leaves the map and the registry.
  size_t before = SkinGetWndMan().GetWindowCount();
  // The count is taken before the destroy, so a drop of exactly one shows only the group left.
  DestroyWindow(group);
  EXPECT_EQ(nullptr, owner->FindChildControl(group));
  EXPECT_EQ(before - 1, SkinGetWndMan().GetWindowCount());

  // A re-skin keeps the controls and gives them the new skin's objects;
  // a kind the new skin lacks loses its control.
  CSkinWnd * pushControl = SkinGetWndMan().FindSkinWnd(push);
  // The awk filter uses two skip states: 1 removes the top-level ProgressBar object up to an
  // unindented end, and 2 removes the dialog's ProgressBar child up to an indented end. No
  // progress object is left anywhere.
  std::wstring noProgress =
    VariantSkin("noprogress", "awk '/^object ProgressBar/{skip=1} /^  child ProgressBar/{skip=2} "
                              "!skip{print} skip==1&&/^end$/{skip=0} skip==2&&/^  end$/{skip=0}'");
  ASSERT_EQ(1, SkinOpenFile(noProgress.c_str()));
  // Same pointer as before the open: the control object is kept and given data from the new skin.
  EXPECT_EQ(pushControl, SkinGetWndMan().FindSkinWnd(push));
  EXPECT_EQ(SkinGetWndMan().GetSkinDataMan(), pushControl->GetSkinData()->GetOwner());
  EXPECT_EQ(SkinGetWndMan().GetSkinDataMan(), ControlOf<CSkinStatic>(label)->GetSkinData()->GetOwner());
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(progress));
  EXPECT_EQ(nullptr, owner->FindChildControl(progress));
  EXPECT_EQ(nullptr, GetPropW(progress, L"OBJECT"));

  // Detaching the dialog detaches every control with it.
  WNDPROC buttonOwn = pushControl->GetSavedProc();
  // The button's saved procedure is read while its control is still registered; after detaching,
  // the button's window procedure must be that value again.
  ASSERT_EQ(1, SkinDetachWindow(dialog));
  EXPECT_EQ(0u, SkinGetWndMan().GetWindowCount());
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(buttonOwn), GetWindowLongPtrW(push, GWLP_WNDPROC));
  // The destroyed group and the progress bar, already unskinned, are left out.
  for (HWND window : { push, label, dropDown, simple, picker, tabs, clip, simpleInfo.hwndList })
    EXPECT_EQ(nullptr, GetPropW(window, L"OBJECT"));
}

// A window already in the registry gets no second control. With AutomaticControls off the button
// is created unskinned and a hand-made CSkinButton is added. AttachChild then succeeds without
// replacing that control or putting it in the dialog's map.
TEST_F(ChildControls, RegisteredWindowGetsNoSecondControl)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 320, 240));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  CSkinWnd * owner = SkinGetWndMan().FindSkinWnd(dialog);
  AutomaticControls = false;
  HWND button = Child(dialog, L"BUTTON", BS_PUSHBUTTON, 1201);
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(button)) << "refused by its parent";
  auto * own = new CSkinButton(owner);
  ASSERT_EQ(1, SkinGetWndMan().AddWindow(own, button));
  AutomaticControls = true;
  EXPECT_EQ(1, owner->AttachChild(button, owner->GetSkinData()));
  EXPECT_EQ(own, SkinGetWndMan().FindSkinWnd(button));
  EXPECT_EQ(nullptr, owner->FindChildControl(button));
  SkinGetWndMan().RemoveWindow(button, false);
}

TEST_F(ChildControls, AnchoredControlFollowsTheEdgesOfAResizeableWindow)
{
  // The resizeable window designed 300 × 200, with a static anchored left
  // and right (its first and third edge flags).
  std::wstring anchored = VariantSkin(
    "anchored", "sed -e '/^object ResizeableShapeWnd/a\\  frame8 0 0 300 200\\n  child Static \"Anchored\"\\n"
                "    rect 10 50 290 70\\n    placement 1\\n    controlId 1500\\n"
                "    reserved2 0100000000000000010000000000000000000000\\n  end'");
  // The sed appends a design frame, frame8, and a child Static bound to control id 1500 after the
  // ResizeableShapeWnd header line; the child's placement and edge flags are as the comment above
  // describes.
  ASSERT_EQ(1, SkinOpenFile(anchored.c_str()));
  HWND window = Track(CreateTestWindow(WS_POPUP, 100, 100, 300, 200));
  HWND label = Child(window, L"STATIC", SS_LEFT, 1500);
  ASSERT_EQ(1, SkinAttachWindow(window, L"Resizeable"));
  ASSERT_NE(nullptr, ControlOf<CSkinStatic>(label));
  // Reads the label's rect in the window's client coordinates on each call, because the layout
  // changes between checks.
  auto placement = [&] {
    RECT rect = {};
    GetWindowRect(label, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
  };
  // Skinning sized the window: the control keeps its design distance from
  // the right edge.
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(10, placement().left);
  // Skinning resized the window, so the right edge is checked against the actual client width
  // instead of the created 300.
  EXPECT_EQ(client.right - 10, placement().right);
  // At width 400 the right side keeps its design distance of 300 − 290 = 10, so it lands at 390;
  // left, top and bottom keep their design 10, 50 and 70.
  SetWindowPos(window, nullptr, 0, 0, 400, 240, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(10, placement().left);
  EXPECT_EQ(390, placement().right);
  EXPECT_EQ(50, placement().top);
  EXPECT_EQ(70, placement().bottom);
}

// The anchored rectangle for every combination of edges, and the cases that
// are not anchored.
TEST(AnchoredRect, FollowsTheFlaggedEdges)
{
  // frameRects[8] is the design size, 300×200; the new size 400×260 adds 100 to the width and 60
  // to the height.
  CResizeableShapeWndSkinData owner;
  owner.frameRects[8] = RECT{ 0, 0, 300, 200 };
  const RECT newSize = { 0, 0, 400, 260 };
  struct Case
  {
    uint32_t left, top, right, bottom;
    RECT expected;
  } cases[] = {
    { 1, 0, 1, 0, { 10, 50, 390, 70 } },   // stretches across
    { 0, 0, 1, 0, { 110, 50, 390, 70 } },  // keeps width and right distance
    { 1, 0, 0, 0, { 10, 50, 290, 70 } },   // stays
    { 0, 1, 0, 1, { 10, 50, 290, 130 } },  // stretches down
    { 0, 0, 0, 1, { 10, 110, 290, 130 } }, // keeps height and bottom distance
  };
  // Each case flags edges on the 10,50–290,70 rect. With left and right flagged, right becomes 290
  // + 100 = 390. With only right, both sides move by 100, giving 110 and 390. With only bottom,
  // top and bottom move by 60, giving 110 and 130.
  for (const Case & c : cases) {
    CStaticSkinData control;
    control.rect = RECT{ 10, 50, 290, 70 };
    control.placement = 1;
    control.SetEdgeFlag(CControlSkinData::LeftEdge, c.left);
    control.SetEdgeFlag(CControlSkinData::TopEdge, c.top);
    control.SetEdgeFlag(CControlSkinData::RightEdge, c.right);
    control.SetEdgeFlag(CControlSkinData::BottomEdge, c.bottom);
    RECT rect = {};
    ASSERT_TRUE(SkinComputeAnchoredRect(&owner, &control, newSize, &rect));
    EXPECT_TRUE(EqualRect(&c.expected, &rect)) << rect.left << "," << rect.top << "," << rect.right << ","
                                               << rect.bottom;
  }
  // Three refusals, each changing one condition from a valid setup: placement unset, no edge
  // flagged, and an owner of the fixed shaped-window type.
  CStaticSkinData control;
  control.rect = RECT{ 10, 50, 290, 70 };
  control.SetEdgeFlag(CControlSkinData::LeftEdge, 1);
  RECT rect = {};
  EXPECT_FALSE(SkinComputeAnchoredRect(&owner, &control, newSize, &rect)) << "not placed";
  control.placement = 1;
  control.SetEdgeFlag(CControlSkinData::LeftEdge, 0);
  EXPECT_FALSE(SkinComputeAnchoredRect(&owner, &control, newSize, &rect)) << "no edge";
  control.SetEdgeFlag(CControlSkinData::LeftEdge, 1);
  CShapeWndSkinData shaped;
  EXPECT_FALSE(SkinComputeAnchoredRect(&shaped, &control, newSize, &rect)) << "a fixed shaped window";
}
