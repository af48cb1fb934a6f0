/*
 * Installs replacements for eight USER32 scroll-bar functions and two system-colour functions,
 * choosing by operating-system class between import-table hooks and in-place detours through local
 * trampolines. Each replacement asks the skin engine first: SkinHasScrollBarState for each window,
 * SkinSkinnedSysColor for colours. Otherwise it calls the system through Originals, whose entries
 * SetOriginals repoints whenever a mechanism is installed or removed. The Function enum indexes
 * FunctionNames, Replacements, Trampolines and ImportMode::reals alike, so all four must list the
 * functions in the same order. In import mode, replaced loader functions patch modules loaded
 * later and make GetProcAddress hand out the replacements.
 */
#include "skin/hook/user32_hooks.h"

#include "skin/ctrl/scroll_window.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/hook/detour.h"
#include "skin/hook/import_hook.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/system/system_routines.h"

#include <memory>

namespace {

// The redirected functions, in the order they are installed.
enum Function
{
  EnableScrollBarFunction,
  GetScrollInfoFunction,
  GetScrollPosFunction,
  GetScrollRangeFunction,
  SetScrollInfoFunction,
  SetScrollPosFunction,
  SetScrollRangeFunction,
  ShowScrollBarFunction,
  GetSysColorFunction,
  GetSysColorBrushFunction,
  // Functions is the count, ten, and sizes every per-function array below.
  Functions
};

// Export names looked up in User32 and handed to the import hooks; each must sit at its
// enumerator's position.
const char * const FunctionNames[Functions] = { "EnableScrollBar", "GetScrollInfo", "GetScrollPos",
                                                "GetScrollRange", "SetScrollInfo", "SetScrollPos",
                                                "SetScrollRange", "ShowScrollBar", "GetSysColor",
                                                "GetSysColorBrush" };

// Where the replacements and the engine reach the system's own functions:
// the imported functions, the trampolines while redirected in place, the
// real addresses while import tables are patched.
SkinSystemScrollApi & Originals()
{
  // Starts out as the imported functions, so calls made before any installation, and on builds
  // without redirection, reach the system directly.
  static SkinSystemScrollApi api = { &::EnableScrollBar, &::GetScrollInfo, &::GetScrollPos, &::GetScrollRange,
                                     &::SetScrollInfo,   &::SetScrollPos,  &::SetScrollRange, &::ShowScrollBar };
  return api;
}

#if defined(__i386__)

// The two colour originals live outside SkinSystemScrollApi; SetOriginals repoints them together
// with it.
decltype(&::GetSysColor) originalGetSysColor = &::GetSysColor;
decltype(&::GetSysColorBrush) originalGetSysColorBrush = &::GetSysColorBrush;

BOOL WINAPI ReplaceEnableScrollBar(HWND window, UINT bar, UINT arrows)
{
  // Windows that have skinned scroll-bar state get it; any other window falls through to whatever
  // route SetOriginals chose last.
  if (SkinHasScrollBarState(window))
    return SkinEnableScrollBar(window, bar, arrows);
  return Originals().enableScrollBar(window, bar, arrows);
}

BOOL WINAPI ReplaceGetScrollInfo(HWND window, int bar, LPSCROLLINFO info)
{
  if (SkinHasScrollBarState(window))
    return SkinGetScrollInfo(window, bar, info);
  return Originals().getScrollInfo(window, bar, info);
}

int WINAPI ReplaceGetScrollPos(HWND window, int bar)
{
  if (SkinHasScrollBarState(window))
    return SkinGetScrollPos(window, bar);
  return Originals().getScrollPos(window, bar);
}

BOOL WINAPI ReplaceGetScrollRange(HWND window, int bar, LPINT minimum, LPINT maximum)
{
  if (SkinHasScrollBarState(window))
    return SkinGetScrollRange(window, bar, minimum, maximum);
  return Originals().getScrollRange(window, bar, minimum, maximum);
}

int WINAPI ReplaceSetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw)
{
  if (SkinHasScrollBarState(window))
    return SkinSetScrollInfo(window, bar, info, redraw);
  return Originals().setScrollInfo(window, bar, info, redraw);
}

int WINAPI ReplaceSetScrollPos(HWND window, int bar, int position, BOOL redraw)
{
  if (SkinHasScrollBarState(window))
    return SkinSetScrollPos(window, bar, position, redraw);
  return Originals().setScrollPos(window, bar, position, redraw);
}

BOOL WINAPI ReplaceSetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw)
{
  if (SkinHasScrollBarState(window))
    return SkinSetScrollRange(window, bar, minimum, maximum, redraw);
  return Originals().setScrollRange(window, bar, minimum, maximum, redraw);
}

