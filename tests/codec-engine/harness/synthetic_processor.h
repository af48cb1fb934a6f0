// A processor made of register tables, read by the engine in place of the
// real one while the object lives.
#pragma once

#include "codec-engine/core/cpu_features.h"

#include <map>
#include <utility>

namespace engine_test {

// Starts as a "GenuineIntel" processor with CPUID, largest basic leaf 4, no
// features and no leaf-2 descriptors; leaves not set read as zeros. Only one
// lives at a time. Installing it, changing it and removing it forget the
// engine's cached feature mask.
class SyntheticProcessor
{
  public:
    SyntheticProcessor();
    ~SyntheticProcessor();
    SyntheticProcessor(const SyntheticProcessor &) = delete;
    SyntheticProcessor & operator=(const SyntheticProcessor &) = delete;

    void SetLeaf(uint32_t leaf, uint32_t subleaf, const CpuIdRegisters & registers);
    void SetVendor(const char * twelveCharacters);
    // Leaf 1 ECX and EDX.
    void SetFeatures(uint32_t ecx, uint32_t edx);
    void SetXcr0(uint64_t value);
    void SetCpuIdAvailable(bool available);

    int CpuIdCalls(uint32_t leaf) const;
    int Xcr0Reads() const { return xcr0Reads; }

  private:
    void Install();
    static bool Available();
    static void Execute(CpuIdRegisters * registers, uint32_t leaf, uint32_t subleaf);
    static uint64_t ReadXcr0();

    std::map<std::pair<uint32_t, uint32_t>, CpuIdRegisters> leaves;
    std::map<uint32_t, int> calls;
    uint64_t xcr0 = 0;
    int xcr0Reads = 0;
    bool cpuIdAvailable = true;
};

// Feature bits of leaf 1, by register.
namespace leaf1 {
constexpr uint32_t edxTsc = 1u << 4;
constexpr uint32_t edxMmx = 1u << 23;
constexpr uint32_t edxFxsr = 1u << 24;
constexpr uint32_t edxSse = 1u << 25;
constexpr uint32_t edxSse2 = 1u << 26;
constexpr uint32_t edxHyperThreading = 1u << 28;
constexpr uint32_t ecxSse3 = 1u << 0;
constexpr uint32_t ecxPclmulqdq = 1u << 1;
constexpr uint32_t ecxSsse3 = 1u << 9;
constexpr uint32_t ecxSse41 = 1u << 19;
constexpr uint32_t ecxSse42 = 1u << 20;
constexpr uint32_t ecxMovbe = 1u << 22;
constexpr uint32_t ecxAes = 1u << 25;
constexpr uint32_t ecxOsxsave = 1u << 27;
constexpr uint32_t ecxAvx = 1u << 28;
} // namespace leaf1

} // namespace engine_test
