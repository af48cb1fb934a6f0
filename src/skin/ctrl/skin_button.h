// Skinned buttons: the base takes the button's mouse and keyboard behaviour
// over (press, capture, click, WM_COMMAND to the parent) so that the common
// control never paints; the push button draws its faces from the skin.
#pragma once

#include "skin/ctrl/skin_control.h"

class CButtonSkinData;
struct SkinStateRecord;

class CSkinButtonBase : public CSkinControl
{
  public:
    CSkinButtonBase(CSkinWnd * owner, uint32_t kind);

    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The action of a completed click.
    virtual void Click();
    // The current skin's first object of the class's kind.
    virtual CSkinData * GetDefaultSkinData() = 0;
    // Paints now, through an off-screen bitmap.
    virtual void Repaint();

    // The push-button object of the push-like look, or null.
    CButtonSkinData * GetPushSkinData();
    // Cuts the window to the normal face's pixels off the key colour.
    void UpdateRegion(CButtonSkinData * data, int width, int height);
    void DrawPushButton(HDC dc, CButtonSkinData * data, const SkinStateRecord & record, const RECT & rect);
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
    CSkinData * GetDefaultSkinData() override;
    void Repaint() override;

  private:
    CButtonSkinData * GetButtonSkinData() const;

    int32_t defaultFlag;
};