BOOL WINAPI ReplaceShowScrollBar(HWND window, int bar, BOOL show)
{
  if (SkinHasScrollBarState(window))
    return SkinShowScrollBar(window, bar, show);
  return Originals().showScrollBar(window, bar, show);
}

DWORD WINAPI ReplaceGetSysColor(int index)
{
  COLORREF color = 0;
  // The colour is returned only when a system-colour table answered; the zero start value is never
  // handed out.
  if (SkinSkinnedSysColor(index, &color, nullptr))
    return color;
  return originalGetSysColor(index);
}

HBRUSH WINAPI ReplaceGetSysColorBrush(int index)
{
  HBRUSH brush = nullptr;
  // Only the brush is asked for, so the table's colour lookup is skipped here.
  if (SkinSkinnedSysColor(index, nullptr, &brush))
    return brush;
  return originalGetSysColorBrush(index);
}

// Same order as Function; these are the addresses the detours and import hooks send calls to.
void * const Replacements[Functions] = {
  reinterpret_cast<void *>(&ReplaceEnableScrollBar), reinterpret_cast<void *>(&ReplaceGetScrollInfo),
  reinterpret_cast<void *>(&ReplaceGetScrollPos),    reinterpret_cast<void *>(&ReplaceGetScrollRange),
  reinterpret_cast<void *>(&ReplaceSetScrollInfo),   reinterpret_cast<void *>(&ReplaceSetScrollPos),
  reinterpret_cast<void *>(&ReplaceSetScrollRange),  reinterpret_cast<void *>(&ReplaceShowScrollBar),
  reinterpret_cast<void *>(&ReplaceGetSysColor),     reinterpret_cast<void *>(&ReplaceGetSysColorBrush)
};

// Routes the engine and the replacements to these addresses of the system
// functions (null: the imported functions).
void SetOriginals(void * const * addresses)
{
  SkinSystemScrollApi & api = Originals();
  // Generic lambda: decltype(imported) gives the exact function-pointer type to cast the stored
  // address to. A null table or a null entry keeps the imported function, so a detour that failed,
  // or an export that was not found, leaves that function going straight to the system.
  auto pick = [&](int function, auto imported) {
    return addresses != nullptr && addresses[function] != nullptr
             ? reinterpret_cast<decltype(imported)>(addresses[function])
             : imported;
  };
  api.enableScrollBar = pick(EnableScrollBarFunction, &::EnableScrollBar);
  api.getScrollInfo = pick(GetScrollInfoFunction, &::GetScrollInfo);
  api.getScrollPos = pick(GetScrollPosFunction, &::GetScrollPos);
  api.getScrollRange = pick(GetScrollRangeFunction, &::GetScrollRange);
  api.setScrollInfo = pick(SetScrollInfoFunction, &::SetScrollInfo);
  api.setScrollPos = pick(SetScrollPosFunction, &::SetScrollPos);
  api.setScrollRange = pick(SetScrollRangeFunction, &::SetScrollRange);
  api.showScrollBar = pick(ShowScrollBarFunction, &::ShowScrollBar);
  originalGetSysColor = pick(GetSysColorFunction, &::GetSysColor);
  originalGetSysColorBrush = pick(GetSysColorBrushFunction, &::GetSysColorBrush);
}

