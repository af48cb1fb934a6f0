// A skinned scroll-bar control: once attached it keeps the bar's scroll
// information itself, draws arrows, track and thumb from the skin, and does
// its own hit testing, auto-repeat and thumb dragging, notifying the parent
// as the system's bar would.
#pragma once

#include "skin/ctrl/scroll_bar_look.h"
#include "skin/ctrl/skin_control.h"

class CSkinScrollBar : public CSkinControl
{
  public:
    enum Element { Nowhere, FirstArrow, SecondArrow, PageBefore, PageAfter, Thumb };
    static const UINT_PTR RepeatTimer = 200;
    static const UINT RepeatPeriod = 50;  // milliseconds

    explicit CSkinScrollBar(CSkinWnd * owner);

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseLeave() override;

    void TakeOver();
    bool IsHorizontal() const;
    bool IsSizeGrip() const;
    // The thumb's start and length along the bar; an empty track has none.
    static void GetThumb(const SCROLLINFO & info, bool horizontal, int arrow, int minThumb, const RECT & client,
                         int * start, int * length);
    void GetPartRects(RECT * first, RECT * second, RECT * thumb) const;
    Element HitTest(int x, int y) const;
    void OnLButtonDown(int x, int y);
    void OnTimer();
    int GetDragPosition(int x, int y) const;
    void OnMouseMove(WPARAM keys, int x, int y);
    void OnLButtonUp(int x, int y);
    SkinScrollPieces ChooseGroup() const;
    void DrawBar(HDC dc, const RECT & rect);

    bool IsTakenOver() const { return takenOver != 0; }
    const SCROLLINFO & GetInfo() const { return info; }
    Element GetElement() const { return Element(element); }
    bool IsTracking() const { return tracking != 0; }

  private:
    CScrollBarSkinData * GetScrollSkinData() const;
    void MeasurePieces(CScrollBarSkinData * data);
    // The arrow size and least thumb length of the bar's orientation, kept
    // within the control.
    void GetMetrics(int * arrow, int * minThumb) const;
    // WM_HSCROLL or WM_VSCROLL to the parent.
    void Notify(WORD code, int position = 0);
    LRESULT OnSetScrollInfo(WPARAM redraw, const SCROLLINFO * update, LPARAM original);
    void Redraw();

    int32_t grabOffset;
    uint32_t takenOver;
    SCROLLINFO info;
    int32_t element;
    uint32_t tracking;
    int32_t horizontalMinThumb;
    int32_t horizontalArrow;
    int32_t verticalMinThumb;
    int32_t verticalArrow;
};
