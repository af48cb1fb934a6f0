#include "skin/hook/instruction_copier.h"

#include "pbase/core/platform.h"

#include <array>
#include <cstring>

const void * const SkinDynamicTarget = reinterpret_cast<const void *>(~uintptr_t(0));

namespace {

enum Action : uint8_t
{
  Invalid,
  CopyAction,      // the common rule
  PrefixAction,    // a prefix: the next byte is decoded from the one-byte table
  OperandPrefix,   // 0x66
  AddressPrefix,   // 0x67
  EscapeAction,    // 0x0F: the next byte is decoded from the two-byte table
  GroupF6,         // TEST r/m8, imm8 or another group-3 instruction
  GroupF7,         // TEST r/m32, imm32 or another group-3 instruction
  GroupFF          // INC, DEC, CALL, JMP, PUSH through r/m
};

enum Flag : uint8_t
{
  Dynamic = 1,        // a branch known only when it runs
  AddressSized = 2,   // the length follows the address size
  CannotWiden = 4     // a relative branch without a 32-bit form
};

} // namespace

// One opcode: lengths from the opcode byte (immediates and fixed
// displacements included; ModRM extras come from the ModRM table), where
// the ModRM byte and a relative displacement lie (0: none), flags, action.
struct SkinInstructionCopier::Opcode
{
  uint32_t opcode : 8;
  uint32_t length32 : 3;
  uint32_t length16 : 3;
  uint32_t modrm : 3;
  uint32_t displacement : 3;
  uint32_t flags : 4;
  uint32_t action : 8;
};

