/*
 * Supports every engine test: CPUID leaf 1 is read once to tell which processor slots the host can
 * run, CpuSlot is forced to each in turn for a test body, and skipped slots are listed at the end
 * through a global test environment. The x87 and MXCSR control state is captured around calls,
 * vectors are built between canary bands or flush against no-access pages, and per-slot outputs
 * are compared byte for byte. The environment also installs an access-violation reporter and
 * checks the main thread's x87 control word before any test.
 */
#include "codec-engine/harness/harness.h"

#include "codec-engine/core/cpu_features.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/fp_control.h"

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <new>
#include <cmath>
#include <string>

namespace engine_test {
namespace {

// Read once: under a hypervisor every CPUID is a trip out of the guest.
const CpuIdRegisters & HostLeaf1()
{
  // The function-local static is built once on first use; without CPUID the registers stay zero,
  // so only the generic slot runs.
  static const CpuIdRegisters leaf1 = [] {
    CpuIdRegisters registers = {};
    const engine::CpuProbe & processor = engine::ProcessorProbe();
    if (processor.cpuIdAvailable())
      processor.cpuId(&registers, 1, 0);
    return registers;
  }();
  return leaf1;
}

bool HostHasSse()
{
  // Bit 25 of EDX in leaf 1 is the SSE feature flag.
  return (HostLeaf1().edx >> 25) & 1;
}

void WriteCpuSlot(int32_t slot)
{
  __atomic_store_n(&CpuSlot, slot, __ATOMIC_RELAXED);
}

// The x87 tag word, from the environment FNSTENV stores; FLDENV puts back the
// exception masks that FNSTENV sets.
uint16_t X87Tags()
{
  uint16_t environment[14];
  __asm__ volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
  // In the 32-bit FNSTENV layout the tag word is the fifth 16-bit field.
  return environment[4];
}

// Names the running test when an access violation strikes, before the
// process ends: an over-read into a guard page shows up as such.
LONG CALLBACK ReportAccessViolation(EXCEPTION_POINTERS * exception)
{
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    const ::testing::TestInfo * test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For an access violation ExceptionInformation[1] holds the address touched; outside a test
    // current_test_info is null, hence "?".
    fprintf(stderr, "access violation at %p during %s.%s\n",
            reinterpret_cast<void *>(exception->ExceptionRecord->ExceptionInformation[1]),
            test ? test->test_suite_name() : "?", test ? test->name() : "?");
    fflush(stderr);
  }
  // The search continues, so the fault is handled as it would be without this handler.
  return EXCEPTION_CONTINUE_SEARCH;
}

// Every program that links the engine links CRT_fp8.o, so its main thread
// starts at x87 precision 53 bits, as Windows starts every other thread: the
// generic copies then round alike on every thread.
class EngineEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
      // The 1 puts this handler first in the vectored chain.
      handler = AddVectoredExceptionHandler(1, ReportAccessViolation);
      ASSERT_EQ(GetX87ControlWord(), 0x027F)
        << "the main thread's x87 control word: is CRT_fp8.o linked?";
    }

    void TearDown() override
    {
      if (handler)
        RemoveVectoredExceptionHandler(handler);
      // Slots are noted as ForEachSlot meets them, so the list names only slots some test asked
      // for.
      if (!skipped.empty())
        printf("codec engine: slots not run on this processor: %s\n", skipped.c_str());
    }

    std::string skipped;

  private:
    void * handler = nullptr;
};

// Registered during static initialisation, before any test, so NoteSkipped can reach it from every
// test.
EngineEnvironment * const environment = static_cast<EngineEnvironment *>(
  ::testing::AddGlobalTestEnvironment(new EngineEnvironment));

void NoteSkipped(int slot)
{
  const std::string name = SlotName(slot);
  // Each name is added once however many tests skip its slot, with the separator only between
  // names, e.g. "Sse41, Avx".
  if (environment->skipped.find(name) == std::string::npos)
    environment->skipped += (environment->skipped.empty() ? "" : ", ") + name;
}

} // namespace

