// Skinned buttons: the base takes the button's mouse and keyboard behaviour
// over (press, capture, click, WM_COMMAND to the parent) so that the common
// control never paints; the push button draws its faces from the skin.
#pragma once

#include "skin/ctrl/skin_control.h"

class CButtonSkinData;
struct SkinStateRecord;
struct SkinTextStyle;

class CSkinButtonBase : public CSkinControl
{
  public:
    CSkinButtonBase(CSkinWnd * owner, uint32_t kind);

    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The action of a completed click.
    virtual void Click();
    // The current skin's first object of the class's kind.
    virtual CSkinData * GetDefaultSkinData();
    // Paints now, through an off-screen bitmap.
    virtual void Repaint();

    // The push-button object of the push-like look, or null.
    CButtonSkinData * GetPushSkinData();
    // Cuts the window to the normal face's pixels off the key colour.
    void UpdateRegion(CButtonSkinData * data, int width, int height);
    void DrawPushButton(HDC dc, CButtonSkinData * data, const SkinStateRecord & record, const RECT & rect);
    // A check box or radio in the push-button look (BS_PUSHLIKE).
    void PaintPushLike(HDC dc, const RECT & rect);
    void DrawIndicatorButton(HDC dc, const SkinImageFrame & frame, const SkinImagePart & indicator,
                             const SkinTextStyle & style, const RECT & rect, bool transparent);
    // Places the indicator at its source size; the text gets the rest.
    void LayoutIndicator(const SkinImagePart & indicator, const RECT & area, RECT * indicatorRect,
                         RECT * textArea) const;
    RECT AlignContent(const RECT & area, int width, int height, LONG style) const;
    UINT GetTextFormat() const;
    SIZE MeasureText(HDC dc, const wchar_t * text, int length, const RECT & area) const;

    bool IsPressed() const { return pressed != 0; }

    // The record unless its face is empty, else the first fallback unless
    // empty, else the last.
    static const SkinStateRecord & ChooseStateRecord(const SkinStateRecord & record, const SkinStateRecord & first,
                                                     const SkinStateRecord & last);

  protected:
    void SetPressed(bool down);
    // The check-box look, or the push-like one with BS_PUSHLIKE.
    void PaintCheckLook(HDC dc, bool radio);

  private:
    // Press or release ended inside: click, repaint, BN_CLICKED to the parent.
    void Complete();
    // The parent's procedure handles the message with drawing switched off.
    LRESULT CallWithoutRedraw(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawContent(HDC dc, CButtonSkinData * data, const SkinStateRecord & record, const RECT & rect);

    int32_t pressed;
};

class CSkinButton : public CSkinButtonBase
{
  public:
    explicit CSkinButton(CSkinWnd * owner);

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Repaint() override;

  private:
    CButtonSkinData * GetButtonSkinData() const;

    int32_t defaultFlag;
};

class CSkinCheckBox : public CSkinButtonBase
{
  public:
    explicit CSkinCheckBox(CSkinWnd * owner);

    void Paint(HDC dc) override;
    // Automatic boxes toggle (three-state ones cycle through indeterminate).
    void Click() override;
};

class CSkinRadio : public CSkinButtonBase
{
  public:
    explicit CSkinRadio(CSkinWnd * owner);

    void Paint(HDC dc) override;
    // An automatic radio checks itself and unchecks the rest of its group.
    void Click() override;
};