namespace {

using Opcode = SkinInstructionCopier::Opcode;
using Table = std::array<Opcode, 257>;

constexpr Opcode Entry(int op, int length32, int length16, int modrm, int displacement, int flags, Action action)
{
  return Opcode{ uint32_t(op), uint32_t(length32), uint32_t(length16), uint32_t(modrm), uint32_t(displacement),
                 uint32_t(flags), uint32_t(action) };
}

constexpr Opcode Plain(int op, int length) { return Entry(op, length, length, 0, 0, 0, CopyAction); }
constexpr Opcode WithModRM(int op, int length) { return Entry(op, length, length, 1, 0, 0, CopyAction); }

// The IA-32 one-byte opcode map for 32-bit code.
constexpr Opcode OneByte(int op)
{
  switch (op) {
    case 0x0F: return Entry(op, 1, 1, 0, 0, 0, EscapeAction);
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0xF0: case 0xF2: case 0xF3:
      return Entry(op, 1, 1, 0, 0, 0, PrefixAction);
    case 0x66: return Entry(op, 1, 1, 0, 0, 0, OperandPrefix);
    case 0x67: return Entry(op, 1, 1, 0, 0, 0, AddressPrefix);
    case 0xF6: return Entry(op, 2, 2, 1, 0, 0, GroupF6);
    case 0xF7: return Entry(op, 2, 2, 1, 0, 0, GroupF7);
    case 0xFF: return Entry(op, 2, 2, 1, 0, 0, GroupFF);
    case 0xD6: case 0xF1: return Entry(op, 1, 1, 0, 0, 0, Invalid);
    case 0x68: case 0xA9: return Entry(op, 5, 3, 0, 0, 0, CopyAction);
    case 0x69: case 0x81: case 0xC7: return Entry(op, 6, 4, 1, 0, 0, CopyAction);
    case 0x6A: case 0xA8: return Plain(op, 2);
    case 0x6B: case 0x80: case 0x82: case 0x83: case 0xC0: case 0xC1: case 0xC6: return WithModRM(op, 3);
    case 0x62: case 0x63: case 0xC4: case 0xC5: case 0xFE: return WithModRM(op, 2);
    case 0x9A: case 0xEA: return Entry(op, 7, 5, 0, 0, Dynamic, CopyAction);
    case 0xC2: return Plain(op, 3);
    case 0xC8: return Plain(op, 4);
    case 0xCA: return Entry(op, 3, 3, 0, 0, Dynamic, CopyAction);
    case 0xCB: case 0xCC: case 0xCE: case 0xCF: return Entry(op, 1, 1, 0, 0, Dynamic, CopyAction);
    case 0xCD: return Entry(op, 2, 2, 0, 0, Dynamic, CopyAction);
    case 0xD4: case 0xD5: return Plain(op, 2);
    case 0xE0: case 0xE1: case 0xE2: return Entry(op, 2, 2, 0, 1, CannotWiden, CopyAction);
    case 0xE3: case 0xEB: return Entry(op, 2, 2, 0, 1, 0, CopyAction);
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: return Plain(op, 2);
    case 0xE8: case 0xE9: return Entry(op, 5, 3, 0, 1, 0, CopyAction);
    default: break;
  }
  if (op < 0x40) {
    // ALU rows: four ModRM forms, AL with imm8, eAX with imm32, then
    // segment pushes and pops or decimal adjusts.
    int column = op & 7;
    if (column < 4)
      return WithModRM(op, 2);
    if (column == 4)
      return Plain(op, 2);
    if (column == 5)
      return Entry(op, 5, 3, 0, 0, 0, CopyAction);
    return Plain(op, 1);
  }
  if (op >= 0x70 && op <= 0x7F)
    return Entry(op, 2, 2, 0, 1, 0, CopyAction);
  if ((op >= 0x84 && op <= 0x8F) || (op >= 0xD0 && op <= 0xD3) || (op >= 0xD8 && op <= 0xDF))
    return WithModRM(op, 2);
  if (op >= 0xA0 && op <= 0xA3)
    return Entry(op, 5, 3, 0, 0, AddressSized, CopyAction);
  if (op >= 0xB0 && op <= 0xB7)
    return Plain(op, 2);
  if (op >= 0xB8 && op <= 0xBF)
    return Entry(op, 5, 3, 0, 0, 0, CopyAction);
  // INC, DEC, PUSH, POP of registers, PUSHA, POPA, string and port
  // instructions, XCHG with eAX, flag and conversion instructions, RET,
  // LEAVE, XLAT, HLT, CMC, CLC to STD.
  return Plain(op, 1);
}

// The 0x0F map: integer and MMX instructions; lengths from the second byte.
constexpr Opcode TwoByte(int op)
{
  if (op >= 0x80 && op <= 0x8F)
    return Entry(op, 5, 3, 0, 1, 0, CopyAction);
  if ((op >= 0x71 && op <= 0x73) || op == 0xA4 || op == 0xAC || op == 0xBA)
    return WithModRM(op, 3);
  if ((op >= 0x00 && op <= 0x03) || (op >= 0x20 && op <= 0x23) || (op >= 0x40 && op <= 0x4F) ||
      (op >= 0x60 && op <= 0x6B) || op == 0x6E || op == 0x6F || (op >= 0x74 && op <= 0x76) || op == 0x7E ||
      op == 0x7F || (op >= 0x90 && op <= 0x9F) || op == 0xA3 || op == 0xA5 || op == 0xAB ||
      (op >= 0xAD && op <= 0xAF) || (op >= 0xB0 && op <= 0xB7) || (op >= 0xBB && op <= 0xBF) || op == 0xC0 ||
      op == 0xC1 || op == 0xC7 || (op >= 0xD1 && op <= 0xD3) || op == 0xD5 || op == 0xD8 || op == 0xD9 ||
      (op >= 0xDB && op <= 0xDD) || op == 0xDF || op == 0xE1 || op == 0xE2 || op == 0xE5 || op == 0xE8 ||
      op == 0xE9 || (op >= 0xEB && op <= 0xED) || op == 0xEF || (op >= 0xF1 && op <= 0xF3) || op == 0xF5 ||
      (op >= 0xF8 && op <= 0xFA) || (op >= 0xFC && op <= 0xFE))
    return WithModRM(op, 2);
  if (op == 0x06 || op == 0x08 || op == 0x09 || op == 0x0B || (op >= 0x30 && op <= 0x35) || op == 0x77 ||
      (op >= 0xA0 && op <= 0xA2) || (op >= 0xA8 && op <= 0xAA) || (op >= 0xC8 && op <= 0xCF))
    return Plain(op, 1);
  return Entry(op, 1, 1, 0, 0, 0, Invalid);
}

template <typename Make>
constexpr Table MakeTable(Make make)
{
  Table table = {};
  for (int op = 0; op < 256; ++op)
    table[size_t(op)] = make(op);
  return table;  // entry 256 stays all zero: the end mark
}

constexpr Table OneByteTable = MakeTable(OneByte);
constexpr Table TwoByteTable = MakeTable(TwoByte);

// Bytes after a ModRM byte in 32-bit addressing (SIB and displacement);
// 0x10 marks a SIB byte whose base may add a 32-bit displacement.
constexpr uint8_t ModRMExtra(int modrm)
{
  int mod = modrm >> 6, rm = modrm & 7;
  switch (mod) {
    case 0: return rm == 4 ? 0x11 : rm == 5 ? 4 : 0;
    case 1: return rm == 4 ? 2 : 1;
    case 2: return rm == 4 ? 5 : 4;
    default: return 0;
  }
}

constexpr std::array<uint8_t, 256> MakeModRMTable()
{
  std::array<uint8_t, 256> table = {};
  for (int modrm = 0; modrm < 256; ++modrm)
    table[size_t(modrm)] = ModRMExtra(modrm);
  return table;
}

constexpr std::array<uint8_t, 256> ModRMTable = MakeModRMTable();

int32_t ReadSigned(const uint8_t * at, int width)
{
  if (width == 1)
    return int8_t(at[0]);
  if (width == 2) {
    int16_t value;
    memcpy(&value, at, 2);
    return value;
  }
  int32_t value;
  memcpy(&value, at, 4);
  return value;
}

// Writes the value in the width; false when it does not fit.
bool WriteSigned(uint8_t * at, int width, intptr_t value)
{
  if (width == 1) {
    at[0] = uint8_t(value);
    return value >= -128 && value <= 127;
  }
  if (width == 2) {
    auto narrow = int16_t(value);
    memcpy(at, &narrow, 2);
    return value >= -32768 && value <= 32767;
  }
  auto narrow = int32_t(value);
  memcpy(at, &narrow, 4);
  return value == narrow;
}

} // namespace

