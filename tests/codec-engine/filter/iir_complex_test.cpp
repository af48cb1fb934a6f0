// The complex IIR working routines. Nothing in the engine builds their
// records, so the tests lay them out by hand: taps, delays, the step table,
// the broadcast taps and the block feedback matrix.
#include "codec-engine/harness/harness.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/filter/iir/iir_cores.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <complex>
#include <vector>

using namespace engine_test;

namespace {

// Complex values in double, used for the reference recursions and for building the tables; the
// records store them as floats.
typedef std::complex<double> Z;

// Builds a six-entry table of a routine's copies indexed by slot, with slot 0 null, so ForEachSlot
// over slots 1 to 5 picks one copy each; decltype of the Sse2 copy makes every copy share its
// signature.
#define CPLX_COPIES(name) \
  const decltype(&name##_Sse2) name##Copies[6] = { nullptr, name##_Sse2, name##_Sse3, name##_Ssse3, name##_Sse41, \
                                                   name##_Avx }

CPLX_COPIES(IirOrderNStepCplxF32);
CPLX_COPIES(IirBiquadStepCplxF32);
CPLX_COPIES(IirOrderNFeedForwardCplxF32);
CPLX_COPIES(IirOrderNFeedBackCplxF32);
CPLX_COPIES(IirOrderNStepCplxI16);
CPLX_COPIES(IirOrderNStepCplxI16WithCplxF32);
CPLX_COPIES(IirBiquadStepCplxI16);
CPLX_COPIES(IirOrderNFeedForwardCplxI16);
CPLX_COPIES(IirOrderNFeedBackCplxI16);

// Zeroed floats on a 16-byte boundary.
class AlignedFloats
{
  public:
    // Four spare floats (16 bytes) let get() round the data pointer up to a 16-byte boundary and
    // still have count floats inside the vector, which value-initializes them to zero.
    explicit AlignedFloats(size_t count) : storage(count + 4, 0.0f) { }

    float * get()
    {
      // Adds 15 and clears the low four bits, e.g. data at an address ending 0x04 moves to the
      // next 0x10, skipping three floats of the four spare.
      return reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
    }

  private:
    std::vector<float> storage;
};

// Rows of a coefficient c for two outputs side by side: (c.re, c.im) times
// u.re and (-c.im, c.re) times u.im.
void PutRows(float * real, float * imaginary, Z c)
{
  // For u = (u.re, u.im), u.re times the real row plus u.im times the imaginary row gives c*u;
  // e.g. c = i gives rows (0, 1) and (-1, 0), so u = 1 maps to (0, 1).
  real[0] = static_cast<float>(c.real());
  real[1] = static_cast<float>(c.imag());
  imaginary[0] = static_cast<float>(-c.imag());
  imaginary[1] = static_cast<float>(c.real());
}

// A complex "10II"-style record of order n with taps b0 .. bn, a1 .. an.
class CplxOrderNRecord
{
  public:
    // n comes from b (n + 1 taps), and a must hold at least n values, a1 .. an; the buffers hold
    // 2n + 1 complex taps, n + 2 complex delays, 16 floats per pair of taps after 4 for b0, 8
    // floats per broadcast tap and 16 per feedback block for n + 1 blocks.
    CplxOrderNRecord(const std::vector<Z> & b, const std::vector<Z> & a)
      : n(static_cast<int32_t>(b.size()) - 1), taps(2 * (2 * n + 1)), delays(2 * (n + 2)),
        stepTable(4 + 16 * ((n + 1) / 2) + 16), broadcast(8 * (n + 1)), feedback(16 * (n + 1))
    {
      record.order = n;
      record.taps = taps.get();
      record.delayLine = delays.get();
      record.sectionTaps = stepTable.get();
      record.tapsBroadcast = broadcast.get();
      record.blockFeedback = feedback.get();
      // b0 .. bn fill complex slots 0 .. n and a1 .. an follow at slots n + 1 .. 2n.
      for (int32_t j = 0; j <= n; ++j) {
        taps.get()[2 * j] = static_cast<float>(b[j].real());
        taps.get()[2 * j + 1] = static_cast<float>(b[j].imag());
      }
      for (int32_t j = 1; j <= n; ++j) {
        taps.get()[2 * (n + j)] = static_cast<float>(a[j - 1].real());
        taps.get()[2 * (n + j) + 1] = static_cast<float>(a[j - 1].imag());
      }
      // Both read the taps back from the float array so every table is built from float-rounded
      // values; bAt is zero past n, which pads the last pair of an odd order, and cAt is the
      // negated a_j, zero outside 1 .. n.
      auto bAt = [&](int32_t j) { return j <= n ? Z(taps.get()[2 * j], taps.get()[2 * j + 1]) : Z(); };
      auto cAt = [&](int32_t j) {
        return j >= 1 && j <= n ? -Z(taps.get()[2 * (n + j)], taps.get()[2 * (n + j) + 1]) : Z();
      };
      float * t = stepTable.get();
      const Z b0 = bAt(0);
      // b0 is laid out as (re, re, -im, im).
      const float first[4] = { float(b0.real()), float(b0.real()), float(-b0.imag()), float(b0.imag()) };
      memcpy(t, first, sizeof first);
      // Each pair of taps k + 1, k + 2 takes 16 floats from offset 4 + 8k: real parts doubled at
      // 0..3, (-im, im) per tap at 4..7, then the c rows as real rows at 8..11 and imaginary rows
      // at 12..15; order 3 fills pairs at offsets 4 and 20, the second with a zero fourth tap.
      for (int32_t k = 0; k < n; k += 2) {
        float * rows = t + 4 + 8 * k;
        for (int h = 0; h < 2; ++h) {
          const Z bk = bAt(k + 1 + h);
          rows[2 * h] = rows[2 * h + 1] = static_cast<float>(bk.real());
          rows[4 + 2 * h] = static_cast<float>(-bk.imag());
          rows[5 + 2 * h] = static_cast<float>(bk.imag());
          PutRows(rows + 8 + 2 * h, rows + 12 + 2 * h, cAt(k + 1 + h));
        }
      }
      // Each tap takes 8 floats: four copies of its real part, then (-im, im, -im, im), since l =
      // 0 and 2 take -im.
      for (int32_t j = 0; j <= n; ++j) {
        const Z bj = bAt(j);
        for (int l = 0; l < 4; ++l) {
          broadcast.get()[8 * j + l] = static_cast<float>(bj.real());
          broadcast.get()[8 * j + 4 + l] = static_cast<float>(l % 2 ? bj.imag() : -bj.imag());
        }
      }
      // h(0) = 1, h(m) = sum c(j) h(m - j); g(L, m) = sum h(j) c(L + m - j).
      Z h[4];
      // The first four impulse-response samples of the feedback alone: h(0) = 1, h(1) = c1, h(2) =
      // c1 h(1) + c2; for the first filter c1 is about 0.6 - 0.3i, so h(2) is about 0.27 - 0.36i.
      for (int m = 0; m < 4; ++m) {
        h[m] = m == 0 ? Z(1.0) : Z();
        for (int j = 1; j <= m; ++j)
          h[m] += cAt(j) * h[m - j];
      }
      // One block is 16 floats for four complex weights: half 0 holds w[0], w[1] and half 1 holds
      // w[2], w[3], each half as four real-row floats then four imaginary-row floats.
      auto putBlock = [&](int32_t block, const Z * w) {
        float * f = feedback.get() + 16 * block;
        for (int half = 0; half < 2; ++half)
          for (int o = 0; o < 2; ++o)
            PutRows(f + 8 * half + 2 * o, f + 8 * half + 4 + 2 * o, w[2 * half + o]);
      };
      // Block L - 1 holds g(L, m), the weight that the output L places before a run of four has on
      // each of its four outputs once the recursion inside the run is folded in; cAt drops the
      // terms past n.
      for (int32_t L = 1; L <= n; ++L) {
        Z g[4];
        for (int m = 0; m < 4; ++m)
          for (int j = 0; j <= m; ++j)
            g[m] += h[j] * cAt(L + m - j);
        putBlock(L - 1, g);
      }
      // The last block, index n, holds h itself, the weights of the four inputs of a run; Impulse
      // reads it back.
      putBlock(n, h);
    }

    IirState * state() { return &record; }
    IirCplxF32 * delayLine() { return reinterpret_cast<IirCplxF32 *>(delays.get()); }
    Z Impulse(int m)
    {
      // m runs 0 to 3: half m / 2 and pair m % 2 of the real-row part, whose first two floats are
      // (h.re, h.im); m = 3 reads offset 16n + 10.
      const float * f = feedback.get() + 16 * n + 8 * (m / 2) + 2 * (m % 2);
      return Z(f[0], f[1]);
    }

  private:
    int32_t n;
    AlignedFloats taps, delays, stepTable, broadcast, feedback;
    // Zero-initialized so every field the constructor does not set stays zero.
    IirState record = {};
};

// A complex section cascade: taps b0, b1, b2, a1, a2 per section, two
// delays each, and the step table of 20 floats per section.
class CplxCascadeRecord
{
  public:
    // Each section must hold five complex values, b0, b1, b2, a1, a2; order is set to two per
    // section.
    explicit CplxCascadeRecord(const std::vector<std::vector<Z>> & sections)
      : m(static_cast<int32_t>(sections.size())), taps(10 * m), delays(4 * m), stepTable(20 * m)
    {
      record.sectionCount = m;
      record.order = 2 * m;
      record.taps = taps.get();
      record.delayLine = delays.get();
      record.sectionTaps = stepTable.get();
      for (int32_t s = 0; s < m; ++s) {
        for (int j = 0; j < 5; ++j) {
          taps.get()[10 * s + 2 * j] = static_cast<float>(sections[s][j].real());
          taps.get()[10 * s + 2 * j + 1] = static_cast<float>(sections[s][j].imag());
        }
        const float * tp = taps.get() + 10 * s;
        float * t = stepTable.get() + 20 * s;
        // Unlike the order-n record, b0 is laid out here as (re, im, -im, re).
        const float first[4] = { tp[0], tp[1], -tp[1], tp[0] };
        memcpy(t, first, sizeof first);
        // After the 4 floats of b0, rows for b1 and b2 take 4..11 (real rows at 4 and 6, imaginary
        // rows at 8 and 10) and the negated a1, a2 take 12..19, 20 floats in all.
        for (int h = 0; h < 2; ++h) {
          const Z bk(tp[2 + 2 * h], tp[3 + 2 * h]);
          PutRows(t + 4 + 2 * h, t + 8 + 2 * h, bk);
          PutRows(t + 12 + 2 * h, t + 16 + 2 * h, -Z(tp[6 + 2 * h], tp[7 + 2 * h]));
        }
      }
    }

    IirState * state() { return &record; }

  private:
    int32_t m;
    AlignedFloats taps, delays, stepTable;
    IirState record = {};
};

std::vector<Z> Values(size_t count, uint32_t seed, double scale)
{
  // The imaginary parts use seed + 1000 so they differ from the real parts; each part is rounded
  // to float so ToCplx passes the same value the reference uses.
  const std::vector<float> re = Noise(count, seed), im = Noise(count, seed + 1000);
  std::vector<Z> values(count);
  for (size_t i = 0; i < count; ++i)
    values[i] = Z(static_cast<float>(re[i] * scale), static_cast<float>(im[i] * scale));
  return values;
}

IirCplxF32 ToCplx(Z z)
{
  return IirCplxF32{ static_cast<float>(z.real()), static_cast<float>(z.imag()) };
}

// The transposed-form recursion in double: y[k] = sum b_j x[k-j] - sum a_j y[k-j].
std::vector<Z> Reference(const std::vector<Z> & b, const std::vector<Z> & a, const std::vector<Z> & x)
{
  // Inputs before the start and the starting state count as zero; taps are rounded to float first
  // so the double recursion runs on the same coefficients as the records.
  std::vector<Z> y(x.size());
  for (size_t k = 0; k < x.size(); ++k) {
    Z sum;
    for (size_t j = 0; j < b.size() && j <= k; ++j)
      sum += Z(float(b[j].real()), float(b[j].imag())) * x[k - j];
    for (size_t j = 1; j <= a.size() && j <= k; ++j)
      sum -= Z(float(a[j - 1].real()), float(a[j - 1].imag())) * y[k - j];
    y[k] = sum;
  }
  return y;
}

void ExpectNear(IirCplxF32 got, Z want, double tolerance, const char * what, size_t k)
{
  EXPECT_NEAR(got.re, want.real(), tolerance) << what << " " << k;
  EXPECT_NEAR(got.im, want.imag(), tolerance) << what << " " << k;
}

// Stable filters: b0 .. bn and a1 .. an of orders 1 to 5.
struct Filter
{
  std::vector<Z> b, a;
};

// Orders 1 to 5, one filter each; every a holds one fewer value than its b.
const std::vector<Filter> filters = {
  { { Z(0.5, 0.25), Z(0.3, -0.1) }, { Z(-0.6, 0.3) } },
  { { Z(0.4, 0.1), Z(-0.2, 0.3), Z(0.1, 0.05) }, { Z(-0.5, 0.2), Z(0.1, -0.15) } },
  { { Z(0.3, -0.2), Z(0.2, 0.1), Z(-0.1, 0.2), Z(0.05, 0.05) }, { Z(-0.4, 0.1), Z(0.2, 0.1), Z(-0.05, 0.02) } },
  { { Z(0.3, -0.2), Z(0.2, 0.1), Z(-0.1, 0.2), Z(0.05, 0.05), Z(0.02, -0.01) },
    { Z(-0.4, 0.1), Z(0.2, 0.1), Z(-0.05, 0.02), Z(0.01, 0.02) } },
  { { Z(0.2, 0.1), Z(0.1, -0.1), Z(-0.1, 0.05), Z(0.05, 0.02), Z(0.02, -0.03), Z(0.01, 0.01) },
    { Z(-0.3, 0.2), Z(0.1, -0.1), Z(0.05, 0.05), Z(-0.02, 0.01), Z(0.01, 0.0) } },
};

} // namespace

TEST(IirComplex, StepsFollowTheRecursionOnBothSidesOfTheTableOrder)
{
  const std::vector<Z> x = Values(60, 1, 1.0);
  // Each slot gets a fresh record per filter, so the delays start at zero as in Reference.
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (const Filter & f : filters) {
      CplxOrderNRecord record(f.b, f.a);
      const std::vector<Z> want = Reference(f.b, f.a, x);
      for (size_t k = 0; k < x.size(); ++k) {
        IirCplxF32 y;
        IirOrderNStepCplxF32Copies[slot](ToCplx(x[k]), &y, record.state());
        ExpectNear(y, want[k], 2e-6, "order", f.a.size());
      }
    }
    // Order 3 and the same filter as order 4 with zero highest taps: the
    // part-by-part and the table step agree up to rounding.
    Filter padded = filters[2];
    // The padded order-4 filter reaches a second tap pair whose second tap is zero, the same
    // padding bAt gives order 3.
    padded.b.push_back(Z());
    padded.a.push_back(Z());
    CplxOrderNRecord three(filters[2].b, filters[2].a), four(padded.b, padded.a);
    for (size_t k = 0; k < x.size(); ++k) {
      IirCplxF32 y3, y4;
      IirOrderNStepCplxF32Copies[slot](ToCplx(x[k]), &y3, three.state());
      IirOrderNStepCplxF32Copies[slot](ToCplx(x[k]), &y4, four.state());
      ExpectNear(y4, Z(y3.re, y3.im), 1e-6, "orders 3 and 4", k);
    }
    // Order 0: b0 x, the delay untouched.
    CplxOrderNRecord zero({ Z(0.5, -2.0) }, {});
    // The delay is preset to a value the step must leave unchanged.
    zero.delayLine()[0] = IirCplxF32{ 9.0f, 9.0f };
    IirCplxF32 y;
    IirOrderNStepCplxF32Copies[slot](IirCplxF32{ 3.0f, 1.0f }, &y, zero.state());
    // (0.5 - 2i)(3 + i) = 1.5 + 2 + (0.5 - 6)i = 3.5 - 5.5i.
    EXPECT_EQ(y.re, 3.5f);
    EXPECT_EQ(y.im, -5.5f);
    EXPECT_EQ(zero.delayLine()[0].re, 9.0f);
  });
}

