#include "pbase/core/blockheap.h"

#include "pbase/core/platform.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t ClassCount = PBlockHeap::LargestBlock / PBlockHeap::Granularity;

// New memory for a class comes in slabs of this size (or of a few blocks
// for the largest classes), handed out block by block as asked for.
constexpr size_t SlabSize = 16 * 1024;
constexpr size_t MinimumBlocksPerSlab = 8;

struct FreeBlock
{
  FreeBlock * next;
};

// One size class: its free blocks and what is left of its newest slab.
// Each class sits on a cache line of its own, so threads busy with
// different sizes do not contend. The lock is held for a few instructions:
// a thread that finds it taken spins briefly, then gives way, so a holder
// that lost its processor gets it back.
struct alignas(64) SizeClass
{
  std::atomic<bool> busy{false};
  FreeBlock * freeBlocks = nullptr;
  char * unused = nullptr;
  char * unusedEnd = nullptr;

  void Lock()
  {
    for (unsigned attempt = 0; busy.exchange(true, std::memory_order_acquire); ++attempt) {
      if (attempt < 64)
        YieldProcessor();
      else
        SwitchToThread();
    }
  }

  void Unlock() { busy.store(false, std::memory_order_release); }
};

// Constant-initialised and never destroyed: blocks are made and freed by
// static objects both before main and after it.
SizeClass sizeClasses[ClassCount];

size_t ClassIndex(size_t size)
{
  return size == 0 ? 0 : (size - 1) / PBlockHeap::Granularity;
}

size_t ClassBlockSize(size_t index)
{
  return (index + 1) * PBlockHeap::Granularity;
}

void * AllocateInClass(size_t index)
{
  SizeClass & sizeClass = sizeClasses[index];
  const size_t blockSize = ClassBlockSize(index);

  sizeClass.Lock();
  FreeBlock * block = sizeClass.freeBlocks;
  if (block != nullptr) {
    sizeClass.freeBlocks = block->next;
    sizeClass.Unlock();
    return block;
  }
  if (static_cast<size_t>(sizeClass.unusedEnd - sizeClass.unused) < blockSize) {
    // A new slab; the rest of the old one (less than a block) is left.
    const size_t slabSize = blockSize * MinimumBlocksPerSlab > SlabSize ? blockSize * MinimumBlocksPerSlab : SlabSize;
    char * slab = static_cast<char *>(std::malloc(slabSize));
    if (slab == nullptr) {
      sizeClass.Unlock();
      return nullptr;
    }
    sizeClass.unused = slab;
    sizeClass.unusedEnd = slab + slabSize - slabSize % blockSize;
  }
  void * fresh = sizeClass.unused;
  sizeClass.unused += blockSize;
  sizeClass.Unlock();
  return fresh;
}

} // namespace

void * PBlockHeap::Allocate(size_t size)
{
  if (size > LargestBlock)
    return std::malloc(size);
  return AllocateInClass(ClassIndex(size));
}

void * PBlockHeap::New(size_t size)
{
  void * block = Allocate(size);
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}

void * PBlockHeap::AllocateZeroed(size_t size)
{
  if (size > LargestBlock)
    return std::calloc(size, 1);
  void * block = AllocateInClass(ClassIndex(size));
  if (block != nullptr)
    std::memset(block, 0, size);
  return block;
}

void PBlockHeap::Free(void * block, size_t size)
{
  if (block == nullptr)
    return;
  if (size > LargestBlock) {
    std::free(block);
    return;
  }
  SizeClass & sizeClass = sizeClasses[ClassIndex(size)];
  FreeBlock * freed = static_cast<FreeBlock *>(block);
  sizeClass.Lock();
  freed->next = sizeClass.freeBlocks;
  sizeClass.freeBlocks = freed;
  sizeClass.Unlock();
}

void * PBlockHeap::Reallocate(void * block, size_t oldSize, size_t newSize)
{
  if (block == nullptr)
    return Allocate(newSize);
  if (oldSize > LargestBlock && newSize > LargestBlock)
    return std::realloc(block, newSize);
  if (oldSize <= LargestBlock && newSize <= LargestBlock && ClassIndex(oldSize) == ClassIndex(newSize))
    return block;  // the block already has room

  void * moved = Allocate(newSize);
  if (moved == nullptr)
    return nullptr;
  std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
  Free(block, oldSize);
  return moved;
}
