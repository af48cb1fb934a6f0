// Further processor queries of the codec engine. The engine itself calls none
// of them; they serve diagnostics and tools.
#pragma once

#include "codec-engine/core/cpu_features.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// EAX of CPUID leaf 0, the largest basic leaf; 0 without CPUID.
uint32_t CpuMaxBasicLeaf(void);

// Single features of CPUID leaf 1.
typedef enum CpuFeatureTest
{
  CpuTestTsc,     // EDX bit 4
  CpuTestMmx,
  CpuTestSse,
  CpuTestSse2,
  CpuTestSse3,
  CpuTestSsse3,
  CpuTestSse41,
  CpuTestSse42,
  CpuTestMovbe
} CpuFeatureTest;

// False without CPUID and for a test outside the list.
bool CpuHasFeature(int32_t test);

// Leaf 1: EDX bit 28 set and more than one logical processor in EBX bits 16
// to 23.
bool CpuHasMultipleLogicalProcessors(void);

// Leaf 4 EAX bits 26 to 31, plus 1; 1 when the largest basic leaf is below 4.
int32_t CpuCoresPerPackage(void);

// Leaf 0x80000001 EDX bit 29; false when that leaf does not exist.
bool CpuSupports64BitMode(void);

typedef struct CpuDescription
{
  // Leaf 1 EAX.
  uint32_t stepping;
  uint32_t model;
  uint32_t family;
  uint32_t processorType;
  uint32_t extendedModel;
  uint32_t extendedFamily;
  uint32_t featureEdx;          // leaf 1 EDX
  uint32_t cacheEax;            // leaf 2 EAX and EDX, 0 when leaf 2 does not exist
  uint32_t cacheEdx;
  bool hasMmx;
  bool hasSse;
  bool hasSse2;
  bool hasSse3;
  bool hasSsse3;
  bool hasSse41;
  bool hasSse42;
  bool hasMovbe;
  bool hasAvx;
  bool hasOsxsave;
  bool hasMultipleLogicalProcessors;
  bool has64BitMode;
  int32_t coresPerPackage;
} CpuDescription;

// EngineNullPointer, EngineNoCpuId (nothing written) or EngineOk.
int32_t GetCpuDescription(CpuDescription * description);

uint64_t ReadCpuTimeStamp(void);

// The MXCSR mask that FXSAVE stores is non-zero and has bit 6 (DAZ) set; false
// on a processor without FXSAVE.
bool CpuSupportsDenormalsAreZero(void);

// The cache size of the first pair of a zero-ended table of (descriptor, size)
// words whose descriptor CPUID leaf 2 reports; -1 when leaf 2 does not report
// exactly one call, reports no descriptor, or nothing matches.
int32_t CpuCacheSizeFromTable(const uint32_t * descriptorSizes);

#ifdef __cplusplus
}

namespace engine {

// The descriptor bytes that CPUID leaf 2 reports: every byte of the registers
// whose bit 31 is clear, but the low byte of EAX, which counts the calls.
// Answers their number (zero bytes included, which name nothing), or -1 when
// the count is not 1 or no register holds descriptors.
int CacheDescriptors(const CpuIdRegisters & leaf2, uint8_t (&bytes)[15]);

} // namespace engine
#endif
