// Small system routines of the skin engine: the operating-system class,
// rectangle conversions, temporary files, resources written to files and
// the title buttons of month calendars.
#pragma once

#include "pbase/core/platform.h"

// Operating-system classes.
enum SkinOsClass
{
  SkinOs9xOld = 0,      // 9x family below version 4
  SkinOsNT = 1,         // NT other than the versions below
  SkinOs9x = 2,         // 9x version 4 other than 4.10 and 4.90
  SkinOs98 = 3,         // 4.10
  SkinOsMe = 4,         // 4.90
  SkinOsNT4 = 5,
  SkinOs2000 = 6,
  SkinOsXP = 7
};

int SkinGetOsVersion();
// The class the engine draws for: taken at start-up (SkinGetOsVersion until
// then); set by the engine's start-up and by tests.
int SkinEngineOsClass();
void SkinSetEngineOsClass(int osClass);
// The class for a version as GetVersion and GetVersionEx tell it.
int SkinOsClassOf(bool nineX, DWORD major, DWORD minor);

// 1 for a tool window with a sizing frame.
int SkinIsToolWindowParent(HWND window);

void SkinScreenToClientRect(HWND window, RECT * rect);
void SkinClientToScreenRect(HWND window, RECT * rect);

// A path for a temporary file (out holds MAX_PATH characters plus the
// extension): a unique name in the temporary folder (or the fallback
// folder), else the folder and the file name joined; then "." and the
// extension when one is given.
void SkinMakeTempFileName(wchar_t * out, const wchar_t * fileName, const wchar_t * fallbackFolder,
                          const wchar_t * extension);

// Writes a module resource into a file; 1 on success.
int SkinSaveResourceToFile(const wchar_t * path, HMODULE module, const wchar_t * name, const wchar_t * type);

// The rectangles of a month calendar's previous and next title buttons,
// found by hit-testing its client area; empty when not found. Returns 1.
int SkinFindMonthCalButtons(HWND calendar, RECT * previous, RECT * next);

// The engine needs the system's wide-character interface. True when the
// probe (GetWindowsDirectoryW, asked without a buffer) answers; otherwise
// the user is told so in a narrow message box, owned by the active window
// and captioned with the program's path, and the answer is false.
bool SkinRequireUnicode(UINT(WINAPI * windowsDirectory)(LPWSTR, UINT));
