// A skinned group box: the skin's border with the title cut into its top
// edge; the controls inside are painted over it again.
#pragma once

#include "skin/ctrl/skin_control.h"

class CGroupBoxSkinData;

class CSkinGroupBox : public CSkinControl
{
  public:
    explicit CSkinGroupBox(CSkinWnd * owner);

    void Paint(HDC dc) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The title rectangle for the text and the border below its middle.
    void LayoutTitle(HDC dc, const wchar_t * text, int length, RECT * title, RECT * border);
    void RedrawOverlappingSiblings();

  private:
    CGroupBoxSkinData * GetGroupSkinData() const;
    // The title rectangle of the present text.
    RECT MeasureTitle();
    // Copies the parent's background under the rectangle into the DC.
    void CopyBackground(HDC dc, const RECT & rect);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);

    RECT lastTitle;
    int32_t titleMoved;
};
