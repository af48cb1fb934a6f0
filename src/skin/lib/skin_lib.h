// The public functions of the skin library: start and stop the engine for a
// thread, open skins, skin windows and dialogs, notify windows of skin
// changes, and read and paint named skin objects. Each returns 1 (or an
// object) on success and 0 (or null) on failure, and leaves a result code
// for the calling thread (SkinGetLastError).
#pragma once

#include "pbase/core/platform.h"

class CSkinData;

enum SkinResult : int
{
  SkinOk = 0,
  SkinErrorWindowClass = 1,
  SkinErrorWindowHook = 2,
  SkinErrorKeyboardHook = 3,
  SkinErrorFileRead = 4,
  SkinErrorUnpack = 5,
  SkinErrorHeader = 6,
  SkinErrorFormat = 7,
  SkinErrorNoObject = 8,
  SkinErrorResourceLoad = 15,
  SkinErrorNoResource = 16,
  SkinErrorNotInitialized = 19
};

// The class names of the engine's own windows.
extern const wchar_t SkinPopupMenuClass[];  // "SkinCraftPopupMenuWnd"
extern const wchar_t SkinTooltipClass[];    // "SkinCraftTooltip32"

int SkinLibStartup(HINSTANCE instance);
void SkinLibShutdown();
int SkinOpenFile(const wchar_t * path);
int SkinOpenResource(HINSTANCE instance, const wchar_t * name, const wchar_t * type);
int SkinAttachWindow(HWND window, const wchar_t * name);
int SkinAttachDialog(HWND window, const wchar_t * name);
int SkinDetachWindow(HWND window);
int SkinSetDialogDefault(const wchar_t * name);
int SkinClearDialogDefault();
int SkinNotifyRegister(HWND window, UINT message);
int SkinNotifyUnregister(HWND window);
CSkinData * SkinObjectFind(const wchar_t * name);
int SkinObjectRect(CSkinData * object, RECT * rect, DWORD * placement);
int SkinObjectField(CSkinData * object, COLORREF * color);
int SkinPartDraw(CSkinData * object, const wchar_t * property, HDC dc, const RECT * rect);
int SkinPopupMenuTrack(HMENU menu, UINT flags, int x, int y, HWND owner);

// The code the last public function left for the calling thread.
int SkinGetLastError();

// What the per-thread hooks need of the engine state.
const char * SkinGetDialogDefault();
// The module the engine was started with (its own windows belong to it).
HINSTANCE SkinGetEngineInstance();
HHOOK SkinFindWindowHook(DWORD thread);
HHOOK SkinFindKeyboardHook(DWORD thread);

// Tracks a popup menu: as a skinned menu unless another tracker was plugged
// in (null puts the skinned one back).
typedef int (*SkinMenuTracker)(HMENU menu, UINT flags, int x, int y, HWND owner);
void SkinSetMenuTracker(SkinMenuTracker tracker);
