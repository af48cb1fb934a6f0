// Skinned status bars (parts over the skin's background, with a built-in
// look while no skin object is set) and the class library's control bars
// (a background only).
#pragma once

#include "skin/ctrl/skin_control.h"
#include "skin/data/bar_data.h"

class CSkinStatusBar : public CSkinControl
{
  public:
    explicit CSkinStatusBar(CSkinWnd * owner);

    void Paint(HDC dc) override;
    // Null sets the built-in object again.
    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The set object, or the built-in one.
    CStatusBarSkinData * GetStatusSkinData();

  private:
    CStatusBarSkinData builtIn;
};

class CSkinControlBar : public CSkinControl
{
  public:
    explicit CSkinControlBar(CSkinWnd * owner);

    void Paint(HDC dc) override;
};
