// The straight-line kernels of 1 to 32 points through every slot's order
// table: against a double-precision transform, in place, scaled, and the
// SIMD copies bit for bit alike.
#include "codec-engine/fft/small_kernels.h"
#include "codec-engine/harness/harness.h"

#include "codec-engine/fft/fft_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace engine_test;

namespace {

// The ends-first spectrum of n real samples, from the reference transform.
std::vector<Cd> EndsFirstReference(const std::vector<float> & x)
{
  // Only n real samples come in; the packing below keeps n/2 complex values, the same number of
  // floats the real kernels write.
  const size_t n = x.size();
  // Widening each sample to a complex value with a zero imaginary part lets the complex reference
  // give the real signal's full n-bin spectrum.
  const std::vector<Cd> full = ReferenceTransform(std::vector<Cd>(x.begin(), x.end()), Forward);
  // One sample gives n/2 = 0 packed slots, so without this return packed[0] below would be written
  // out of range; the lone bin is returned instead.
  if (n == 1)
    return { full[0] };
  std::vector<Cd> packed(n / 2);
  // For real input the first bin and bin n/2 are both real, so they share slot 0: the first bin in
  // the real part, bin n/2 in the imaginary part. For n = 8 that is (X0.re, X4.re).
  packed[0] = Cd(full[0].real(), full[n / 2].real());
  // Bins above n/2 are conjugates of those below and are not stored.
  for (size_t k = 1; k < n / 2; ++k)
    packed[k] = full[k];
  return packed;
}

// A kernel of the table, unscaled or with its factor.
std::vector<float> RunKernel(const FftOrderTable & table, int inverse, int row, int order, bool scaled,
                             float factor, const std::vector<float> & in, bool inPlace)
{
  // The input is copied so an in-place run can overwrite it. The destination's one extra float,
  // set to 99, shows any write past n floats.
  std::vector<float> src = in, dst(in.size() + 1, 99.0f);
  float * out = inPlace ? src.data() : dst.data();
  if (scaled)
    table.scaled[inverse][row][order](src.data(), out, factor);
  else
    table.plain[inverse][row][order](src.data(), out);
  // Out of place, the kernel must leave the sentinel and its own source untouched.
  if (!inPlace) {
    EXPECT_EQ(dst.back(), 99.0f);
    EXPECT_EQ(src, in);
  }
  // Only the first in.size() floats are the result; the sentinel is dropped.
  return std::vector<float>(out, out + in.size());
}

} // namespace

