/*
 * Reads the processor through a replaceable probe, turns CPUID leaf 1 into the engine's feature
 * mask, and chooses from that mask the CpuSlot that every dispatched entry reads. Every CPUID and
 * XCR0 read goes through Probe(), so a synthetic probe installed by SetCpuProbe drives the whole
 * path. SetCpuProbe also clears the built flag, so the next ReadCpuFeatures builds the mask again
 * from the new probe. SelectCpuSlot runs GetCpuFeatureMask, SlotOfMask and WriteCpuSlot in that
 * order, while SetCpuSlotByCode skips detection and writes a slot from its table.
 */
#include "codec-engine/core/cpu_features.h"

#include <cpuid.h>
#include <string.h>

// Starts at the generic slot, so entries called before any selection run the generic copies.
int32_t CpuSlot = CpuSlotGeneric;

namespace engine {
namespace {

bool ProcessorHasCpuId()
{
#if defined(__x86_64__)
  return true;
#else
  // On 32-bit x86 the ID bit of EFLAGS is flipped in a copy, loaded, and read back. The last push
  // and popfl restore the caller's flags. On x86-64 CPUID always exists.
  const uint32_t idFlag = 1u << 21;
  uint32_t original, toggled;
  __asm__ volatile(
    "pushfl\n\t"
    "popl %0\n\t"
    "movl %0, %1\n\t"
    "xorl %2, %1\n\t"
    "pushl %1\n\t"
    "popfl\n\t"
    "pushfl\n\t"
    "popl %1\n\t"
    "pushl %0\n\t"
    "popfl"
    : "=&r"(original), "=&r"(toggled)
    : "ri"(idFlag)
    : "cc");
  // The two words differ in the ID bit only if the flipped value stuck.
  return ((original ^ toggled) & idFlag) != 0;
#endif
}

void ProcessorCpuId(CpuIdRegisters * registers, uint32_t leaf, uint32_t subleaf)
{
  __cpuid_count(leaf, subleaf, registers->eax, registers->ebx, registers->ecx, registers->edx);
}

uint64_t ProcessorXcr0()
{
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // XGETBV returns XCR0 split across EDX:EAX, so the high half is shifted above the low half.
  return (static_cast<uint64_t>(high) << 32) | low;
}

const CpuProbe processor = { ProcessorHasCpuId, ProcessorCpuId, ProcessorXcr0 };

// Loaded with acquire and stored with release in SetCpuProbe, so a thread that sees a new probe
// also sees the table it points to.
const CpuProbe * probe = &processor;

// The feature mask, built once per process. Racing first callers build the
// same value; the flag is published after the mask.
uint32_t cachedMask;
int32_t maskBuilt;

const CpuProbe & Probe()
{
  return *__atomic_load_n(&probe, __ATOMIC_ACQUIRE);
}

CpuIdRegisters Leaf(uint32_t leaf, uint32_t subleaf = 0)
{
  CpuIdRegisters registers;
  Probe().cpuId(&registers, leaf, subleaf);
  return registers;
}

bool Bit(uint32_t word, int bit)
{
  return (word >> bit) & 1;
}

bool HasOsxsaveAndAvx(const CpuIdRegisters & leaf1)
{
  return Bit(leaf1.ecx, 27) && Bit(leaf1.ecx, 28);
}

bool XcrSavesAvxState()
{
  const uint64_t sseAndAvxState = 0x6;
  return (Probe().readXcr0() & sseAndAvxState) == sseAndAvxState;
}

uint32_t BuildFeatureMask()
{
  const CpuIdRegisters leaf1 = Leaf(1);
  struct Source
  {
    // A pointer to member picks the register, so each row names a register, a bit in it, and the
    // mask bit it sets.
    uint32_t CpuIdRegisters::*word;
    int bit;
    uint64_t feature;
  } const sources[] = {
    { &CpuIdRegisters::edx, 23, CpuFeatureMmx },
    { &CpuIdRegisters::edx, 25, CpuFeatureSse },
    { &CpuIdRegisters::edx, 26, CpuFeatureSse2 },
    { &CpuIdRegisters::ecx, 0, CpuFeatureSse3 },
    { &CpuIdRegisters::ecx, 9, CpuFeatureSsse3 },
    { &CpuIdRegisters::ecx, 22, CpuFeatureMovbe },
    { &CpuIdRegisters::ecx, 19, CpuFeatureSse41 },
    { &CpuIdRegisters::ecx, 20, CpuFeatureSse42 },
    { &CpuIdRegisters::ecx, 28, CpuFeatureAvx },
    { &CpuIdRegisters::ecx, 25, CpuFeatureAes },
    { &CpuIdRegisters::ecx, 1, CpuFeaturePclmulqdq },
  };
  // Built in 64 bits because the feature constants are 64-bit. Only bits 0 to 11 are ever set, so
  // the narrowing on return loses nothing.
  uint64_t mask = 0;
  for (const Source & source : sources)
    if (Bit(leaf1.*source.word, source.bit))
      mask |= source.feature;
  // XGETBV faults unless the processor reports OSXSAVE.
  if (HasOsxsaveAndAvx(leaf1) && XcrSavesAvxState())
    mask |= CpuFeatureOsAvx;
  return static_cast<uint32_t>(mask);
}

// Tests from the highest level down and takes the first one present. AVX needs both the CPUID bit
// and OS support, so a processor whose OS does not save AVX state falls to the SSE4.1 test. For
// example, a mask with SSE2, SSE3 and SSSE3 but no SSE4.1 gives CpuSlotSsse3, which is 3.
int32_t SlotOfMask(uint64_t mask)
{
  if ((mask & CpuFeatureAvx) && (mask & CpuFeatureOsAvx))
    return CpuSlotAvx;
  if (mask & CpuFeatureSse41)
    return CpuSlotSse41;
  if (mask & CpuFeatureSsse3)
    return CpuSlotSsse3;
  if (mask & CpuFeatureSse3)
    return CpuSlotSse3;
  if (mask & CpuFeatureSse2)
    return CpuSlotSse2;
  return CpuSlotGeneric;
}

// A relaxed store suffices because entries load CpuSlot relaxed, and every value written here is a
// valid index.
void WriteCpuSlot(int32_t slot)
{
  __atomic_store_n(&CpuSlot, slot, __ATOMIC_RELAXED);
}

} // namespace

const CpuProbe & ProcessorProbe()
{
  return processor;
}

void SetCpuProbe(const CpuProbe * replacement)
{
  // Null restores the real processor. CpuSlot keeps its value until a slot is selected again.
  __atomic_store_n(&probe, replacement ? replacement : &processor, __ATOMIC_RELEASE);
  __atomic_store_n(&maskBuilt, 0, __ATOMIC_RELEASE);
}

} // namespace engine

