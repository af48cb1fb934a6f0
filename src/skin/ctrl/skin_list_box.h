// A skinned list box: the skin's colours behind its items, a framed border
// and skinned scroll bars. Owner-drawn list boxes keep their own look,
// except the drop-down list of a combo box.
#pragma once

#include "skin/ctrl/skin_color_brush.h"
#include "skin/ctrl/skin_scroll_control.h"

class CSkinListBox : public CSkinScrollControl
{
  public:
    explicit CSkinListBox(CSkinWnd * owner);

    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsComboList() const { return comboList != 0; }

  private:
    LRESULT OnCtlColorListBox(HDC dc);
    LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);

    CSkinColorBrush backgroundBrush;
    uint32_t comboList;
};
