// The real transforms in Pack layout, the Pack spectrum product and the float
// reversal.
#include "codec-engine/core/status.h"
#include "codec-engine/fft/fft_support.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/realfft/pack_product.h"
#include "codec-engine/realfft/real_ccs.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

using namespace engine_test;

namespace {

// A specification built by the running slot's entries.
struct PackSpec
{
  // Builds the specification with the copies of the slot the test is running in, letting initAlloc
  // allocate the memory; a failed build is recorded as a test failure and leaves spec null.
  PackSpec(int32_t order, int32_t flag)
  {
    EXPECT_EQ(CopiesOf(ReadCpuSlot()).initAlloc(&spec, order, flag, 0), EngineOk);
  }
  // Releases whatever initAlloc produced, so the specification lasts as long as the enclosing
  // block.
  ~PackSpec()
  {
    FftRealFree(spec);
  }
  FftRealSpec * spec = nullptr;
};

// The reference spectrum of n reals in Pack layout.
std::vector<double> PackReference(const std::vector<float> & x)
{
  // Pack layout for even n: X[0] real, then X[k] real and imaginary for k = 1 .. n/2 - 1, then
  // X[n/2] real, n reals in all. The imaginary parts of X[0] and X[n/2] are zero for real input
  // and are dropped. For x = {1, 2, 3, 4}: X[0] = 10, X[1] = -2 + 2i and X[2] = -2, giving {10,
  // -2, 2, -2}.
  const size_t n = x.size();
  const std::vector<Cd> spectrum = ReferenceTransform(std::vector<Cd>(x.begin(), x.end()), Forward);
  std::vector<double> pack(n);
  pack[0] = spectrum[0].real();
  for (size_t k = 1; 2 * k < n; ++k) {
    pack[2 * k - 1] = spectrum[k].real();
    pack[2 * k] = spectrum[k].imag();
  }
  // A single real (n = 1) has only X[0], which is already stored.
  if (n > 1)
    pack[n - 1] = spectrum[n / 2].real();
  return pack;
}

// Relative L2 distance: sqrt(sum (actual - expected)^2 / sum expected^2) over expected.size()
// entries, so actual must be at least that long. An all-zero expected divides by 1, which makes
// this the absolute error.
double Distance(const std::vector<float> & actual, const std::vector<double> & expected)
{
  double error = 0, norm = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    error += (actual[i] - expected[i]) * (actual[i] - expected[i]);
    norm += expected[i] * expected[i];
  }
  return sqrt(error / (norm > 0 ? norm : 1));
}

} // namespace

TEST(FftPack, SmallCases)
{
  ForEachSlot([](int) {
    {
      // Order 2 (n = 4): the spectrum of {1, 2, 3, 4} is {10, -2, 2, -2}. These small integers are
      // held exactly, so plain equality is used. The unscaled inverse returns 4 times the input,
      // and the inverse-scaled one divides by n to restore it.
      PackSpec none(2, FftScaleNone), inverse(2, FftScaleInverse);
      const float x[4] = { 1, 2, 3, 4 };
      float y[4], z[4];
      ASSERT_EQ(Checked([&] { return FftRealForwardPack(x, y, none.spec, nullptr); }), EngineOk);
      EXPECT_EQ(std::vector<float>(y, y + 4), std::vector<float>({ 10, -2, 2, -2 }));
      ASSERT_EQ(FftRealInversePack(y, z, none.spec, nullptr), EngineOk);
      EXPECT_EQ(std::vector<float>(z, z + 4), std::vector<float>({ 4, 8, 12, 16 }));
      ASSERT_EQ(FftRealInversePack(y, z, inverse.spec, nullptr), EngineOk);
      EXPECT_EQ(std::vector<float>(z, z + 4), std::vector<float>({ 1, 2, 3, 4 }));
    }
    // Order 1 in place: {3, 5} gives X[0] = 3 + 5 = 8 and X[1] = 3 - 5 = -2, both real. Order 0
    // with forward scaling holds one real, scaled by 1/1, so it stays 7.
    PackSpec one(1, FftScaleNone), single(0, FftScaleForward);
    float pair[2] = { 3, 5 }, value = 7;
    ASSERT_EQ(FftRealForwardPack(pair, pair, one.spec, nullptr), EngineOk);
    EXPECT_EQ(pair[0], 8);
    EXPECT_EQ(pair[1], -2);
    ASSERT_EQ(FftRealForwardPack(&value, &value, single.spec, nullptr), EngineOk);
    EXPECT_EQ(value, 7);
  });
}

