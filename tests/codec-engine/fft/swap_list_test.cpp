// Bit reversal by the swap-pair list for 4- and 8-byte elements in every
// SIMD slot: the documented small cases and the index permutation up to
// 2^14, at 8-byte and 4-mod-8 addresses.
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/transform_tables.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <vector>

using namespace engine_test;

namespace {

// One slot's four swap-list kernels: in place and into a second array, each for 4-byte and 8-byte
// elements.
struct SwapCopies
{
  void (*inPlace32)(float *, int32_t, const int32_t *);
  void (*inPlace64)(float *, int32_t, const int32_t *);
  void (*copy32)(const float *, float *, int32_t, const int32_t *);
  void (*copy64)(const float *, float *, int32_t, const int32_t *);
};

#define SWAP_COPIES(suffix) \
  { FftBitReverseSwapInPlaceF32_##suffix, FftBitReverseSwapInPlace_##suffix, \
    FftBitReverseSwapCopyF32_##suffix, FftBitReverseSwapCopy_##suffix }

// Five slots from Sse2 to Avx; this table has no generic copy.
const SwapCopies swapCopies[5] = { SWAP_COPIES(Sse2), SWAP_COPIES(Sse3), SWAP_COPIES(Ssse3),
                                   SWAP_COPIES(Sse41), SWAP_COPIES(Avx) };

#undef SWAP_COPIES

// Reverses the low `bits` bits of i. With bits = 4, i = 1 gives 8 and i = 3 gives 12, matching the
// sixteen-element expectation below.
int32_t Reversed(int32_t i, int32_t bits)
{
  int32_t r = 0;
  for (int32_t b = 0; b < bits; ++b)
    r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

// Each kernel's result as the source indices it holds (elements are their
// own index, in the low word for 8-byte elements).
std::vector<int32_t> Reorder(const SwapCopies & copies, bool wide, bool inPlace, int32_t n, const int32_t * list,
                         size_t offset)
{
  const size_t width = wide ? 8 : 4;
  // Guarded arrays at the given byte offset; their canaries catch writes outside the n elements.
  GuardedArray<uint8_t> src(width * size_t(n), offset), dst(width * size_t(n), offset);
  for (int32_t i = 0; i < n; ++i) {
    // Element i holds i in its low 32-bit word and a marker plus i in its high word. On
    // little-endian x86, 4-byte elements copy only the low word and 8-byte elements copy both, so
    // a kernel that moves only half an element is caught.
    const uint64_t value = uint64_t(i) | (uint64_t(0x7FC00000u + uint32_t(i)) << 32);
    memcpy(src.data() + width * size_t(i), &value, width);
  }
  float * data = reinterpret_cast<float *>(src.data());
  float * out = reinterpret_cast<float *>(dst.data());
  // In place reorders src itself; the copy form reads src and writes dst.
  if (inPlace)
    (wide ? copies.inPlace64 : copies.inPlace32)(data, n, list);
  else
    (wide ? copies.copy64 : copies.copy32)(data, out, n, list);
  EXPECT_TRUE(src.CanariesIntact());
  EXPECT_TRUE(dst.CanariesIntact());
  std::vector<int32_t> order(static_cast<size_t>(n));
  const uint8_t * result = inPlace ? src.data() : dst.data();
  for (int32_t i = 0; i < n; ++i) {
    uint64_t value = 0;
    memcpy(&value, result + width * size_t(i), width);
    // The low word names the source index that landed in this position.
    order[size_t(i)] = int32_t(value & 0xFFFFFFFFu);
    if (wide) {
      // For 8-byte elements, the high word must have moved together with the low word.
      EXPECT_EQ(uint32_t(value >> 32), 0x7FC00000u + uint32_t(order[size_t(i)]));
    }
  }
  return order;
}

} // namespace

TEST(SwapListBitReversal, SmallCasesAndEveryOrder)
{
  // The 4-bit reversal of 0 to 15, the expected order for n = 16.
  const std::vector<int32_t> sixteen = { 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15 };
  // list16 is a fixed swap list for n = 16 and list4 one for n = 4.
  const int32_t list16[] = { 4, 8, 0, 12, 0 }, list4[] = { 0, 0 };
  for (const SwapCopies & copies : swapCopies)
    for (bool wide : { false, true })
      for (bool inPlace : { true, false })
        for (size_t offset : { size_t(0), size_t(4) }) {
          EXPECT_EQ(Reorder(copies, wide, inPlace, 16, list16, offset), sixteen);
          // At n = 4 only the in-place form gets a list; the copy form is passed null.
          EXPECT_EQ(Reorder(copies, wide, inPlace, 4, inPlace ? list4 : nullptr, offset), std::vector<int32_t>({ 0, 2, 1, 3 }));
          // n = 2 and n = 1 are passed no list and must come back unchanged, since reversing one
          // bit or none changes no index.
          EXPECT_EQ(Reorder(copies, wide, inPlace, 2, nullptr, offset), std::vector<int32_t>({ 0, 1 }));
          EXPECT_EQ(Reorder(copies, wide, inPlace, 1, nullptr, offset), std::vector<int32_t>({ 0 }));
          // From 3 to 14 bits (n = 8 to 16384), the generic builder's list must give the exact
          // reversal of every index for each slot, width, form and offset.
          for (int32_t bits = 3; bits <= 14; ++bits) {
            const int32_t n = int32_t(1) << bits;
            std::vector<int32_t> list(size_t(n) / 4 + 16);
            FftBuildSwapTable_Generic(bits, list.data());
            const std::vector<int32_t> order = Reorder(copies, wide, inPlace, n, list.data(), offset);
            for (int32_t i = 0; i < n; ++i)
              ASSERT_EQ(order[size_t(i)], Reversed(i, bits)) << n;
          }
        }
}

// The further in-place walks for 4-, 8- and 16-byte elements: the index
// permutation at every order up to 2^12, nothing below 4 elements.
TEST(SwapListBitReversal, FurtherElementWidths)
{
  // Each kernel, with its element width in bytes, is wrapped to one untyped signature.
  struct Kernel
  {
    size_t width;
    std::function<void(void *, int32_t, const int32_t *)> run;
  };
  const std::vector<Kernel> kernels = {
    { 4, [](void * d, int32_t n, const int32_t * l) { FftBitReverseSwapInPlaceComplexI16_Sse2(static_cast<int16_t *>(d), n, l); } },
    { 4, [](void * d, int32_t n, const int32_t * l) { FftBitReverseSwapInPlaceComplexI16_Avx(static_cast<int16_t *>(d), n, l); } },
    { 8, [](void * d, int32_t n, const int32_t * l) { FftBitReverseSwapInPlaceF64_Sse3(static_cast<double *>(d), n, l); } },
    { 8, [](void * d, int32_t n, const int32_t * l) { FftBitReverseSwapInPlaceF64_Sse41(static_cast<double *>(d), n, l); } },
    { 16, [](void * d, int32_t n, const int32_t * l) { FftBitReverseSwapInPlaceComplexF64_Sse2(static_cast<double *>(d), n, l); } },
    { 16, [](void * d, int32_t n, const int32_t * l) { FftBitReverseSwapInPlaceComplexF64_Ssse3(static_cast<double *>(d), n, l); } },
  };
  // Byte offsets of 0, 4 and 8, and 0 to 12 bits, so n runs from 1 to 4096.
  for (const Kernel & kernel : kernels)
    for (size_t offset : { size_t(0), size_t(4), size_t(8) })
      for (int32_t bits = 0; bits <= 12; ++bits) {
        const int32_t n = int32_t(1) << bits;
        std::vector<int32_t> list(size_t(n) / 4 + 16);
        FftBuildSwapTable_Generic(bits, list.data());
        GuardedArray<uint8_t> data(kernel.width * size_t(n), offset);
        for (int32_t i = 0; i < n; ++i)
          for (size_t b = 0; b < kernel.width; b += 4) {
            // Every 4-byte word holds its element's index times 16 plus its byte offset inside the
            // element. Each word is therefore unique while widths stay at most 16, so a torn or
            // misplaced element shows.
            const uint32_t word = uint32_t(i) * 16 + uint32_t(b);
            memcpy(data.data() + kernel.width * size_t(i) + b, &word, 4);
          }
        // Below 4 elements (bits < 2), the kernel is given a null list.
        kernel.run(data.data(), n, bits >= 2 ? list.data() : nullptr);
        EXPECT_TRUE(data.CanariesIntact());
        for (int32_t i = 0; i < n; ++i)
          for (size_t b = 0; b < kernel.width; b += 4) {
            uint32_t word;
            memcpy(&word, data.data() + kernel.width * size_t(i) + b, 4);
            // Each word must have moved with its element to the reversed index, keeping its
            // position inside that element.
            ASSERT_EQ(word, uint32_t(Reversed(i, bits)) * 16 + uint32_t(b)) << n << " width " << kernel.width;
          }
      }
}

// The block method for 4-, 8- and 16-byte elements, in place and into a
// second array, with the SSE3 slot's later switch to destination order.
TEST(BlockBitReversal, FurtherElementWidths)
{
  // Block kernels take a source and a destination; the in-place ones ignore the second pointer.
  struct Kernel
  {
    size_t width;
    bool inPlace;
    std::function<void(void *, void *, int32_t, const int32_t *)> run;
  };
  const std::vector<Kernel> kernels = {
    { 4, true, [](void * d, void *, int32_t n, const int32_t * t) { FftBitReverseInPlaceF32_Avx(static_cast<float *>(d), n, t); } },
    { 8, true, [](void * d, void *, int32_t n, const int32_t * t) { FftBitReverseInPlaceF64_Sse2(static_cast<double *>(d), n, t); } },
    { 16, true, [](void * d, void *, int32_t n, const int32_t * t) { FftBitReverseInPlaceComplexF64_Sse3(static_cast<double *>(d), n, t); } },
    { 4, false, [](void * s, void * d, int32_t n, const int32_t * t) { FftBitReverseCopyF32_Sse2(static_cast<float *>(s), static_cast<float *>(d), n, t); } },
    { 4, false, [](void * s, void * d, int32_t n, const int32_t * t) { FftBitReverseCopyF32_Sse3(static_cast<float *>(s), static_cast<float *>(d), n, t); } },
    { 8, false, [](void * s, void * d, int32_t n, const int32_t * t) { FftBitReverseCopyF64_Sse41(static_cast<double *>(s), static_cast<double *>(d), n, t); } },
    { 8, false, [](void * s, void * d, int32_t n, const int32_t * t) { FftBitReverseCopyF64_Sse3(static_cast<double *>(s), static_cast<double *>(d), n, t); } },
    { 16, false, [](void * s, void * d, int32_t n, const int32_t * t) { FftBitReverseCopyComplexF64_Sse2(static_cast<double *>(s), static_cast<double *>(d), n, t); } },
    { 16, false, [](void * s, void * d, int32_t n, const int32_t * t) { FftBitReverseCopyComplexF64_Sse3(static_cast<double *>(s), static_cast<double *>(d), n, t); } },
  };
  for (const Kernel & kernel : kernels)
    for (int32_t bits : { 3, 4, 5, 8, 15, 16, 17, 18 }) {
      const int32_t n = int32_t(1) << bits;
      std::vector<int32_t> table(size_t(n) / 4 + 16);
      // Every kernel here uses the table from the Sse2 builder.
      FftBuildBitRevTable_Sse2(bits, table.data());
      // The source sits at byte offset 4 and the destination at 8, so the two are aligned
      // differently.
      GuardedArray<uint8_t> src(kernel.width * size_t(n), 4), dst(kernel.width * size_t(n), 8);
      for (int32_t i = 0; i < n; ++i)
        for (size_t b = 0; b < kernel.width; b += 4) {
          const uint32_t word = uint32_t(i) * 16 + uint32_t(b);
          memcpy(src.data() + kernel.width * size_t(i) + b, &word, 4);
        }
      kernel.run(src.data(), dst.data(), n, table.data());
      // The result is read from the source for in-place kernels and from the destination
      // otherwise.
      const uint8_t * out = kernel.inPlace ? src.data() : dst.data();
      // Both arrays' canaries must survive, whichever one the kernel writes.
      EXPECT_TRUE(src.CanariesIntact() && dst.CanariesIntact());
      for (int32_t i = 0; i < n; ++i)
        for (size_t b = 0; b < kernel.width; b += 4) {
          uint32_t word;
          memcpy(&word, out + kernel.width * size_t(i) + b, 4);
          ASSERT_EQ(word, uint32_t(Reversed(i, bits)) * 16 + uint32_t(b)) << n << " width " << kernel.width;
        }
    }
}
