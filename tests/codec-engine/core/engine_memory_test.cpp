/*
 * Tests the engine's aligned allocator and the signal-memory wrappers over it by swapping in a
 * counting allocator. EngineMalloc asks the allocator for the size plus 32 bytes of alignment
 * slack plus one pointer, returns a 32-byte aligned block and stores the raw address in the word
 * just below it. EngineFree reads that word back and releases the raw block. The signal wrappers,
 * in every slot, reach the same single allocation; their typed forms scale the count by the
 * element size and reject counts whose byte size overflows.
 */
#include "codec-engine/core/engine_memory.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/signal_memory.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

using namespace engine_test;

namespace {

// Puts a counting allocator in the engine's table, which can be told to
// fail, and records the raw blocks it hands out and takes back.
class CountingAllocator
{
  public:
    // The saved table is restored by the destructor, so only one instance may be alive at a time:
    // current is a single static pointer.
    CountingAllocator() : saved(EngineAllocator)
    {
      current = this;
      EngineAllocator.allocate = Allocate;
      EngineAllocator.release = Release;
    }

    ~CountingAllocator()
    {
      EngineAllocator = saved;
      current = nullptr;
    }

    bool fail = false;
    std::vector<size_t> requests;
    std::vector<void *> handedOut;
    std::vector<void *> released;

  private:
    // The table holds plain function pointers without context, so these statics reach the live
    // instance through current.
    static void * Allocate(size_t size)
    {
      current->requests.push_back(size);
      // Every request is recorded, even when fail makes it return null, so tests can check the
      // size that was asked for.
      void * block = current->fail ? nullptr : malloc(size);
      if (block)
        current->handedOut.push_back(block);
      return block;
    }

    static void Release(void * block)
    {
      current->released.push_back(block);
      free(block);
    }

    static CountingAllocator * current;
    EngineAllocatorTable saved;
};

CountingAllocator * CountingAllocator::current = nullptr;

uintptr_t Address(const void * p)
{
  return reinterpret_cast<uintptr_t>(p);
}

// 32 bytes leave room to round up to a 32-byte boundary; the extra pointer holds the raw address
// below the block.
const size_t overhead = 32 + sizeof(void *);

} // namespace

TEST(EngineMemory, BlocksAreAlignedAndCarryTheRawAddressBelowThem)
{
  CountingAllocator allocator;
  for (int32_t size : { 1, 2, 3, 31, 32, 33, 100, 4096, 100000 }) {
    SCOPED_TRACE(size);
    uint8_t * block = static_cast<uint8_t *>(EngineMalloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 32, 0u);
    ASSERT_EQ(allocator.requests.back(), size + overhead);
    const uintptr_t raw = Address(allocator.handedOut.back());
    // The hidden word must fit between the raw start and the block.
    EXPECT_GE(Address(block), raw + sizeof(void *));
    // The block must also end inside the raw allocation, for any rounding the alignment needed.
    EXPECT_LE(Address(block) + size, raw + size + overhead);
    void * hidden;
    memcpy(&hidden, block - sizeof(void *), sizeof hidden);
    EXPECT_EQ(hidden, allocator.handedOut.back());
    // Writing the whole block checks that it is usable and does not overlap the hidden word.
    memset(block, 0xEE, size);
    EngineFree(block);
    EXPECT_EQ(allocator.released.back(), allocator.handedOut.back());
  }
}

TEST(EngineMemory, The32BitFigureIs36BytesMore)
{
  if (!Is32BitBuild())
    GTEST_SKIP() << "the hidden word is 8 bytes wide on x86_64, so blocks are 40 bytes longer";
  CountingAllocator allocator;
  EngineFree(EngineMalloc(10));
  // With 4-byte pointers the overhead is 36, so 10 bytes becomes a request for 46.
  EXPECT_EQ(allocator.requests.front(), 46u);
}

