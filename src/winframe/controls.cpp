/*
 * Creates tool tip windows and registers tools with them by sending the common-control messages to
 * the window.
 */
#include "winframe/controls.h"

bool CToolTipCtrl::Create(CWnd * parent, DWORD style)
{
  // Registers the common-control classes so that TOOLTIPS_CLASSW exists before CreateEx.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  const RECT none{0, 0, 0, 0};
  if (!CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, none, parent, 0))
    return false;
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}


bool CToolTipCtrl::AddTool(CWnd * window, const wchar_t * text, LPCRECT rect, UINT_PTR id)
{
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window->m_hWnd;
  tool.uId = id;
  // A null text becomes an empty one; the control message takes a non-const pointer.
  tool.lpszText = const_cast<wchar_t *>(text != nullptr ? text : L"");
  if (rect != nullptr)
    tool.rect = *rect;
  else
    ::GetClientRect(window->m_hWnd, &tool.rect);
  return ::SendMessageW(m_hWnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}
