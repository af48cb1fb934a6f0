// The heap of the library's small blocks: the reference blocks and buffers of
// strings and containers, the entries of lists and tables, and the objects
// themselves. Reading one SIP message makes and frees a few hundred of them,
// and the system heap under Wine takes well over 100 ns a pair; blocks of a
// size class kept on a free list of their own cost a few.
//
// Blocks are freed with the size they were allocated with (the size picks
// the class; nothing is stored in front of a block). Sizes above
// LargestBlock go to the C run time's heap. Memory of the small classes is
// kept for reuse, never given back: the heap holds what the busiest moment
// needed. Every thread may allocate and free; a block may be freed on
// another thread than the one that allocated it.
#pragma once

#include <cstddef>

class PBlockHeap
{
  public:
    // Blocks are aligned as the C run time's malloc aligns them.
    static constexpr size_t Granularity = 2 * sizeof(void *);
    static constexpr size_t LargestBlock = 1024;

    // A block of at least size bytes (one for 0), or null when no memory
    // can be had.
    static void * Allocate(size_t size);
    // The same, throwing std::bad_alloc instead of answering null: the
    // allocation of operator new.
    static void * New(size_t size);
    // The same, zero-filled.
    static void * AllocateZeroed(size_t size);
    // Frees a block of Allocate with the size it was asked for; null is
    // ignored.
    static void Free(void * block, size_t size);
    // A block of newSize bytes holding the first min(oldSize, newSize) bytes
    // of the old one, which is freed; on failure null, and the old block
    // stays as it was.
    static void * Reallocate(void * block, size_t oldSize, size_t newSize);
};

// Class-specific new and delete through the block heap: the objects' own,
// and those of the containers' structs (entries, reference blocks). With
// only the sized delete declared, delete always passes the size.
#define PBLOCKHEAP_NEW_DELETE \
  static void * operator new(size_t size) { return PBlockHeap::New(size); } \
  static void operator delete(void * block, size_t size) { PBlockHeap::Free(block, size); }
