#include "pbase/core/blockheap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Fills a block with bytes derived from its own address and size, so that
// two live blocks that overlap, or a block handed out twice, show.
void Stamp(void * block, size_t size)
{
  unsigned char * bytes = static_cast<unsigned char *>(block);
  const uintptr_t seed = reinterpret_cast<uintptr_t>(block) ^ size;
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

bool StampIntact(const void * block, size_t size)
{
  const unsigned char * bytes = static_cast<const unsigned char *>(block);
  const uintptr_t seed = reinterpret_cast<uintptr_t>(block) ^ size;
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<unsigned char>(seed + i * 7))
      return false;
  }
  return true;
}

struct Block
{
  void * address;
  size_t size;
};

} // namespace

TEST(BlockHeap, BlocksOfEverySizeAreAlignedAndKeepTheirBytes)
{
  std::vector<Block> blocks;
  for (size_t size = 0; size <= PBlockHeap::LargestBlock + 64; size += size < 64 ? 1 : 13) {
    for (int copy = 0; copy < 3; ++copy) {
      void * block = PBlockHeap::Allocate(size);
      ASSERT_NE(nullptr, block) << size;
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % PBlockHeap::Granularity) << size;
      Stamp(block, size);
      blocks.push_back({ block, size });
    }
  }
  for (const Block & block : blocks)
    EXPECT_TRUE(StampIntact(block.address, block.size)) << block.size;

  // Freed blocks come back for new ones of their size.
  for (const Block & block : blocks)
    PBlockHeap::Free(block.address, block.size);
  void * again = PBlockHeap::Allocate(24);
  EXPECT_NE(nullptr, again);
  PBlockHeap::Free(again, 24);
  PBlockHeap::Free(nullptr, 24);

  unsigned char * zeroed = static_cast<unsigned char *>(PBlockHeap::AllocateZeroed(40));
  ASSERT_NE(nullptr, zeroed);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(0, zeroed[i]);
  PBlockHeap::Free(zeroed, 40);
}

TEST(BlockHeap, AFreedBlockServesTheNextRequestOfItsClassOnly)
{
  // What the C run time's malloc guarantees, the heap guarantees too: room
  // for any scalar, 64-bit integers and doubles on i686 included.
  static_assert(PBlockHeap::Granularity >= alignof(long long), "64-bit integers need their alignment");
  static_assert(PBlockHeap::Granularity >= alignof(double), "doubles need their alignment");
  static_assert(PBlockHeap::LargestBlock % PBlockHeap::Granularity == 0, "classes tile the small sizes");

  const size_t g = PBlockHeap::Granularity;
  for (size_t classEnd = g; classEnd <= PBlockHeap::LargestBlock; classEnd += g) {
    void * block = PBlockHeap::Allocate(classEnd);
    ASSERT_NE(nullptr, block) << classEnd;
    PBlockHeap::Free(block, classEnd);

    // A size just past the class comes from the next class...
    void * larger = PBlockHeap::Allocate(classEnd + 1);
    EXPECT_NE(block, larger) << classEnd;
    // ...and the smallest size of the class gets the freed block back.
    void * reused = PBlockHeap::Allocate(classEnd - g + 1);
    EXPECT_EQ(block, reused) << classEnd;
    // Growing within the class keeps the block where it is.
    EXPECT_EQ(block, PBlockHeap::Reallocate(reused, classEnd - g + 1, classEnd)) << classEnd;
    PBlockHeap::Free(reused, classEnd);
    PBlockHeap::Free(larger, classEnd + 1);
  }
}

TEST(BlockHeap, ReallocationKeepsTheBytesAcrossEverySizeClass)
{
  const size_t sizes[] = { 1, 7, 8, 9, 16, 100, 1000, 1024, 1025, 5000, 1023, 40, 3, 2000, 8 };
  size_t size = 0;
  unsigned char * block = nullptr;
  for (size_t next : sizes) {
    unsigned char * moved = static_cast<unsigned char *>(PBlockHeap::Reallocate(block, size, next));
    ASSERT_NE(nullptr, moved) << next;
    for (size_t i = 0; i < size && i < next; ++i)
      ASSERT_EQ(static_cast<unsigned char>(i * 31), moved[i]) << size << " to " << next << " at " << i;
    for (size_t i = 0; i < next; ++i)
      moved[i] = static_cast<unsigned char>(i * 31);
    block = moved;
    size = next;
  }
  PBlockHeap::Free(block, size);
}

TEST(BlockHeap, BlocksFreedOnOtherThreadsThanTheirOwn)
{
  // Each thread allocates, hands half its blocks to a shared pile and frees
  // blocks another thread put there, checking each is still its own.
  std::mutex pileMutex;
  std::vector<Block> pile;
  std::atomic<int> damaged(0);
  auto work = [&](unsigned seed) {
    std::vector<Block> mine;
    for (int round = 0; round < 4000; ++round) {
      seed = seed * 1103515245u + 12345u;
      const size_t size = (seed >> 8) % 300;
      Block block = { PBlockHeap::Allocate(size), size };
      if (block.address == nullptr) {
        ++damaged;
        continue;
      }
      Stamp(block.address, size);
      if (round % 2 == 0)
        mine.push_back(block);
      else {
        std::lock_guard<std::mutex> lock(pileMutex);
        pile.push_back(block);
      }
      Block taken = { nullptr, 0 };
      {
        std::lock_guard<std::mutex> lock(pileMutex);
        if (pile.size() > 50) {
          taken = pile.front();
          pile.erase(pile.begin());
        }
      }
      if (taken.address != nullptr) {
        if (!StampIntact(taken.address, taken.size))
          ++damaged;
        PBlockHeap::Free(taken.address, taken.size);
      }
    }
    for (const Block & block : mine) {
      if (!StampIntact(block.address, block.size))
        ++damaged;
      PBlockHeap::Free(block.address, block.size);
    }
  };

  std::vector<std::thread> threads;
  for (unsigned i = 0; i < 4; ++i)
    threads.emplace_back(work, i + 1);
  for (std::thread & thread : threads)
    thread.join();
  for (const Block & block : pile) {
    if (!StampIntact(block.address, block.size))
      ++damaged;
    PBlockHeap::Free(block.address, block.size);
  }
  EXPECT_EQ(0, damaged.load());
}
