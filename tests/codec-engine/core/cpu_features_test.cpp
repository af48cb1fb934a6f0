/*
 * Tests CPU detection against a synthetic processor whose CPUID leaves, XCR0 value, vendor string
 * and CPUID availability each test sets. The tests cover slot selection from leaf 1 feature bits
 * and XCR0, the feature mask built from those bits, reading a chosen leaf, the descriptive
 * queries, the cache-descriptor lookup and slot selection by processor code. The fixture saves the
 * global slot before each test and restores it afterwards, so SelectCpuSlot and SetCpuSlotByCode
 * can overwrite CpuSlot freely. The last test drops the synthetic processor and runs selection on
 * the real host.
 */
#include "codec-engine/core/cpu_features.h"
#include "codec-engine/core/cpu_queries.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/synthetic_processor.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

using namespace engine_test;
using namespace engine_test::leaf1;

namespace {

// Every case from SSE2 upward carries these EDX bits, so each row changes only ECX and XCR0.
const uint32_t sse2Edx = edxMmx | edxSse | edxSse2;
// ECX bits that, with sse2Edx, reach slot 4 in the selection table; the AVX rows build on them.
const uint32_t sse41Ecx = ecxSse3 | ecxSsse3 | ecxSse41;

// A synthetic processor; every selection is undone when the test ends.
class CpuDetection : public ::testing::Test
{
  protected:
    // Holds the slot found at construction and writes it back when the fixture is destroyed, after
    // the test body has run.
    ScopedCpuSlot restore{ ReadCpuSlot() };
    SyntheticProcessor processor;
};

// Reads the mask without a register block. If the call fails the expectation is flagged and 0 is
// returned, so a failed read never looks like a set bit.
uint64_t FeatureMask()
{
  uint64_t mask = 0;
  EXPECT_EQ(GetCpuFeatureMask(&mask, nullptr), EngineOk);
  return mask;
}

} // namespace

TEST_F(CpuDetection, SelectsTheNewestCopyTheProcessorRuns)
{
  struct Case
  {
    const char * processor;
    uint32_t ecx;
    uint32_t edx;
    uint64_t xcr0;
    // Expected CpuSlot after selection: 0 generic, then 1 to 5 for SSE2, SSE3, SSSE3, SSE4.1 and
    // AVX, as the case names show.
    int32_t slot;
  } const cases[] = {
    { "no features", 0, 0, 0, 0 },
    { "SSE without SSE2", 0, edxMmx | edxSse, 0, 0 },
    { "SSE2", 0, sse2Edx, 0, 1 },
    { "SSE3", ecxSse3, sse2Edx, 0, 2 },
    { "SSSE3 and MOVBE without SSE4.1", ecxSse3 | ecxSsse3 | ecxMovbe, sse2Edx, 0, 3 },
    { "MOVBE and SSE3 without SSSE3", ecxSse3 | ecxMovbe, sse2Edx, 0, 2 },
    { "SSE4.1", sse41Ecx, sse2Edx, 0, 4 },
    { "SSE4.2, AES and PCLMULQDQ", sse41Ecx | ecxSse42 | ecxAes | ecxPclmulqdq, sse2Edx, 0, 4 },
    { "AVX with its state saved", sse41Ecx | ecxOsxsave | ecxAvx, sse2Edx, 0x7, 5 },
    { "AVX, its state not saved", sse41Ecx | ecxOsxsave | ecxAvx, sse2Edx, 0x3, 4 },
    { "AVX, only its state saved", sse41Ecx | ecxOsxsave | ecxAvx, sse2Edx, 0x4, 4 },
    { "AVX without OSXSAVE", sse41Ecx | ecxAvx, sse2Edx, 0x7, 4 },
  };
  // The cases share one synthetic processor, so each one sets both feature registers and XCR0
  // again rather than relying on the previous row.
  for (const Case & c : cases) {
    SCOPED_TRACE(c.processor);
    processor.SetFeatures(c.ecx, c.edx);
    processor.SetXcr0(c.xcr0);
    EXPECT_EQ(SelectCpuSlot(), EngineOk);
    EXPECT_EQ(CpuSlot, c.slot);
  }
}

