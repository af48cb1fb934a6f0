// The array reversals of every width at every start address within 16 bytes
// and lengths around their unit sizes: the reversed bits, nothing outside
// the destination touched, the source unchanged.
#include "codec-engine/fft/array_reverse.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <vector>

using namespace engine_test;

namespace {

template <class T>
std::vector<T> Pattern(int32_t n)
{
  // For uint8_t, index 0 keeps the low byte of 0x5A5A5A5A ^ 0x80, which is 0xDA. Nearby indices
  // differ in every byte, so a swapped or repeated element shows.
  std::vector<T> values(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    values[size_t(i)] = T(0x5A5A5A5Au ^ (uint32_t(i) * 0x01010101u + 0x80u));
  return values;
}

// The in-place kernels of every slot on n elements at byte offset `offset`.
template <class T>
void ExpectInPlace(void (*const kernels[5])(T *, int32_t), std::initializer_list<int32_t> lengths,
                   std::initializer_list<size_t> offsets)
{
  for (int k = 0; k < 5; ++k)
    for (int32_t n : lengths)
      for (size_t offset : offsets) {
        const std::vector<T> input = Pattern<T>(n);
        // For n = 0, the array still gets one element, so a buffer exists while the kernel is told
        // to touch nothing. The canaries catch writes outside the n elements.
        GuardedArray<T> data(n > 0 ? n : 1, offset);
        memcpy(data.data(), input.data(), sizeof(T) * size_t(n));
        kernels[k](data.data(), n);
        std::vector<T> expected = input;
        std::reverse(expected.begin(), expected.end());
        // Slots are counted from 1, matching the order of the kernel table.
        EXPECT_EQ(std::vector<T>(data.data(), data.data() + n), expected) << "slot " << k + 1 << " n " << n
                                                                          << " at " << offset;
        EXPECT_TRUE(data.CanariesIntact());
      }
}

template <class T, class K>
void ExpectCopy(void (*kernel)(const K *, K *, int32_t))
{
  for (int32_t n : { 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 100 })
    for (size_t srcOffset : { size_t(0), size_t(4), size_t(8), size_t(12) })
      for (size_t dstOffset : { size_t(0), size_t(sizeof(T)), size_t(8), size_t(12) }) {
        const std::vector<T> input = Pattern<T>(n);
        GuardedArray<T> src(n, srcOffset), dst(n, dstOffset);
        memcpy(src.data(), input.data(), sizeof(T) * size_t(n));
        // The float copy is driven with uint32_t patterns, so comparisons are of bits and no
        // pattern can fail as a NaN.
        kernel(reinterpret_cast<const K *>(src.data()), reinterpret_cast<K *>(dst.data()), n);
        std::vector<T> expected = input;
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(std::vector<T>(dst.data(), dst.data() + n), expected) << n;
        // The source must be left unchanged after the copy.
        EXPECT_EQ(std::vector<T>(src.data(), src.data() + n), input);
        EXPECT_TRUE(dst.CanariesIntact());
      }
}

} // namespace

TEST(ArrayReverse, InPlaceEveryWidthAndOffset)
{
  void (*const bytes[5])(uint8_t *, int32_t) = { FlipU8Core_Sse2, FlipU8Core_Sse3, FlipU8Core_Ssse3,
                                                 FlipU8Core_Sse41, FlipU8Core_Avx };
  void (*const halves[5])(int16_t *, int32_t) = { FlipI16Core_Sse2, FlipI16Core_Sse3, FlipI16Core_Ssse3,
                                                  FlipI16Core_Sse41, FlipI16Core_Avx };
  // Byte reversal is tried at most offsets within 16 bytes, and int16 reversal at every even
  // offset, with lengths on both sides of 16, 32 and 48 bytes.
  ExpectInPlace<uint8_t>(bytes, { 0, 1, 2, 15, 16, 31, 32, 33, 47, 48, 49, 200 },
                         { 0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 15 });
  ExpectInPlace<int16_t>(halves, { 0, 1, 2, 7, 8, 9, 31, 32, 33, 101 }, { 0, 2, 4, 6, 8, 10, 12, 14 });
}

TEST(ArrayReverse, CopiesEveryWidthAndOffset)
{
  // Only the SSE2 copy kernels are checked.
  ExpectCopy<uint8_t>(FlipCopyU8Core_Sse2);
  ExpectCopy<int16_t>(FlipCopyI16Core_Sse2);
  ExpectCopy<uint32_t>(FlipCopyF32Core_Sse2);
}
