// A skinned tree view: the skin's text, background and line colours, a
// framed border and skinned scroll bars.
#pragma once

#include "skin/ctrl/skin_scroll_control.h"

class CSkinTreeCtrl : public CSkinScrollControl
{
  public:
    explicit CSkinTreeCtrl(CSkinWnd * owner);

    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    LRESULT ApplyColors();
    static bool ScrollsTheTree(UINT message, WPARAM wParam);
};
