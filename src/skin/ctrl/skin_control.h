// The base of every skinned child control: finds the control's skin object
// in its owner's skin, places it, lends it the skin's font and gives its own
// font back, tracks the mouse for the hover look and tooltip, and paints
// through an off-screen bitmap clipped to the window region.
#pragma once

#include "skin/wnd/skin_wnd.h"

class CSkinControl : public CSkinWnd
{
  public:
    // The owner is the skinned frame, dialog or shaped window (may be null).
    CSkinControl(CSkinWnd * owner, uint32_t kind);
    ~CSkinControl() override;

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    CSkinData * GetTooltipSkinData() override;
    LRESULT OnNcDestroy() override;
    void Detach() override;
    // The previous window procedure when skinned, else null (the parent
    // refused the skin, or subclassing failed).
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual void OnHoverEnd();
    virtual void OnHoverStart();
    virtual void OnMouseLeave();
    virtual void OnPaint();

    // Gives the control a font through its queue, its own font saved first.
    void PostFont(HWND target, HFONT font, BOOL redraw);
    void TrackHover();
    // Asks again for the leave notice (the common control's own mouse
    // tracking may have replaced it).
    void RenewHoverTracking();
    void Redraw();
    void PostSkinUpdate();
    HFONT GetFont();
    // Asks the window behind the control (its parent, or a tab control it
    // lies on) to paint the control's background into the DC.
    void PaintBackgroundWindow(HDC dc);

    // Lets the common control handle a message that would make it paint,
    // hidden meanwhile; the caller repaints.
    LRESULT CallQuietly(UINT message, WPARAM wParam, LPARAM lParam);

    uint32_t GetKind() const { return kind; }
    HWND GetOwnerWindow() const { return ownerWindow; }
    HFONT GetSavedFont() const { return savedFont; }
    bool IsHovered() const { return hover != 0; }

  private:
    // Progress bars, scroll bars, sliders and spin controls show no text.
    bool TakesFont() const;
    // The owner's child object for this control, or null.
    CSkinData * FindOwnChildData() const;
    // Posts the object's font when its font flag is set.
    void ApplyFont(CSkinData * data, BOOL redraw);
    // Gives the control its saved font back and forgets it.
    void GiveFontBack(BOOL redraw);

    HFONT savedFont;
    int32_t hover;
    HWND ownerWindow;
    uint32_t kind;
};
