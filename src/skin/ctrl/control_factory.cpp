/*
 * Maps a child window to the skin kind the engine knows it by, and creates the matching control
 * object. The kind comes from the window's class name, narrowed to char and looked up in the
 * window manager's class table. For "Button" the style is first turned into a kind name, and a
 * combo box's list only counts when its parent is a simple combo box. SkinCreateControl makes a
 * new control for a kind and leaves attaching it to the caller.
 */
#include "skin/ctrl/control_factory.h"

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
#include "skin/data/skin_format.h"
#include "skin/lib/skin_wnd_man.h"

#include <cwchar>

namespace {

// The kind name of a "Button" window by its style; the tests run in this
// order, so an owner-drawn button (11) counts as a check box.
const char * ButtonKindName(LONG style)
{
  // Button type bits: 7 is a group box; 2, 3 and 6 are check boxes through the 2 bit and 5 through
  // its mask; 4 and 9 are radio buttons; 0 and 1 stay plain buttons.
  if ((style & 7) == 7)
    return "GroupBox";
  if ((style & 2) || (style & 3) == 3 || (style & 5) == 5)
    return "CheckBox";
  if ((style & 4) || (style & 9) == 9)
    return "Radio";
  return "Button";
}

} // namespace

uint32_t SkinGetWindowKind(HWND window)
{
  wchar_t className[101] = {};
  // A failed lookup gives kind 0; names longer than 100 characters are cut off by the buffer.
  if (GetClassNameW(window, className, 101) == 0)
    return 0;
  if (wcscmp(className, L"ComboLBox") == 0) {
    // Only the always-open list of a simple combo box is a list box of its own.
    LONG parentStyle = GetWindowLongW(GetParent(window), GWL_STYLE);
    // Parent style 1 gives a list box; 2 fails the first test and 3 fails the second.
    return (parentStyle & 1) && (parentStyle & 3) != 3 ? uint32_t(SkinKindListBox) : 0;
  }
  char narrow[101] = {};
  if (wcscmp(className, L"Button") == 0) {
    snprintf(narrow, sizeof narrow, "%s", ButtonKindName(GetWindowLongW(window, GWL_STYLE)));
  }
  else {
    // Each wide character is cut to its low byte; the loop stops at 100, so the last byte of
    // narrow stays zero.
    for (size_t i = 0; i < 100 && className[i] != L'\0'; ++i)
      narrow[i] = char(className[i]);
  }
  return SkinGetWndMan().GetClassKind(narrow);
}

CSkinControl * SkinCreateControl(uint32_t kind, CSkinWnd * owner)
{
  switch (kind) {
    case SkinKindButton: return new CSkinButton(owner);
    case SkinKindCheckBox: return new CSkinCheckBox(owner);
    case SkinKindComboBox: return new CSkinComboBox(owner);
    // Plain edits and rich edits share one control class.
    case SkinKindEdit:
    case SkinKindRichEdit: return new CSkinRichEdit(owner);
    case SkinKindGroupBox: return new CSkinGroupBox(owner);
    case SkinKindListBox: return new CSkinListBox(owner);
    case SkinKindProgressBar: return new CSkinProgressBar(owner);
    case SkinKindRadio: return new CSkinRadio(owner);
    case SkinKindScrollBar: return new CSkinScrollBar(owner);
    case SkinKindSlider: return new CSkinSlider(owner);
    case SkinKindStatic: return new CSkinStatic(owner);
    case SkinKindStatusBar: return new CSkinStatusBar(owner);
    case SkinKindTab: return new CSkinTab(owner);
    case SkinKindToolBar: return new CSkinToolBar(owner);
    case SkinKindControlBar: return new CSkinControlBar(owner);
    // Only this control takes its kind as an argument.
    case SkinKindScrollControl: return new CSkinScrollControl(owner, SkinKindScrollControl);
    case SkinKindSpin: return new CSkinSpin(owner);
    case SkinKindListView: return new CSkinListCtrl(owner);
    case SkinKindTreeView: return new CSkinTreeCtrl(owner);
    case SkinKindDateTime: return new CSkinDateTime(owner);
    case SkinKindMonthCalendar: return new CSkinMonthCal(owner);
    case SkinKindRebar: return new CSkinRebar(owner);
    case SkinKindHeader: return new CSkinHeader(owner);
    case SkinKindAnimate: return new CSkinAnimateCtrl(owner);
    case SkinKindLinkWnd: return new CSkinLinkWnd(owner);
    default: return nullptr;
  }
}