TEST(EngineMemory, SizesBelowOneAndFailuresGiveNull)
{
  CountingAllocator allocator;
  EXPECT_EQ(EngineMalloc(0), nullptr);
  EXPECT_EQ(EngineMalloc(-5), nullptr);
  EXPECT_EQ(EngineMalloc(INT32_MIN), nullptr);
  // Sizes of zero or below return null before the allocator is ever called.
  EXPECT_TRUE(allocator.requests.empty());

  allocator.fail = true;
  EXPECT_EQ(EngineMalloc(64), nullptr);
  // The largest count asks for its size plus the overhead: the sum is
  // unsigned and does not wrap to a small block.
  EXPECT_EQ(EngineMalloc(INT32_MAX), nullptr);
  ASSERT_EQ(allocator.requests.size(), 2u);
  // The sum is taken in size_t, so INT32_MAX plus the overhead is requested as is.
  EXPECT_EQ(allocator.requests.back(), size_t(INT32_MAX) + overhead);

  EngineFree(nullptr);
  // A null free passes nothing to the allocator.
  EXPECT_TRUE(allocator.released.empty());
}

TEST(SignalMemory, EveryVariantReachesTheOneAllocation)
{
  // A fresh CountingAllocator in each slot starts the request and release counts at zero per slot.
  ForEachSlot([](int) {
    CountingAllocator allocator;
    void * block = SignalMalloc(1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 32, 0u);
    SignalFree(block);
    EXPECT_EQ(allocator.released.size(), 1u);
    EXPECT_EQ(SignalMalloc(0), nullptr);
    EXPECT_EQ(SignalMalloc(-1), nullptr);
    SignalFree(nullptr);
    EXPECT_EQ(allocator.requests.size(), 1u);
    EXPECT_EQ(allocator.released.size(), 1u);
  });
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    // Every slot's entry points at the generic routine, which is why each slot reaches the single
    // allocation.
    EXPECT_EQ(SignalMalloc_Table[slot], &SignalMalloc_Generic);
    EXPECT_EQ(SignalFree_Table[slot], &SignalFree_Generic);
  }
}

TEST(SignalMemory, FloatBlocksCountFloats)
{
  CountingAllocator allocator;
  float * block = SignalMallocF32(5);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Address(block) % 32, 0u);
  // Five floats are 20 bytes before the overhead.
  EXPECT_EQ(allocator.requests.back(), 20 + overhead);
  SignalFree_Generic(block);
  EXPECT_EQ(allocator.released.size(), 1u);

  EXPECT_EQ(SignalMallocF32(0), nullptr);
  EXPECT_EQ(SignalMallocF32(-5), nullptr);
  EXPECT_EQ(SignalMallocF32(536870912), nullptr) << "4 x 2^29 bytes do not fit 32 bits";
  // The overflowing count was rejected before the allocator was called; only the first request is
  // recorded.
  EXPECT_EQ(allocator.requests.size(), 1u);

  allocator.fail = true;
  EXPECT_EQ(SignalMallocF32(536870911), nullptr);
  // 536870911 floats are 2147483644 bytes, which still fits, so a request reaches the allocator.
  EXPECT_EQ(allocator.requests.back(), size_t(536870911) * 4 + overhead);
}

TEST(SignalMemory, SampleBlocksCountSamples)
{
  CountingAllocator allocator;
  int16_t * block = SignalMallocI16(5);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Address(block) % 32, 0u);
  // Samples are two bytes each: 5 gives 10.
  EXPECT_EQ(allocator.requests.back(), 10 + overhead);
  SignalFree_Generic(block);
  EXPECT_EQ(allocator.released.size(), 1u);

  EXPECT_EQ(SignalMallocI16(0), nullptr);
  EXPECT_EQ(SignalMallocI16(-5), nullptr);
  EXPECT_EQ(allocator.requests.size(), 1u);
  allocator.fail = true;
  EXPECT_EQ(SignalMallocI16(7), nullptr);
  EXPECT_EQ(allocator.requests.back(), 14 + overhead);
}
