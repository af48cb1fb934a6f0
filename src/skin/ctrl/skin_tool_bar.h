// A skinned tool bar: the engine draws the background (turned when the bar
// is docked at a side), every button's face, image, text and drop-down arrow
// over the common control's own button states, and shows button tooltips.
#pragma once

#include "skin/ctrl/skin_control.h"

#include <string>

class CToolBarSkinData;

class CSkinToolBar : public CSkinControl
{
  public:
    enum Face { Normal, Pressed, Hover, Disabled };
    // Docking sides of the class library's docking bars.
    enum DockSide : LONG { DockNone = 1, DockLeft = 0x1000, DockTop = 0x2000, DockRight = 0x4000,
                           DockBottom = 0x8000 };

    explicit CSkinToolBar(CSkinWnd * owner);

    void Paint(HDC dc) override;
    // The tooltip line of the button under the cursor.
    std::wstring GetTooltipText() override;
    void SetTooltipText(const wchar_t * text) override;
    // Tooltips follow the button under the mouse instead.
    void ShowTooltip() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHoverEnd() override {}
    void OnHoverStart() override {}
    void OnMouseLeave() override;

    LONG GetDockSide() const;
    void PaintBackground(HDC dc, const RECT & rect);
    void PaintNonClient();
    bool HasButtonText() const;
    bool IsListStyle() const;
    void DrawButton(HDC dc, int index, bool hot, bool hasText);
    // At most this many characters of a button's text are drawn.
    static const int MaxButtonText = 99;
    // The button's text, fetched at its full length and cut to MaxButtonText.
    std::wstring GetButtonText(int command) const;

    int GetTooltipButton() const { return tooltipButton; }

  private:
    CToolBarSkinData * GetToolBarSkinData() const;
    void DrawButtonImage(HDC dc, const TBBUTTON & button, const RECT & rect, HIMAGELIST images,
                         HIMAGELIST disabledImages);
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);

    int32_t tooltipButton;
};
