/*
 * Answers diagnostic questions about the processor: single feature bits, logical processors, cores
 * per package, 64-bit mode, a full description, the time stamp, DAZ support and a cache size. The
 * CPUID answers come through CpuId and are read afresh on every call, so a probe installed with
 * SetCpuProbe also drives them. The cache lookup takes the leaf 2 descriptor bytes from
 * CacheDescriptors and matches them against a table supplied by the caller.
 */
#include "codec-engine/core/cpu_queries.h"

#include <string.h>

namespace engine {
namespace {

CpuIdRegisters Leaf(uint32_t leaf, uint32_t subleaf = 0)
{
  CpuIdRegisters registers;
  CpuId(&registers, leaf, subleaf);
  return registers;
}

bool Bit(uint32_t word, int bit)
{
  return (word >> bit) & 1;
}

uint32_t Bits(uint32_t word, int low, int count)
{
  // count is below 32 at every call here, so the shift stays defined. For example, Bits(x, 26, 6)
  // masks with 0x3F.
  return (word >> low) & ((1u << count) - 1);
}

bool MultipleLogicalProcessors(const CpuIdRegisters & leaf1)
{
  return Bit(leaf1.edx, 28) && Bits(leaf1.ebx, 16, 8) > 1;
}

int32_t CoresPerPackage()
{
  if (CpuMaxBasicLeaf() < 4)
    return 1;
  // Leaf 4, sub-leaf 0, holds the core count less one, so a field of 3 gives 4 cores.
  return static_cast<int32_t>(Bits(Leaf(4).eax, 26, 6)) + 1;
}

bool Has64BitMode()
{
  const uint32_t extendedFeatures = 0x80000001;
  // EAX of leaf 0x80000000 is the largest extended leaf, so leaf 0x80000001 is read only when it
  // is listed.
  if (Leaf(0x80000000).eax < extendedFeatures)
    return false;
  return Bit(Leaf(extendedFeatures).edx, 29);
}

} // namespace

int CacheDescriptors(const CpuIdRegisters & leaf2, uint8_t (&bytes)[15])
{
  // The low byte of EAX says how many times leaf 2 must be run, and only a single run is handled.
  if ((leaf2.eax & 0xFF) != 1)
    return -1;
  const uint32_t words[4] = { leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx };
  int count = 0;
  bool anyValid = false;
  for (int r = 0; r < 4; ++r) {
    // A register with bit 31 set carries no descriptors, and neither does a zero register.
    if (Bit(words[r], 31) || words[r] == 0)
      continue;
    anyValid = true;
    // Byte 0 of EAX is the run count, so EAX gives at most 3 bytes and each other register 4,
    // which is 15 in all, the size of bytes.
    for (int byte = r == 0 ? 1 : 0; byte < 4; ++byte)
      bytes[count++] = static_cast<uint8_t>(words[r] >> (8 * byte));
  }
  return anyValid ? count : -1;
}

} // namespace engine

using namespace engine;

