// The process-wide tooltip window: waits its initial delay, asks its owner
// for the text at the cursor, sizes itself to the text as the HTML drawer
// measures it, stands beside the cursor inside the work area and hides
// after its display time or when the mouse leaves it.
#pragma once

#include "skin/data/window_data.h"
#include "skin/html/html_drawer.h"
#include "skin/wnd/skin_tooltip.h"
#include "skin/wnd/skin_wnd.h"

class CSkinTooltipWnd : public CSkinWnd, public SkinTooltipWindow
{
  public:
    enum { DelayTimer = 1000, DisplayTimer = 1010 };

    CSkinTooltipWnd();
    ~CSkinTooltipWnd() override;

    BOOL Create(HWND parent);
    void DestroyWindow();
    void SetResourceModule(HMODULE module) { drawer.SetResourceModule(module); }

    HWND GetHandle() const override { return window; }
    CSkinObject * GetOwner() const override { return owner; }
    void SetOwner(CSkinObject * object) override { owner = object; }
    CSkinData * SetSkinData(CSkinData * data) override;
    void ShowText(const std::wstring & text, const POINT * point = nullptr) override;
    void Hide() override;
    CPPHtmlDrawer * GetHtmlDrawer() override { return &drawer; }
    void SetTooltipText(const wchar_t * text) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawFrame(HDC dc, bool active) override;

    // The skin's tooltip object, else the window's own defaults.
    CTooltipSkinData * GetSkinData() const;
    const std::wstring & GetText() const { return text; }

    // The rectangle of a placement mode (0 to 7, others count as 0) for a
    // tooltip of the size at the point.
    static RECT PlacementRect(int mode, POINT point, SIZE size);
    // The mode's rectangle when it fits the work area, else the first of
    // the modes 0 to 7 that fits, else mode 7's.
    static RECT ChoosePlacement(int mode, POINT point, SIZE size, const RECT & workArea);

  private:
    void OnDelayEnded();
    void Show();
    void PaintClient();
    // The frame's border sizes: left, top, right, bottom.
    RECT Borders() const;

    CSkinObject * owner = nullptr;
    POINT point = {};
    int mouseLeave = 0;
    CTooltipSkinData defaultSkinData;
    CPPHtmlDrawer drawer;
    std::wstring text;
};

BOOL SkinRegisterTooltipClass(HINSTANCE instance);
void SkinUnregisterTooltipClass(HINSTANCE instance);
