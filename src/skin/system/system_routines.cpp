/*
 * Reads the Windows version into one of the engine's operating-system classes and caches the class
 * the engine draws for. Alongside it are small independent helpers: rectangle conversion between
 * screen and client coordinates, temporary-file paths, writing a module resource to disk, finding
 * a month calendar's title buttons by hit-testing, and a check that the wide-character interface
 * answers. SkinEngineOsClass computes the class on its first call unless SkinSetEngineOsClass has
 * already set it.
 */
#include "skin/system/system_routines.h"

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

int SkinOsClassOf(bool nineX, DWORD major, DWORD minor)
{
  // In the 9x family, majors below 4 are the old class, and 4.10 and 4.90 have their own classes.
  // Any other 9x version, e.g. 4.0, falls to SkinOs9x.
  if (nineX) {
    if (major < 4)
      return SkinOs9xOld;
    if (major == 4 && minor == 10)
      return SkinOs98;
    if (major == 4 && minor == 90)
      return SkinOsMe;
    return SkinOs9x;
  }
  // In the NT family, 4.x is NT4, and 5.0 and 5.1 have their own classes. Anything else, e.g. 5.2
  // or 6.1, is the generic SkinOsNT.
  if (major == 4)
    return SkinOsNT4;
  if (major == 5 && minor == 0)
    return SkinOs2000;
  if (major == 5 && minor == 1)
    return SkinOsXP;
  return SkinOsNT;
}

int SkinGetOsVersion()
{
  DWORD packed = GetVersion();
  // GetVersion sets the top bit for the 9x family, and the low byte of its low word is the major
  // version. An old 9x system is therefore answered without calling GetVersionEx.
  bool nineX = (packed & 0x80000000u) != 0;
  if (nineX && LOBYTE(LOWORD(packed)) < 4)
    return SkinOs9xOld;
  // The structure comes zeroed from the process heap. If the allocation or GetVersionExW fails,
  // only the family is reported.
  auto * info = static_cast<OSVERSIONINFOW *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(OSVERSIONINFOW)));
  if (info == nullptr)
    return nineX ? SkinOs9x : SkinOsNT;
  // GetVersionExW needs the size field filled in before the call.
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  int result;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (GetVersionExW(info))
    result = SkinOsClassOf(nineX, info->dwMajorVersion, info->dwMinorVersion);
  else
    result = nineX ? SkinOs9x : SkinOsNT;
#pragma GCC diagnostic pop
  HeapFree(GetProcessHeap(), 0, info);
  return result;
}

namespace {

// Below zero means not yet taken; the first SkinEngineOsClass call fills it in.
int engineOsClass = -1;

} // namespace

int SkinEngineOsClass()
{
  if (engineOsClass < 0)
    engineOsClass = SkinGetOsVersion();
  return engineOsClass;
}

void SkinSetEngineOsClass(int osClass)
{
  engineOsClass = osClass;
}

int SkinIsToolWindowParent(HWND window)
{
  // 1 only when both the tool-window extended style and the sizing frame are set.
  return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) && (GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME)
           ? 1 : 0;
}

void SkinScreenToClientRect(HWND window, RECT * rect)
{
  // A RECT's left/top and right/bottom pairs each have the layout of a POINT, so each corner is
  // converted in place.
  ScreenToClient(window, reinterpret_cast<POINT *>(&rect->left));
  ScreenToClient(window, reinterpret_cast<POINT *>(&rect->right));
}

void SkinClientToScreenRect(HWND window, RECT * rect)
{
  ClientToScreen(window, reinterpret_cast<POINT *>(&rect->left));
  ClientToScreen(window, reinterpret_cast<POINT *>(&rect->right));
}

void SkinMakeTempFileName(wchar_t * out, const wchar_t * fileName, const wchar_t * fallbackFolder,
                          const wchar_t * extension)
{
  wchar_t folder[MAX_PATH + 1] = {};
  // GetTempPathW returns 0 on failure and more than MAX_PATH when the path would not fit. In
  // either case the fallback folder is used, or an empty folder when none is given.
  DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length > MAX_PATH)
    swprintf(folder, MAX_PATH + 1, L"%ls", fallbackFolder != nullptr ? fallbackFolder : L"");
  // A unique number of 0 makes the system pick a unique name. If that fails, the path is the
  // folder joined to fileName, with a backslash added only when the folder lacks one: folder
  // C:\Temp and name a.bin give C:\Temp\a.bin.
  if (GetTempFileNameW(folder, L"SM", 0, out) == 0) {
    size_t folderLength = wcslen(folder);
    bool separated = folderLength != 0 && folder[folderLength - 1] == L'\\';
    swprintf(out, MAX_PATH, separated ? L"%ls%ls" : L"%ls\\%ls", folder, fileName != nullptr ? fileName : L"");
  }
  // The dot and extension are added after either form of the name.
  if (extension != nullptr && *extension != L'\0') {
    wcscat(out, L".");
    wcscat(out, extension);
  }
}