using namespace engine;

extern "C" {

bool CpuIdAvailable(void)
{
  return Probe().cpuIdAvailable();
}

void CpuId(CpuIdRegisters * registers, uint32_t leaf, uint32_t subleaf)
{
  Probe().cpuId(registers, leaf, subleaf);
}

bool IsGenuineIntel(void)
{
  if (!CpuIdAvailable())
    return false;
  // Leaf 0 spells the vendor across EBX, EDX and ECX in that order. The 12 bytes are compared
  // without a terminator.
  const CpuIdRegisters leaf0 = Leaf(0);
  char vendor[12];
  memcpy(vendor, &leaf0.ebx, 4);
  memcpy(vendor + 4, &leaf0.edx, 4);
  memcpy(vendor + 8, &leaf0.ecx, 4);
  return memcmp(vendor, "GenuineIntel", sizeof vendor) == 0;
}

bool OsSupportsAvx(void)
{
  return CpuIdAvailable() && HasOsxsaveAndAvx(Leaf(1)) && XcrSavesAvxState();
}

int32_t ReadCpuFeatures(uint64_t * mask)
{
  if (!mask)
    return 0;
  if (!__atomic_load_n(&maskBuilt, __ATOMIC_ACQUIRE)) {
    // Without CPUID nothing is cached and mask stays untouched, so a later call tries again.
    if (!CpuIdAvailable())
      return 0;
    __atomic_store_n(&cachedMask, BuildFeatureMask(), __ATOMIC_RELAXED);
    __atomic_store_n(&maskBuilt, 1, __ATOMIC_RELEASE);
  }
  *mask = __atomic_load_n(&cachedMask, __ATOMIC_RELAXED);
  return 1;
}

int32_t GetCpuFeatureMask(uint64_t * mask, CpuIdRegisters * registers)
{
  if (!CpuIdAvailable())
    return EngineNoCpuId;
  if (!mask)
    return EngineNullPointer;
  // Tested before ReadCpuFeatures overwrites the same 8 bytes with the mask. The bytes are
  // compared as raw memory, so the caller must have stored the text into the 64-bit word.
  const bool leafRequested = memcmp(mask, "getinfoa", 8) == 0;
  ReadCpuFeatures(mask);
  if (registers) {
    if (leafRequested)
      CpuId(registers, registers->eax, registers->ecx);
    else
      CpuId(registers, 1, 0);
  }
  return EngineOk;
}

int32_t SelectCpuSlot(void)
{
  uint64_t mask;
  // A failed mask read, which happens only without CPUID, falls back to the generic slot. The
  // vendor test afterwards sets only the answer.
  WriteCpuSlot(GetCpuFeatureMask(&mask, nullptr) == EngineOk ? SlotOfMask(mask) : CpuSlotGeneric);
  return IsGenuineIntel() ? EngineOk : EngineNotGenuineIntel;
}

int32_t SetCpuSlotByCode(int32_t code)
{
  static const struct
  {
    int32_t code;
    int32_t slot;
  } codes[] = {
    { -1, 0 }, { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 }, { 16, 0 }, { 64, 0 },
    { 96, 0 },
    { 6, 1 }, { 7, 1 }, { 9, 1 }, { 17, 1 }, { 65, 1 },
    { 8, 2 }, { 10, 2 }, { 11, 2 }, { 32, 2 }, { 66, 2 },
    { 33, 3 }, { 34, 3 }, { 36, 3 }, { 67, 3 },
    { 35, 4 }, { 37, 4 }, { 38, 4 }, { 68, 4 }, { 69, 4 },
    { 70, 5 },
  };
  // Each code appears once in the table, so search order does not matter. Every slot in the table
  // lies within 0 to 5.
  for (const auto & entry : codes) {
    if (entry.code == code) {
      WriteCpuSlot(entry.slot);
      return EngineOk;
    }
  }
  return EngineUnknownCpuCode;
}

} // extern "C"