TEST(FftSmallKernels, EveryEntryAgainstTheReference)
{
  // One stored result per direction, row and order, at index 24 * inverse + 6 * row + order, which
  // gives 2 * 2 * 6 = 48 entries. The first SIMD slot to run fills each one.
  std::vector<std::vector<float>> firstSimd(48);
  for (int slot = 0; slot < 6; ++slot) {
    // Slots whose instructions the host cannot run are skipped.
    if (!HostRunsSlot(slot))
      continue;
    SCOPED_TRACE(slot);
    const FftOrderTable & table = FftOrderTableOf(slot);
    for (int inverse : { 0, 1 })
      for (int row : { 0, 1 })
        for (int order = 0; order < 6; ++order) {
          SCOPED_TRACE(testing::Message() << "inverse " << inverse << " complex " << row << " order " << order);
          // Orders 0 to 5 give n = 1 to 32.
          const int n = 1 << order;
          // Row 1 takes n complex values as 2n interleaved floats, and row 0 takes n real samples.
          // The seed depends only on the order, so every slot sees the same input.
          const std::vector<float> x = RandomFloats(size_t(row ? 2 * n : n), 40 + order);
          std::vector<Cd> expected;
          if (row == 1)
            expected = ReferenceTransform(ToComplex(x), inverse ? Inverse : Forward);
          else if (!inverse)
            expected = EndsFirstReference(x);
          else {
            // The inverse of a forward spectrum gives n times the signal.
            for (size_t i = 0; i < x.size(); i += 2)
              expected.push_back(Cd(n * double(x[i]), i + 1 < x.size() ? n * double(x[i + 1]) : 0.0));
          }
          // The real inverse is fed the real forward kernel's output for x, so its expected value
          // is n times x, as built above. Every other case runs on x itself.
          const std::vector<float> in = row == 0 && inverse ? RunKernel(table, 0, 0, order, false, 1.0f, x, false) : x;
          const std::vector<float> plain = RunKernel(table, inverse, row, order, false, 1.0f, in, false);
          // A one-point real transform gives one float, so a zero imaginary part is added to
          // compare it with one complex value.
          std::vector<float> padded = plain;
          if (padded.size() % 2)
            padded.push_back(0.0f);
          EXPECT_LE(RelativeError(padded, expected), 2 * TransformBound(order + 1));
          // In place must match out of place bit for bit, and the scaled entry with factor 1 must
          // match the unscaled one.
          EXPECT_EQ(RunKernel(table, inverse, row, order, false, 1.0f, in, true), plain);
          EXPECT_EQ(RunKernel(table, inverse, row, order, true, 1.0f, in, true), plain);
          // With factor 0.25 each output must equal the unscaled output times 0.25 exactly, so
          // scaling inside the kernel must round the same as scaling afterwards.
          const std::vector<float> scaled = RunKernel(table, inverse, row, order, true, 0.25f, in, false);
          for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(scaled[i], 0.25f * plain[i]);
          // Slot 0 is left out, so only the SIMD slots must agree with each other bit for bit.
          if (slot == 0)
            continue;
          // The first SIMD slot that runs stores its result, and each later one must reproduce it
          // exactly.
          std::vector<float> & first = firstSimd[size_t(24 * inverse + 6 * row + order)];
          if (first.empty())
            first = plain;
          EXPECT_EQ(plain, first);
        }
  }
}

TEST(FftSmallKernels, ExactZerosAndBitCopies)
{
  ForEachSlot([](int slot) {
    const FftOrderTable & table = FftOrderTableOf(slot);
    // Orders 2 to 5 give n = 4 to 32; below order 2 the bin loop further down would not run.
    for (int order = 2; order < 6; ++order) {
      const int n = 1 << order;
      // Repeating halves leave every odd bin exactly zero, opposite halves
      // every even bin; a constant complex input only the first point.
      std::vector<float> same(static_cast<size_t>(n)), opposite(static_cast<size_t>(n));
      for (int i = 0; i < n / 2; ++i) {
        // Both halves hold 0.1, 0.2, and so on, so x[i] = x[i + n/2].
        same[size_t(i)] = same[size_t(i + n / 2)] = 0.1f * float(i + 1);
        // The second half holds 0.3 * i - 1 and the first half its negation; for n = 4 that is {1,
        // 0.7, -1, -0.7}.
        opposite[size_t(i)] = -(opposite[size_t(i + n / 2)] = 0.3f * float(i) - 1.0f);
      }
      const std::vector<float> a = RunKernel(table, 0, 0, order, false, 1.0f, same, false);
      const std::vector<float> b = RunKernel(table, 0, 0, order, false, 1.0f, opposite, false);
      // In the packed real layout, floats 0 and 1 are the first bin and bin n/2. Both are even
      // bins, so the opposite-halves input zeros them.
      EXPECT_EQ(b[0], 0.0f);
      EXPECT_EQ(b[1], 0.0f);
      // Bin k sits at floats 2k and 2k + 1. Odd bins are checked on the repeated input, even bins
      // on the opposite one.
      for (int k = 1; k < n / 2; ++k) {
        const std::vector<float> & zeroed = k % 2 ? a : b;
        EXPECT_EQ(zeroed[size_t(2 * k)], 0.0f) << order << " " << k;
        EXPECT_EQ(zeroed[size_t(2 * k + 1)], 0.0f) << order << " " << k;
      }
      // n complex values of 1 + 1i.
      const std::vector<float> ones(size_t(2 * n), 1.0f);
      for (int inverse : { 0, 1 }) {
        const std::vector<float> c = RunKernel(table, inverse, 1, order, false, 1.0f, ones, false);
        // Unscaled, in either direction, the first point sums all n inputs to n + n i.
        EXPECT_EQ(c[0], float(n));
        EXPECT_EQ(c[1], float(n));
        for (size_t i = 2; i < c.size(); ++i)
          EXPECT_EQ(c[i], 0.0f) << order << " " << i;
      }
    }
    // The unscaled single point keeps a NaN's payload.
    uint32_t bits[2] = { 0x7fa00001u, 0xffc00002u }, out[2] = {};
    float in[2], result[2];
    memcpy(in, bits, sizeof in);
    // The one-point complex inverse copies both floats of its pair.
    table.plain[1][1][0](in, result);
    memcpy(out, result, sizeof out);
    EXPECT_EQ(out[0], bits[0]);
    EXPECT_EQ(out[1], bits[1]);
    // The one-point real forward writes a single float, so only the first word is copied back and
    // checked.
    table.plain[0][0][0](in, result);
    memcpy(out, result, sizeof(float));
    EXPECT_EQ(out[0], bits[0]);
  });
}

