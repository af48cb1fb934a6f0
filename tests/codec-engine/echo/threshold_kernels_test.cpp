// The threshold kernels that no operation calls, in their named copies: the
// stated values, strict comparisons and the magnitude rescaling.
#include "codec-engine/echo/threshold_kernels/threshold_kernels.h"
#include "codec-engine/harness/harness.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

// The real part goes in the low half and the imaginary part in the high half. The uint16_t casts
// stop a negative real part from sign-extending over the imaginary half; Pack(1, 2) is 0x00020001.
int32_t Pack(int16_t re, int16_t im)
{
  return int32_t(uint32_t(uint16_t(re)) | (uint32_t(uint16_t(im)) << 16));
}

// Each row holds one slot's copies. magnitudeF32 is null for slot 1, because no SSE2 copy of it
// exists; the test checks for null before calling it.
struct Copies
{
  int slot;
  void (*magnitudeI16)(int32_t, const int16_t *, int16_t *, int32_t, int32_t);
  void (*magnitudeF64)(double, const double *, double *, int32_t, int32_t);
  void (*gtCplxI16)(const int32_t *, int32_t *, int32_t, int32_t, int32_t);
  void (*ltCplxI16)(const int32_t *, int32_t *, int32_t, int32_t, int32_t);
  void (*ltGtI16)(int16_t *, int32_t, int32_t, int32_t, int32_t, int32_t);
  void (*toLevelF64)(double, double *, int32_t, int32_t);
  void (*magnitudeF32)(float, float *, int32_t, int32_t);
};

#define THRESHOLD_COPY(slot, suffix, f32) \
  { slot, EcThresholdMagnitudeCplxI16Core_##suffix, EcThresholdMagnitudeCplxF64Core_##suffix, \
    EcThresholdGtCplxI16Core_##suffix, EcThresholdLtCplxI16Core_##suffix, EcThresholdLtGtInPlaceI16Core_##suffix, \
    EcThresholdToLevelInPlaceF64Core_##suffix, f32 }

const Copies copies[] = {
  THRESHOLD_COPY(1, Sse2, nullptr),
  THRESHOLD_COPY(2, Sse3, EcThresholdMagnitudeInPlaceCplxF32Core_Sse3),
  THRESHOLD_COPY(3, Ssse3, EcThresholdMagnitudeInPlaceCplxF32Core_Ssse3),
  THRESHOLD_COPY(4, Sse41, EcThresholdMagnitudeInPlaceCplxF32Core_Sse41),
  THRESHOLD_COPY(5, Avx, EcThresholdMagnitudeInPlaceCplxF32Core_Avx),
};

} // namespace