const char * SlotName(int slot)
{
  static const char * const names[CpuSlotCount] = { "Generic", "Sse2", "Sse3", "Ssse3", "Sse41", "Avx" };
  return slot >= 0 && slot < CpuSlotCount ? names[slot] : "?";
}

bool HostRunsSlot(int slot)
{
  const CpuIdRegisters & leaf1 = HostLeaf1();
  switch (slot) {
    case CpuSlotGeneric: return true;
    // CPUID leaf 1 flags: EDX bit 26 is SSE2, ECX bit 0 SSE3, bit 9 SSSE3 and bit 19 SSE4.1, which
    // the Avx slot shares.
    case CpuSlotSse2: return (leaf1.edx >> 26) & 1;
    case CpuSlotSse3: return leaf1.ecx & 1;
    case CpuSlotSsse3: return (leaf1.ecx >> 9) & 1;
    case CpuSlotSse41:
    case CpuSlotAvx: return (leaf1.ecx >> 19) & 1;
    default: return false;
  }
}

void ForEachSlot(std::initializer_list<int> slots, const std::function<void(int slot)> & body)
{
  for (int slot : slots) {
    if (!HostRunsSlot(slot)) {
      NoteSkipped(slot);
      continue;
    }
    // The trace names the slot on any failure in body; ScopedCpuSlot restores the earlier slot
    // even when an ASSERT returns early from body, and later slots still run.
    SCOPED_TRACE(std::string("slot ") + std::to_string(slot) + " (" + SlotName(slot) + ")");
    ScopedCpuSlot forced(slot);
    body(slot);
  }
}

void ForEachSlot(const std::function<void(int slot)> & body)
{
  ForEachSlot({ 0, 1, 2, 3, 4, 5 }, body);
}

ScopedCpuSlot::ScopedCpuSlot(int slot) : saved(ReadCpuSlot())
{
  WriteCpuSlot(slot);
}

ScopedCpuSlot::~ScopedCpuSlot()
{
  WriteCpuSlot(saved);
}

FpEnvironment FpEnvironment::Capture()
{
  // The low six MXCSR bits are the exception flags, masked so that flags raised by a call do not
  // count as a change.
  const uint32_t mxcsrFlags = 0x3F;
  FpEnvironment state;
  state.x87Control = GetX87ControlWord();
  state.x87Tags = X87Tags();
  // MXCSR is read only when CPUID reports SSE.
  state.mxcsrControl = HostHasSse() ? GetMxcsr() & ~mxcsrFlags : 0;
  return state;
}

void ExpectFpEnvironmentKept(const FpEnvironment & before)
{
  const FpEnvironment after = FpEnvironment::Capture();
  EXPECT_EQ(after.x87Control, before.x87Control) << "x87 control word changed";
  // The tags are compared with 0xFFFF, not with before, so a stack left in use fails even if it
  // was in use already.
  EXPECT_EQ(after.x87Tags, 0xFFFF) << "x87 register stack left in use";
  EXPECT_EQ(after.mxcsrControl, before.mxcsrControl) << "MXCSR control bits changed";
}

std::vector<size_t> VectorOffsets(size_t elementSize)
{
  if (elementSize == 1)
    return { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
  if (elementSize == 2)
    return { 0, 2, 4, 6, 8, 10, 12, 14, 1 };
  return { 0, 4, 8, 12 };
}

// Room for the vector, its offset, a band on each side and up to 31 bytes of rounding to a 32-byte
// boundary; everything starts as canary 0xA5.
GuardedBytes::GuardedBytes(size_t size, size_t offset)
  : storage(size + offset + 2 * band + 32, 0xA5), length(size)
{
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage.data()) + band;
  // Rounding up adds at most 31 bytes, so at least band bytes of canary stay before begin and more
  // than band after the vector; a start ending in 0x44 rounds to 0x60 before the offset is added.
  begin = reinterpret_cast<uint8_t *>(((start + 31) & ~uintptr_t(31)) + offset);
  // Recognisable contents that a test overwrites as it needs.
  std::fill(begin, begin + length, 0x5A);
}

