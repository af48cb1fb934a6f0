// A skinned rebar: background and bands drawn from the skin, with each
// band's text.
#pragma once

#include "skin/ctrl/skin_control.h"

class CSkinRebar : public CSkinControl
{
  public:
    explicit CSkinRebar(CSkinWnd * owner);

    void Paint(HDC dc) override;
};