TEST(IirComplex, CascadesOfFourAndFiveSectionsAgree)
{
  const std::vector<std::vector<Z>> four = {
    { Z(0.5, 0.1), Z(0.2, -0.1), Z(0.1, 0.05), Z(-0.5, 0.2), Z(0.1, -0.05) },
    { Z(0.9, 0.0), Z(-0.3, 0.2), Z(0.05, 0.1), Z(0.2, 0.3), Z(-0.1, 0.05) },
    { Z(0.7, -0.2), Z(0.1, 0.1), Z(-0.2, 0.0), Z(-0.3, -0.1), Z(0.05, 0.0) },
    { Z(1.1, 0.3), Z(0.0, 0.4), Z(0.2, -0.1), Z(0.1, 0.2), Z(0.2, -0.1) },
  };
  std::vector<std::vector<Z>> five = four;
  // The fifth section is the identity (b0 = 1, all else zero), so five sections must match four up
  // to rounding.
  five.push_back({ Z(1.0), Z(), Z(), Z(), Z() });
  const std::vector<Z> x = Values(50, 7, 1.0);
  // The cascade in double, section by section.
  std::vector<Z> want = x;
  // Each section filters the previous section's output in double.
  for (const std::vector<Z> & s : four)
    want = Reference({ s[0], s[1], s[2] }, { s[3], s[4] }, want);
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    CplxCascadeRecord scalar(four), table(five);
    for (size_t k = 0; k < x.size(); ++k) {
      IirCplxF32 y4, y5;
      IirBiquadStepCplxF32Copies[slot](ToCplx(x[k]), &y4, scalar.state());
      IirBiquadStepCplxF32Copies[slot](ToCplx(x[k]), &y5, table.state());
      ExpectNear(y4, want[k], 5e-6, "four sections", k);
      ExpectNear(y5, Z(y4.re, y4.im), 2e-6, "five sections", k);
    }
  });
}