TEST(EcThresholdKernels, StatedValues)
{
  for (const Copies & k : copies) {
    // Slots the host cannot run are skipped, not failed.
    if (!HostRunsSlot(k.slot))
      continue;
    SCOPED_TRACE(k.slot);
    // With selector 1, values whose magnitude is above the level are brought down to it; with
    // selector 0, values below it are brought up. A magnitude equal to the level stays either way.
    // A zero input raised under selector 0 becomes (level, 0). At level 0, selector 1 sends (9,
    // -2) to zero. (3, 4) at level 4 comes out as (2, 3), and (1, 1) at level 32767 comes out as
    // (23170, 23170).
    const struct
    {
      int32_t level, selector;
      int16_t in[2], out[2];
    } cases[] = {
      { 4, 1, { 3, 4 }, { 2, 3 } }, { 5, 1, { 6, 8 }, { 3, 4 } }, { 3, 1, { 5, 0 }, { 3, 0 } },
      { 5, 0, { 3, 0 }, { 5, 0 } }, { 3, 0, { 1, 1 }, { 3, 3 } }, { 7, 0, { 0, 0 }, { 7, 0 } },
      { 32767, 0, { 1, 0 }, { 32767, 0 } }, { 32767, 0, { 1, 1 }, { 23170, 23170 } },
      { 5, 0, { 3, 4 }, { 3, 4 } }, { 5, 1, { -3, -4 }, { -3, -4 } }, { 0, 1, { 9, -2 }, { 0, 0 } },
      { 0, 0, { 9, -2 }, { 9, -2 } },
    };
    for (const auto & c : cases) {
      int16_t out[2];
      // A count of 1 processes one complex pair, two int16 words.
      k.magnitudeI16(c.level, c.in, out, 1, c.selector);
      EXPECT_EQ(out[0], c.out[0]) << c.level << " " << c.in[0] << "," << c.in[1];
      EXPECT_EQ(out[1], c.out[1]) << c.level << " " << c.in[0] << "," << c.in[1];
    }
    // (-32768, -32768): m = 2^31, above every level and below none.
    const int32_t extreme = Pack(-32768, -32768), value = Pack(1, 2);
    int32_t result = 0;
    // The gt kernel writes the packed replacement value in place of an input above the level.
    k.gtCplxI16(&extreme, &result, 1, 32767, value);
    EXPECT_EQ(result, value);
    // result still holds value from the call above, so getting extreme back shows that the lt
    // kernel wrote the unchanged input through.
    k.ltCplxI16(&extreme, &result, 1, 32767, value);
    EXPECT_EQ(result, extreme);

    int16_t words[5] = { -10, -5, 0, 5, 10 };
    // Words below -5 become -100 and words above 5 become 100. -5 and 5 themselves stay, because
    // both comparisons are strict.
    k.ltGtI16(words, 5, -5, -100, 5, 100);
    EXPECT_EQ(words[0], -100);
    EXPECT_EQ(words[1], -5);
    EXPECT_EQ(words[4], 100);
    EXPECT_EQ(words[3], 5);

    double levels[3] = { 1.0, 3.0, 5.0 };
    // Selector 1 caps at the level, so 5.0 becomes 3.0. The second call, with selector 0, floors
    // the already capped array, so 1.0 becomes 3.0.
    k.toLevelF64(3.0, levels, 3, 1);
    EXPECT_EQ(levels[2], 3.0);
    k.toLevelF64(3.0, levels, 3, 0);
    EXPECT_EQ(levels[0], 3.0);

    const double zero[2] = { 0.0, 0.0 };
    double raised[2];
    // As in the int16 cases, a zero input raised to the level lands on the real axis.
    k.magnitudeF64(2.5, zero, raised, 1, 0);
    EXPECT_EQ(raised[0], 2.5);
    EXPECT_EQ(raised[1], 0.0);
    if (k.magnitudeF32) {
      float v[6] = { 3.0f, 4.0f, 0.0f, 0.0f, 0.3f, 0.4f };
      // Selector 0 leaves (3, 4), whose magnitude is 5, raises (0, 0) to (1, 0) and raises (0.3,
      // 0.4), magnitude 0.5, to (0.6, 0.8). The selector-1 call then lowers (3, 4) to (0.6, 0.8).
      // The tolerance absorbs float rounding in the scaling.
      k.magnitudeF32(1.0f, v, 3, 0);
      EXPECT_NEAR(v[0], 3.0f, 1e-5);
      EXPECT_NEAR(v[2], 1.0f, 1e-5);
      EXPECT_NEAR(v[4], 0.6f, 1e-5);
      EXPECT_NEAR(v[5], 0.8f, 1e-5);
      k.magnitudeF32(1.0f, v, 3, 1);
      EXPECT_NEAR(v[0], 0.6f, 1e-5);
      EXPECT_NEAR(v[1], 0.8f, 1e-5);
    }
  }
}

