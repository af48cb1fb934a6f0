// Processor detection and the choice of the copy every dispatched primitive
// runs.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The registers of one CPUID execution.
typedef struct CpuIdRegisters
{
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
} CpuIdRegisters;

// Bits of the feature mask (bits 12 to 63 are always 0), from CPUID leaf 1.
#define CpuFeatureMmx        (UINT64_C(1) << 0)    // EDX bit 23
#define CpuFeatureSse        (UINT64_C(1) << 1)    // EDX bit 25
#define CpuFeatureSse2       (UINT64_C(1) << 2)    // EDX bit 26
#define CpuFeatureSse3       (UINT64_C(1) << 3)    // ECX bit 0
#define CpuFeatureSsse3      (UINT64_C(1) << 4)    // ECX bit 9
#define CpuFeatureMovbe      (UINT64_C(1) << 5)    // ECX bit 22
#define CpuFeatureSse41      (UINT64_C(1) << 6)    // ECX bit 19
#define CpuFeatureSse42      (UINT64_C(1) << 7)    // ECX bit 20
#define CpuFeatureAvx        (UINT64_C(1) << 8)    // ECX bit 28
#define CpuFeatureOsAvx      (UINT64_C(1) << 9)    // OsSupportsAvx
#define CpuFeatureAes        (UINT64_C(1) << 10)   // ECX bit 25
#define CpuFeaturePclmulqdq  (UINT64_C(1) << 11)   // ECX bit 1

// Chooses CpuSlot from the processor's features: 5 when AVX is present and
// the operating system saves its state, else the newest of SSE4.1, SSSE3,
// SSE3 and SSE2 present (4 to 1), else 0. Answers EngineOk on a
// "GenuineIntel" processor, else EngineNotGenuineIntel; the vendor does not
// change the choice.
int32_t SelectCpuSlot(void);

// Sets CpuSlot from a processor code; EngineUnknownCpuCode (CpuSlot
// unchanged) for a code outside the table.
int32_t SetCpuSlotByCode(int32_t code);

// Writes the feature mask. The record, when given, receives CPUID leaf 1; but
// when the 8 bytes at mask held "getinfoa" before the call it receives the
// leaf and sub-leaf named by its own eax and ecx. EngineNoCpuId without CPUID,
// EngineNullPointer without a mask.
int32_t GetCpuFeatureMask(uint64_t * mask, CpuIdRegisters * registers);

// Writes the feature mask, built on the first call and kept for the life of
// the process, and answers 1; answers 0 and writes nothing without CPUID.
int32_t ReadCpuFeatures(uint64_t * mask);

// CPUID reports OSXSAVE and AVX, and XCR0 says the operating system saves the
// SSE and AVX register state.
bool OsSupportsAvx(void);

bool IsGenuineIntel(void);

// Bit 21 (ID) of the flags register can be toggled.
bool CpuIdAvailable(void);

void CpuId(CpuIdRegisters * registers, uint32_t leaf, uint32_t subleaf);

#ifdef __cplusplus
}

namespace engine {

// The processor as the engine reads it. Tests put a synthetic processor in
// its place; the running program never does.
struct CpuProbe
{
  bool (*cpuIdAvailable)();
  void (*cpuId)(CpuIdRegisters * registers, uint32_t leaf, uint32_t subleaf);
  uint64_t (*readXcr0)();   // only called when CPUID reports OSXSAVE
};

// The processor itself.
const CpuProbe & ProcessorProbe();

// Puts probe (null: the processor) in place and forgets the feature mask
// built so far.
void SetCpuProbe(const CpuProbe * probe);

} // namespace engine
#endif
