/*
 * Holds the engine's process-wide state and builds the library's public functions on it and on the
 * window registry. SkinLibStartup starts the engine for the first thread only, and gives each
 * calling thread its own window and keyboard hooks keyed by thread id. SkinLibShutdown removes the
 * caller's hooks and stops the engine once no thread keeps a window hook. The other functions
 * check that the engine is running, turn wide names into ANSI ones, and pass them to the registry
 * or to skin objects. They leave a per-thread result code that SkinGetLastError reads back.
 */
#include "skin/lib/skin_lib.h"

#include "skin/data/control_data.h"
#include "skin/data/memory_stream.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/skin_draw.h"
#include "skin/hook/user32_hooks.h"
#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/lib/unicode_string.h"
#include "skin/menu/menu_tracking.h"
#include "skin/menu/popup_menu_wnd.h"
#include "skin/system/system_routines.h"
#include "skin/wnd/shape_wnd.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_tooltip_wnd.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

const wchar_t SkinPopupMenuClass[] = L"SkinCraftPopupMenuWnd";
const wchar_t SkinTooltipClass[] = L"SkinCraftTooltip32";

namespace {

// Without the wide-character interface the process ends as it starts.
struct UnicodeCheck
{
  // Runs during the module's static initialization, before any public function can be called; if
  // SkinRequireUnicode rejects the function it is given, the process exits with code 0.
  UnicodeCheck()
  {
    if (!SkinRequireUnicode(&GetWindowsDirectoryW))
      ExitProcess(0);
  }
} const unicodeCheck;

// The engine's process-wide state.
struct Engine
{
  std::recursive_mutex lock;       // start-up, shut-down, the hook tables
  bool initialized = false;
  HINSTANCE instance = nullptr;
  // Thread id to that thread's hook. An empty window-hook table with initialized false means the
  // engine still has to be started.
  std::map<DWORD, HHOOK> windowHooks;
  std::map<DWORD, HHOOK> keyboardHooks;
  std::mutex errorLock;
  // Thread id to the last code; a thread that never recorded one reads SkinOk.
  std::map<DWORD, int> lastErrors;
  // Up to 50 characters plus the terminator, empty when no default is set.
  char dialogDefault[51] = {};
  SkinMenuTracker menuTracker = nullptr;
  std::unique_ptr<CSkinTooltipWnd> tooltip;
};

Engine & TheEngine()
{
  static Engine engine;
  return engine;
}

void SetError(int code)
{
  Engine & engine = TheEngine();
  std::lock_guard<std::mutex> guard(engine.errorLock);
  engine.lastErrors[GetCurrentThreadId()] = code;
}

// False (code 19 recorded) while the engine is not running.
bool Running()
{
  if (TheEngine().initialized)
    return true;
  SetError(SkinErrorNotInitialized);
  return false;
}

int TrackSkinnedMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
  return SkinTrackPopupMenuLoop(menu, flags, x, y, owner, FALSE);
}

// The process-wide start; called under the engine lock.
bool StartEngine(Engine & engine, HINSTANCE instance)
{
  engine.instance = instance;
  HMODULE user = GetModuleHandleW(L"User32.dll");
  // Looked up at run time; when User32 lacks the function, a null pointer goes to
  // SkinSetLayeredFunction.
  FARPROC layered = user != nullptr ? GetProcAddress(user, "SetLayeredWindowAttributes") : nullptr;
  SkinSetLayeredFunction(reinterpret_cast<SkinLayeredFunction>(reinterpret_cast<void *>(layered)));
  // Both classes must register; on failure initialized stays false and no hook is added, so the
  // next SkinLibStartup tries the whole start again.
  if (!SkinRegisterPopupMenuClass(instance) || !SkinRegisterTooltipClass(instance)) {
    SetError(SkinErrorWindowClass);
    return false;
  }
  // Without a display there is no window, and objects show no tooltips.
  engine.tooltip.reset(new CSkinTooltipWnd);
  if (engine.tooltip->Create(nullptr)) {
    engine.tooltip->SetResourceModule(instance);
    SkinSetTooltipWnd(engine.tooltip.get());
  }
  SkinSetEngineOsClass(SkinGetOsVersion());
  // The user32 hooks go in last and initialized is set after them, so Running stays false until
  // every step has passed.
  SkinInstallUser32Hooks();
  engine.initialized = true;
  return true;
}

void StopEngine(Engine & engine)
{
  // Roughly undoes StartEngine in reverse: the hooks come out first, and the tooltip pointer is
  // cleared before its window is freed. The classes are unregistered after their windows, then the
  // registry is detached from every window and left with an empty skin.
  engine.dialogDefault[0] = '\0';
  SkinRemoveUser32Hooks();
  SkinSetTooltipWnd(nullptr);
  engine.tooltip.reset();
  SkinUnregisterTooltipClass(engine.instance);
  SkinUnregisterPopupMenuClass(engine.instance);
  SkinGetWndMan().Reset();
  engine.initialized = false;
}

} // namespace

