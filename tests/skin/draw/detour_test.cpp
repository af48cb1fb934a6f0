/*
 * Tests the code-patching layer. SkinDetourFunction redirects a function to a replacement and
 * fills a trampoline that still reaches the original, and SkinRemoveDetour undoes it.
 * SkinWriteJump and SkinSkipImportJump write and follow jumps, SkinCodeWriteScope opens a page for
 * writing, and SkinImportHook swaps one entry of this program's import table. The fixture lays a
 * target function, a replacement, an address getter and a trampoline into one low executable
 * block, so every address fits in 32 bits.
 */
#include "skin/hook/code_patch.h"
#include "skin/hook/detour.h"
#include "skin/hook/import_hook.h"

#include "pbase/core/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Small functions written into executable memory below 4 GB, where the
// 32-bit absolute and relative forms the redirection writes reach them
// (their bytes mean the same in 32- and 64-bit code).
class Detour : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      // Tries fixed addresses every 16 MB from 0x10000000 until one 16 KB block can be reserved,
      // which keeps every address below 4 GB.
      for (uintptr_t at = 0x10000000; code == nullptr && at < 0x70000000; at += 0x01000000)
        code = static_cast<uint8_t *>(VirtualAlloc(reinterpret_cast<void *>(at), 0x4000, MEM_RESERVE | MEM_COMMIT,
                                                   PAGE_EXECUTE_READWRITE));
      ASSERT_NE(nullptr, code);
      // The 0xCC fill makes a stray jump into unwritten bytes trap instead of running on.
      memset(code, 0xCC, 0x4000);
      function = code;
      replacement = code + 0x100;
      getter = code + 0x200;
      // 0x2000 bytes from function is out of reach of an 8-bit branch displacement, so a moved
      // short branch cannot be kept.
      trampoline = code + 0x2000;  // too far for a short branch
      Write(replacement, { 0xB8, 7, 0, 0, 0, 0xC3 });  // mov eax, 7; ret
      // The getter answers the function's address.
      auto address = uint32_t(reinterpret_cast<uintptr_t>(function));
      getter[0] = 0xB8;
      memcpy(getter + 1, &address, 4);
      getter[5] = 0xC3;
      // The trampoline's initial form: nop, nop, call getter, jmp eax, ret.
      std::vector<uint8_t> initial(SkinTrampolineSize, 0x90);
      initial[2] = 0xE8;
      // The displacement counts from trampoline + 7, the end of the two nops and the 5-byte call.
      auto call = int32_t(getter - (trampoline + 7));
      memcpy(&initial[3], &call, 4);
      initial[7] = 0xFF;
      initial[8] = 0xE0;
      initial[9] = 0xC3;
      Write(trampoline, initial);
    }

    void TearDown() override
    {
      if (code != nullptr)
        VirtualFree(code, 0, MEM_RELEASE);
    }

    // Writes without changing protection, since the block was allocated writable and executable.
    static void Write(uint8_t * at, const std::vector<uint8_t> & bytes) { memcpy(at, bytes.data(), bytes.size()); }
    // Runs code at an address as a function that takes nothing and returns int in eax.
    static int Call(const void * at) { return reinterpret_cast<int (*)()>(const_cast<void *>(at))(); }

    uint8_t * code = nullptr;
    uint8_t * function = nullptr;
    uint8_t * replacement = nullptr;
    uint8_t * getter = nullptr;
    uint8_t * trampoline = nullptr;
};

// Before the detour the trampoline reaches the function through the getter. Afterwards the
// function jumps to the replacement, and the trampoline runs the moved 5-byte mov, records that
// length and continues in the function. Removal puts the original bytes back.
TEST_F(Detour, RedirectsAnswersThroughTheTrampolineAndRestores)
{
  const std::vector<uint8_t> original = { 0xB8, 42, 0, 0, 0, 0xC3 };  // mov eax, 42; ret
  Write(function, original);
  EXPECT_EQ(42, Call(trampoline)) << "a fresh trampoline forwards to the function";

  ASSERT_EQ(1, SkinDetourFunction(trampoline, replacement));
  EXPECT_EQ(7, Call(function));
  EXPECT_EQ(42, Call(trampoline)) << "the moved instruction, then the rest of the function";
  EXPECT_EQ(5, trampoline[SkinTrampolineLengthByte]);
  EXPECT_EQ(0, SkinDetourFunction(trampoline, replacement)) << "the trampoline is used";

  ASSERT_EQ(1, SkinRemoveDetour(trampoline, replacement));
  EXPECT_EQ(0, memcmp(function, original.data(), original.size()));
  EXPECT_EQ(42, Call(function));
  EXPECT_EQ(42, Call(trampoline)) << "the trampoline still forwards";
}

