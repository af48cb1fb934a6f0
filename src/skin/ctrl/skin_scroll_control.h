// The base of the skinned controls that scroll their own content (list
// boxes, tree and list views, edits and rich edits): the control keeps
// painting its content; the skin gives it a framed border and skinned
// scroll bars. On operating-system classes 3 and 4 the control's own scroll
// changes do not reach the skinned bars by themselves, so the control
// brings them in line after the messages that scroll it.
#pragma once

#include "skin/ctrl/skin_control.h"
#include "skin/data/skin_format.h"

class CControlSkinData;

class CSkinScrollControl : public CSkinControl
{
  public:
    CSkinScrollControl(CSkinWnd * owner, uint32_t kind = SkinKindScrollControl);

    CSkinData * SetSkinData(CSkinData * data) override;
    void Detach() override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    virtual int IsScrollControl();
    virtual LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);

    bool AreScrollBarsInstalled() const { return scrollBarsInstalled != 0; }

  protected:
    // Operating-system classes 3 and 4.
    static bool NeedsResync();
    // Page Up, Page Down (when asked), End, Home, the arrows and Delete.
    static bool IsNavigationKey(WPARAM key, bool withPages);
    CControlSkinData * GetControlData() const;

    // Handled by this class; then, on classes 3 and 4, the bars are brought
    // in line through the queue, or the one bar at once.
    LRESULT HandleThenResync(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleThenUpdate(int bar, UINT message, WPARAM wParam, LPARAM lParam);
    // Sets the skinned bar from the control's own state of it.
    void UpdateBar(int bar);

  private:
    void InstallScrollBars();
    void ApplyScrollBarMetrics();
    void Resync();
    static void PostResync(HWND handle);

    uint32_t scrollBarsInstalled;
};