// The second group: clips, magnitude floors keeping the sign, 32-bit
// thresholds and the out-of-place complex-by-real product (SSE2 copy; the
// others share its code).
TEST(EcThresholdKernels, ClipsFloorsAndProducts)
{
  // The NaN in the last lane is expected to come out as the upper clip level, 2.0.
  const float f[4] = { -3.0f, 0.5f, 3.0f, NAN };
  float fo[4];
  const float fl = 2.0f;
  // The float and double clip and floor kernels take their level through a pointer.
  EcClipSymmetricF32Core_Sse2(f, fo, 4, &fl);
  EXPECT_EQ(fo[0], -2.0f);
  EXPECT_EQ(fo[1], 0.5f);
  EXPECT_EQ(fo[2], 2.0f);
  EXPECT_EQ(fo[3], 2.0f);
  const int16_t w[5] = { -32768, -3, 0, 3, 100 };
  int16_t wo[5];
  // Magnitudes below 10 rise to 10 and keep their sign, and zero becomes +10. -32768 and 100 are
  // already at least 10 in magnitude and stay.
  EcThresholdLtAbsI16Core_Sse2(w, wo, 5, 10);
  EXPECT_EQ(wo[0], -32768);
  EXPECT_EQ(wo[1], -10);
  EXPECT_EQ(wo[2], 10);
  EXPECT_EQ(wo[3], 10);
  EXPECT_EQ(wo[4], 100);
  // The symmetric clip maps -32768 to -50 and 100 to 50.
  EcClipSymmetricI16Core_Sse2(w, wo, 5, 50);
  EXPECT_EQ(wo[0], -50);
  EXPECT_EQ(wo[4], 50);
  const double d[3] = { -0.5, 0.25, 7.0 };
  double dout[3];
  const double dl = 1.0;
  EcThresholdLtAbsF64Core_Sse2(d, dout, 3, &dl);
  EXPECT_EQ(dout[0], -1.0);
  EXPECT_EQ(dout[1], 1.0);
  EXPECT_EQ(dout[2], 7.0);
  int32_t ints[4] = { -9, 0, 5, 9 };
  // -9 and 9 move to -100 and 100, while 5, equal to the upper level, stays.
  EcThresholdLtGtInPlaceI32Core_Sse2(ints, 4, -5, -100, 5, 100);
  EXPECT_EQ(ints[0], -100);
  EXPECT_EQ(ints[2], 5);
  EXPECT_EQ(ints[3], 100);
  int32_t zero = 0, floored = 0;
  // Zero is floored to the positive level.
  EcThresholdLtAbsI32Core_Sse2(&zero, &floored, 1, 4);
  EXPECT_EQ(floored, 4);
  const float real[2] = { 2.0f, -1.0f }, complex[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
  float product[4];
  // Each complex pair is multiplied by the real element at its index: (1 + 2i) * 2 = 2 + 4i and (3
  // + 4i) * -1 = -3 - 4i.
  EcMulComplexByRealOutOfPlaceF32Core_Sse2(real, complex, product, 2);
  EXPECT_EQ(product[1], 4.0f);
  EXPECT_EQ(product[2], -3.0f);
  const float c[4] = { 3.0f, 4.0f, 0.1f, 0.1f };
  float co[4];
  EcThresholdGtCplxF32Core_Sse3(c, co, 2, 5.0f, 9.0f, 9.0f);
  EXPECT_EQ(co[0], 3.0f);   // m equal to level^2 stays
  // Against level 1, (3, 4), squared magnitude 25, is not below and stays. (0.1, 0.1), squared
  // magnitude 0.02, is below and is replaced by (9, 8).
  EcThresholdLtCplxF32Core_Sse3(c, co, 2, 1.0f, 9.0f, 8.0f);
  EXPECT_EQ(co[2], 9.0f);
  EXPECT_EQ(co[3], 8.0f);
}

// The remaining threshold kernels by name, every copy: caps and floors,
// values below or above a level (complex data by its squared magnitude),
// both sides at once, symmetric clipping and the complex float magnitude.
TEST(EcThresholdKernels, EveryNamedCoreByTable)
{
  using engine_test::ExpectEveryCopy;
  // The samples include each type's extremes, and huge floating values, so saturation and range
  // edges are checked.
  const std::vector<int16_t> s16 = { -300, -5, 0, 7, 250, -32768, 32767 };
  const std::vector<int32_t> s32 = { -70000, -5, 0, 9, 123456, INT32_MIN, INT32_MAX };
  const std::vector<double> s64 = { -2.5, -0.25, 0.0, 0.75, 3.5, 1e300 };
  const std::vector<float> s32f = { -2.5f, -0.25f, 0.0f, 0.75f, 3.5f, 1e30f };
  // Each map helper applies a scalar model to every sample; the result is the vector that each
  // copy must reproduce.
  auto map16 = [&](auto f) {
    std::vector<int16_t> out(s16.size());
    for (size_t i = 0; i < s16.size(); ++i)
      out[i] = f(s16[i]);
    return out;
  };
  auto map32 = [&](auto f) {
    std::vector<int32_t> out(s32.size());
    for (size_t i = 0; i < s32.size(); ++i)
      out[i] = f(s32[i]);
    return out;
  };
  auto map64 = [&](auto f) {
    std::vector<double> out(s64.size());
    for (size_t i = 0; i < s64.size(); ++i)
      out[i] = f(s64[i]);
    return out;
  };
  auto mapF = [&](auto f) {
    std::vector<float> out(s32f.size());
    for (size_t i = 0; i < s32f.size(); ++i)
      out[i] = f(s32f[i]);
    return out;
  };
  const int32_t n16 = int32_t(s16.size()), n32 = int32_t(s32.size()), n64 = int32_t(s64.size());
  const int32_t nF = int32_t(s32f.size());

  // 16-bit: caps and floors, values below and above.
  for (int32_t selector : { 0, 1 })
    ExpectEveryCopy({ SIMD_COPIES(EcThresholdToLevelI16Core) },
                    map16([&](int16_t x) { return int16_t(selector ? std::min<int>(x, 100) : std::max<int>(x, 100)); }),
                    [&](auto core) {
                      std::vector<int16_t> out(s16.size());
                      // Level 100: selector 1 caps (min), selector 0 floors (max), so -32768 rises
                      // to 100 under selector 0.
                      core(100, s16.data(), out.data(), n16, selector);
                      return out;
                    });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtI16Core) }, map16([](int16_t x) { return int16_t(x < 0 ? 77 : x); }),
                  [&](auto core) {
                    std::vector<int16_t> out(s16.size());
                    // Only negative words become 77; zero is not below the level 0 and stays.
                    core(s16.data(), out.data(), n16, 0, 77);
                    return out;
                  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdGtI16Core) }, map16([](int16_t x) { return int16_t(x > 7 ? -1 : x); }),
                  [&](auto core) {
                    std::vector<int16_t> out(s16.size());
                    // Words above 7 become -1; 7 itself stays.
                    core(s16.data(), out.data(), n16, 7, -1);
                    return out;
                  });

  // 32-bit: floors and caps, out of place and in place, symmetric clips.
  const auto raised = map32([](int32_t x) { return std::max(x, int32_t(9)); });
  const auto capped = map32([](int32_t x) { return std::min(x, int32_t(9)); });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtToLevelI32Core) }, raised, [&](auto core) {
    std::vector<int32_t> out(s32.size());
    core(s32.data(), out.data(), n32, 9);
    return out;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtToLevelInPlaceI32Core) }, raised, [&](auto core) {
    // The in-place cores work on a fresh copy of the samples, so every copy starts from the same
    // input.
    std::vector<int32_t> p = s32;
    core(p.data(), n32, 9);
    return p;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdGtToLevelI32Core) }, capped, [&](auto core) {
    std::vector<int32_t> out(s32.size());
    core(s32.data(), out.data(), n32, 9);
    return out;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdGtToLevelInPlaceI32Core) }, capped, [&](auto core) {
    std::vector<int32_t> p = s32;
    core(p.data(), n32, 9);
    return p;
  });
  // INT32_MIN must come out as -1000 and INT32_MAX as 1000.
  ExpectEveryCopy({ SIMD_COPIES(EcClipSymmetricI32Core) },
                  map32([](int32_t x) { return std::max(-1000, std::min(x, 1000)); }), [&](auto core) {
                    std::vector<int32_t> out(s32.size());
                    core(s32.data(), out.data(), n32, 1000);
                    return out;
                  });

  // Doubles: below and above, out of place and in place, clipping.
  const auto below = map64([](double x) { return x < 0.5 ? -9.0 : x; });
  const auto above = map64([](double x) { return x > 0.5 ? 9.0 : x; });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtF64Core) }, below, [&](auto core) {
    std::vector<double> out(s64.size());
    core(s64.data(), out.data(), n64, 0.5, -9.0);
    return out;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtInPlaceF64Core) }, below, [&](auto core) {
    std::vector<double> p = s64;
    core(p.data(), n64, 0.5, -9.0);
    return p;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdGtInPlaceF64Core) }, above, [&](auto core) {
    std::vector<double> p = s64;
    core(p.data(), n64, 0.5, 9.0);
    return p;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtGtOutOfPlaceF64Core) },
                  map64([](double x) { return x < -1.0 ? -1.0 : x > 1.0 ? 2.0 : x; }), [&](auto core) {
                    std::vector<double> out(s64.size());
                    // The arguments are the lower level and its replacement, then the upper level
                    // and its replacement. -2.5 becomes -1.0, 3.5 and 1e300 become 2.0, and -1.0
                    // and 1.0 would stay.
                    core(s64.data(), out.data(), n64, -1.0, -1.0, 1.0, 2.0);
                    return out;
                  });
  const double clipLevel = 1.5;
  ExpectEveryCopy({ SIMD_COPIES(EcClipSymmetricF64Core) },
                  map64([](double x) { return std::max(-1.5, std::min(x, 1.5)); }), [&](auto core) {
                    std::vector<double> out(s64.size());
                    core(s64.data(), out.data(), n64, &clipLevel);
                    return out;
                  });

  // Floats: both sides, caps and floors out of place and in place.
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtGtOutOfPlaceF32Core) },
                  mapF([](float x) { return x < -1.0f ? -1.0f : x > 1.0f ? 2.0f : x; }), [&](auto core) {
                    std::vector<float> out(s32f.size());
                    core(s32f.data(), out.data(), nF, -1.0f, -1.0f, 1.0f, 2.0f);
                    return out;
                  });
  // Mode 1 caps at 0.5 and mode 0 floors at 0.5. These cores are listed from slot 2 up only, with
  // no slot-1 copy.
  for (int32_t mode : { 0, 1 }) {
    const auto expected = mapF([&](float x) { return mode ? std::min(x, 0.5f) : std::max(x, 0.5f); });
    ExpectEveryCopy({ NAMED_COPY(2, EcThresholdToLevelF32Core_Sse3), UPPER_COPIES(EcThresholdToLevelF32Core) }, expected, [&](auto core) {
      std::vector<float> out(s32f.size());
      core(0.5f, s32f.data(), out.data(), nF, mode);
      return out;
    });
    ExpectEveryCopy({ NAMED_COPY(2, EcThresholdToLevelInPlaceF32Core_Sse3), UPPER_COPIES(EcThresholdToLevelInPlaceF32Core) }, expected, [&](auto core) {
      std::vector<float> p = s32f;
      core(0.5f, p.data(), nF, mode);
      return p;
    });
  }

  // Complex doubles by the squared magnitude against level^2 = 4.
  const std::vector<double> z = { 1.0, 1.0, 3.0, 0.0, 0.0, -1.5, -2.0, 2.0, 0.0, 0.0 };
  const int32_t nz = int32_t(z.size() / 2);
  auto complexMap = [&](bool lt, bool replace) {
    std::vector<double> out = z;
    for (size_t i = 0; i < z.size(); i += 2) {
      const double m = z[i] * z[i] + z[i + 1] * z[i + 1];
      // The comparisons are strict, as in the kernels. Every call below uses the replacement (5,
      // -5).
      if (lt ? m < 4.0 : m > 4.0) {
        out[i] = replace ? 5.0 : out[i];
        out[i + 1] = replace ? -5.0 : out[i + 1];
      }
    }
    return out;
  };
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtCplxF64Core) }, complexMap(true, true), [&](auto core) {
    std::vector<double> out(z.size());
    // The arguments after the count are the level, then the real and imaginary parts of the
    // replacement.
    core(z.data(), out.data(), nz, 2.0, 5.0, -5.0);
    return out;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdLtInPlaceCplxF64Core) }, complexMap(true, true), [&](auto core) {
    std::vector<double> p = z;
    core(p.data(), nz, 2.0, 5.0, -5.0);
    return p;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdGtCplxF64Core) }, complexMap(false, true), [&](auto core) {
    std::vector<double> out(z.size());
    core(z.data(), out.data(), nz, 2.0, 5.0, -5.0);
    return out;
  });
  ExpectEveryCopy({ SIMD_COPIES(EcThresholdGtInPlaceCplxF64Core) }, complexMap(false, true), [&](auto core) {
    std::vector<double> p = z;
    core(p.data(), nz, 2.0, 5.0, -5.0);
    return p;
  });

  // Complex floats rescaled to the level along their direction: above it
  // (selector 1) lowered, below it (selector 0) raised.
  const std::vector<float> zf = { 3.0f, 4.0f, 0.3f, 0.4f, 1.0f, 0.0f };
  for (int32_t selector : { 0, 1 })
    ExpectEveryCopy({ NAMED_COPY(2, EcThresholdMagnitudeCplxF32Core_Sse3), UPPER_COPIES(EcThresholdMagnitudeCplxF32Core) }, true, [&](auto core) {
      std::vector<float> out(zf.size());
      core(1.0f, zf.data(), out.data(), 3, selector);
      bool ok = true;
      for (size_t i = 0; i < zf.size(); i += 2) {
        const double m = std::hypot(double(zf[i]), double(zf[i + 1]));
        const bool moved = selector ? m > 1.0 : m < 1.0;
        // With level 1, a moved pair is scaled by level / m = 1 / m. (3, 4) thus goes to (0.6,
        // 0.8) under selector 1, and (0.3, 0.4) goes to (0.6, 0.8) under selector 0.
        const double scale = moved ? 1.0 / m : 1.0;
        ok = ok && std::fabs(out[i] - zf[i] * scale) < 1e-5 && std::fabs(out[i + 1] - zf[i + 1] * scale) < 1e-5;
      }
      return ok;
    });
}
