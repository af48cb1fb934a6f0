// A skinned link control: the control draws its own content, which is laid
// over the skin's background (or the background of the window behind it)
// with the window colour left out.
#pragma once

#include "skin/ctrl/skin_control.h"

class CSkinLinkWnd : public CSkinControl
{
  public:
    explicit CSkinLinkWnd(CSkinWnd * owner);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
};
