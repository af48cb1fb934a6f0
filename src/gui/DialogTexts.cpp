/*
 * Converts texts between the windows' wide strings and the store's narrow PStrings, translates
 * texts in a named section, and swaps dialog texts while the skin is detached. ReskinAround calls
 * the setTexts callback only between SkinDetachWindow and SkinAttachDialog, so the callback never
 * changes a skinned window.
 */
#include "gui/DialogTexts.h"

#include "phone/Translator.h"
#include "skin/lib/skin_lib.h"

std::wstring Translate(const wchar_t * section, const wchar_t * text)
{
  return Translator::Instance()->Translate(section, text);
}


PString ToPString(const wchar_t * text)
{
  if (text == nullptr || *text == 0)
    return PString();
  // The first call only measures. The size it returns counts the terminating null, so 1 means an
  // empty result and 0 means the conversion failed.
  const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return PString();
  std::string narrow(size_t(size), '\0');
  WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
  // The size excludes the null. For L"abc", size is 4 and the PString gets 3 characters.
  return PString(narrow.c_str(), size - 1);
}


std::wstring ToWide(const PString & text)
{
  const char * narrow = text;
  const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, narrow, -1, nullptr, 0);
  if (size <= 1)
    return std::wstring();
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_THREAD_ACP, 0, narrow, -1, &wide[0], size);
  // The buffer held size characters, including the converted null. The resize drops that null, so
  // "abc" gives a wstring of length 3.
  wide.resize(size_t(size - 1));
  return wide;
}


LRESULT SetButtonCaptionKeepCheck(CWnd * dialog, int id, const wchar_t * text)
{
  HWND button = ::GetDlgItem(*dialog, id);
  if (button == nullptr || (GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) == 0)
    return 0;
  // The check state is read before the caption changes and written back after it. The function
  // returns BM_SETCHECK's result.
  LRESULT check = SendMessageW(button, BM_GETCHECK, 0, 0);
  SetWindowTextW(button, text);
  return SendMessageW(button, BM_SETCHECK, WPARAM(check), 0);
}


void ReskinAround(CWnd & window, const std::function<void()> & setTexts)
{
  CRect rect;
  window.GetWindowRect(rect);
  // A child moves in its parent's client coordinates.
  if ((window.GetStyle() & WS_CHILD) != 0 && window.GetParent() != nullptr)
    window.GetParent()->ScreenToClient(rect);
  // Visibility is saved before hiding, so only a window that was visible is shown again. The
  // window stays hidden for as long as it has no skin.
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