// The trampolines: 32 bytes each in the engine's code, first forwarding to
// the imported function through its getter.
#define SKIN_TRAMPOLINE(name)                                                                                  \
  extern "C" __attribute__((used)) void * SkinImported##name() { return reinterpret_cast<void *>(&::name); }  \
  asm(".text\n.globl _SkinTrampoline" #name "\n.p2align 4\n_SkinTrampoline" #name ":\n"                       \
      "  nop\n  nop\n  call _SkinImported" #name "\n  jmp *%eax\n  ret\n  .fill 22,1,0x90\n");                \
  extern "C" uint8_t SkinTrampoline##name[];

// Each trampoline is two 1-byte nops, a 5-byte call, a 2-byte indirect jump, a 1-byte ret and 22
// fill bytes: 32 bytes, aligned to 16. The getter returns the imported address in eax and pops its
// own return address, so the jump enters the function with the caller's arguments and return
// address as they were.
SKIN_TRAMPOLINE(EnableScrollBar)
SKIN_TRAMPOLINE(GetScrollInfo)
SKIN_TRAMPOLINE(GetScrollPos)
SKIN_TRAMPOLINE(GetScrollRange)
SKIN_TRAMPOLINE(SetScrollInfo)
SKIN_TRAMPOLINE(SetScrollPos)
SKIN_TRAMPOLINE(SetScrollRange)
SKIN_TRAMPOLINE(ShowScrollBar)
SKIN_TRAMPOLINE(GetSysColor)
SKIN_TRAMPOLINE(GetSysColorBrush)

void * const Trampolines[Functions] = {
  SkinTrampolineEnableScrollBar, SkinTrampolineGetScrollInfo, SkinTrampolineGetScrollPos,
  SkinTrampolineGetScrollRange,  SkinTrampolineSetScrollInfo, SkinTrampolineSetScrollPos,
  SkinTrampolineSetScrollRange,  SkinTrampolineShowScrollBar, SkinTrampolineGetSysColor,
  SkinTrampolineGetSysColorBrush
};

// Import mode: the real functions, and the loader functions whose
// replacements patch the modules loaded later.
struct ImportMode
{
  // Both modules are referenced by LoadLibrary in InstallImportMode and released by FreeLibrary in
  // RemoveImportMode.
  HMODULE user32 = nullptr;
  HMODULE kernel32 = nullptr;
  // The User32 exports found by name, which become the originals while import tables are patched.
  void * reals[Functions] = {};
  std::unique_ptr<SkinImportHook> userHooks[Functions];
  // Five: the four LoadLibrary variants and GetProcAddress, in the order of loaderNames.
  std::unique_ptr<SkinImportHook> loaderHooks[5];
  // Kernel32 addresses looked up before hooking, so the replacements below call the loader itself
  // and not themselves.
  decltype(&::LoadLibraryA) loadLibraryA = nullptr;
  decltype(&::LoadLibraryW) loadLibraryW = nullptr;
  decltype(&::LoadLibraryExA) loadLibraryExA = nullptr;
  decltype(&::LoadLibraryExW) loadLibraryExW = nullptr;
  decltype(&::GetProcAddress) getProcAddress = nullptr;
} imports;

HMODULE PatchNewModule(HMODULE module, DWORD flags)
{
  // A failed load passes its null through, and a module mapped with LOAD_LIBRARY_AS_DATAFILE is
  // returned unpatched; the plain LoadLibrary variants pass 0, so their modules are always
  // patched.
  if (module != nullptr && !(flags & LOAD_LIBRARY_AS_DATAFILE))
    SkinPatchLoadedModule(module);
  return module;
}

HMODULE WINAPI ReplaceLoadLibraryA(LPCSTR name)
{
  return PatchNewModule(imports.loadLibraryA(name), 0);
}

HMODULE WINAPI ReplaceLoadLibraryW(LPCWSTR name)
{
  return PatchNewModule(imports.loadLibraryW(name), 0);
}

HMODULE WINAPI ReplaceLoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags)
{
  return PatchNewModule(imports.loadLibraryExA(name, reserved, flags), flags);
}

HMODULE WINAPI ReplaceLoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags)
{
  return PatchNewModule(imports.loadLibraryExW(name, reserved, flags), flags);
}

// Addresses looked up after installation reach the replacements too.
FARPROC WINAPI ReplaceGetProcAddress(HMODULE module, LPCSTR name)
{
  // The found address is compared with each hook in the list; the first hook whose real address
  // matches supplies its replacement, so code that resolves a hooked function at run time still
  // lands in the replacement. A null result never matches.
  FARPROC found = imports.getProcAddress(module, name);
  for (SkinImportHook * hook = SkinFirstImportHook(); hook != nullptr; hook = hook->next)
    if (found != nullptr && reinterpret_cast<void *>(found) == hook->real)
      return reinterpret_cast<FARPROC>(hook->replacement);
  return found;
}

