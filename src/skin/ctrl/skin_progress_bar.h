// A skinned progress bar: once attached it takes range, position and step
// over from the common control and answers the control's messages itself,
// drawing the bar from the skin; detaching hands the values back.
#pragma once

#include "skin/ctrl/skin_control.h"

class CProgressBarSkinData;

class CSkinProgressBar : public CSkinControl
{
  public:
    // How the bar image fills the done part.
    enum DrawMode { Fitted = 0, Clipped = 1, Blocks = 2 };

    explicit CSkinProgressBar(CSkinWnd * owner);

    void Paint(HDC dc) override;
    void Detach() override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void TakeOver();
    void DrawBar(HDC dc, const RECT & rect);
    void PaintBorder();

    bool IsTakenOver() const { return takenOver != 0; }

  private:
    CProgressBarSkinData * GetProgressSkinData() const;
    // Keeps the position inside the range, then repaints.
    void ClampPosition();
    void Redraw();
    LRESULT SetRange(int32_t low, int32_t high);

    uint32_t takenOver;
    uint32_t step;
    int32_t position;
    int32_t minimum;
    int32_t maximum;
};