TEST(IirComplex, FeedForwardHalfSumsEveryTapOn16BitSamplesToo)
{
  std::vector<IirCplxI16> samples(40);
  std::vector<IirCplxF32> floats(40);
  for (size_t i = 0; i < samples.size(); ++i) {
    // For i below 40, i * 1637 stays under 65536, so the real parts run from -32768 upward and the
    // imaginary parts from 12000 down to -23529, all in range; the floats hold the same values
    // exactly.
    samples[i] = IirCplxI16{ static_cast<int16_t>(i * 1637 % 65536 - 32768), static_cast<int16_t>(12000 - 911 * i) };
    floats[i] = IirCplxF32{ float(samples[i].re), float(samples[i].im) };
  }
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int32_t n = 0; n <= 9; ++n) {
      const std::vector<Z> b = Values(n + 1, 50 + n, 1.0);
      // Zero feedback taps; only the broadcast taps of b are read by the feed-forward routines.
      CplxOrderNRecord record(b, std::vector<Z>(n, Z()));
      // Output k reads inputs k .. k + n, so count 40 - n reads the last sample.
      for (int32_t count : { 1, 2, 3, 8, 40 - n }) {
        AlignedFloats got(2 * count), got16(2 * count);
        IirCplxF32 * out = reinterpret_cast<IirCplxF32 *>(got.get());
        IirCplxF32 * out16 = reinterpret_cast<IirCplxF32 *>(got16.get());
        IirOrderNFeedForwardCplxF32Copies[slot](floats.data(), out, count, record.state()->tapsBroadcast, n);
        IirOrderNFeedForwardCplxI16Copies[slot](samples.data(), out16, count, record.state()->tapsBroadcast, n);
        // The 16-bit input form must give bit-identical floats, since every sample converts
        // exactly.
        ASSERT_EQ(memcmp(out, out16, 8 * count), 0) << "order " << n << ", count " << count;
        for (int32_t k = 0; k < count; ++k) {
          Z want;
          for (int32_t j = 0; j <= n; ++j)
            want += Z(float(b[j].real()), float(b[j].imag())) * Z(floats[k + n - j].re, floats[k + n - j].im);
          // The tolerance grows with sample size and tap count.
          ExpectNear(out[k], want, 4e-7 * 32768 * (n + 1), "output", k);
        }
      }
    }
  });
}