template <typename Entry>
Entry Find(HMODULE module, const char * name)
{
  // Goes through the imported GetProcAddress; the cast via void pointer turns FARPROC into the
  // wanted function-pointer type.
  return reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

void InstallImportMode()
{
  // Originals point at the real exports before any import hook exists, so a replacement called
  // during patching already has a system function to fall back on.
  imports.user32 = LoadLibraryA("User32.dll");
  for (int i = 0; i < Functions; ++i)
    imports.reals[i] = reinterpret_cast<void *>(GetProcAddress(imports.user32, FunctionNames[i]));
  SetOriginals(imports.reals);
  // Built only when absent; RemoveImportMode resets them, so each install after a removal builds
  // them again.
  if (!imports.loaderHooks[0]) {
    imports.kernel32 = LoadLibraryW(L"Kernel32");
    // Looked up before GetProcAddress itself is hooked.
    imports.loadLibraryA = Find<decltype(&::LoadLibraryA)>(imports.kernel32, "LoadLibraryA");
    imports.loadLibraryW = Find<decltype(&::LoadLibraryW)>(imports.kernel32, "LoadLibraryW");
    imports.loadLibraryExA = Find<decltype(&::LoadLibraryExA)>(imports.kernel32, "LoadLibraryExA");
    imports.loadLibraryExW = Find<decltype(&::LoadLibraryExW)>(imports.kernel32, "LoadLibraryExW");
    imports.getProcAddress = Find<decltype(&::GetProcAddress)>(imports.kernel32, "GetProcAddress");
    SkinSetRealGetProcAddress(imports.getProcAddress);
    const char * loaderNames[5] = { "LoadLibraryA", "LoadLibraryW", "LoadLibraryExA", "LoadLibraryExW",
                                    "GetProcAddress" };
    void * loaderReplacements[5] = { reinterpret_cast<void *>(&ReplaceLoadLibraryA),
                                     reinterpret_cast<void *>(&ReplaceLoadLibraryW),
                                     reinterpret_cast<void *>(&ReplaceLoadLibraryExA),
                                     reinterpret_cast<void *>(&ReplaceLoadLibraryExW),
                                     reinterpret_cast<void *>(&ReplaceGetProcAddress) };
    for (int i = 0; i < 5; ++i)
      imports.loaderHooks[i].reset(new SkinImportHook("Kernel32.dll", loaderNames[i], loaderReplacements[i], 0));
  }
  // One hook per Function with its Replacements entry; reset first destroys any hook left from an
  // earlier install.
  for (int i = 0; i < Functions; ++i)
    imports.userHooks[i].reset(new SkinImportHook("USER32.dll", FunctionNames[i], Replacements[i], 0));
}

void RemoveImportMode()
{
  // Teardown runs in reverse: User32 hooks go first, then the originals fall back to the imported
  // functions, then the loader hooks, and the module references are released last.
  for (auto & hook : imports.userHooks)
    hook.reset();
  for (void *& real : imports.reals)
    real = nullptr;
  SetOriginals(nullptr);
  for (auto & hook : imports.loaderHooks)
    hook.reset();
  SkinSetRealGetProcAddress(nullptr);
  imports.loadLibraryA = nullptr;
  imports.loadLibraryW = nullptr;
  imports.loadLibraryExA = nullptr;
  imports.loadLibraryExW = nullptr;
  imports.getProcAddress = nullptr;
  FreeLibrary(imports.kernel32);
  imports.kernel32 = nullptr;
  FreeLibrary(imports.user32);
  imports.user32 = nullptr;
}

void InstallInPlace()
{
  // All null at the start: a function whose detour fails keeps the imported address through
  // SetOriginals.
  void * routes[Functions] = {};
  for (int i = 0; i < Functions; ++i)
    if (SkinDetourFunction(Trampolines[i], Replacements[i]))
      routes[i] = Trampolines[i];
  SetOriginals(routes);
}

void RemoveInPlace()
{
  // Every detour is removed whether or not its install succeeded, then all originals return to the
  // imported functions.
  for (int i = 0; i < Functions; ++i)
    SkinRemoveDetour(Trampolines[i], Replacements[i]);
  SetOriginals(nullptr);
}

#endif

enum Mechanism { NoMechanism, ImportTables, InPlace };

// Only i386 builds map a class to a mechanism; every class gets NoMechanism elsewhere.
Mechanism MechanismOf(int osClass)
{
#if defined(__i386__)
  if (osClass == 3 || osClass == 4)
    return ImportTables;
  if (osClass >= 5 && osClass <= 7)
    return InPlace;
#else
  (void)osClass;
#endif
  return NoMechanism;
}

} // namespace

const SkinSystemScrollApi & SkinSystemScroll()
{
  return Originals();
}

bool SkinSkinnedSysColor(int index, COLORREF * color, HBRUSH * brush)
{
  // Consulted on every colour call: without a skin data manager or a system-colour table, the
  // callers fall back to the system.
  CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan();
  CSkinSysColorTable * table = skin != nullptr ? skin->GetSysColorTable() : nullptr;
  if (table == nullptr)
    return false;
  if (color != nullptr)
    *color = table->GetColor(index);
  if (brush != nullptr)
    *brush = table->GetBrush(index);
  return true;
}

int SkinInstallUser32Hooks()
{
  // Removal asks for the class again, so install and removal must see the same class to undo the
  // same mechanism.
  switch (MechanismOf(SkinGetOsVersion())) {
#if defined(__i386__)
    case ImportTables:
      InstallImportMode();
      return 1;
    case InPlace:
      InstallInPlace();
      return 1;
#endif
    default:
      return 0;
  }
}

int SkinRemoveUser32Hooks()
{
  switch (MechanismOf(SkinGetOsVersion())) {
#if defined(__i386__)
    case ImportTables:
      RemoveImportMode();
      return 1;
    case InPlace:
      RemoveInPlace();
      return 1;
#endif
    default:
      return 0;
  }
}
