// Which skinned control a child window gets: its kind from its class (and,
// for buttons, its style), and the control object made for a kind.
#pragma once

#include "pbase/core/platform.h"

#include <cstdint>

class CSkinControl;
class CSkinWnd;

// The skin kind of a window, 0 when the engine does not skin its class.
uint32_t SkinGetWindowKind(HWND window);
// A new, unattached control of the kind for the owner, or null.
CSkinControl * SkinCreateControl(uint32_t kind, CSkinWnd * owner);
