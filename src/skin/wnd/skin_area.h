// A rectangle of a skinned window's frame (or of a shaped window's body)
// drawn from an area skin object: it shows or hides itself by the owner's
// state, follows the owner's right or bottom edge, and reports mouse events
// and tooltip requests to the owner window as private messages.
#pragma once

#include "skin/wnd/skin_object.h"

class CAreaSkinData;
class CSkinWnd;

class CSkinArea : public CSkinObject
{
  public:
    CSkinArea(int left, int top, int right, int bottom, CSkinWnd * owner, CSkinData * data);

    void Paint(HDC dc) override;
    std::wstring GetTooltipText() override;
    CSkinData * GetTooltipSkinData() override;

    virtual int SetEnabled(int enabled);
    virtual void OnRButtonUp(int x, int y);
    virtual void OnRButtonDown(int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual void OnLButtonUp(int x, int y);
    virtual void OnLButtonDown(int x, int y);
    virtual void OnLButtonDblClk(int x, int y);
    virtual bool HitTest(int x, int y);
    // Places the area for the owner's new window rectangle.
    virtual void Layout(int left, int top, int right, int bottom);

    // Hands a mouse message to its operation; 1.
    int OnMouseEvent(UINT message, int x, int y);
    bool IsVisible() const;
    void Redraw();
    // Mirrors x across the owner window when it lays out right to left.
    void MirrorPoint(int * x) const;

    const RECT & GetRect() const { return rect; }
    CSkinWnd * GetOwner() const { return owner; }
    int IsEnabled() const { return enabled; }
    void Show(bool show) { shown = show ? 1 : 0; }
    // The area id of the skin object (1000 without one).
    uint32_t GetAreaId() const;

  protected:
    const CAreaSkinData * AreaData() const;
    // Sends one of the area messages with the point relative to the area.
    void Notify(UINT message, int x, int y);

    int32_t shown;
    int32_t enabled;
    RECT rect;
    CSkinWnd * owner;
};