// Removal first checks that the function still starts with its own jump. Another target gives
// ERROR_INVALID_ACCESS and leaves the bytes alone, a byte that is no jump gives
// ERROR_INVALID_BLOCK, and a trampoline whose length byte is 0 gives ERROR_INVALID_HANDLE.
TEST_F(Detour, RemovalRefusesAFunctionRedirectedAgainElsewhere)
{
  Write(function, { 0xB8, 42, 0, 0, 0, 0xC3 });
  ASSERT_EQ(1, SkinDetourFunction(trampoline, replacement));
  // Writes a jump to the getter over the detour's jump at the start of function.
  SkinWriteJump(getter, 5, function);  // another party's jump
  std::vector<uint8_t> theirs(function, function + 5);
  SetLastError(0);
  EXPECT_EQ(0, SkinRemoveDetour(trampoline, replacement));
  EXPECT_EQ(DWORD(ERROR_INVALID_ACCESS), GetLastError());
  EXPECT_EQ(0, memcmp(function, theirs.data(), 5)) << "left unchanged";

  function[0] = 0x90;
  EXPECT_EQ(0, SkinRemoveDetour(trampoline, replacement));
  EXPECT_EQ(DWORD(ERROR_INVALID_BLOCK), GetLastError());
  trampoline[SkinTrampolineLengthByte] = 0;
  EXPECT_EQ(0, SkinRemoveDetour(trampoline, replacement));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
}

// Functions whose first bytes cannot be moved: nothing changes.
TEST_F(Detour, RefusesFunctionsThatCannotMove)
{
  const struct
  {
    const char * why;
    std::vector<uint8_t> bytes;
  } cases[] = {
    { "ends before five bytes", { 0x31, 0xC0, 0xC3 } },                     // xor eax, eax; ret
    { "a short branch that no longer reaches", { 0xEB, 0x03, 0x90, 0x90, 0x90, 0xC3 } },
    { "an opcode the copier does not know", { 0x90, 0xD6, 0x90, 0x90, 0x90, 0xC3 } },
  };
  // Each refusal must leave both the function and the trampoline exactly as they were, byte for
  // byte.
  for (const auto & c : cases) {
    Write(function, c.bytes);
    std::vector<uint8_t> before(trampoline, trampoline + SkinTrampolineSize);
    EXPECT_EQ(0, SkinDetourFunction(trampoline, replacement)) << c.why;
    EXPECT_EQ(0, memcmp(function, c.bytes.data(), c.bytes.size())) << c.why;
    EXPECT_EQ(0, memcmp(trampoline, before.data(), before.size())) << c.why;
  }
}

TEST(CodePatch, JumpsAndImportJumps)
{
  uint8_t place[128] = {};
  // A 4-byte space cannot hold the 5-byte relative jump, so nothing is written.
  EXPECT_EQ(0, SkinWriteJump(place + 100, 4, place));
  ASSERT_EQ(1, SkinWriteJump(place + 100, 7, place));
  int32_t displacement = 0;
  memcpy(&displacement, place + 1, 4);
  EXPECT_EQ(0xE9, place[0]);
  // 0xE9 with displacement 95: the target place + 100 minus the jump's end at place + 5. The 2
  // bytes left of the 7 are filled with 0xCC over the zeroed buffer.
  EXPECT_EQ(95, displacement);
  EXPECT_EQ(0xCC, place[5]);
  EXPECT_EQ(0xCC, place[6]);
  // With true, a relative jump is followed to its target; with false, it is answered unchanged,
  // and null stays null.
  EXPECT_EQ(place + 100, SkinSkipImportJump(place, true));
  EXPECT_EQ(static_cast<void *>(place), SkinSkipImportJump(place, false));
  EXPECT_EQ(nullptr, SkinSkipImportJump(nullptr, true));

  auto * low = static_cast<uint32_t *>(nullptr);
  for (uintptr_t at = 0x10000000; low == nullptr && at < 0x70000000; at += 0x01000000)
    low = static_cast<uint32_t *>(VirtualAlloc(reinterpret_cast<void *>(at), 4096, MEM_RESERVE | MEM_COMMIT,
                                               PAGE_READWRITE));
  ASSERT_NE(nullptr, low);
  low[0] = 0x12345678;
  // An indirect jump through a 32-bit absolute address. Even with false it is followed and answers
  // the pointer stored at that address, which is why the slot is allocated below 4 GB.
  uint8_t import[6] = { 0xFF, 0x25 };
  auto pointer = uint32_t(reinterpret_cast<uintptr_t>(low));
  memcpy(import + 2, &pointer, 4);
  EXPECT_EQ(reinterpret_cast<void *>(uintptr_t(0x12345678)), SkinSkipImportJump(import, false));
  VirtualFree(low, 0, MEM_RELEASE);
}

