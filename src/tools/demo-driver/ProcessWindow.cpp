/*
 * Finds the first top-level window of a given process that matches a class name, a title or both,
 * by walking EnumWindows with a WindowSearch passed to the callback through the LPARAM.
 */
#include "tools/demo-driver/ProcessWindow.h"

namespace {

struct WindowSearch
{
  DWORD process;
  const wchar_t * className;
  const wchar_t * title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data)
{
  WindowSearch & search = *reinterpret_cast<WindowSearch *>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[64] = {};
  // Without a class name, hidden windows are skipped; with one, visibility is not checked.
  if (owner != search.process || (search.className == nullptr && !IsWindowVisible(window)))
    return TRUE;
  if (search.className != nullptr && (GetClassNameW(window, text, 64) == 0 || lstrcmpW(text, search.className) != 0))
    return TRUE;
  if (search.title != nullptr && (GetWindowTextW(window, text, 64) == 0 || lstrcmpW(text, search.title) != 0))
    return TRUE;
  search.found = window;
  // Returning FALSE stops EnumWindows at the first match; found stays null when no window passes.
  return FALSE;
}

} // namespace

HWND FindWindowOf(DWORD process, const wchar_t * className, const wchar_t * title)
{
  WindowSearch search = { process, className, title, nullptr };
  EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