extern "C" {

uint32_t CpuMaxBasicLeaf(void)
{
  return CpuIdAvailable() ? Leaf(0).eax : 0;
}

bool CpuHasFeature(int32_t test)
{
  static const struct
  {
    bool inEdx;
    int bit;
  } sources[] = {
    { true, 4 },     // time-stamp counter
    { true, 23 },    // MMX
    { true, 25 },    // SSE
    { true, 26 },    // SSE2
    { false, 0 },    // SSE3
    { false, 9 },    // SSSE3
    { false, 19 },   // SSE4.1
    { false, 20 },   // SSE4.2
    { false, 22 },   // MOVBE
  };
  // The range test comes before the table is indexed, and a negative test is rejected.
  if (test < 0 || test >= static_cast<int32_t>(sizeof sources / sizeof sources[0]) ||
      !CpuIdAvailable())
    return false;
  const CpuIdRegisters leaf1 = Leaf(1);
  return Bit(sources[test].inEdx ? leaf1.edx : leaf1.ecx, sources[test].bit);
}

bool CpuHasMultipleLogicalProcessors(void)
{
  return CpuIdAvailable() && MultipleLogicalProcessors(Leaf(1));
}

int32_t CpuCoresPerPackage(void)
{
  return CoresPerPackage();
}

bool CpuSupports64BitMode(void)
{
  return CpuIdAvailable() && Has64BitMode();
}

int32_t GetCpuDescription(CpuDescription * description)
{
  if (!description)
    return EngineNullPointer;
  if (!CpuIdAvailable())
    return EngineNoCpuId;
  const CpuIdRegisters leaf1 = Leaf(1);
  CpuDescription d;
  memset(&d, 0, sizeof d);
  // Leaf 1 EAX fields: stepping is bits 0-3, model 4-7, family 8-11, type 12-13, extended model
  // 16-19 and extended family 20-27. They are stored separately, not combined.
  d.stepping = Bits(leaf1.eax, 0, 4);
  d.model = Bits(leaf1.eax, 4, 4);
  d.family = Bits(leaf1.eax, 8, 4);
  d.processorType = Bits(leaf1.eax, 12, 2);
  d.extendedModel = Bits(leaf1.eax, 16, 4);
  d.extendedFamily = Bits(leaf1.eax, 20, 8);
  d.featureEdx = leaf1.edx;
  // Leaf 2 is read only when it exists. Otherwise the memset leaves both cache words 0.
  if (CpuMaxBasicLeaf() >= 2) {
    const CpuIdRegisters leaf2 = Leaf(2);
    d.cacheEax = leaf2.eax;
    d.cacheEdx = leaf2.edx;
  }
  d.hasMmx = Bit(leaf1.edx, 23);
  d.hasSse = Bit(leaf1.edx, 25);
  d.hasSse2 = Bit(leaf1.edx, 26);
  d.hasSse3 = Bit(leaf1.ecx, 0);
  d.hasSsse3 = Bit(leaf1.ecx, 9);
  d.hasSse41 = Bit(leaf1.ecx, 19);
  d.hasSse42 = Bit(leaf1.ecx, 20);
  d.hasMovbe = Bit(leaf1.ecx, 22);
  d.hasAvx = Bit(leaf1.ecx, 28);
  d.hasOsxsave = Bit(leaf1.ecx, 27);
  d.hasMultipleLogicalProcessors = MultipleLogicalProcessors(leaf1);
  d.has64BitMode = Has64BitMode();
  d.coresPerPackage = CoresPerPackage();
  *description = d;
  return EngineOk;
}

uint64_t ReadCpuTimeStamp(void)
{
  uint32_t low, high;
  __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
  return (static_cast<uint64_t>(high) << 32) | low;
}

bool CpuSupportsDenormalsAreZero(void)
{
  const int fxsaveBit = 24;
  // FXSAVE support is leaf 1 EDX bit 24, and FXSAVE is not run without it.
  if (!CpuIdAvailable() || !Bit(Leaf(1).edx, fxsaveBit))
    return false;
  // FXSAVE needs a 512-byte area aligned to 16, and it stores MXCSR_MASK at offset 28.
  alignas(16) uint8_t area[512] = {};
  __asm__ volatile("fxsave %0" : "=m"(area));
  uint32_t mxcsrMask;
  memcpy(&mxcsrMask, area + 28, sizeof mxcsrMask);
  // A stored mask of 0 stands for the default mask, which lacks bit 6, so that case answers false.
  return mxcsrMask != 0 && Bit(mxcsrMask, 6);
}

int32_t CpuCacheSizeFromTable(const uint32_t * descriptorSizes)
{
  uint8_t bytes[15];
  if (!descriptorSizes || !CpuIdAvailable())
    return -1;
  const int count = CacheDescriptors(Leaf(2), bytes);
  // The table is walked in order, and every descriptor is tried against each pair, so the earliest
  // matching pair wins. A count of -1 runs the inner loop zero times, which yields -1. A zero
  // descriptor byte never matches, because the walk stops at the first zero descriptor in the
  // table.
  for (const uint32_t * pair = descriptorSizes; pair[0] != 0; pair += 2)
    for (int i = 0; i < count; ++i)
      if (bytes[i] == pair[0])
        return static_cast<int32_t>(pair[1]);
  return -1;
}

} // extern "C"
