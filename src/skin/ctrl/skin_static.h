// A skinned static control: text in the skin's text styles over the skin's
// background (or its background window's), icons and bitmaps as they are.
#pragma once

#include "skin/ctrl/skin_control.h"

class CStaticSkinData;

class CSkinStatic : public CSkinControl
{
  public:
    enum Content { Text, Icon, Bitmap };

    explicit CSkinStatic(CSkinWnd * owner);

    void Paint(HDC dc) override;
    // Simple, owner-drawn and metafile statics stay unskinned.
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnHoverEnd() override {}
    void OnHoverStart() override {}

    Content GetContentKind() const;
    void DrawText(HDC dc);
    LRESULT EraseBackground(HDC dc);

  private:
    CStaticSkinData * GetStaticSkinData() const;
    void PaintBackground(HDC dc, const RECT & rect);
};
