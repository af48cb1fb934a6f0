// The skin's framed border around a control that paints its own content:
// the control paints its non-client area inside the border, the skin's
// framed image goes over the border its extended style gives it.
#pragma once

#include "pbase/core/platform.h"

#include <functional>

class CControlSkinData;

// paintInside gets the region (screen coordinates) for the control's own
// WM_NCPAINT; its result is returned.
LRESULT SkinPaintControlBorder(HWND window, const CControlSkinData & data,
                               const std::function<LRESULT(WPARAM region)> & paintInside);
