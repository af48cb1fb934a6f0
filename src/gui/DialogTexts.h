// What the dialogs share for their texts: translation in the dialog's
// section, check-box captions that keep their check, and the re-skinning
// around the change of texts.
#pragma once

#include "winframe/wnd.h"

#include "pbase/core/string/pstring.h"

#include <functional>
#include <string>

// The text translated in the section of the window.
std::wstring Translate(const wchar_t * section, const wchar_t * text);

// Between the windows' wide texts and the store's narrow ones, through the
// thread's ANSI code page; a null text gives an empty string.
PString ToPString(const wchar_t * text);
inline PString ToPString(const std::wstring & text) { return ToPString(text.c_str()); }
std::wstring ToWide(const PString & text);

// Sets a button's caption when it exists and is visible, keeping its check
// state; 0 when nothing was done.
LRESULT SetButtonCaptionKeepCheck(CWnd * dialog, int id, const wchar_t * text);

// Runs setTexts on the window without its skin: remembers the rectangle,
// hides the window, removes the skin, runs setTexts, skins the window with
// the skin object "Dialog", shows it again when it was visible and puts it
// back at the remembered rectangle (so that it keeps its template size).
void ReskinAround(CWnd & window, const std::function<void()> & setTexts);
