#include "skin/hook/code_patch.h"

#include <cstdint>
#include <cstring>

SkinCodeWriteScope::SkinCodeWriteScope()
  : process(nullptr), address(nullptr), size(0), oldProtection(0), changed(false), keepWritable(false)
{
}

SkinCodeWriteScope::~SkinCodeWriteScope()
{
  End();
}

bool SkinCodeWriteScope::Begin(void * start, size_t length)
{
  End();
  process = GetCurrentProcess();
  address = start;
  size = length;
  if (address == nullptr || size == 0 || !FlushInstructionCache(process, address, size))
    return false;
  changed = VirtualProtect(address, size, PAGE_EXECUTE_READWRITE, &oldProtection) != 0;
  return changed;
}

BOOL SkinCodeWriteScope::End()
{
  if (!changed || address == nullptr || size == 0)
    return FALSE;
  changed = false;
  FlushInstructionCache(process, address, size);
  DWORD previous = 0;
  return VirtualProtect(address, size, keepWritable ? PAGE_EXECUTE_READWRITE : oldProtection, &previous);
}

int SkinWriteJump(const void * destination, size_t size, void * place)
{
  if (size < 5)
    return 0;
  auto * at = static_cast<uint8_t *>(place);
  auto displacement = int32_t(static_cast<const uint8_t *>(destination) - (at + 5));
  at[0] = 0xE9;
  memcpy(at + 1, &displacement, 4);
  memset(at + 5, 0xCC, size - 5);
  return 1;
}

void * SkinSkipImportJump(void * address, bool followRelative)
{
  auto * at = static_cast<uint8_t *>(address);
  if (at == nullptr)
    return nullptr;
  if (at[0] == 0xFF && at[1] == 0x25) {
    uint32_t pointer = 0, stored = 0;
    memcpy(&pointer, at + 2, 4);
    memcpy(&stored, reinterpret_cast<const void *>(uintptr_t(pointer)), 4);
    return reinterpret_cast<void *>(uintptr_t(stored));
  }
  if (at[0] == 0xE9 && followRelative) {
    int32_t displacement = 0;
    memcpy(&displacement, at + 1, 4);
    return at + 5 + displacement;
  }
  return address;
}