HINSTANCE SkinGetEngineInstance()
{
  return TheEngine().instance;
}

int SkinGetLastError()
{
  Engine & engine = TheEngine();
  std::lock_guard<std::mutex> guard(engine.errorLock);
  auto found = engine.lastErrors.find(GetCurrentThreadId());
  return found != engine.lastErrors.end() ? found->second : SkinOk;
}

int SkinLibStartup(HINSTANCE instance)
{
  Engine & engine = TheEngine();
  std::lock_guard<std::recursive_mutex> guard(engine.lock);
  // Only the first start runs StartEngine; once any thread holds a window hook or the engine is
  // initialized, this step is skipped.
  if (engine.windowHooks.empty() && !engine.initialized && !StartEngine(engine, instance))
    return 0;
  DWORD thread = GetCurrentThreadId();
  // A repeated call from a thread that already has its hooks installs nothing new and still
  // returns 1.
  if (engine.windowHooks.count(thread) == 0) {
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, SkinCallWndProcHook, engine.instance, thread);
    if (hook == nullptr) {
      SetError(SkinErrorWindowHook);
      return 0;
    }
    engine.windowHooks[thread] = hook;
  }
  if (engine.keyboardHooks.count(thread) == 0) {
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, SkinKeyboardHook, engine.instance, thread);
    if (hook == nullptr) {
      SetError(SkinErrorKeyboardHook);
      return 0;
    }
    engine.keyboardHooks[thread] = hook;
  }
  SetError(SkinOk);
  return 1;
}

void SkinLibShutdown()
{
  Engine & engine = TheEngine();
  // When the engine is not running this returns before taking the lock, so a call before start-up
  // or after the last shutdown does nothing.
  if (!engine.initialized)
    return;
  std::lock_guard<std::recursive_mutex> guard(engine.lock);
  DWORD thread = GetCurrentThreadId();
  for (auto * table : { &engine.windowHooks, &engine.keyboardHooks }) {
    auto found = table->find(thread);
    if (found != table->end()) {
      UnhookWindowsHookEx(found->second);
      table->erase(found);
    }
  }
  // Only an empty window-hook table stops the engine; keyboard hooks alone do not keep it running.
  if (engine.windowHooks.empty())
    StopEngine(engine);
}

HHOOK SkinFindWindowHook(DWORD thread)
{
  Engine & engine = TheEngine();
  std::lock_guard<std::recursive_mutex> guard(engine.lock);
  auto found = engine.windowHooks.find(thread);
  return found != engine.windowHooks.end() ? found->second : nullptr;
}

HHOOK SkinFindKeyboardHook(DWORD thread)
{
  Engine & engine = TheEngine();
  std::lock_guard<std::recursive_mutex> guard(engine.lock);
  auto found = engine.keyboardHooks.find(thread);
  return found != engine.keyboardHooks.end() ? found->second : nullptr;
}

const char * SkinGetDialogDefault()
{
  return TheEngine().dialogDefault;
}

int SkinOpenFile(const wchar_t * path)
{
  if (!Running())
    return 0;
  CUnicodeString text(path);
  const char * narrow = text.GetNarrow();
  std::unique_ptr<CSkinDataMan> skin(new CSkinDataMan);
  bool loaded = narrow != nullptr && skin->LoadFromFile(narrow);
  // The code is SkinOk on success, the loader's own code when the loader ran, and
  // SkinErrorFileRead when there was no narrow path to load.
  SetError(loaded ? SkinOk : narrow != nullptr ? skin->GetError() : SkinErrorFileRead);
  if (!loaded)
    return 0;
  // On success the registry takes the skin and re-skins every registered window; on failure the
  // unique_ptr frees it here.
  return SkinGetWndMan().SetSkin(std::move(skin));
}

int SkinOpenResource(HINSTANCE instance, const wchar_t * name, const wchar_t * type)
{
  if (!Running())
    return 0;
  HRSRC resource = FindResourceW(instance, name, type);
  if (resource == nullptr) {
    SetError(SkinErrorNoResource);
    return 0;
  }
  HGLOBAL loaded = LoadResource(instance, resource);
  const void * bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    SetError(SkinErrorResourceLoad);
    return 0;
  }
  CMemoryStream stream(bytes, SizeofResource(instance, resource));
  std::unique_ptr<CSkinDataMan> skin(new CSkinDataMan);
  if (!skin->LoadFromStream(stream))
    return 0;
  return SkinGetWndMan().SetSkin(std::move(skin));
}

