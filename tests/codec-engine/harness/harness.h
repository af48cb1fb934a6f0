// The test harness of the codec engine: every engine family runs its cases in
// each processor slot this host can execute, on vectors at awkward addresses,
// and checks after every call that the floating-point environment is as it
// was. One test program (codec_engine_tests) holds the whole engine; an area
// adds its files under tests/codec-engine/<area>.
//
// A typical case:
//
//   ForEachSlot([&](int slot) {
//     for (size_t offset : VectorOffsets(sizeof(float))) {
//       GuardedArray<float> dst(n, offset);
//       EXPECT_EQ(Checked([&] { return CopyF32(src.data(), dst.data(), n); }), EngineOk);
//       EXPECT_TRUE(dst.CanariesIntact());
//     }
//   });
//
// Named copies (CopyF32_Sse41) can be called directly; ForEachSlot is for the
// entries and for state that a slot builds and reads back itself.
//
// Expectations by slot group: copies that must agree bit for bit are
// compared byte for byte (SlotOutputs), values fixed per slot are compared
// per slot, and the rest within an ulp bound of a double reference
// (UlpsFromReference).
//
// On x86_64, where the tests run when the host cannot execute 32-bit code,
// the generic copies are the same C on SSE instead of the x87 unit; a test
// that pins a 32-bit figure or x87 behaviour skips there with GTEST_SKIP()
// saying why (see Is32BitBuild).
#pragma once

#include <gtest/gtest.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace engine_test {

// ---- Processor slots -------------------------------------------------------

const char * SlotName(int slot);   // "Generic", "Sse2", ... "Avx"

// True when this processor executes the slot's code: slot 5 needs SSE4.1
// only, since its code is SSE4.1-level.
bool HostRunsSlot(int slot);

// Runs body(slot) for every slot (or the listed ones) the host runs, with
// CpuSlot forced to it and restored afterwards, under a trace naming the
// slot. Slots the host cannot run are skipped and listed once per process.
void ForEachSlot(const std::function<void(int slot)> & body);
void ForEachSlot(std::initializer_list<int> slots, const std::function<void(int slot)> & body);

// Forces CpuSlot for its lifetime.
class ScopedCpuSlot
{
  public:
    explicit ScopedCpuSlot(int slot);
    ~ScopedCpuSlot();
    ScopedCpuSlot(const ScopedCpuSlot &) = delete;
    ScopedCpuSlot & operator=(const ScopedCpuSlot &) = delete;

  private:
    int32_t saved;
};

constexpr bool Is32BitBuild()
{
  return sizeof(void *) == 4;
}

// ---- Floating-point environment -------------------------------------------

struct FpEnvironment
{
  uint16_t x87Control;
  uint16_t x87Tags;        // 0xFFFF: the x87 register stack is empty
  uint32_t mxcsrControl;   // MXCSR without its exception flags; 0 without SSE

  static FpEnvironment Capture();
};

// Expects the environment that a call into the engine must leave: the
// control words as before and an empty x87 stack. Exception flags may rise.
void ExpectFpEnvironmentKept(const FpEnvironment & before);

// Calls fn, expects the floating-point environment kept, returns fn's result.
template <class Fn>
auto Checked(Fn && fn) -> decltype(fn())
{
  const FpEnvironment before = FpEnvironment::Capture();
  if constexpr (std::is_void_v<decltype(fn())>) {
    fn();
    ExpectFpEnvironmentKept(before);
  } else {
    auto result = fn();
    ExpectFpEnvironmentKept(before);
    return result;
  }
}

// ---- Vectors at awkward addresses -----------------------------------------

// The byte offsets from a 32-byte boundary at which to place vectors of the
// element size: 0, 4, 8 and 12; every even offset (and an odd one) for
// 16-bit elements; every offset for bytes.
std::vector<size_t> VectorOffsets(size_t elementSize);

// Bytes at an offset past a 32-byte boundary, between canary bands that the
// code under test must leave alone.
class GuardedBytes
{
  public:
    GuardedBytes(size_t size, size_t offset);

    uint8_t * data() { return begin; }
    const uint8_t * data() const { return begin; }
    size_t size() const { return length; }

    ::testing::AssertionResult CanariesIntact() const;

  private:
    static const size_t band = 64;
    std::vector<uint8_t> storage;
    uint8_t * begin;
    size_t length;
};

// Elements of T in guarded bytes. The address may not suit T, so elements go
// in and out through memcpy.
template <class T>
class GuardedArray
{
  public:
    GuardedArray(size_t count, size_t offset) : bytes(count * sizeof(T), offset), count(count) { }

    T * data() { return reinterpret_cast<T *>(bytes.data()); }
    const T * data() const { return reinterpret_cast<const T *>(bytes.data()); }
    size_t size() const { return count; }

    T Get(size_t i) const
    {
      T value;
      memcpy(&value, bytes.data() + i * sizeof(T), sizeof(T));
      return value;
    }

    void Set(size_t i, T value) { memcpy(bytes.data() + i * sizeof(T), &value, sizeof(T)); }

    void Assign(const std::vector<T> & values)
    {
      memcpy(bytes.data(), values.data(), values.size() * sizeof(T));
    }

    std::vector<T> Values() const
    {
      std::vector<T> values(count);
      memcpy(values.data(), bytes.data(), count * sizeof(T));
      return values;
    }

    ::testing::AssertionResult CanariesIntact() const { return bytes.CanariesIntact(); }

  private:
    GuardedBytes bytes;
    size_t count;
};

// Bytes flush against an inaccessible page, so that touching the byte just
// before the start (PageEdge::Before) or just past the end (PageEdge::After)
// faults. A fault names the running test on the error stream.
enum class PageEdge
{
  Before,
  After
};

class PageEdgeBytes
{
  public:
    PageEdgeBytes(size_t size, PageEdge edge);
    ~PageEdgeBytes();
    PageEdgeBytes(const PageEdgeBytes &) = delete;
    PageEdgeBytes & operator=(const PageEdgeBytes &) = delete;

    uint8_t * data() { return begin; }
    size_t size() const { return length; }

    // The first (Before) or the last (After) bytes of the region: a shorter
    // array flush against the same guard page.
    uint8_t * Flush(size_t bytes);

  private:
    void * region;
    uint8_t * begin;
    size_t length;
    PageEdge edge;
};

// ---- Expectations ---------------------------------------------------------

// The bytes equal; a failure names the first byte that differs.
::testing::AssertionResult SameBytes(const void * actual, const void * expected, size_t size);

// The distance of a float result from a double reference, in units of the
// float spacing at the reference.
double UlpsFromReference(float actual, double reference);

// The outputs of one computation per slot, compared within slot groups.
class SlotOutputs
{
  public:
    void Record(int slot, const void * data, size_t size);

    // Every recorded slot of the group has the same bytes.
    ::testing::AssertionResult Identical(std::initializer_list<int> slots) const;
    ::testing::AssertionResult AllIdentical() const;

  private:
    std::vector<uint8_t> outputs[6];
    bool recorded[6] = {};
};

} // namespace engine_test
