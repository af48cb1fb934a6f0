// A dialog whose frame, caption, caption buttons and client background come
// from a window skin object. Only framed dialogs (WS_DLGFRAME or
// DS_MODALFRAME) get the skinned frame; the others keep the system's frame
// and get the skinned client background.
#pragma once

#include "skin/wnd/skin_wnd.h"

class CBitmapDC;

class CSkinDialog : public CSkinWnd
{
  public:
    CSkinDialog();
    ~CSkinDialog() override;

    CSkinData * SetSkinData(CSkinData * data) override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HRGN CreateWindowRegion() override;

    bool IsFramed() const;
    // The hit-test code of a point in window coordinates.
    int HitTest(POINT point);

  protected:
    LRESULT FramedProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT UnframedProc(UINT message, WPARAM wParam, LPARAM lParam);
    void OnNcCalcSize(RECT * rect);
    void OnGetMinMaxInfo(MINMAXINFO * info);
    void OnNcLButtonDblClk(WPARAM hitCode, LPARAM lParam);
    void OnNcPaint(HRGN update);
    // 1 when the client background was painted.
    int OnEraseBackground(HDC dc);
    void BuildClientBuffer();
    LRESULT OnChildBackground(WPARAM wParam, LPARAM lParam);
    // Lays the frame out for the window size; on a size change also rebuilds
    // the client buffer and the window region. True when the size changed.
    bool Relayout(const RECT & size);

    int32_t refreshBuffer;
    LONG savedStyle;
    CBitmapDC * clientBuffer;
};
