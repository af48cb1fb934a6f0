// A skinned list view: the skin's text and background colours, a framed
// border and skinned scroll bars. Owner-drawn list views keep their look.
#pragma once

#include "skin/ctrl/skin_scroll_control.h"

class CSkinListCtrl : public CSkinScrollControl
{
  public:
    explicit CSkinListCtrl(CSkinWnd * owner);

    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    LRESULT ApplyColors();
    // The scroll messages on classes 3 and 4, where the skinned bars follow.
    LRESULT FollowScroll(UINT message, WPARAM wParam, LPARAM lParam);
    // Drags the thumb: the list scrolls by the thumb's move at once.
    LRESULT TrackThumb(int bar, WPARAM wParam);
    static bool ScrollsTheList(UINT message, WPARAM wParam, LPARAM lParam);
    LONG ViewType() const;
};
