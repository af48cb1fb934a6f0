#include "skin/hook/import_hook.h"

#include <tlhelp32.h>

#include <cstdint>
#include <cstring>

namespace {

SkinImportHook * firstHook = nullptr;
uintptr_t highestAddress = 0;
decltype(&::GetProcAddress) realGetProcAddress = nullptr;

// The system's shared stubs above the application range begin with a push
// of the function's address.
bool IsStubFor(uintptr_t entry, uintptr_t function)
{
  if (entry <= highestAddress)
    return false;
  auto * stub = reinterpret_cast<const uint8_t *>(entry);
  if (stub[0] != 0x68)
    return false;
  uint32_t pushed = 0;
  memcpy(&pushed, stub + 1, 4);
  return pushed == function;
}

// Patches every module of the process but the excluded one.
void PatchAllModules(const char * module, void * current, void * replacement, int excludeOwn)
{
  HMODULE excluded = nullptr;
  if (excludeOwn) {
    MEMORY_BASIC_INFORMATION own = {};
    if (VirtualQuery(reinterpret_cast<void *>(&PatchAllModules), &own, sizeof own) != 0)
      excluded = static_cast<HMODULE>(own.AllocationBase);
  }
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE)
    return;
  MODULEENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
    if (entry.hModule != excluded)
      SkinPatchModuleImport(entry.hModule, module, current, replacement);
  CloseHandle(snapshot);
}

} // namespace

bool SkinPatchModuleImport(HMODULE base, const char * module, void * current, void * replacement)
{
  auto * image = reinterpret_cast<uint8_t *>(base);
  // 32-bit modules above 2 GB are the 9x systems' shared ones.
  if (image == nullptr || (sizeof image == 4 && uintptr_t(image) > 0x80000000u))
    return false;
  auto * dos = reinterpret_cast<IMAGE_DOS_HEADER *>(image);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE)
    return false;
  auto * headers = reinterpret_cast<IMAGE_NT_HEADERS *>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY & directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0 || directory.Size == 0)
    return false;
  auto * descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(image + directory.VirtualAddress);
  while (descriptor->Name != 0 && lstrcmpiA(reinterpret_cast<const char *>(image + descriptor->Name), module) != 0)
    ++descriptor;
  if (descriptor->Name == 0)
    return false;
  auto function = uintptr_t(current);
  for (auto * slot = reinterpret_cast<uintptr_t *>(image + descriptor->FirstThunk); *slot != 0; ++slot) {
    void * place = nullptr;
    if (*slot == function)
      place = slot;
    else if (IsStubFor(*slot, function))
      place = reinterpret_cast<uint8_t *>(*slot) + 1;
    if (place == nullptr)
      continue;
    auto value = uintptr_t(replacement);
    return WriteProcessMemory(GetCurrentProcess(), place, &value, sizeof value, nullptr) != 0;
  }
  return false;
}

SkinImportHook * SkinFirstImportHook()
{
  return firstHook;
}

void SkinSetRealGetProcAddress(decltype(&::GetProcAddress) real)
{
  realGetProcAddress = real;
}

void SkinPatchLoadedModule(HMODULE base)
{
  for (SkinImportHook * hook = firstHook; hook != nullptr; hook = hook->next)
    SkinPatchModuleImport(base, hook->module, hook->real, hook->replacement);
}

SkinImportHook::SkinImportHook(const char * moduleName, const char * functionName, void * newFunction, int exclude)
  : next(firstHook), module(moduleName), function(functionName), real(nullptr), replacement(newFunction),
    excludeOwn(exclude)
{
  if (highestAddress == 0) {
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    highestAddress = uintptr_t(system.lpMaximumApplicationAddress);
  }
  firstHook = this;
  auto lookUp = realGetProcAddress != nullptr ? realGetProcAddress : &::GetProcAddress;
  real = reinterpret_cast<void *>(lookUp(GetModuleHandleA(module), function));
  if (real != nullptr && uintptr_t(real) > highestAddress && *static_cast<uint8_t *>(real) == 0x68) {
    uint32_t pushed = 0;
    memcpy(&pushed, static_cast<uint8_t *>(real) + 1, 4);
    real = reinterpret_cast<void *>(uintptr_t(pushed));
  }
  if (real != nullptr)
    PatchAllModules(module, real, replacement, excludeOwn);
}

SkinImportHook::~SkinImportHook()
{
  if (real != nullptr)
    PatchAllModules(module, replacement, real, excludeOwn);
  for (SkinImportHook ** link = &firstHook; *link != nullptr; link = &(*link)->next)
    if (*link == this) {
      *link = next;
      break;
    }
}
