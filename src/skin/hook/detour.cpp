#include "skin/hook/detour.h"

#include "skin/hook/code_patch.h"
#include "skin/hook/instruction_copier.h"

#include <cstdint>
#include <cstring>

namespace {

const int MinimumMove = 5, MaximumMove = 26;

bool IsSegmentPrefix(uint8_t byte)
{
  return byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E || byte == 0x64 || byte == 0x65;
}

// After this instruction the function does not go on.
bool EndsFunction(const uint8_t * at)
{
  if (at[0] == 0xE9 || at[0] == 0xE0 || at[0] == 0xC2 || at[0] == 0xC3)
    return true;
  if (IsSegmentPrefix(at[0]))
    ++at;
  return at[0] == 0xFF && at[1] == 0x25;
}

bool IsInitialTrampoline(const uint8_t * t)
{
  return t[0] == 0x90 && t[1] == 0x90 && t[2] == 0xE8 && t[7] == 0xFF && t[8] == 0xE0;
}

// How many bytes of whole instructions from the start cover a jump; 0 when
// the function cannot be moved that far.
int MeasureMove(const uint8_t * target)
{
  int length = 0;
  while (length < MinimumMove) {
    SkinInstructionCopier copier(nullptr);
    const uint8_t * at = target + length;
    const uint8_t * next = copier.Copy(nullptr, at);
    // Bytes the tables do not know cannot be moved safely.
    if (!copier.IsDecoded())
      return 0;
    length += int(next - at);
    if (EndsFunction(at))
      break;
  }
  return length >= MinimumMove && length <= MaximumMove ? length : 0;
}

// How many bytes whole decodable instructions cover up to length; -1 when
// one cannot be decoded.
int WholeInstructions(const uint8_t * source, int length)
{
  int covered = 0;
  while (covered < length) {
    SkinInstructionCopier copier(nullptr);
    const uint8_t * next = copier.Copy(nullptr, source + covered);
    if (!copier.IsDecoded())
      return -1;
    covered += int(next - (source + covered));
  }
  return covered;
}

// Copies whole instructions until length bytes are covered; the copied
// length, or -1 when a branch would no longer reach its target.
int CopyInstructions(uint8_t * destination, const uint8_t * source, int length)
{
  int copied = 0;
  while (copied < length) {
    SkinInstructionCopier copier(nullptr);
    const uint8_t * next = copier.Copy(destination + copied, source + copied);
    if (!copier.IsDecoded() || !copier.DisplacementFits())
      return -1;
    copied += int(next - (source + copied));
  }
  return copied;
}

} // namespace

int SkinDetourFunction(void * trampoline, void * replacement)
{
  auto * t = static_cast<uint8_t *>(SkinSkipImportJump(trampoline, true));
  void * r = SkinSkipImportJump(replacement, false);
  if (t == nullptr || r == nullptr || !IsInitialTrampoline(t))
    return 0;
  int32_t call = 0;
  memcpy(&call, t + 3, 4);
  auto getter = reinterpret_cast<void * (*)()>(t + 7 + call);
  auto * target = static_cast<uint8_t *>(SkinSkipImportJump(getter(), false));
  int length = target != nullptr ? MeasureMove(target) : 0;
  if (length == 0)
    return 0;
  SkinCodeWriteScope trampolineScope, targetScope;
  trampolineScope.KeepWritable();
  if (!trampolineScope.Begin(t, SkinTrampolineSize) || !targetScope.Begin(target, size_t(length)))
    return 0;
  uint8_t initial[SkinTrampolineSize];
  memcpy(initial, t, sizeof initial);
  if (CopyInstructions(t, target, length) != length) {
    memcpy(t, initial, sizeof initial);
    return 0;
  }
  SkinWriteJump(target + length, 5, t + length);
  t[SkinTrampolineLengthByte] = uint8_t(length);
  SkinWriteJump(r, size_t(length), target);
  return 1;
}

int SkinRemoveDetour(void * trampoline, void * replacement)
{
  auto * t = static_cast<uint8_t *>(SkinSkipImportJump(trampoline, true));
  void * r = SkinSkipImportJump(replacement, false);
  int length = t != nullptr ? t[SkinTrampolineLengthByte] : 0;
  if (length < 1 || length > 30 || t[length] != 0xE9) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  int32_t back = 0;
  memcpy(&back, t + length + 1, 4);
  uint8_t * target = t + length + 5 + back - length;
  if (target[0] != 0xE9) {
    SetLastError(ERROR_INVALID_BLOCK);
    return 0;
  }
  int32_t away = 0;
  memcpy(&away, target + 1, 4);
  if (target + 5 + away != r) {
    SetLastError(ERROR_INVALID_ACCESS);
    return 0;
  }
  // Measured first: the code is only written when the instructions fit
  // back exactly.
  SkinCodeWriteScope scope;
  if (WholeInstructions(t, length) != length || !scope.Begin(target, size_t(length)) ||
      CopyInstructions(target, t, length) != length) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  return 1;
}