::testing::AssertionResult GuardedBytes::CanariesIntact() const
{
  const uint8_t * const first = storage.data();
  const uint8_t * const last = first + storage.size();
  for (const uint8_t * p = first; p < last; ++p) {
    if ((p < begin || p >= begin + length) && *p != 0xA5)
      return ::testing::AssertionFailure()
             << "canary byte at offset " << (p - begin) << " from the vector changed";
  }
  return ::testing::AssertionSuccess();
}

PageEdgeBytes::PageEdgeBytes(size_t size, PageEdge edge) : length(size), edge(edge)
{
  const size_t page = 4096;
  // One page more than the data needs on each side: size 100 gives 3 pages, the first and last
  // made inaccessible.
  const size_t pages = (size + page - 1) / page + 2;
  region = VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!region)
    throw std::bad_alloc();
  uint8_t * const base = static_cast<uint8_t *>(region);
  DWORD old;
  VirtualProtect(base, page, PAGE_NOACCESS, &old);
  VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
  // Before starts right after the first guard page; After ends exactly at the last one, base +
  // 8192 - 100 for size 100.
  begin = edge == PageEdge::Before ? base + page : base + (pages - 1) * page - size;
}

uint8_t * PageEdgeBytes::Flush(size_t bytes)
{
  return edge == PageEdge::Before ? begin : begin + length - bytes;
}

PageEdgeBytes::~PageEdgeBytes()
{
  VirtualFree(region, 0, MEM_RELEASE);
}

::testing::AssertionResult SameBytes(const void * actual, const void * expected, size_t size)
{
  if (memcmp(actual, expected, size) == 0)
    return ::testing::AssertionSuccess();
  const uint8_t * a = static_cast<const uint8_t *>(actual);
  const uint8_t * e = static_cast<const uint8_t *>(expected);
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != e[i])
      return ::testing::AssertionFailure() << "byte " << i << " of " << size << " is "
                                           << int(a[i]) << ", expected " << int(e[i]);
  }
  return ::testing::AssertionSuccess();
}

double UlpsFromReference(float actual, double reference)
{
  const float nearest = static_cast<float>(reference);
  // fabs and INFINITY are float here, so nextafter steps to the next float: the spacing at 1.0 is
  // 2^-23, and a result one float above 1.0 measures 1.
  const double spacing = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  return std::fabs(static_cast<double>(actual) - reference) / spacing;
}

void SlotOutputs::Record(int slot, const void * data, size_t size)
{
  const uint8_t * bytes = static_cast<const uint8_t *>(data);
  outputs[slot].assign(bytes, bytes + size);
  recorded[slot] = true;
}

::testing::AssertionResult SlotOutputs::Identical(std::initializer_list<int> slots) const
{
  const std::vector<uint8_t> * first = nullptr;
  int firstSlot = -1;
  for (int slot : slots) {
    // Slots never recorded are left out; with fewer than two recorded the group passes.
    if (!recorded[slot])
      continue;
    if (!first) {
      first = &outputs[slot];
      firstSlot = slot;
      continue;
    }
    // Sizes are compared first, so SameBytes reads only as many bytes as both outputs hold.
    if (outputs[slot].size() != first->size())
      return ::testing::AssertionFailure() << SlotName(slot) << " output size differs from "
                                           << SlotName(firstSlot);
    ::testing::AssertionResult same = SameBytes(outputs[slot].data(), first->data(), first->size());
    if (!same)
      return ::testing::AssertionFailure() << SlotName(slot) << " differs from "
                                           << SlotName(firstSlot) << ": " << same.message();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SlotOutputs::AllIdentical() const
{
  return Identical({ 0, 1, 2, 3, 4, 5 });
}

} // namespace engine_test
