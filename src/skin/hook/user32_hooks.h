// The interception of USER32's scroll-bar and system-colour functions for
// the whole process: windows with skinned scroll bars answer the scroll
// functions from their skinned state, and a skin with a system-colour table
// answers the colour functions. By the operating-system class: import
// tables are patched on 9x systems (classes 3, 4), the functions are
// redirected in place on NT 4 to XP (5 to 7), nothing is redirected on the
// others. Redirection is 32-bit code: other builds install nothing.
#pragma once

#include "pbase/core/platform.h"

// 1 when a mechanism was installed, 0 for classes (and builds) without one.
int SkinInstallUser32Hooks();
int SkinRemoveUser32Hooks();

// The system's own scroll-bar functions whatever the interception: the
// engine calls these where it means the system's state of a window.
struct SkinSystemScrollApi
{
  decltype(&::EnableScrollBar) enableScrollBar;
  decltype(&::GetScrollInfo) getScrollInfo;
  decltype(&::GetScrollPos) getScrollPos;
  decltype(&::GetScrollRange) getScrollRange;
  decltype(&::SetScrollInfo) setScrollInfo;
  decltype(&::SetScrollPos) setScrollPos;
  decltype(&::SetScrollRange) setScrollRange;
  decltype(&::ShowScrollBar) showScrollBar;
};
const SkinSystemScrollApi & SkinSystemScroll();

// The current skin's colour and brush for a system colour index (indices
// beyond the system colours answer entry 0); false when the current skin
// has no system-colour table.
bool SkinSkinnedSysColor(int index, COLORREF * color, HBRUSH * brush);
