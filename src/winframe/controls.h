// Thin objects for the standard controls the dialogs use.
#pragma once

#include "winframe/wnd.h"

#include <commctrl.h>

class CStatic : public CWnd
{
};

class CButton : public CWnd
{
  public:
    int GetCheck() const { return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int check) { ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
    HICON SetIcon(HICON icon)
    {
      return reinterpret_cast<HICON>(
        ::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    }
};

// A track bar.
class CSliderCtrl : public CWnd
{
  public:
    void SetRange(int minimum, int maximum, bool redraw = false)
    {
      ::SendMessageW(m_hWnd, TBM_SETRANGEMIN, FALSE, minimum);
      ::SendMessageW(m_hWnd, TBM_SETRANGEMAX, redraw, maximum);
    }
    int GetRangeMin() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMIN, 0, 0)); }
    int GetRangeMax() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMAX, 0, 0)); }
    int GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETPOS, 0, 0)); }
    void SetPos(int position) { ::SendMessageW(m_hWnd, TBM_SETPOS, TRUE, position); }
};

class CToolTipCtrl : public CWnd
{
  public:
    // A tool tip window owned by the parent's top-level window.
    bool Create(CWnd * parent, DWORD style = 0);
    // A tool over a rectangle of the window (its client area when null).
    bool AddTool(CWnd * window, const wchar_t * text, LPCRECT rect = nullptr, UINT_PTR id = 0);
    void RelayEvent(MSG * msg) { ::SendMessageW(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Activate(bool active) { ::SendMessageW(m_hWnd, TTM_ACTIVATE, active, 0); }
};