// XCR0 reports the AVX state, but leaf 1 lacks OSXSAVE, so the selection must not execute XGETBV;
// the read counter stays at zero and the OS AVX bit stays clear.
TEST_F(CpuDetection, XgetbvRunsOnlyWhenTheProcessorReportsOsxsave)
{
  processor.SetFeatures(sse41Ecx | ecxAvx, sse2Edx);
  processor.SetXcr0(0x7);
  EXPECT_FALSE(OsSupportsAvx());
  SelectCpuSlot();
  EXPECT_EQ(processor.Xcr0Reads(), 0);
  EXPECT_EQ(FeatureMask() & CpuFeatureOsAvx, 0u);

  // With OSXSAVE added, the same XCR0 value now yields OS AVX support and sets its mask bit.
  processor.SetFeatures(sse41Ecx | ecxAvx | ecxOsxsave, sse2Edx);
  EXPECT_TRUE(OsSupportsAvx());
  EXPECT_EQ(FeatureMask() & CpuFeatureOsAvx, CpuFeatureOsAvx);
}

// A vendor other than the one selection expects still gets the slot its features allow (4 for
// SSE4.1); only the status reports the vendor.
TEST_F(CpuDetection, AnotherVendorIsServedByItsFeaturesAndReported)
{
  processor.SetVendor("AuthenticAMD");
  processor.SetFeatures(sse41Ecx, sse2Edx);
  EXPECT_FALSE(IsGenuineIntel());
  EXPECT_EQ(SelectCpuSlot(), EngineNotGenuineIntel);
  EXPECT_EQ(CpuSlot, 4);
}

TEST_F(CpuDetection, WithoutCpuIdEverythingRunsGeneric)
{
  processor.SetFeatures(sse41Ecx, sse2Edx);
  processor.SetCpuIdAvailable(false);
  // Starting from slot 3 shows that selection itself resets the slot to 0 when CPUID is missing,
  // instead of leaving the earlier value.
  ScopedCpuSlot previous(3);
  EXPECT_FALSE(CpuIdAvailable());
  EXPECT_EQ(SelectCpuSlot(), EngineNotGenuineIntel);
  EXPECT_EQ(CpuSlot, 0);

  // Sentinel value: the mask must come back untouched when the query fails with EngineNoCpuId.
  uint64_t mask = 0x1234;
  EXPECT_EQ(GetCpuFeatureMask(&mask, nullptr), EngineNoCpuId);
  EXPECT_EQ(ReadCpuFeatures(&mask), 0);
  EXPECT_EQ(mask, 0x1234u);
  EXPECT_FALSE(OsSupportsAvx());
  EXPECT_FALSE(IsGenuineIntel());
  // No leaf 1 query reaches the processor once CPUID is reported unavailable.
  EXPECT_EQ(processor.CpuIdCalls(1), 0);
}

TEST_F(CpuDetection, TheMaskIsBuiltOnceAndTheSelectionRepeatsItself)
{
  processor.SetFeatures(ecxSse3 | ecxSsse3, sse2Edx);
  EXPECT_EQ(SelectCpuSlot(), EngineOk);
  EXPECT_EQ(SelectCpuSlot(), EngineOk);
  uint64_t mask;
  // A return of 1 here, after two selections, together with a single leaf 1 query, shows that the
  // mask is built on the first selection and reused afterwards.
  EXPECT_EQ(ReadCpuFeatures(&mask), 1);
  EXPECT_EQ(CpuSlot, 3);
  EXPECT_EQ(processor.CpuIdCalls(1), 1);
}

