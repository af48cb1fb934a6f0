/*
 * Tests the x86 instruction copier. SkinCopyInstruction and SkinInstructionCopier::Copy read one
 * instruction at a source address and return the address after it. With a destination they also
 * write a copy there, with relative branches rewritten to keep their absolute targets. The
 * reported target is null for no branch, SkinDynamicTarget for indirect, far and interrupt
 * transfers, and the stored address for a jump or call through a fixed 32-bit pointer. A copier
 * object keeps state to read after Copy: whether the opcode was decoded, whether a rewritten
 * displacement fits, and how many bytes a wider form would need.
 */
#include "skin/hook/instruction_copier.h"

#include "pbase/core/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One instruction: the name printed on failure, its bytes and its expected length.
struct Case
{
  const char * name;
  std::vector<uint8_t> bytes;
  int length;
};

// Lengths of the instructions that begin functions, and of the encodings
// whose length depends on prefixes, ModRM, SIB and group fields.
TEST(InstructionCopier, MeasuresInstructions)
{
  const Case cases[] = {
    { "mov edi, edi", { 0x8B, 0xFF }, 2 },
    { "push ebp", { 0x55 }, 1 },
    { "mov ebp, esp", { 0x8B, 0xEC }, 2 },
    { "push imm8", { 0x6A, 0x10 }, 2 },
    { "push imm32", { 0x68, 1, 2, 3, 4 }, 5 },
    { "mov eax, [esp+8]", { 0x8B, 0x44, 0x24, 0x08 }, 4 },
    { "mov eax, [disp32] by SIB", { 0x8B, 0x04, 0x25, 1, 2, 3, 4 }, 7 },
    { "mov eax, [disp32]", { 0x8B, 0x05, 1, 2, 3, 4 }, 6 },
    { "mov eax, [ebp+disp32]", { 0x8B, 0x85, 1, 2, 3, 4 }, 6 },
    { "mov eax, [eax+ecx*4+disp32]", { 0x8B, 0x84, 0x88, 1, 2, 3, 4 }, 7 },
    { "mov ax, imm16", { 0x66, 0xB8, 1, 2 }, 4 },
    { "mov eax, moffs16", { 0x67, 0xA1, 1, 2 }, 4 },
    { "mov eax, moffs32", { 0xA1, 1, 2, 3, 4 }, 5 },
    { "sub esp, imm32", { 0x81, 0xEC, 1, 2, 3, 4 }, 6 },
    { "sub esp, imm8", { 0x83, 0xEC, 0x10 }, 3 },
    { "adc r/m8, imm8 (0x82)", { 0x82, 0x50, 0x04, 0x07 }, 4 },
    { "test byte [eax], imm8", { 0xF6, 0x00, 0x01 }, 3 },
    { "not byte [eax]", { 0xF6, 0x10 }, 2 },
    { "test eax, imm32", { 0xF7, 0xC0, 1, 2, 3, 4 }, 6 },
    { "test ax, imm16", { 0x66, 0xF7, 0xC0, 1, 2 }, 5 },
    { "neg dword [ebp-4]", { 0xF7, 0x5D, 0xFC }, 3 },
    { "call [ebx+4]", { 0xFF, 0x53, 0x04 }, 3 },
    { "enter", { 0xC8, 8, 0, 0 }, 4 },
    { "ret imm16", { 0xC2, 8, 0 }, 3 },
    { "lock inc dword [eax]", { 0xF0, 0xFF, 0x00 }, 3 },
    { "fs: mov eax, [0x18]", { 0x64, 0xA1, 0x18, 0, 0, 0 }, 6 },
    { "cpuid", { 0x0F, 0xA2 }, 2 },
    { "rdtsc", { 0x0F, 0x31 }, 2 },
    { "movzx eax, byte [ecx]", { 0x0F, 0xB6, 0x01 }, 3 },
    { "bt eax, imm8", { 0x0F, 0xBA, 0xE0, 0x03 }, 4 },
    { "movd mm0, eax", { 0x0F, 0x6E, 0xC0 }, 3 },
  };
  for (const Case & c : cases) {
    std::vector<uint8_t> code = c.bytes;
    // With padding to 16 nop bytes, reading past the expected length stays inside the buffer and
    // meets only nops, and no case is longer than 16.
    code.resize(16, 0x90);
    // With a null destination the instruction is only measured; with a null target pointer no
    // target is reported.
    const void * next = SkinCopyInstruction(nullptr, code.data(), nullptr);
    EXPECT_EQ(c.length, static_cast<const uint8_t *>(next) - code.data()) << c.name;
  }
}

