// A skinned tab control: background, page and tabs drawn from the skin, the
// tabs turned for vertical and bottom tab rows. Controls lying on the tab
// control take their background from it. Owner-drawn tab controls keep
// their own look.
#pragma once

#include "skin/ctrl/skin_control.h"

class CTabSkinData;

class CSkinTab : public CSkinControl
{
  public:
    enum Side { Top = 0, Left = 1, Right = 2, Bottom = 3 };

    explicit CSkinTab(CSkinWnd * owner);

    void Paint(HDC dc) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The tabs show their state, not the mouse.
    void OnHoverEnd() override;
    void OnHoverStart() override;

    int GetSide() const;
    // The client rectangle without the rows of tabs.
    RECT GetPageRect(const RECT & client, int side) const;
    // Centres icon and text in the tab, or packs them to its left when the
    // tab is too narrow.
    void LayoutTab(HDC dc, const wchar_t * text, const RECT & tab, int iconWidth, int iconHeight, RECT * iconRect,
                   RECT * textRect) const;
    void DrawTab(HDC dc, int index, int side);

  private:
    CTabSkinData * GetTabData() const;
    // Copies the tab control's pixels under the child into the child's DC.
    LRESULT OnChildBackground(HDC dc, HWND child);
};