int SkinAttachWindow(HWND window, const wchar_t * name)
{
  if (!Running())
    return 0;
  CUnicodeString text(name);
  // A null narrow name makes the registry use the skin's shape-window object, chosen by kind.
  return SkinGetWndMan().AttachShapeWnd(window, text.GetNarrow());
}

int SkinAttachDialog(HWND window, const wchar_t * name)
{
  if (!Running())
    return 0;
  CUnicodeString text(name);
  return SkinGetWndMan().AttachDialog(window, text.GetNarrow());
}

int SkinDetachWindow(HWND window)
{
  if (!Running())
    return 0;
  // The registry detaches the object from the living window before freeing it.
  return SkinGetWndMan().RemoveWindow(window, false);
}

int SkinSetDialogDefault(const wchar_t * name)
{
  if (!Running())
    return 0;
  CUnicodeString text(name);
  const char * narrow = text.GetNarrow();
  // memset zeroes the whole buffer and strncpy copies at most 50 bytes, so the last byte is always
  // the terminator; a 60-character name keeps its first 50. A null narrow name leaves the default
  // empty.
  char * target = TheEngine().dialogDefault;
  memset(target, 0, sizeof TheEngine().dialogDefault);
  if (narrow != nullptr)
    strncpy(target, narrow, sizeof TheEngine().dialogDefault - 1);
  return 1;
}

int SkinClearDialogDefault()
{
  if (!Running())
    return 0;
  TheEngine().dialogDefault[0] = '\0';
  return 1;
}

int SkinNotifyRegister(HWND window, UINT message)
{
  if (!Running())
    return 0;
  if (message == 0)
    message = SkinMsgSkinChanged;
  SkinGetWndMan().SetNotification(window, message);
  // The window gets the message right away, then again after every SetSkin.
  SendMessageW(window, message, 0, 0);
  return 1;
}

int SkinNotifyUnregister(HWND window)
{
  if (!Running())
    return 0;
  SkinGetWndMan().RemoveNotification(window);
  return 1;
}

CSkinData * SkinObjectFind(const wchar_t * name)
{
  if (!Running())
    return nullptr;
  CUnicodeString text(name);
  const char * narrow = text.GetNarrow();
  CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan();
  // With no skin, no narrow name or no such object, SkinErrorNoObject is recorded; a found object
  // leaves the previous code in place.
  CSkinData * object = skin != nullptr && narrow != nullptr ? skin->FindObject(narrow) : nullptr;
  if (object == nullptr)
    SetError(SkinErrorNoObject);
  return object;
}

int SkinObjectRect(CSkinData * object, RECT * rect, DWORD * placement)
{
  if (!Running() || object == nullptr)
    return 0;
  if (rect != nullptr)
    *rect = object->rect;
  if (placement != nullptr)
    *placement = object->placement;
  return 1;
}

int SkinObjectField(CSkinData * object, COLORREF * color)
{
  if (!Running() || object == nullptr)
    return 0;
  if (color != nullptr)
    *color = object->color1;
  return 1;
}

int SkinPartDraw(CSkinData * object, const wchar_t * property, HDC dc, const RECT * rect)
{
  if (!Running())
    return 0;
  if (object == nullptr || object->GetOwner() == nullptr || rect == nullptr)
    return 0;
  CUnicodeString text(property);
  const char * name = text.GetNarrow();
  SkinImagePart part;
  uint32_t length = sizeof part;
  // The property has to come back filling exactly one SkinImagePart; any other size returns 0.
  if (name == nullptr || object->GetProperty(name, 3, &part, &length) != sizeof part)
    return 0;
  CSkinDataMan * skin = object->GetOwner();
  // Without an application object the defaults apply: regions, key 0xFF00FF.
  uint32_t regions = 1;
  COLORREF key = 0xFF00FF;
  // Only an application object found by kind overrides the defaults. A nonzero regionFlag draws
  // with color3 as the key colour; regionFlag 0 takes the plain SkinDrawImagePart path with no
  // key.
  if (auto * application = dynamic_cast<CApplicationSkinData *>(skin->FindObjectByKind(SkinKindApplication))) {
    regions = application->regionFlag;
    key = application->color3;
  }
  if (regions != 0)
    SkinDrawImagePartKeyed(skin, dc, *rect, part, key, false);
  else
    SkinDrawImagePart(skin, dc, *rect, part, 0, false, false);
  return 1;
}

void SkinSetMenuTracker(SkinMenuTracker tracker)
{
  TheEngine().menuTracker = tracker;
}

int SkinPopupMenuTrack(HMENU menu, UINT flags, int x, int y, HWND owner)
{
  if (!Running())
    return 0;
  SkinMenuTracker tracker = TheEngine().menuTracker;
  // A null tracker falls back to TrackSkinnedMenu, the engine's own popup loop.
  return (tracker != nullptr ? tracker : TrackSkinnedMenu)(menu, flags, x, y, owner);
}