// 0xD6 and 0xF1 are single undecoded bytes. 0x0F 0x10 counts 2, the escape byte plus the opcode. A
// nop decodes, and Copy with a null destination only measures it.
TEST(InstructionCopier, UnknownOpcodesCountAsOneUndecodedByte)
{
  for (std::vector<uint8_t> code : { std::vector<uint8_t>{ 0xD6, 0x90 }, std::vector<uint8_t>{ 0xF1, 0x90 },
                                     std::vector<uint8_t>{ 0x0F, 0x10, 0xC0 } }) {
    SkinInstructionCopier copier(nullptr);
    uint8_t destination[16] = {};
    const uint8_t * next = copier.Copy(destination, code.data());
    EXPECT_FALSE(copier.IsDecoded()) << int(code[0]) << " " << int(code[1]);
    EXPECT_EQ(code[0] == 0x0F ? 2 : 1, next - code.data());
  }
  SkinInstructionCopier copier(nullptr);
  const uint8_t nop = 0x90;
  copier.Copy(nullptr, &nop);
  EXPECT_TRUE(copier.IsDecoded());
}

TEST(InstructionCopier, MovedBranchesKeepTheirTargets)
{
  // The destination lies 0x1000 bytes past the source inside one nop-filled buffer, so the copy is
  // written into valid memory.
  std::vector<uint8_t> area(0x2000, 0x90);
  uint8_t * source = area.data() + 0x10;
  uint8_t * destination = source + 0x1000;
  struct Branch
  {
    std::vector<uint8_t> bytes;
    int length;
    int width;
  } branches[] = {
    { { 0xE8, 0x00, 0x01, 0x00, 0x00 }, 5, 4 },        // call +0x100
    { { 0xE9, 0xF0, 0xFF, 0xFF, 0xFF }, 5, 4 },        // jmp -0x10
    { { 0x0F, 0x84, 0x20, 0x00, 0x00, 0x00 }, 6, 4 },  // je +0x20
  };
  for (const Branch & b : branches) {
    memcpy(source, b.bytes.data(), b.bytes.size());
    const void * target = nullptr;
    const void * next = SkinCopyInstruction(destination, source, &target);
    EXPECT_EQ(source + b.length, next);
    int32_t before = 0, after = 0;
    memcpy(&before, source + b.length - 4, 4);
    memcpy(&after, destination + b.length - 4, 4);
    // The target is the address after the instruction plus its 32-bit displacement. Copied 0x1000
    // further on, "call +0x100" must become -0xF00 to reach the same place.
    EXPECT_EQ(source + b.length + before, target);
    EXPECT_EQ(before - 0x1000, after) << "the same target from 0x1000 bytes further on";
    EXPECT_EQ(static_cast<const void *>(destination + b.length + after), target);
  }

  // A short jump that no longer reaches: written in its width, reported.
  const uint8_t shortJump[] = { 0xEB, 0x05 };
  memcpy(source, shortJump, 2);
  SkinInstructionCopier copier(nullptr);
  copier.Copy(destination, source);
  EXPECT_FALSE(copier.DisplacementFits());
  EXPECT_EQ(3, copier.GetWideningNeed());
  SkinInstructionCopier nearby(nullptr);
  // Copied only 0x20 further, the displacement becomes 5 - 0x20 = -27, which fits a signed byte
  // and is written after the opcode at source[0x21].
  nearby.Copy(source + 0x20, source);
  EXPECT_TRUE(nearby.DisplacementFits());
  EXPECT_EQ(int8_t(5 - 0x20), int8_t(source[0x21]));
  const uint8_t loop[] = { 0xE2, 0x05 };
  memcpy(source, loop, 2);
  SkinInstructionCopier looping(nullptr);
  looping.Copy(nullptr, source);
  // A loop has only a byte displacement, so the need is reported as -3.
  EXPECT_EQ(-3, looping.GetWideningNeed()) << "a loop has no wider form";
}