TEST_F(CpuDetection, EachMaskBitComesFromItsRegisterBit)
{
  struct Case
  {
    uint32_t ecx;
    uint32_t edx;
    uint64_t bit;
  } const cases[] = {
    { 0, edxMmx, CpuFeatureMmx },
    { 0, edxSse, CpuFeatureSse },
    { 0, edxSse2, CpuFeatureSse2 },
    { ecxSse3, 0, CpuFeatureSse3 },
    { ecxSsse3, 0, CpuFeatureSsse3 },
    { ecxMovbe, 0, CpuFeatureMovbe },
    { ecxSse41, 0, CpuFeatureSse41 },
    { ecxSse42, 0, CpuFeatureSse42 },
    { ecxAvx, 0, CpuFeatureAvx },
    { ecxAes, 0, CpuFeatureAes },
    { ecxPclmulqdq, 0, CpuFeaturePclmulqdq },
    { 0, edxTsc | edxFxsr | edxHyperThreading, 0 },
    { ecxOsxsave, 0, 0 },
  };
  for (const Case & c : cases) {
    // The expected bit identifies each row; the two rows with an expected bit of 0 check register
    // bits that set nothing in the mask.
    SCOPED_TRACE(c.bit);
    processor.SetFeatures(c.ecx, c.edx);
    EXPECT_EQ(FeatureMask(), c.bit);
  }
  // Every register bit is set, and XCR0 holds both state bits that the AVX case at slot 5 needs.
  // The mask then fills exactly the low twelve bits.
  processor.SetFeatures(0xFFFFFFFF, 0xFFFFFFFF);
  processor.SetXcr0(0x6);
  EXPECT_EQ(FeatureMask(), 0xFFFu) << "bits 12 to 63 stay clear";
}

TEST_F(CpuDetection, TheFeatureQueryRefusesANullMaskAndCanReadAnyLeaf)
{
  processor.SetFeatures(ecxSse3, sse2Edx);
  processor.SetLeaf(1, 0, { 0x000306A9, 0x00100800, ecxSse3, sse2Edx });
  processor.SetLeaf(4, 1, { 0x11, 0x22, 0x33, 0x44 });
  // Sentinels that must survive the null-mask call unchanged.
  CpuIdRegisters registers = { 7, 7, 7, 7 };
  EXPECT_EQ(GetCpuFeatureMask(nullptr, &registers), EngineNullPointer);
  EXPECT_EQ(registers.eax, 7u);

  uint64_t mask = 0;
  // With an ordinary mask, the leaf 1 registers come back whatever EAX held on input.
  EXPECT_EQ(GetCpuFeatureMask(&mask, &registers), EngineOk);
  EXPECT_EQ(mask, CpuFeatureMmx | CpuFeatureSse | CpuFeatureSse2 | CpuFeatureSse3);
  EXPECT_EQ(registers.eax, 0x000306A9u);
  EXPECT_EQ(registers.ebx, 0x00100800u);

  // The eight bytes placed in the mask turn the registers into a request: EAX and ECX pick leaf 4,
  // subleaf 1, whose registers come back. The mask itself is still overwritten with the features.
  memcpy(&mask, "getinfoa", 8);
  registers = { 4, 0, 1, 0 };
  EXPECT_EQ(GetCpuFeatureMask(&mask, &registers), EngineOk);
  EXPECT_EQ(mask, CpuFeatureMmx | CpuFeatureSse | CpuFeatureSse2 | CpuFeatureSse3);
  EXPECT_EQ(registers.eax, 0x11u);
  EXPECT_EQ(registers.edx, 0x44u);
}