int SkinSaveResourceToFile(const wchar_t * path, HMODULE module, const wchar_t * name, const wchar_t * type)
{
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr)
    return 0;
  HGLOBAL loaded = LoadResource(module, found);
  const void * bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  // Every failing step returns 0; the size is read before the lock result is tested.
  DWORD size = SizeofResource(module, found);
  if (bytes == nullptr)
    return 0;
  // w+b creates or truncates the file in binary mode, so no newline translation happens.
  FILE * file = _wfopen(path, L"w+b");
  if (file == nullptr)
    return 0;
  // The file is closed even after a short write. Success needs every byte written and a clean
  // close.
  bool written = fwrite(bytes, 1, size, file) == size;
  return fclose(file) == 0 && written ? 1 : 0;
}

namespace {

// Scans rows from the top down to half the height for the button with the
// hit code, x running from start towards end (either direction).
RECT FindTitleButton(HWND calendar, UINT hitCode, bool fromLeft)
{
  RECT client, found = { 0, 0, 0, 0 };
  GetClientRect(calendar, &client);
  // Only the top half of the client area is scanned, and x reaches only the middle. The scan runs
  // from the left edge for the previous button and from the right edge for the next one.
  int halfWidth = client.right / 2, halfHeight = client.bottom / 2;
  int start = fromLeft ? 0 : client.right, end = halfWidth;
  bool seen = false, narrowed = false;
  for (int y = 0; y < halfHeight; ++y) {
    // The step follows the scan direction. After narrowing, start and end are the first and last
    // hits in scan order, so a right-to-left scan keeps its direction.
    int step = start <= end ? 1 : -1;
    int firstHit = -1, lastHit = -1;
    for (int x = start; step > 0 ? x <= end : x >= end; x += step) {
      MCHITTESTINFO test = {};
      test.cbSize = 32;
      test.pt.x = x;
      test.pt.y = y;
      SendMessageW(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&test));
      if (test.uHit != hitCode)
        continue;
      // The first hit sets the leading edge and the top. Each later hit moves the trailing edge
      // and the bottom, so found spans from the first hit of the first row to the last hit of the
      // latest row.
      if (!seen) {
        seen = true;
        if (fromLeft)
          found.left = x;
        else
          found.right = x;
        found.top = y;
      }
      else {
        if (fromLeft)
          found.right = x;
        else
          found.left = x;
        found.bottom = y;
      }
      if (firstHit < 0)
        firstHit = x;
      lastHit = x;
    }
    // Once a row has hits, later rows scan only between that row's first and last hit, e.g.
    // columns 10 to 25.
    if (firstHit >= 0 && !narrowed) {
      start = firstHit;
      end = lastHit;
      narrowed = true;
    }
    else if (firstHit < 0 && seen) {
      InflateRect(&found, 2, 2);
      break;
    }
  }
  return found;
}

} // namespace

int SkinFindMonthCalButtons(HWND calendar, RECT * previous, RECT * next)
{
  *previous = FindTitleButton(calendar, MCHT_TITLEBTNPREV, true);
  *next = FindTitleButton(calendar, MCHT_TITLEBTNNEXT, false);
  // Always 1, whether or not either button was found.
  return 1;
}


bool SkinRequireUnicode(UINT(WINAPI * windowsDirectory)(LPWSTR, UINT))
{
  // Called without a buffer, the probe answers the length it needs, which is nonzero when the
  // wide-character call works.
  if (windowsDirectory(nullptr, 0) != 0)
    return true;
  // The extra zeroed character keeps the narrow module path terminated even when it is cut at
  // MAX_PATH.
  char program[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  MessageBoxA(GetActiveWindow(), "This application requires an OS that supports Unicode.", program, MB_OK);
  return false;
}