TEST(IirComplex, FeedBackHalfLooksAheadFourOutputs)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (const Filter & f : filters) {
      const int32_t n = static_cast<int32_t>(f.a.size());
      CplxOrderNRecord record(f.b, f.a);
      // An impulse with no earlier outputs gives the impulse weights.
      std::vector<IirCplxF32> v(11, IirCplxF32{ 0.0f, 0.0f }), y(n + 11, IirCplxF32{ 0.0f, 0.0f });
      v[0].re = 1.0f;
      IirOrderNFeedBackCplxF32Copies[slot](v.data(), y.data(), 11, record.state()->blockFeedback, n);
      for (int m = 0; m < 4; ++m) {
        // With no earlier outputs and a unit impulse, the first four outputs are the impulse
        // weights themselves, so they must match bit for bit.
        EXPECT_EQ(y[n + m].re, float(record.Impulse(m).real())) << m;
        EXPECT_EQ(y[n + m].im, float(record.Impulse(m).imag())) << m;
      }
      // Earlier outputs and any count against the recursion in double.
      for (int32_t count : { 1, 2, 3, 4, 5, 9, 16, 23 }) {
        // The earlier outputs use one seed for every count; the scale of 1000 keeps the results
        // within 16-bit range after halving.
        const std::vector<Z> vz = Values(count, 60 + count, 1000.0), early = Values(n, 70, 1000.0);
        AlignedFloats vAligned(2 * count);
        IirCplxF32 * vv = reinterpret_cast<IirCplxF32 *>(vAligned.get());
        for (int32_t k = 0; k < count; ++k)
          vv[k] = ToCplx(vz[k]);
        std::vector<IirCplxF32> out(n + count), out2(n + count);
        std::vector<Z> want(n + count);
        for (int32_t j = 0; j < n; ++j) {
          out[j] = out2[j] = ToCplx(early[j]);
          want[j] = Z(out[j].re, out[j].im);
        }
        // The feedback half is fed v directly, so the reference is v minus the a-weighted earlier
        // outputs.
        for (int32_t k = 0; k < count; ++k) {
          Z sum(vv[k].re, vv[k].im);
          for (int32_t j = 1; j <= n; ++j)
            sum -= Z(float(f.a[j - 1].real()), float(f.a[j - 1].imag())) * want[n + k - j];
          want[n + k] = sum;
        }
        // One 16-bit entry past the end and the first n entries are guards filled with 0x55; only
        // entries n .. n + count - 1 may change.
        std::vector<IirCplxI16> dst16(n + count + 1, IirCplxI16{ 0x55, 0x55 });
        IirOrderNFeedBackCplxF32Copies[slot](vv, out.data(), count, record.state()->blockFeedback, n);
        IirOrderNFeedBackCplxI16Copies[slot](vv, out2.data(), count, record.state()->blockFeedback, n,
                                             dst16.data(), 1);
        ASSERT_EQ(memcmp(out.data(), out2.data(), 8 * (n + count)), 0) << "order " << n << ", count " << count;
        for (int32_t k = n; k < n + count; ++k) {
          ExpectNear(out[k], want[k], 2e-3, "output", k);
          // The last argument 1 halves each part before rounding to nearest even.
          EXPECT_EQ(dst16[k].re, static_cast<int16_t>(nearbyint(out[k].re * 0.5f))) << k;
          EXPECT_EQ(dst16[k].im, static_cast<int16_t>(nearbyint(out[k].im * 0.5f))) << k;
        }
        for (int32_t k = 0; k < n; ++k)
          EXPECT_EQ(dst16[k].re, 0x55);
        EXPECT_EQ(dst16[n + count].re, 0x55);
      }
    }
  });
}