TEST_F(CpuDetection, ProcessorCodesSetTheSlot)
{
  struct Case
  {
    int32_t slot;
    std::vector<int32_t> codes;
  } const cases[] = {
    { 0, { -1, 0, 1, 2, 3, 4, 5, 16, 64, 96 } },
    { 1, { 6, 7, 9, 17, 65 } },
    { 2, { 8, 10, 11, 32, 66 } },
    { 3, { 33, 34, 36, 67 } },
    { 4, { 35, 37, 38, 68, 69 } },
    { 5, { 70 } },
  };
  for (const Case & c : cases) {
    for (int32_t code : c.codes) {
      SCOPED_TRACE(code);
      // Starting from a slot other than the expected one proves that SetCpuSlotByCode wrote it.
      ScopedCpuSlot other(c.slot == 5 ? 0 : 5);
      EXPECT_EQ(SetCpuSlotByCode(code), EngineOk);
      EXPECT_EQ(CpuSlot, c.slot);
    }
  }
  // Unknown codes return EngineUnknownCpuCode and leave the prior slot, 2 here, in place.
  for (int32_t code : { 12, -2, 39, 71, 97, 1000 }) {
    SCOPED_TRACE(code);
    ScopedCpuSlot other(2);
    EXPECT_EQ(SetCpuSlotByCode(code), EngineUnknownCpuCode);
    EXPECT_EQ(CpuSlot, 2);
  }
}

TEST_F(CpuDetection, FurtherQueriesReadTheirLeaves)
{
  processor.SetLeaf(0, 0, { 4, 0, 0, 0 });
  processor.SetVendor("GenuineIntel");
  // Leaf 1 EAX 0x000306A9 decodes as stepping 9, model 0xA, family 6, type 0, extended model 3 and
  // extended family 0. Bits 16 to 23 of EBX (0x10) report more than one logical processor.
  processor.SetLeaf(1, 0, { 0x000306A9, 0x00100800, ecxSse3 | ecxMovbe | ecxOsxsave,
                            sse2Edx | edxTsc | edxHyperThreading });
  processor.SetLeaf(2, 0, { 0x76035A01, 0x00F0B2FF, 0, 0x00CA0000 });
  // Leaf 4 EAX bits 26 to 31 hold cores minus one: 7 gives 8 cores per package, which is readable
  // because leaf 0 reports a maximum leaf of 4.
  processor.SetLeaf(4, 0, { 7u << 26, 0, 0, 0 });
  // The maximum extended leaf reaches 0x80000001, whose EDX bit 29 reports 64-bit mode.
  processor.SetLeaf(0x80000000, 0, { 0x80000008, 0, 0, 0 });
  processor.SetLeaf(0x80000001, 0, { 0, 0, 0, 1u << 29 });

  EXPECT_EQ(CpuMaxBasicLeaf(), 4u);
  EXPECT_TRUE(CpuHasFeature(CpuTestTsc));
  EXPECT_TRUE(CpuHasFeature(CpuTestSse2));
  EXPECT_TRUE(CpuHasFeature(CpuTestSse3));
  EXPECT_TRUE(CpuHasFeature(CpuTestMovbe));
  EXPECT_FALSE(CpuHasFeature(CpuTestSsse3));
  EXPECT_FALSE(CpuHasFeature(CpuTestSse42));
  EXPECT_FALSE(CpuHasFeature(99));
  EXPECT_FALSE(CpuHasFeature(-1));
  EXPECT_TRUE(CpuHasMultipleLogicalProcessors());
  EXPECT_EQ(CpuCoresPerPackage(), 8);
  EXPECT_TRUE(CpuSupports64BitMode());

  CpuDescription d;
  EXPECT_EQ(GetCpuDescription(nullptr), EngineNullPointer);
  ASSERT_EQ(GetCpuDescription(&d), EngineOk);
  EXPECT_EQ(d.stepping, 9u);
  EXPECT_EQ(d.model, 0xAu);
  EXPECT_EQ(d.family, 6u);
  EXPECT_EQ(d.processorType, 0u);
  EXPECT_EQ(d.extendedModel, 3u);
  EXPECT_EQ(d.extendedFamily, 0u);
  EXPECT_EQ(d.featureEdx, sse2Edx | edxTsc | edxHyperThreading);
  EXPECT_EQ(d.cacheEax, 0x76035A01u);
  EXPECT_EQ(d.cacheEdx, 0x00CA0000u);
  EXPECT_TRUE(d.hasSse2 && d.hasSse3 && d.hasMovbe && d.hasOsxsave && d.has64BitMode);
  EXPECT_FALSE(d.hasSsse3 || d.hasSse41 || d.hasAvx);
  EXPECT_TRUE(d.hasMultipleLogicalProcessors);
  EXPECT_EQ(d.coresPerPackage, 8);

  // One logical processor; leaf 4 and the extended leaf missing.
  processor.SetLeaf(1, 0, { 0, 0x00010800, 0, sse2Edx | edxHyperThreading });
  // A maximum basic leaf of 3 hides leaf 4, so cores per package falls back to 1. A maximum
  // extended leaf of 0x80000000 hides the 64-bit bit.
  processor.SetLeaf(0, 0, { 3, 0, 0, 0 });
  processor.SetVendor("GenuineIntel");
  processor.SetLeaf(0x80000000, 0, { 0x80000000, 0, 0, 0 });
  EXPECT_FALSE(CpuHasMultipleLogicalProcessors());
  EXPECT_EQ(CpuCoresPerPackage(), 1);
  EXPECT_FALSE(CpuSupports64BitMode());
  // sse2Edx lacks edxFxsr, so the denormals-are-zero query gives false without probing further.
  processor.SetFeatures(0, sse2Edx);
  EXPECT_FALSE(CpuSupportsDenormalsAreZero()) << "no FXSAVE, no answer";

  // Without CPUID the queries report 0, EngineNoCpuId or false rather than reading leaves.
  processor.SetCpuIdAvailable(false);
  EXPECT_EQ(CpuMaxBasicLeaf(), 0u);
  EXPECT_EQ(GetCpuDescription(&d), EngineNoCpuId);
  EXPECT_FALSE(CpuHasFeature(CpuTestSse2));
}

