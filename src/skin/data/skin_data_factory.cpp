// The data class of each kind code, and where in a skin file it may stand.
#include "skin/data/skin_data.h"

#include "skin/data/area_data.h"
#include "skin/data/bar_data.h"
#include "skin/data/list_data.h"
#include "skin/data/resource_data.h"
#include "skin/data/window_data.h"

// Builds a data object for a kind code. It returns null for unknown codes and for kinds not
// allowed at this place. ReadTables skips objects for which this returns null.
std::unique_ptr<CSkinData> SkinCreateData(uint32_t kind, SkinPlace place)
{
  bool top = place == SkinPlace::TopLevel;
  switch (kind) {
    // Frame windows, shape windows and image lists are accepted only at top level. Caption buttons
    // are accepted only as children.
    case SkinKindFrameWnd: if (top) return std::make_unique<CFrameWndSkinData>(); break;
    case SkinKindShapeWnd: if (top) return std::make_unique<CShapeWndSkinData>(); break;
    case SkinKindCaptionButton: if (!top) return std::make_unique<CCaptionButtonSkinData>(); break;
    case SkinKindImageList: if (top) return std::make_unique<CImageListSkinData>(); break;
    // Every kind from here on is accepted in both places.
    case SkinKindButton: return std::make_unique<CButtonSkinData>();
    case SkinKindCheckBox: return std::make_unique<CCheckBoxSkinData>();
    case SkinKindRadio: return std::make_unique<CRadioSkinData>();
    case SkinKindGroupBox: return std::make_unique<CGroupBoxSkinData>();
    case SkinKindComboBox:
    // The two combo kinds share one class. The kind is passed on so that Save writes back the
    // right code.
    case SkinKindComboBoxEx: return std::make_unique<CComboBoxSkinData>(kind);
    case SkinKindEdit:
    case SkinKindListBox:
    case SkinKindScrollControl:
    case SkinKindListView:
    // These five kinds share one class, which keeps their own kind code.
    case SkinKindRichEdit: return std::make_unique<CScrollControlSkinData>(kind);
    // Tree views get their own subclass, which extends the scroll control's record.
    case SkinKindTreeView: return std::make_unique<CTreeCtrlSkinData>();
    case SkinKindProgressBar: return std::make_unique<CProgressBarSkinData>();
    case SkinKindScrollBar: return std::make_unique<CScrollBarSkinData>();
    case SkinKindSlider: return std::make_unique<CSliderSkinData>();
    case SkinKindSpin: return std::make_unique<CSpinSkinData>();
    case SkinKindStatic: return std::make_unique<CStaticSkinData>();
    case SkinKindStatusBar: return std::make_unique<CStatusBarSkinData>();
    case SkinKindTab: return std::make_unique<CTabSkinData>();
    case SkinKindPopupMenu: return std::make_unique<CPopupMenuSkinData>();
    case SkinKindToolBar: return std::make_unique<CToolBarSkinData>();
    case SkinKindControlBar: return std::make_unique<CControlBarSkinData>();
    // The application object supplies the key colour and region flag that CreatePartResource looks
    // up.
    case SkinKindApplication: return std::make_unique<CApplicationSkinData>();
    case SkinKindDateTime: return std::make_unique<CDateTimeSkinData>();
    case SkinKindMonthCalendar: return std::make_unique<CMonthCalSkinData>();
    case SkinKindRebar: return std::make_unique<CRebarSkinData>();
    case SkinKindHeader: return std::make_unique<CHeaderSkinData>();
    case SkinKindCaptionStatic: return std::make_unique<CCaptionStaticSkinData>();
    case SkinKindAnimate: return std::make_unique<CAnimateCtrlSkinData>();
    case SkinKindTooltip: return std::make_unique<CTooltipSkinData>();
    // AddObject keeps a pointer to this object as the skin's colour table.
    case SkinKindSysColorTable: return std::make_unique<CSkinSysColorTable>();
    case SkinKindResizeableShapeWnd: return std::make_unique<CResizeableShapeWndSkinData>();
    case SkinKindCustom: return std::make_unique<CCustomSkinData>();
    // Unknown codes fall through to null.
    default: break;
  }
  return nullptr;
}