// Every slot, orders through its kernels, passes and large orders: the
// reference within the log2 n bound, in place equal to out of place with the
// source unchanged, the inverse with 1/N the input, flag 8 n times the input.
TEST(FftPack, EveryOrderAgainstTheReference)
{
  ForEachSlot([](int slot) {
    // The largest order grows with the slot: 12 in slot 0, 17 in slot 1, 18 in slot 2 and 19 from
    // slot 3 on.
    const int32_t large = slot == 0 ? 12 : slot == 1 ? 17 : slot == 2 ? 18 : 19;
    for (int32_t order : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 13, large }) {
      SCOPED_TRACE(order);
      const size_t n = size_t(1) << order;
      const std::vector<float> x = RandomFloats(n, 11 + order);
      // Order 0 takes the bound of order 1, since log2 1 is 0.
      const double bound = TransformBound(order > 0 ? order : 1);
      // FftScaleInverse leaves the forward unscaled, so it is compared with the unscaled
      // reference, and its inverse divides by n. FftScaleNone's inverse returns n times the input.
      PackSpec scaled(order, FftScaleInverse), plain(order, FftScaleNone);
      std::vector<float> src = x, out(n), back(n);
      ASSERT_EQ(FftRealForwardPack(src.data(), out.data(), scaled.spec, nullptr), EngineOk);
      // The out-of-place forward must not write its source.
      EXPECT_EQ(src, x);
      EXPECT_LE(Distance(out, PackReference(x)), bound);
      std::vector<float> inPlace = x;
      ASSERT_EQ(FftRealForwardPack(inPlace.data(), inPlace.data(), scaled.spec, nullptr), EngineOk);
      // In place must give the same bits as out of place, not merely close values.
      EXPECT_EQ(inPlace, out);
      const std::vector<float> spectrum = out;
      ASSERT_EQ(FftRealInversePack(out.data(), back.data(), scaled.spec, nullptr), EngineOk);
      // The inverse also leaves its source spectrum untouched.
      EXPECT_EQ(out, spectrum);
      // The rounding of two transforms adds up, hence twice the bound.
      EXPECT_LE(Distance(back, std::vector<double>(x.begin(), x.end())), 2 * bound);
      ASSERT_EQ(FftRealInversePack(inPlace.data(), inPlace.data(), scaled.spec, nullptr), EngineOk);
      EXPECT_EQ(inPlace, back);
      // The unscaled inverse of the same spectrum: back should be n times x, for example 8x at
      // order 3.
      ASSERT_EQ(FftRealInversePack(spectrum.data(), back.data(), plain.spec, nullptr), EngineOk);
      std::vector<double> times(x.begin(), x.end());
      for (double & value : times)
        value *= double(n);
      EXPECT_LE(Distance(back, times), 2 * bound);
    }
  });
}

TEST(FftPack, StatusesLeaveTheDestination)
{
  ForEachSlot([](int slot) {
    FftRealSpec * spec = nullptr;
    // Order 7, so each buffer holds 128 reals.
    ASSERT_EQ(CopiesOf(slot).initAlloc(&spec, 7, FftScaleInverse, 0), EngineOk);
    std::vector<float> src(128, 1.0f), dst(128, -3.0f);
    // Each missing pointer, whether specification, source or destination, yields
    // EngineNullPointer.
    EXPECT_EQ(FftRealForwardPack(src.data(), dst.data(), nullptr, nullptr), EngineNullPointer);
    EXPECT_EQ(FftRealForwardPack(nullptr, dst.data(), spec, nullptr), EngineNullPointer);
    EXPECT_EQ(FftRealInversePack(src.data(), nullptr, spec, nullptr), EngineNullPointer);
    ASSERT_EQ(FftRealFree(spec), EngineOk);
    // After FftRealFree the tag no longer matches. EngineBadTag is reported even with a null
    // source, so the tag is examined before the source pointer.
    EXPECT_EQ(FftRealForwardPack(nullptr, dst.data(), spec, nullptr), EngineBadTag);
    EXPECT_EQ(FftRealInversePack(src.data(), dst.data(), spec, nullptr), EngineBadTag);
    // No failing call writes any destination element.
    EXPECT_EQ(dst, std::vector<float>(128, -3.0f));
  });
}