TEST(InstructionCopier, ReportsBranchTargets)
{
  // The target starts non-null so the test sees the call overwrite it with null.
  const void * target = &target;
  const uint8_t plain[] = { 0x8B, 0xFF };
  SkinCopyInstruction(nullptr, plain, &target);
  EXPECT_EQ(nullptr, target) << "no branch";
  // Far call, far jump, far return, int3, int 0x2E, and register or memory calls and jumps through
  // opcode 0xFF all report SkinDynamicTarget.
  for (std::vector<uint8_t> code :
       { std::vector<uint8_t>{ 0x9A, 1, 2, 3, 4, 5, 6 }, std::vector<uint8_t>{ 0xEA, 1, 2, 3, 4, 5, 6 },
         std::vector<uint8_t>{ 0xCB }, std::vector<uint8_t>{ 0xCC }, std::vector<uint8_t>{ 0xCD, 0x2E },
         std::vector<uint8_t>{ 0xFF, 0xD0 }, std::vector<uint8_t>{ 0xFF, 0xE0 }, std::vector<uint8_t>{ 0xFF, 0x18 },
         std::vector<uint8_t>{ 0xFF, 0x2C, 0x24 } }) {
    SkinCopyInstruction(nullptr, code.data(), &target);
    EXPECT_EQ(SkinDynamicTarget, target) << int(code[0]) << " " << (code.size() > 1 ? int(code[1]) : 0);
  }
  const uint8_t push[] = { 0xFF, 0x30 };
  // 0xFF with ModRM 0x30 is push through memory, the same opcode as the indirect branches, and
  // reports no target.
  SkinCopyInstruction(nullptr, push, &target);
  EXPECT_EQ(nullptr, target) << "push through memory does not branch";

  // jmp [pointer]: the address stored at the 32-bit pointer (placed below
  // 4 GB, where a 32-bit operand can reach it).
  auto * low = static_cast<uint32_t *>(nullptr);
  // Fixed addresses from 0x10000000 are tried in 16 MB steps until one allocation succeeds, so the
  // pointer fits the instruction's 32-bit displacement.
  for (uintptr_t at = 0x10000000; low == nullptr && at < 0x70000000; at += 0x01000000)
    low = static_cast<uint32_t *>(VirtualAlloc(reinterpret_cast<void *>(at), 4096, MEM_RESERVE | MEM_COMMIT,
                                               PAGE_READWRITE));
  ASSERT_NE(nullptr, low);
  low[0] = 0x12345678;
  auto pointer = uint32_t(reinterpret_cast<uintptr_t>(low));
  // ModRM 0x25 is jmp [disp32] and 0x15 is call [disp32]; both are six bytes long and report the
  // value stored at the pointer.
  for (uint8_t modrm : { uint8_t(0x25), uint8_t(0x15) }) {
    uint8_t jump[6] = { 0xFF, modrm };
    memcpy(jump + 2, &pointer, 4);
    const void * next = SkinCopyInstruction(nullptr, jump, &target);
    EXPECT_EQ(jump + 6, next);
    EXPECT_EQ(reinterpret_cast<const void *>(uintptr_t(0x12345678)), target);
  }
  VirtualFree(low, 0, MEM_RELEASE);
}

TEST(InstructionCopier, NullSourceIsAnError)
{
  // Clearing the last error first means only the failing call can set ERROR_INVALID_DATA.
  SetLastError(0);
  EXPECT_EQ(nullptr, SkinCopyInstruction(nullptr, nullptr, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_DATA), GetLastError());
}

} // namespace
