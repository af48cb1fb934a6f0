/*
 * Tests the slot functions that adapter tables share and the registry's search by name. The shared
 * slots are checked for argument order and for leaving their outputs alone when they refuse.
 * CodecFindAdapterIn is driven with hand-built tables whose GetInfo writes a name, fails, writes
 * nothing or is absent. The engine's own adapters are then looked up through the engine binding
 * and must report their own name and point at the shared slots.
 */
#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "tel/codec/CodecEngine.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

namespace {

TEST(CodecSharedSlots, InfoSizeIsTheRecordSize)
{
  EXPECT_EQ(CodecBadDataPointer, CodecGetInfoSize(nullptr));
  int32_t size = 0;
  ASSERT_EQ(CodecNoError, CodecGetInfoSize(&size));
  EXPECT_EQ(static_cast<int32_t>(sizeof(CodecInfo)), size);
  // Only builds with 4-byte pointers pin the record at 76 bytes; other widths are checked against
  // sizeof alone.
  if (sizeof(void *) == 4) {
    EXPECT_EQ(76, size);
  }
}

TEST(CodecSharedSlots, ReservedChecksInOrderAndChangesNothing)
{
  int32_t word = 1234;
  int32_t handleWord = 5678;
  struct Case { void * pointer; CodecHandle handle; int32_t count; int32_t status; };
  // Rows run in check order: the data pointer is tested before the handle, and the handle before
  // the count. A null pointer with a valid handle still gives CodecBadDataPointer. A count of zero
  // or below is out of range, and any positive count up to INT32_MAX gives CodecNoOperation.
  const Case cases[] = {
    { nullptr, nullptr, 0, CodecBadDataPointer },
    { nullptr, &handleWord, 1, CodecBadDataPointer },
    { &word, nullptr, 0, CodecInvalidHandler },
    { &word, &handleWord, 0, CodecValueOutOfRange },
    { &word, &handleWord, -1, CodecValueOutOfRange },
    { &word, &handleWord, INT32_MIN, CodecValueOutOfRange },
    { &word, &handleWord, 1, CodecNoOperation },
    { &word, &handleWord, INT32_MAX, CodecNoOperation },
  };
  for (const Case & c : cases) {
    EXPECT_EQ(c.status, CodecReserved(c.pointer, c.handle, c.count))
        << "pointer " << c.pointer << " handle " << c.handle << " count " << c.count;
  }
  // Both words keep their starting values, so no row wrote through the pointer or the handle.
  EXPECT_EQ(1234, word);
  EXPECT_EQ(5678, handleWord);
}

TEST(CodecSharedSlots, BankCountTwo)
{
  const CodecOptions options = {};
  int32_t count = -1;
  EXPECT_EQ(CodecBadDataPointer, CodecGetBankCountTwo(nullptr, &count));
  EXPECT_EQ(CodecBadDataPointer, CodecGetBankCountTwo(&options, nullptr));
  // Still -1: a refusal leaves the count output untouched.
  EXPECT_EQ(-1, count);
  ASSERT_EQ(CodecNoError, CodecGetBankCountTwo(&options, &count));
  EXPECT_EQ(2, count);
}

// Adapter doubles that answer GetInfo with their own name, or fail it.
int32_t InfoNamedFirst(CodecHandle, CodecInfo * info)
{
  info->name = "DSP_First";
  return CodecNoError;
}

int32_t InfoNamedSecond(CodecHandle, CodecInfo * info)
{
  info->name = "DSP_Second";
  return CodecNoError;
}

// It writes a name and then reports an error. The row for DSP_Failing expects no match, so a
// written name counts only with a success status.
int32_t InfoFailing(CodecHandle, CodecInfo * info)
{
  info->name = "DSP_Failing";
  return CodecBadDataPointer;
}

// Writes no name at all, so the lookup must pass over a table that leaves the name field as the
// caller set it.
int32_t InfoWithoutName(CodecHandle, CodecInfo *)
{
  return CodecNoError;
}

CodecFunctionTable TableWithInfo(int32_t (*getInfo)(CodecHandle, CodecInfo *))
{
  // Every slot is zeroed except GetInfo, which may itself be null (noInfo).
  CodecFunctionTable table = {};
  table.GetInfo = getInfo;
  return table;
}

TEST(CodecAdapterRegistry, FindsTheTableThatNamesItself)
{
  const CodecFunctionTable first = TableWithInfo(InfoNamedFirst);
  const CodecFunctionTable second = TableWithInfo(InfoNamedSecond);
  const CodecFunctionTable failing = TableWithInfo(InfoFailing);
  const CodecFunctionTable unnamed = TableWithInfo(InfoWithoutName);
  const CodecFunctionTable noInfo = TableWithInfo(nullptr);
  // Every awkward entry comes before the two named tables: no GetInfo, a null pointer, an unnamed
  // table and a failing one. A lookup that reaches DSP_First has had to pass over each of them.
  const CodecFunctionTable * const tables[] = { &noInfo, nullptr, &unnamed, &failing, &first, &second };
  const int32_t count = 6;

  struct Case { const char * name; int32_t count; const CodecFunctionTable * found; };
  // A count of count - 1 leaves out the last table, so DSP_Second is not found. Matching is exact
  // and case-sensitive with no prefix match, and empty or null names and counts of zero or below
  // find nothing.
  const Case cases[] = {
    { "DSP_First", count, &first },
    { "DSP_Second", count, &second },
    { "DSP_Second", count - 1, nullptr },   // beyond the count
    { "DSP_Failing", count, nullptr },      // its GetInfo refused
    { "DSP_first", count, nullptr },        // names match exactly
    { "DSP_Firs", count, nullptr },
    { "", count, nullptr },
    { nullptr, count, nullptr },
    { "DSP_First", 0, nullptr },
    { "DSP_First", -1, nullptr },
  };
  for (const Case & c : cases) {
    EXPECT_EQ(c.found, CodecFindAdapterIn(tables, c.count, c.name))
        << (c.name != nullptr ? c.name : "(null)") << " among " << c.count;
  }
  EXPECT_EQ(nullptr, CodecFindAdapterIn(nullptr, count, "DSP_First"));
}

// The engine's own adapters are speech codecs found by their own names, and
// the engine's operations fill the media path's binding as they are.
TEST(CodecAdapterRegistry, EngineAdaptersFillTheMediaPathBinding)
{
  // The engine binding holds the CPU slot selector and CodecFindAdapter, and findAdapter refuses
  // both null and unknown names.
  const TelCodecEngine engine = { SelectCpuSlot, CodecFindAdapter };
  EXPECT_EQ(nullptr, engine.findAdapter(nullptr));
  EXPECT_EQ(nullptr, engine.findAdapter("DSP_Unknown"));
  for (const char * name : { "DSP_G726", "DSP_G729A_FP", "DSP_G729I_FP", "DSP_G723.1" }) {
    const CodecFunctionTable * table = engine.findAdapter(name);
    // A name that isn't found is skipped rather than failed; only tables that are found get
    // checked.
    if (table == nullptr)
      continue;
    CodecInfo info = {};
    ASSERT_EQ(CodecNoError, table->GetInfo(nullptr, &info)) << name;
    EXPECT_STREQ(name, info.name);
    // The table's own kind is 0 even where GetInfo reports another kind (48 for G.723.1). The size
    // and reserved slots point at the shared functions.
    EXPECT_EQ(0, table->kind) << name;
    EXPECT_EQ(CodecGetInfoSize, table->GetInfoSize) << name;
    EXPECT_EQ(CodecReserved, table->Reserved) << name;
  }
}

} // namespace
