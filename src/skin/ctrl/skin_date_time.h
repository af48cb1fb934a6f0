// A skinned date-time picker: the date drawn from the skin with a skinned
// drop button; the drop button opens a month calendar of the engine's own,
// run by its own message loop until a date is picked or a click lands
// elsewhere.
#pragma once

#include "skin/ctrl/skin_control.h"

class CSkinDateTime : public CSkinControl
{
  public:
    explicit CSkinDateTime(CSkinWnd * owner);
    ~CSkinDateTime() override;

    void Paint(HDC dc) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void DrawDropButton(HDC dc, const RECT & rect);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    // Tells the parent, as the picker itself would.
    void Notify(UINT code);

    // The open drop-down calendar, or null.
    HWND GetDropDown() const { return dropDown; }

  private:
    RECT GetDropButtonRect() const;
    void OpenDropDown();
    LRESULT RunDropDown();
    void CloseDropDown();

    HWND dropDown;
};
