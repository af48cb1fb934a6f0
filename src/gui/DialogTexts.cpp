#include "gui/DialogTexts.h"

#include "phone/Translator.h"
#include "skin/lib/skin_lib.h"

std::wstring Translate(const wchar_t * section, const wchar_t * text)
{
  return Translator::Instance()->Translate(section, text);
}


LRESULT SetButtonCaptionKeepCheck(CWnd * dialog, int id, const wchar_t * text)
{
  HWND button = ::GetDlgItem(*dialog, id);
  if (button == nullptr || (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) == 0)
    return 0;
  LRESULT check = SendMessageW(button, BM_GETCHECK, 0, 0);
  SetWindowTextW(button, text);
  return SendMessageW(button, BM_SETCHECK, WPARAM(check), 0);
}


void ReskinAround(CWnd & window, const std::function<void()> & setTexts)
{
  CRect rect;
  window.GetWindowRect(rect);
  bool visible = window.IsWindowVisible();
  if (visible)
    window.ShowWindow(SW_HIDE);
  SkinDetachWindow(window);
  setTexts();
  SkinAttachDialog(window, L"Dialog");
  if (visible)
    window.ShowWindow(SW_SHOW);
  window.MoveWindow(rect, true);
}
