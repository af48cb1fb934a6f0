// A caption button: an area with hover, pressed and disabled pictures that
// tracks the mouse and carries out a window command when clicked.
#pragma once

#include "skin/wnd/skin_area.h"

#include <functional>

class CCaptionButtonSkinData;

// Shows the window's system menu at a screen point: the skinned system menu
// unless another handler was plugged in.
typedef std::function<void(HWND owner, POINT at)> SkinSystemMenuHandler;
void SkinSetSystemMenuHandler(SkinSystemMenuHandler handler);
void SkinTrackSystemMenu(HWND owner, POINT at);

class CSkinCaptionButton : public CSkinArea
{
  public:
    enum PaintState : int32_t { Hover = 0, Pressed = 1, Normal = 3 };

    CSkinCaptionButton(int left, int top, int right, int bottom, CSkinWnd * owner, CSkinData * data);
    ~CSkinCaptionButton() override;

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    void OnRButtonDown(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    bool HitTest(int x, int y) override;
    virtual void OnMouseLeave();

    void PaintState(HDC dc, int32_t state);
    void DoAction();
    uint32_t GetAction() const;
    int32_t GetPaintState() const { return paintState; }
    bool IsPressed() const { return pressed != 0; }
    HRGN GetShapeRegion() const { return shapeRegion; }
    bool IsHoverTimerRunning() const { return hoverTimer != nullptr; }

  private:
    const CCaptionButtonSkinData * ButtonData() const;
    bool IsToggle() const;
    // Repaints the button in a state on the owner's window DC.
    void PaintNow(int32_t state);
    CSkinCaptionButton ** StartHoverTimer(UINT period);
    void StopHoverTimer(CSkinCaptionButton ** cell);
    void OnHoverTimer();
    void ShowSystemMenu();
    static void CALLBACK HoverTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    DWORD lastClick;
    HRGN shapeRegion;
    COLORREF keyColor;
    uint32_t shapeFlag;
    CSkinCaptionButton ** hoverTimer;
    HWND timerWindow;             // the window the hover timer runs on
    int32_t pressed;
    int32_t paintState;
};