SkinInstructionCopier::SkinInstructionCopier(const void ** targetOut)
  : operand16(false), address16(false), target(targetOut != nullptr ? targetOut : &ownTarget), ownTarget(nullptr),
    extra(0), decoded(true), fits(true), scratch{}
{
  *target = nullptr;
}

void SkinInstructionCopier::Report(const void * value)
{
  *target = value;
}

const uint8_t * SkinInstructionCopier::Copy(uint8_t * destination, const uint8_t * source)
{
  return Decode(OneByteTable.data(), destination != nullptr ? destination : scratch, source);
}

const uint8_t * SkinInstructionCopier::Decode(const Opcode * table, uint8_t * destination, const uint8_t * source)
{
  const Opcode & entry = table[*source];
  switch (entry.action) {
    case OperandPrefix:
      operand16 = true;
      *destination = *source;
      return Decode(OneByteTable.data(), destination + 1, source + 1);
    case AddressPrefix:
      address16 = true;
      *destination = *source;
      return Decode(OneByteTable.data(), destination + 1, source + 1);
    case PrefixAction:
      *destination = *source;
      return Decode(OneByteTable.data(), destination + 1, source + 1);
    case EscapeAction:
      *destination = *source;
      return Decode(TwoByteTable.data(), destination + 1, source + 1);
    case GroupF6:
      return ((source[1] >> 3) & 7) == 0 ? CopyFixed(entry, 3, 3, 1, destination, source)
                                         : CopyFixed(entry, 2, 2, 1, destination, source);
    case GroupF7:
      return ((source[1] >> 3) & 7) == 0 ? CopyFixed(entry, 6, 4, 1, destination, source)
                                         : CopyFixed(entry, 2, 2, 1, destination, source);
    case GroupFF: {
      uint8_t modrm = source[1];
      int reg = (modrm >> 3) & 7;
      const void * branch = nullptr;
      if (modrm == 0x15 || modrm == 0x25) {
        // Through an absolute 32-bit pointer: the address stored there.
        uint32_t pointer;
        memcpy(&pointer, source + 2, 4);
        uint32_t stored;
        memcpy(&stored, reinterpret_cast<const void *>(uintptr_t(pointer)), 4);
        branch = reinterpret_cast<const void *>(uintptr_t(stored));
      }
      else if (reg >= 2 && reg <= 5) {
        branch = SkinDynamicTarget;
      }
      const uint8_t * next = CopyFixed(entry, 2, 2, 1, destination, source);
      Report(branch);
      return next;
    }
    case CopyAction:
      return CopyFixed(entry, entry.length32, entry.length16, entry.modrm, destination, source);
    default:
      decoded = false;
      return source + 1;
  }
}

const uint8_t * SkinInstructionCopier::CopyFixed(const Opcode & entry, int length32, int length16, int modrm,
                                                 uint8_t * destination, const uint8_t * source)
{
  bool narrow = (entry.flags & AddressSized) ? address16 : operand16;
  int fixed = narrow ? length16 : length32;
  int length = fixed;
  if (modrm != 0) {
    uint8_t byte = source[modrm];
    uint8_t more = ModRMTable[byte];
    length += more & 0x0F;
    if ((more & 0x10) && (source[modrm + 1] & 7) == 5)
      length += 4;
  }
  memcpy(destination, source, size_t(length));
  if (entry.displacement != 0) {
    int at = int(entry.displacement), width = fixed - at;
    const uint8_t * branch = source + fixed + ReadSigned(source + at, width);
    fits = WriteSigned(destination + at, width, branch - (destination + fixed));
    Report(branch);
    int need = width == 1 ? 3 : width == 2 ? 2 : 0;
    extra = (entry.flags & CannotWiden) ? -need : need;
  }
  if (entry.flags & Dynamic)
    Report(SkinDynamicTarget);
  return source + length;
}

const void * SkinCopyInstruction(void * destination, const void * source, const void ** target)
{
  if (source == nullptr) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  SkinInstructionCopier copier(target);
  return copier.Copy(static_cast<uint8_t *>(destination), static_cast<const uint8_t *>(source));
}
