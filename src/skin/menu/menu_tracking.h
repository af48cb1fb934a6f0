// Shows a menu handle as a skinned popup menu and runs the modal loop that
// waits for the user's choice; the skinned system menu; menu copies and item
// texts for the menu model and the menu bar.
#pragma once

#include "pbase/core/platform.h"

class CSkinPopupMenuWnd;

// In the return mode (TPM_RETURNCMD) the command chosen, 0 for none;
// otherwise 1 when the menu closed normally, 0 when it was dismissed.
int SkinTrackPopupMenuLoop(HMENU menu, UINT flags, int x, int y, HWND owner, BOOL systemMenu);
// The screen rectangle of a popup menu anchored at a point, kept inside the
// work area of the monitor nearest the point.
RECT * SkinPlacePopupMenu(RECT * out, int x, int y, CSkinPopupMenuWnd * popup, UINT flags);
// The window's system menu, skinned, at the cursor; the loop's result.
int SkinTrackSystemMenu(HWND window);
// Copies every item of the source, sub-menus deeply; 1.
int SkinCopyMenu(HMENU source, HMENU target);
// The item's text (empty without one) in a buffer of the process that the
// next call overwrites; texts longer than the buffer are cut.
const wchar_t * SkinGetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition);

enum { SkinMenuTextLength = 400 };