// The transforms by order under their names, every copy: the kernel of the
// order from that slot's table, unscaled and scaled, in place too.
TEST(FftSmallKernels, ByOrderUnderTheirNames)
{
  // The named functions take the order as their first argument, unlike the table entries.
  typedef void (*Plain)(int32_t, const float *, float *);
  typedef void (*Scaled)(int32_t, const float *, float *, float);
  struct Named
  {
    int inverse, row;
    Plain plain[6];
    Scaled scaled[6];
  };
// Each row lists the six copies in the order Generic, Sse2, Sse3, Ssse3, Sse41, Avx. They are
// indexed below by slot number, so this order has to line up with the slots of FftOrderTableOf.
#define NAMED_SMALL(direction, kind, inverse, row) \
  { inverse, row, \
    { Fft##kind##direction##Small_Generic, Fft##kind##direction##Small_Sse2, Fft##kind##direction##Small_Sse3, \
      Fft##kind##direction##Small_Ssse3, Fft##kind##direction##Small_Sse41, Fft##kind##direction##Small_Avx }, \
    { Fft##kind##direction##SmallScaled_Generic, Fft##kind##direction##SmallScaled_Sse2, \
      Fft##kind##direction##SmallScaled_Sse3, Fft##kind##direction##SmallScaled_Ssse3, \
      Fft##kind##direction##SmallScaled_Sse41, Fft##kind##direction##SmallScaled_Avx } }
  const Named named[] = { NAMED_SMALL(Forward, Real, 0, 0), NAMED_SMALL(Inverse, Real, 1, 0),
                          NAMED_SMALL(Forward, Cplx, 0, 1), NAMED_SMALL(Inverse, Cplx, 1, 1) };
#undef NAMED_SMALL
  for (int slot = 0; slot < 6; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    const FftOrderTable & table = FftOrderTableOf(slot);
    for (const Named & k : named)
      for (int32_t order = 0; order < 6; ++order) {
        SCOPED_TRACE(testing::Message() << "slot " << slot << " inverse " << k.inverse << " complex " << k.row
                                        << " order " << order);
        const size_t n = size_t(1) << order;
        const std::vector<float> x = RandomFloats(k.row ? 2 * n : n, 70 + order);
        std::vector<float> got(x.size()), inPlace = x;
        // The named copy must match the table entry of the same slot, direction, row and order bit
        // for bit: out of place, in place and scaled.
        k.plain[slot](order, x.data(), got.data());
        EXPECT_EQ(got, RunKernel(table, k.inverse, k.row, order, false, 1.0f, x, false));
        k.plain[slot](order, inPlace.data(), inPlace.data());
        EXPECT_EQ(inPlace, got);
        k.scaled[slot](order, x.data(), got.data(), 0.5f);
        EXPECT_EQ(got, RunKernel(table, k.inverse, k.row, order, true, 0.5f, x, false));
      }
  }
}