TEST_F(CpuDetection, TheCacheQueryMatchesTheCallersTable)
{
  // Pairs of descriptor byte and cache size in bytes, ended by a 0 descriptor.
  const uint32_t table[] = { 0x2C, 32768, 0x43, 524288, 0xEC, 25165824, 0 };
  struct Case
  {
    const char * leaf2;
    CpuIdRegisters registers;
    int32_t size;
  } const cases[] = {
    { "first matching row wins", { 0x00EC4301, 0, 0, 0 }, 524288 },
    { "descriptor in EDX", { 0x00000001, 0, 0, 0x2C000000 }, 32768 },
    { "two calls of leaf 2", { 0x00EC4302, 0, 0, 0 }, -1 },
    { "register with bit 31 set", { 0x00000001, 0x80004300, 0, 0 }, -1 },
    { "the count byte is no descriptor", { 0x00000001, 0, 0, 0 }, -1 },
    { "nothing listed", { 0x00FFFE01, 0, 0, 0 }, -1 },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.leaf2);
    processor.SetLeaf(2, 0, c.registers);
    EXPECT_EQ(CpuCacheSizeFromTable(table), c.size);
  }
  // A null table gives -1, the same value as no match.
  EXPECT_EQ(CpuCacheSizeFromTable(nullptr), -1);
}

TEST(CpuHost, SelectionOnThisProcessorPicksARunnableSlot)
{
  ScopedCpuSlot restore(ReadCpuSlot());
  const int32_t status = SelectCpuSlot();
  // On the host the status depends only on the vendor check, as in the synthetic vendor test.
  EXPECT_EQ(status, IsGenuineIntel() ? EngineOk : EngineNotGenuineIntel);
  EXPECT_TRUE(HostRunsSlot(CpuSlot));
  // Every slot above the chosen one and below AVX must be one the host cannot run, so selection
  // took the newest runnable copy in that range.
  for (int slot = CpuSlot + 1; slot < CpuSlotAvx; ++slot)
    EXPECT_FALSE(HostRunsSlot(slot)) << "a newer copy would run: " << SlotName(slot);
  EXPECT_TRUE(CpuIdAvailable());

  // Two reads in a row must not go backwards.
  const uint64_t first = ReadCpuTimeStamp();
  EXPECT_GE(ReadCpuTimeStamp(), first);
}
