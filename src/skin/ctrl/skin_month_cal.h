// A skinned month calendar: the calendar draws its days in the skin's
// colours over the skin's background, and its title buttons are drawn from
// the skin, pressed while the left button holds them.
#pragma once

#include "skin/ctrl/skin_control.h"

struct SkinImageFrame;

class CSkinMonthCal : public CSkinControl
{
  public:
    enum Pressed { NonePressed = 0, PreviousPressed = 1, NextPressed = 2 };

    explicit CSkinMonthCal(CSkinWnd * owner);

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The image, or the fallback when it is empty; a disabled calendar the
    // disabled image, or the image when that is empty.
    void DrawButton(HDC dc, const SkinImageFrame & image, const SkinImageFrame & fallback,
                    const SkinImageFrame & disabled, const RECT & rect);

    int GetPressed() const { return pressed; }
    const RECT & GetPreviousButton() const { return previousButton; }
    const RECT & GetNextButton() const { return nextButton; }

  private:
    LRESULT ApplyColors();
    // Which title button lies under the point.
    int ButtonAt(LPARAM lParam) const;
    LRESULT OnButton(UINT message, WPARAM wParam, LPARAM lParam);

    RECT previousButton;
    RECT nextButton;
    int pressed;
};