TEST(CodePatch, WriteScopeRestoresTheProtection)
{
  void * page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
  ASSERT_NE(nullptr, page);
  auto protection = [&] {
    MEMORY_BASIC_INFORMATION info = {};
    VirtualQuery(page, &info, sizeof info);
    return info.Protect;
  };
  {
    // Begin makes the range writable and executable, and the scope's destructor restores the old
    // protection.
    SkinCodeWriteScope scope;
    ASSERT_TRUE(scope.Begin(page, 16));
    EXPECT_EQ(DWORD(PAGE_EXECUTE_READWRITE), protection());
    static_cast<uint8_t *>(page)[0] = 0xC3;
  }
  EXPECT_EQ(DWORD(PAGE_EXECUTE_READ), protection()) << "restored when the scope goes";
  SkinCodeWriteScope kept;
  // KeepWritable leaves the page writable after End. End succeeds only once per Begin, and a scope
  // begun on null neither begins nor ends.
  kept.KeepWritable();
  ASSERT_TRUE(kept.Begin(page, 16));
  EXPECT_TRUE(kept.End());
  EXPECT_EQ(DWORD(PAGE_EXECUTE_READWRITE), protection());
  EXPECT_FALSE(kept.End()) << "ended once";
  SkinCodeWriteScope empty;
  EXPECT_FALSE(empty.Begin(nullptr, 16));
  EXPECT_FALSE(empty.End());
  VirtualFree(page, 0, MEM_RELEASE);
}

} // namespace

namespace {

const int AskedIndex = 12345;
const DWORD Answer = 0x00ABCDEF;
SkinImportHook * activeHook = nullptr;

DWORD WINAPI FakeGetSysColor(int index)
{
  if (index == AskedIndex)
    return Answer;
  // Other indices go to the real function saved by the hook, so the program's other colour calls
  // keep working while the slot is patched.
  return reinterpret_cast<decltype(&::GetSysColor)>(activeHook->real)(index);
}

// A call that reads the import slot each time (a caller may otherwise keep
// the slot's value in a register).
__attribute__((noinline)) DWORD ViaImport()
{
  return GetSysColor(AskedIndex);
}

// This program's own import of a USER32 function, patched and restored.
TEST(ImportHook, PatchesAndRestoresTheModulesImports)
{
  DWORD before = ViaImport();
  ASSERT_NE(Answer, before);
  {
    // Patches this program's import of GetSysColor; hook.real keeps the previous target, and the
    // destructor at the end of the block restores the slot.
    SkinImportHook hook("USER32.dll", "GetSysColor", reinterpret_cast<void *>(&FakeGetSysColor), 0);
    activeHook = &hook;
    ASSERT_NE(nullptr, hook.real);
    EXPECT_EQ(&hook, SkinFirstImportHook());
    EXPECT_EQ(Answer, ViaImport());
    // The direct call also goes through the patched slot and is forwarded, so it must equal a call
    // to the saved real function.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), reinterpret_cast<decltype(&::GetSysColor)>(hook.real)(COLOR_WINDOW));
  }
  activeHook = nullptr;
  EXPECT_EQ(nullptr, SkinFirstImportHook());
  EXPECT_EQ(before, ViaImport());
  // Patching an import of a module the program does not import fails.
  EXPECT_FALSE(SkinPatchModuleImport(GetModuleHandleW(nullptr), "NO_SUCH.dll", nullptr, nullptr));
}

} // namespace