TEST(IirComplex, SixteenBitStepsScaleEachPartAndSaturate)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    // b0 = 2: parts of 20000 and -20000 scale to 40000 and -40000.
    CplxOrderNRecord gain({ Z(2.0) }, {});
    IirCplxI16 out;
    IirCplxF32 outF;
    // 20000 * 2 = 40000 saturates to 32767 and -40000 to -32768.
    IirOrderNStepCplxI16Copies[slot](IirCplxI16{ 20000, -20000 }, &out, gain.state(), 0);
    EXPECT_EQ(out.re, 32767);
    EXPECT_EQ(out.im, -32768);
    // With scale argument 2 the parts 10 and -14 are divided by 4 before rounding; the float
    // output keeps them unscaled.
    IirOrderNStepCplxI16WithCplxF32Copies[slot](IirCplxI16{ 5, -7 }, &out, &outF, gain.state(), 2);
    EXPECT_EQ(out.re, 2);   // 2.5 to even
    EXPECT_EQ(out.im, -4);  // -3.5 to even
    EXPECT_EQ(outF.re, 10.0f);
    EXPECT_EQ(outF.im, -14.0f);

    // On a filter, the float step's output rounded part by part.
    for (const Filter & f : { filters[1], filters[4] }) {
      CplxOrderNRecord integer(f.b, f.a), reference(f.b, f.a);
      for (int k = 0; k < 30; ++k) {
        const IirCplxI16 x = { static_cast<int16_t>(k * 2311 - 30000), static_cast<int16_t>(25000 - k * 1777) };
        IirCplxF32 want;
        IirOrderNStepCplxF32_Sse2(IirCplxF32{ float(x.re), float(x.im) }, &want, reference.state());
        // Scale argument -1 doubles each part, as the expected values show, before rounding and
        // clamping.
        IirOrderNStepCplxI16Copies[slot](x, &out, integer.state(), -1);
        ASSERT_EQ(out.re, static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, nearbyintf(want.re * 2.0f)))));
        ASSERT_EQ(out.im, static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, nearbyintf(want.im * 2.0f)))));
      }
    }
    // Five identical sections with b0 = 0.5 + 0.5i, b1 = 0.1 and a1 = -0.2, run at scale argument
    // 0.
    std::vector<std::vector<Z>> sections(5, { Z(0.5, 0.5), Z(0.1), Z(), Z(-0.2), Z() });
    CplxCascadeRecord integer(sections), reference(sections);
    for (int k = 0; k < 12; ++k) {
      const IirCplxI16 x = { static_cast<int16_t>(1000 * k - 5000), static_cast<int16_t>(300 * k) };
      IirCplxF32 want;
      IirBiquadStepCplxF32_Sse2(IirCplxF32{ float(x.re), float(x.im) }, &want, reference.state());
      IirBiquadStepCplxI16Copies[slot](x, &out, integer.state(), 0);
      ASSERT_EQ(out.re, static_cast<int16_t>(nearbyintf(want.re)));
      ASSERT_EQ(out.im, static_cast<int16_t>(nearbyintf(want.im)));
    }
  });
}
