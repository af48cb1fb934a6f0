// A volume bar drawn from the current skin, for the speaker or the
// microphone: a press sets its level and tells the parent.
#pragma once

#include "winframe/wnd.h"

class CSkinData;

class CustomSlider : public CWnd
{
  public:
    // Registers the window class "CustomSlider" on first use. The parent
    // gets notifyMessage with the speaker flag (1 or 0) and the new level.
    CustomSlider(bool speaker, UINT notifyMessage);
    ~CustomSlider() override;

    // A hidden child of class "CustomSlider" (identifier 1), which the skin
    // then places and shows when it has an object for it.
    bool Create(CWnd * parent);
    // Clamped to 0..100.
    void SetLevel(int level);
    int GetLevel() const { return level; }
    bool IsVertical() const { return vertical; }

  protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC * dc);
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnSkinChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

  private:
    CSkinData * skinObject = nullptr;
    int level = 0;
    bool vertical = false;
    bool speaker;
    UINT notifyMessage;
};