TEST(PackProduct, LayoutsAndRounding)
{
  // The five copies share one signature (source a, in-out b, length) and run on the same inputs.
  int32_t (*const copies[])(const float *, float *, int32_t) = {
    MulPackConjF32_Generic, MulPackConjF32_Sse2, MulPackConjF32_Sse3, MulPackConjF32_Ssse3, MulPackConjF32_Sse41
  };
  for (int32_t len : { 1, 2, 3, 4, 5, 8, 33, 64 }) {
    SCOPED_TRACE(len);
    const std::vector<float> a = RandomFloats(size_t(len), 3), b = RandomFloats(size_t(len), 4);
    std::vector<std::vector<float>> results;
    for (auto copy : copies) {
      // out starts as b and receives the product, so b's buffer is both an input and the output.
      std::vector<float> out = b;
      ASSERT_EQ(copy(a.data(), out.data(), len), EngineOk);
      results.push_back(out);
    }
    const std::vector<float> & generic = results[0];
    // Element 0 is real and is multiplied plainly; for even len the last element is real too.
    EXPECT_EQ(generic[0], a[0] * b[0]);
    if (len % 2 == 0) {
      EXPECT_EQ(generic[size_t(len - 1)], a[size_t(len - 1)] * b[size_t(len - 1)]);
    }
    // Complex pairs sit at 2k - 1 and 2k. len 5 has two pairs, at 1 .. 4; len 8 has three, at 1 ..
    // 6, with element 7 real.
    const int32_t pairs = len % 2 == 1 ? (len - 1) / 2 : (len - 2) / 2;
    for (int32_t k = 1; k <= pairs; ++k) {
      // This is a times the conjugate of b: re = ar br + ai bi and im = ai br - ar bi. The generic
      // copy must equal these sums computed in double and rounded once to float.
      const double re = double(a[size_t(2 * k - 1)]) * b[size_t(2 * k - 1)] + double(a[size_t(2 * k)]) * b[size_t(2 * k)];
      const double im = double(a[size_t(2 * k)]) * b[size_t(2 * k - 1)] - double(a[size_t(2 * k - 1)]) * b[size_t(2 * k)];
      EXPECT_EQ(generic[size_t(2 * k - 1)], float(re));
      EXPECT_EQ(generic[size_t(2 * k)], float(im));
      // Each product and the sum rounded: within an ulp of the larger
      // product's size.
      const float * simd = results[1].data();
      const double ar = a[size_t(2 * k - 1)], ai = a[size_t(2 * k)], br = b[size_t(2 * k - 1)], bi = b[size_t(2 * k)];
      EXPECT_NEAR(simd[2 * k - 1], re, (fabs(ar * br) + fabs(ai * bi)) * ldexp(1.0, -23));
      EXPECT_NEAR(simd[2 * k], im, (fabs(ai * br) + fabs(ar * bi)) * ldexp(1.0, -23));
    }
    // Every other SIMD copy agrees bit for bit with the SSE2 one.
    for (size_t c = 2; c < results.size(); ++c)
      EXPECT_EQ(results[c], results[1]);
    // One buffer twice: the power spectrum, imaginary parts exactly 0.
    for (auto copy : copies) {
      // With a as both inputs, im = ai ar - ar ai. The two float products round identically, so
      // the difference is exactly zero in every copy.
      std::vector<float> power = a;
      ASSERT_EQ(copy(power.data(), power.data(), len), EngineOk);
      for (int32_t k = 1; k <= pairs; ++k)
        EXPECT_EQ(power[size_t(2 * k)], 0.0f);
    }
  }
  float value = 2;
  for (auto copy : copies) {
    // A null pointer is reported before the length is examined. A zero length is EngineBadLength
    // and leaves the data as it was.
    EXPECT_EQ(copy(nullptr, &value, 0), EngineNullPointer);
    EXPECT_EQ(copy(&value, nullptr, 1), EngineNullPointer);
    EXPECT_EQ(copy(&value, &value, 0), EngineBadLength);
    EXPECT_EQ(value, 2);
  }
}

// Exact reversal at every offset within 16 bytes and every length around the
// block sizes, bit patterns (NaN payloads, -0) kept.
TEST(PackProduct, FlipReversesBitPatterns)
{
  int32_t (*const copies[])(float *, int32_t) = { FlipF32_Generic, FlipF32_Sse2, FlipF32_Sse3,
                                                   FlipF32_Ssse3,   FlipF32_Sse41, FlipF32_Avx };
  for (auto copy : copies)
    for (size_t offset : { size_t(0), size_t(4), size_t(8), size_t(12) })
      for (int32_t len = 1; len <= 45; ++len) {
        // Offsets 0 to 12 in steps of 4 put the first float at each 4-byte position within 16
        // bytes.
        AlignedBytes bytes(4 * size_t(len), offset);
        uint32_t * bits = reinterpret_cast<uint32_t *>(bytes.data());
        for (int32_t i = 0; i < len; ++i)
          bits[i] = 0x7FC00001u + uint32_t(i) * 0x101u;
        bits[0] = 0x80000000u;
        std::vector<uint32_t> expected(bits, bits + len);
        std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(copy(bytes.floats(), len), EngineOk);
        EXPECT_EQ(std::vector<uint32_t>(bits, bits + len), expected) << len << " at " << offset;
      }
  float value = 1;
  for (auto copy : copies) {
    // Null is checked before the length; zero and negative lengths are both EngineBadLength.
    EXPECT_EQ(copy(nullptr, 0), EngineNullPointer);
    EXPECT_EQ(copy(&value, 0), EngineBadLength);
    EXPECT_EQ(copy(&value, -1), EngineBadLength);
  }
}
