// The process-wide tooltip window as skinned objects see it. The skinned
// tooltip window plugs itself in here; until it does, objects show no tips.
#pragma once

#include "pbase/core/platform.h"

#include <string>

class CPPHtmlDrawer;
class CSkinData;
class CSkinObject;

class SkinTooltipWindow
{
  public:
    virtual ~SkinTooltipWindow() = default;

    virtual HWND GetHandle() const = 0;
    virtual CSkinObject * GetOwner() const = 0;
    virtual void SetOwner(CSkinObject * owner) = 0;
    // The tooltip object of a skin, or null for the defaults; the data
    // it replaces.
    virtual CSkinData * SetSkinData(CSkinData * data) = 0;
    // Shows the text beside the point (screen), or the cursor, after the
    // initial delay.
    virtual void ShowText(const std::wstring & text, const POINT * point = nullptr) = 0;
    // Hides the window and stops its timers.
    virtual void Hide() = 0;
    // The drawer of the tooltip texts, which also reads their string
    // resources; a stand-in window has none.
    virtual CPPHtmlDrawer * GetHtmlDrawer() { return nullptr; }
};

SkinTooltipWindow * SkinGetTooltipWnd();
void SkinSetTooltipWnd(SkinTooltipWindow * tooltip);
