/*
 * Registers a window class for the module only if it does not exist yet, so every control
 * constructed later reuses the one registration.
 */
#include "gui/ControlClass.h"

#include "winframe/app.h"

void RegisterControlClass(const wchar_t * className)
{
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSW existing = {};
  if (GetClassInfoW(instance, className, &existing))
    return;
  WNDCLASSW windowClass = {};
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A system colour is given as a brush by its index plus one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = className;
  // Failure is reported by exception, not by return value.
  if (RegisterClassW(&windowClass) == 0)
    throw CResourceException();
}
