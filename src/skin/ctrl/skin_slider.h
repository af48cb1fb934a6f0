// Skinned sliders and spin buttons: the common control keeps the behaviour,
// the engine draws it, turning horizontal artwork for the other orientation.
#pragma once

#include "skin/ctrl/skin_control.h"

class CSliderSkinData;
class CSpinSkinData;
struct SkinSpinState;

class CSkinSlider : public CSkinControl
{
  public:
    explicit CSkinSlider(CSkinWnd * owner);

    void Paint(HDC dc) override;
    void Detach() override;
    // The thumb becomes rectangular (TBS_BOTH) while skinned.
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    CSliderSkinData * GetSliderSkinData() const;
    void PaintVertical(HDC dc, CSliderSkinData * data, const RECT & client, const RECT & channel,
                       const RECT & thumb);

    LONG savedStyle;
};

class CSkinSpin : public CSkinControl
{
  public:
    enum ButtonState { None, FirstPressed, SecondPressed, FirstHot, SecondHot };
    // Look groups of the skin object, in file order.
    enum Group { VerticalNormal, VerticalHot, VerticalPressed, VerticalDisabled, HorizontalNormal, HorizontalHot,
                 HorizontalPressed, HorizontalDisabled };

    explicit CSkinSpin(CSkinWnd * owner);

    void Paint(HDC dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseLeave() override;
    HRGN CreateWindowRegion() override { return nullptr; }

    // 1 in the first (up or left) half, 2 in the second, 0 outside.
    int HitTest(int x, int y) const;
    void DrawButtons(HDC dc, const RECT & first, const RECT & second, Group normal, Group pressed, Group hot,
                     Group disabled);
    void DrawVertical(HDC dc, const RECT & rect);
    void DrawHorizontal(HDC dc, const RECT & rect);

    int GetButtonState() const { return buttonState; }

  private:
    CSpinSkinData * GetSpinSkinData() const;
    // Whether the skin carries the horizontal looks (format 1.13 and later).
    bool HasHorizontalLooks() const;
    // The vertical artwork turned onto a horizontal control.
    void DrawVerticalTurned(HDC dc, const RECT & rect);

    int32_t buttonState;
};
