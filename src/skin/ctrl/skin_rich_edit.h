// A skinned edit or rich edit: the skin's colours (a third colour behind
// read-only and disabled edits), the skin's font, a framed border and
// skinned scroll bars. It serves skin objects of both the edit and the
// rich-edit kind.
#pragma once

#include "skin/ctrl/skin_color_brush.h"
#include "skin/ctrl/skin_scroll_control.h"

class CSkinRichEdit : public CSkinScrollControl
{
  public:
    explicit CSkinRichEdit(CSkinWnd * owner);

    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The owner's answers to WM_CTLCOLOREDIT and, for read-only and disabled
    // edits, WM_CTLCOLORSTATIC; null without skin data.
    HBRUSH OnCtlColorEdit(HDC dc);
    HBRUSH OnCtlColorStatic(HDC dc);

  private:
    bool IsRichEditObject() const;
    void ApplyRichBackground();
    static bool ScrollsTheEdit(UINT message, WPARAM wParam);

    CSkinColorBrush readOnlyBrush;
    CSkinColorBrush normalBrush;
};
