// A skinned combo box: the skin paints its frame, its selected text and its
// drop-down button (normal, hot, pressed, disabled); its edit and list parts
// paint themselves in the skin's colours. Simple and owner-draw-variable
// combo boxes keep their own look; owner-draw-fixed ones paint their item
// themselves inside the skin's frame.
#pragma once

#include "skin/ctrl/skin_color_brush.h"
#include "skin/ctrl/skin_control.h"

class CComboBoxSkinData;
struct SkinImageFrame;

class CSkinComboBox : public CSkinControl
{
  public:
    enum ButtonState { ButtonNormal = 0, ButtonHover = 1, ButtonPressed = 2 };

    explicit CSkinComboBox(CSkinWnd * owner);

    void Paint(HDC dc) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseLeave() override;

    int GetButtonState() const { return buttonState; }
    bool IsOwnerDraw() const { return ownerDraw != 0; }

    // Geometry in client coordinates, from the frame image's margins.
    RECT GetButtonRect() const;
    RECT GetInnerRect() const;
    RECT GetTextRect() const;

  private:
    CComboBoxSkinData * GetComboData() const;
    RECT GetMargins() const;
    // The button's look for its state and the combo's being enabled.
    SkinImageFrame ChooseButtonImage(const CComboBoxSkinData & data) const;
    void DrawButton(HDC dc, const CComboBoxSkinData & data);
    void DrawSelectedText(HDC dc, const CComboBoxSkinData & data, bool focused, bool enabled);
    // Owner-drawn items: the control prints its client area, the skin's
    // frame and button go round it.
    void PaintOwnerDrawn();
    void SetButtonState(int state);
    LRESULT OnCtlColorEdit(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColorListBox(UINT message, WPARAM wParam, LPARAM lParam);
    // Handled by the control base, then repainted with erasing.
    LRESULT HandleThenRepaint(UINT message, WPARAM wParam, LPARAM lParam);

    int buttonState;
    CSkinColorBrush normalBrush;
    CSkinColorBrush secondBrush;
    uint32_t ownerDraw;
};
