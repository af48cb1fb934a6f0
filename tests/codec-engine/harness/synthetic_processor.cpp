/*
 * Stands in for the processor through three static callbacks that read the live object's register
 * tables and count each CPUID leaf and XCR0 read. One object at a time is reachable through a
 * file-scope pointer, set in the constructor and cleared in the destructor. Every setter stores
 * its value and then installs the probe again, so a change always passes through SetCpuProbe.
 */
#include "codec-engine/harness/synthetic_processor.h"

#include <gtest/gtest.h>

#include <string.h>

namespace engine_test {
namespace {

// The callbacks take no object, so they find the processor through this pointer, which is null
// while none lives.
SyntheticProcessor * current = nullptr;

} // namespace

SyntheticProcessor::SyntheticProcessor()
{
  EXPECT_EQ(current, nullptr) << "one synthetic processor at a time";
  current = this;
  SetLeaf(0, 0, { 4, 0, 0, 0 });
  SetVendor("GenuineIntel");
}

SyntheticProcessor::~SyntheticProcessor()
{
  // The probe is removed before the pointer is cleared, since every callback dereferences current.
  engine::SetCpuProbe(nullptr);
  current = nullptr;
}

void SyntheticProcessor::Install()
{
  // Static, so the probe handed to the engine outlives this call.
  static const engine::CpuProbe synthetic = { Available, Execute, ReadXcr0 };
  engine::SetCpuProbe(&synthetic);
}

void SyntheticProcessor::SetLeaf(uint32_t leaf, uint32_t subleaf, const CpuIdRegisters & registers)
{
  leaves[{ leaf, subleaf }] = registers;
  Install();
}

void SyntheticProcessor::SetXcr0(uint64_t value)
{
  xcr0 = value;
  Install();
}

void SyntheticProcessor::SetCpuIdAvailable(bool available)
{
  cpuIdAvailable = available;
  Install();
}

void SyntheticProcessor::SetVendor(const char * twelveCharacters)
{
  // operator[] creates leaf 0 if needed; the twelve characters go four each into EBX, EDX and ECX
  // in that order, and no terminator is copied.
  CpuIdRegisters & leaf0 = leaves[{ 0, 0 }];
  memcpy(&leaf0.ebx, twelveCharacters, 4);
  memcpy(&leaf0.edx, twelveCharacters + 4, 4);
  memcpy(&leaf0.ecx, twelveCharacters + 8, 4);
  Install();
}

void SyntheticProcessor::SetFeatures(uint32_t ecx, uint32_t edx)
{
  CpuIdRegisters & leaf1 = leaves[{ 1, 0 }];
  leaf1.ecx = ecx;
  leaf1.edx = edx;
  Install();
}

int SyntheticProcessor::CpuIdCalls(uint32_t leaf) const
{
  const auto found = calls.find(leaf);
  return found == calls.end() ? 0 : found->second;
}

bool SyntheticProcessor::Available()
{
  return current->cpuIdAvailable;
}

void SyntheticProcessor::Execute(CpuIdRegisters * registers, uint32_t leaf, uint32_t subleaf)
{
  // Counted by leaf alone, before the lookup, so reads of unset leaves also count.
  ++current->calls[leaf];
  const auto found = current->leaves.find({ leaf, subleaf });
  *registers = found == current->leaves.end() ? CpuIdRegisters{ 0, 0, 0, 0 } : found->second;
}

uint64_t SyntheticProcessor::ReadXcr0()
{
  ++current->xcr0Reads;
  return current->xcr0;
}

} // namespace engine_test
