// The FIR filter of 16-bit samples in every slot: sizes and layout, the
// normalising shift, rounding and saturation, history across calls and
// blocks, and a multi-rate state.
#include "codec-engine/echo/fir/fir.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// A state in memory of the size the slot asks for, started one byte past a
// multiple of 16.
struct Filter
{
  Filter(const std::vector<int32_t> & taps, int32_t tapScale, const int16_t * delay = nullptr)
  {
    int32_t size = 0;
    EXPECT_EQ(FirGetStateSizeI16(int32_t(taps.size()), &size), EngineOk);
    memory.assign(size_t(size) + 32, 0xa5);
    uint8_t * buffer = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) + 1;
    EXPECT_EQ(FirInitI16(&state, taps.data(), int32_t(taps.size()), tapScale, delay, buffer), EngineOk);
    end = memory.data() + memory.size();
    const uint8_t * stateEnd = buffer + size;
    EXPECT_LE(stateEnd, end);
  }
  std::vector<int16_t> Run(std::vector<int16_t> x, int32_t scale)
  {
    EXPECT_EQ(FirFilterI16(x.data(), int32_t(x.size()), state, scale), EngineOk);
    return x;
  }
  std::vector<uint8_t> memory;
  FirState * state = nullptr;
  const uint8_t * end = nullptr;
};

// The definition: 32-bit wrapped sums of the stored taps, scaled by 2^d
// with d limited to -31 .. 31, rounded to nearest with ties to even.
std::vector<int16_t> Reference(const std::vector<int32_t> & stored, const std::vector<int16_t> & x, int32_t d)
{
  std::vector<int16_t> y(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    uint32_t sum = 0;
    for (size_t k = 0; k < stored.size() && k <= i; ++k)
      sum += uint32_t(stored[k] * x[i - k]);
    int64_t b = int32_t(sum);
    if (d > 0)
      b = int32_t(sum << d);
    else if (d < 0)
      b = (b + (int64_t(1) << (-d - 1)) - 1 + ((b >> -d) & 1)) >> -d;
    y[i] = int16_t(b > 32767 ? 32767 : b < -32768 ? -32768 : b);
  }
  return y;
}

} // namespace

TEST(EcFir, StatusesSizesAndShift)
{
  ForEachSlot([](int slot) {
    int32_t size = 0;
    EXPECT_EQ(FirGetStateSizeI16(0, nullptr), EngineNullPointer);
    EXPECT_EQ(FirGetStateSizeI16(0, &size), EcBadTapCount);
    ASSERT_EQ(FirGetStateSizeI16(64, &size), EngineOk);
    const int32_t c = (64 + 11) & ~7;
    const int32_t areas = slot == 0 ? 256 + 400 + 512 : 256 + ((2 * (c + 128 + 4) + 15) & ~15) + 8 * c;
    EXPECT_EQ(size, areas + int32_t(sizeof(FirState)) + 16400);

    const struct
    {
      std::vector<int32_t> taps;
      int32_t shift;
    } shifts[] = { { { 5, -32766 }, 0 }, { { 32767 }, 1 }, { { 1, 65534 }, 2 }, { { -65533, 7 }, 1 },
                   { { INT32_MIN, 3 }, 0 } };
    for (const auto & c2 : shifts) {
      Filter f(c2.taps, 3);
      EXPECT_EQ(f.state->shift, 3 + c2.shift);
      EXPECT_EQ(f.state->tag, uint32_t(FirSingleRateTag));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(f.state) % 16, 0u);
    }
    Filter tapped({ -65533, 7 }, 0);
    EXPECT_EQ(tapped.state->wideTaps[1], -32767);

    int16_t x[2] = {};
    FirState * none = nullptr;
    uint8_t buffer[64];
    const int32_t taps[1] = { 1 };
    EXPECT_EQ(FirInitI16(&none, nullptr, 0, 0, nullptr, buffer), EngineNullPointer);
    EXPECT_EQ(FirInitI16(&none, taps, 0, 0, nullptr, buffer), EcBadTapCount);
    EXPECT_EQ(FirFilterI16(nullptr, 0, tapped.state, 0), EngineNullPointer);
    EXPECT_EQ(FirFilterI16(x, 0, tapped.state, 0), EngineBadLength);
    FirState bogus = {};
    EXPECT_EQ(FirFilterI16(x, 2, &bogus, 0), EngineBadTag);
  });
}

TEST(EcFir, OutputsRoundingAndHistory)
{
  ForEachSlot([](int slot) {
    // Taps halved once: the first output sees no history, the others cancel.
    Filter pair({ 32768, -32768 }, -15);
    EXPECT_EQ(pair.Run(std::vector<int16_t>(5, 1000), 0), (std::vector<int16_t>{ 1000, 0, 0, 0, 0 }));
    // Net shift -1: ties to even; net shift 0: saturated sums.
    Filter one({ 1 }, 0);
    EXPECT_EQ(one.Run({ 3, 5, -3, 32767 }, 1), (std::vector<int16_t>{ 2, 2, -2, 16384 }));
    Filter big({ 30000 }, 0);
    EXPECT_EQ(big.Run({ 2, -2 }, 0), (std::vector<int16_t>{ 32767, -32768 }));
    // Beyond 31 places the generic copy shifts by 31; the others clear on
    // the left and keep only the sign on the right.
    Filter wide({ 1 }, 40);
    EXPECT_EQ(wide.Run({ 1 }, 0), std::vector<int16_t>{ int16_t(slot == 0 ? -32768 : 0) });
    Filter right({ 16000 }, 0);
    EXPECT_EQ(right.Run({ -2000 }, 40), std::vector<int16_t>{ int16_t(slot == 0 ? 0 : -1) });

    // A given history is taken newest first; its last entry is never read.
    const int16_t history[3] = { 10, 20, 30 };
    Filter delayed({ 1, 1, 1 }, 0, history);
    EXPECT_EQ(delayed.Run({ 1, 2 }, 0), (std::vector<int16_t>{ 31, 13 }));

    // Random taps and samples: any split of the stream, the 4096-sample
    // block edge included, gives the definition's output.
    std::mt19937 rng(23);
    std::vector<int32_t> taps(64);
    for (int32_t & t : taps)
      t = int32_t(rng() % 60001) - 30000;
    std::vector<int16_t> stream(5000);
    for (int16_t & s : stream)
      s = int16_t(rng());
    const std::vector<int16_t> expected = Reference(taps, stream, -15);
    Filter whole(taps, 0);
    EXPECT_EQ(whole.Run(stream, 15), expected);
    Filter pieces(taps, 0);
    std::vector<int16_t> joined;
    for (size_t at = 0; at < stream.size();) {
      const size_t len = std::min(stream.size() - at, size_t(1 + rng() % 70));
      const std::vector<int16_t> part = pieces.Run(std::vector<int16_t>(stream.begin() + at, stream.begin() + at + len), 15);
      joined.insert(joined.end(), part.begin(), part.end());
      at += len;
    }
    EXPECT_EQ(joined, expected);
  });
}

// A two-phase interpolator by hand: D = 1 input gives U = 2 outputs per
// block; even outputs copy the input sample, odd ones add the sample before
// it to the one before that (the history leads the stream).
TEST(EcFir, MultiRateState)
{
  ForEachSlot([](int) {
    const int32_t taps = 2, u = 2;
    // Windows of a cycle (4U = 8 outputs over four inputs) start at the
    // input sample they end on, less one; the cycle advances by four.
    int32_t table[9] = { 1, 0, 2, 1, 3, 2, 4, 3, 4 };
    // Group g lane t tap i at 4T g + 4i + t: even outputs (0, 1), odd (1, 1).
    int16_t coefficients[16] = {};
    for (int r = 0; r < 8; ++r) {
      const int g = r / 4, t = r % 4;
      coefficients[4 * taps * g + t] = r % 2 ? 1 : 0;
      coefficients[4 * taps * g + 4 + t] = 1;
    }
    int16_t delay[2] = { 0, 10 };
    FirState state = {};
    state.tag = FirMultiRateTag;
    state.delay = delay;
    state.outputsPerBlock = u;
    state.inputsPerBlock = 1;
    state.tapsPerPhase = taps;
    state.narrowTaps = coefficients;
    state.indexTable = table;
    std::vector<int16_t> samples = { 20, 30, 40, 50, 0, 0, 0, 0 };
    ASSERT_EQ(FirFilterI16(samples.data(), 4, &state, 0), EngineOk);
    EXPECT_EQ(samples, (std::vector<int16_t>{ 20, 10, 30, 30, 40, 50, 50, 70 }));
    EXPECT_EQ(delay[0], 40);
    EXPECT_EQ(delay[1], 50);
  });
}

namespace {

// The SIMD layout's state of the taps, built by the SSE2 set-up.
struct SimdFilter
{
  explicit SimdFilter(const std::vector<int32_t> & taps)
  {
    int32_t size = 0;
    EXPECT_EQ(FirGetStateSizeI16_Sse2(int32_t(taps.size()), &size), EngineOk);
    memory.assign(size_t(size) + 32, 0);
    EXPECT_EQ(FirInitI16_Sse2(&state, taps.data(), int32_t(taps.size()), 0, nullptr, memory.data()), EngineOk);
  }
  // The generic layout's plain reversed array in place of the shifted copies.
  void PlainTaps()
  {
    for (int32_t k = 0; k < state->tapCount; ++k)
      state->narrowTaps[k] = int16_t(state->wideTaps[k]);
  }
  std::vector<uint8_t> memory;
  FirState * state = nullptr;
};

// A 32-bit sum scaled by 2^d as the SIMD kernels do, d from -31 to 31.
int16_t Scaled(uint32_t sum, int32_t d)
{
  int64_t b = int32_t(sum);
  if (d > 0)
    b = int32_t(sum << d);
  else if (d < 0)
    b = (b + (int64_t(1) << (-d - 1)) - 1 + ((b >> -d) & 1)) >> -d;
  return int16_t(b > 32767 ? 32767 : b < -32768 ? -32768 : b);
}

std::vector<int16_t> Noise16(size_t n, int amplitude, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-amplitude, amplitude);
  std::vector<int16_t> x(n);
  for (int16_t & v : x)
    v = int16_t(value(rng));
  return x;
}

} // namespace

// The single-sample kernels follow the definition sample by sample, a block
// after them reads the history from their offset, and the plain-tap block
// kernel agrees with the layout's own.
TEST(EcFir, SingleSampleAndPlainSiblings)
{
  const std::vector<int32_t> taps = { 300, -1200, 4000, 900, -77, 12, 5000 };
  const std::vector<int32_t> & forward = taps;
  const std::vector<int16_t> x = Noise16(60, 9000, 3);
  for (int slot = 1; slot < 6; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    SCOPED_TRACE(slot);
    typedef int16_t (*One)(FirState *, int16_t, int16_t *, int32_t);
    typedef int32_t (*Block)(FirState *, const int16_t *, int16_t *, int32_t, int32_t);
    const One ones[] = { nullptr, FirOneI16Core_Sse2, FirOneI16Core_Sse3, FirOneI16Core_Ssse3, FirOneI16Core_Sse41,
                         FirOneI16Core_Avx };
    const One plainOnes[] = { nullptr, FirOnePlainI16Core_Sse2, FirOnePlainI16Core_Sse3, FirOnePlainI16Core_Ssse3,
                              FirOnePlainI16Core_Sse41, FirOnePlainI16Core_Avx };
    const Block plainBlocks[] = { nullptr, FirBlockPlainI16Core_Sse2, FirBlockPlainI16Core_Sse3,
                                  FirBlockPlainI16Core_Ssse3, FirBlockPlainI16Core_Sse41, FirBlockPlainI16Core_Avx };
    const std::vector<int16_t> expected = Reference(forward, x, -3);
    SimdFilter layout(taps), plain(taps), block(taps);
    plain.PlainTaps();
    block.PlainTaps();
    std::vector<int16_t> got(x.size()), gotPlain(x.size()), gotBlock(x.size());
    // 23 single samples (past a wrap of the circular line), then blocks.
    for (size_t i = 0; i < 23; ++i) {
      int16_t out = 0;
      EXPECT_EQ(ones[slot](layout.state, x[i], &out, 3), out);
      got[i] = out;
      plainOnes[slot](plain.state, x[i], &gotPlain[i], 3);
    }
    EXPECT_NE(layout.state->delayOffset, 0);
    ASSERT_EQ(FirBlockI16Core_Sse2(layout.state, x.data() + 23, got.data() + 23, 37, 3), EngineOk);
    EXPECT_EQ(layout.state->delayOffset, 0);
    ASSERT_EQ(plainBlocks[slot](plain.state, x.data() + 23, gotPlain.data() + 23, 37, 3), EngineOk);
    ASSERT_EQ(plainBlocks[slot](block.state, x.data(), gotBlock.data(), 5, 3), EngineOk);
    ASSERT_EQ(plainBlocks[slot](block.state, x.data() + 5, gotBlock.data() + 5, 55, 3), EngineOk);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(gotPlain, expected);
    EXPECT_EQ(gotBlock, expected);
  }
}

// Complex samples: single samples and blocks against the complex
// convolution, and the multi-rate pass against two real ones.
TEST(EcFir, ComplexSiblings)
{
  const int32_t n = 5;
  const int16_t hr[n] = { 1000, -300, 2000, 50, -700 }, hi[n] = { -200, 800, 0, 1500, 30 };
  const std::vector<int16_t> x = Noise16(2 * 40, 8000, 4);
  const int32_t d = -4;
  std::vector<int16_t> expected(x.size());
  for (int32_t i = 0; i < 40; ++i) {
    uint32_t re = 0, im = 0;
    for (int32_t k = 0; k < n && k <= i; ++k) {
      const int32_t a = x[size_t(2 * (i - k))], b = x[size_t(2 * (i - k) + 1)];
      re += uint32_t(hr[k] * a - hi[k] * b);
      im += uint32_t(hi[k] * a + hr[k] * b);
    }
    expected[size_t(2 * i)] = Scaled(re, d);
    expected[size_t(2 * i + 1)] = Scaled(im, d);
  }
  // Reversed taps, (hr, -hi) and (hi, hr) pairs.
  std::vector<int16_t> arrays(4 * n);
  for (int32_t m = 0; m < n; ++m) {
    const int32_t k = n - 1 - m;
    arrays[size_t(2 * m)] = hr[k];
    arrays[size_t(2 * m + 1)] = int16_t(-hi[k]);
    arrays[size_t(2 * n + 2 * m)] = hi[k];
    arrays[size_t(2 * n + 2 * m + 1)] = hr[k];
  }
  typedef void (*One)(FirState *, const int16_t *, int16_t *, int32_t);
  typedef int32_t (*Block)(FirState *, const int16_t *, int16_t *, int32_t, int32_t);
  const One ones[] = { nullptr, FirOneComplexI16Core_Sse2, FirOneComplexI16Core_Sse3, FirOneComplexI16Core_Ssse3,
                       FirOneComplexI16Core_Sse41, FirOneComplexI16Core_Avx };
  const Block blocks[] = { nullptr, FirBlockComplexI16Core_Sse2, FirBlockComplexI16Core_Sse3,
                           FirBlockComplexI16Core_Ssse3, FirBlockComplexI16Core_Sse41, FirBlockComplexI16Core_Avx };
  const Block multi[] = { nullptr, FirMultiRateComplexI16Core_Sse2, FirMultiRateComplexI16Core_Sse3,
                          FirMultiRateComplexI16Core_Ssse3, FirMultiRateComplexI16Core_Sse41,
                          FirMultiRateComplexI16Core_Avx };
  for (int slot = 1; slot < 6; ++slot) {
    if (!HostRunsSlot(slot))
      continue;
    SCOPED_TRACE(slot);
    std::vector<int16_t> delay(4 * n), got(x.size());
    FirState state = {};
    state.tag = FirSingleRateTag;
    state.tapCount = n;
    state.delay = delay.data();
    state.narrowTaps = arrays.data();
    state.shift = -1;
    for (int32_t i = 0; i < 13; ++i)
      ones[slot](&state, x.data() + 2 * i, got.data() + 2 * i, 3);
    ASSERT_EQ(blocks[slot](&state, x.data() + 26, got.data() + 26, 2, 3), EngineOk);
    ASSERT_EQ(blocks[slot](&state, x.data() + 30, got.data() + 30, 25, 3), EngineOk);
    EXPECT_EQ(state.delayOffset, 0);
    EXPECT_EQ(got, expected);

    // Multi-rate: real parts through taps (t, 0), imaginary parts through
    // (0, t), as two real passes of the same table would give them.
    const int32_t taps = 2, u = 2;
    int32_t table[9] = { 1, 0, 2, 1, 3, 2, 4, 3, 4 };
    int16_t real[16] = {}, pairs[64] = {};
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < taps; ++i) {
        const int at = 4 * taps * (r / 4) + 4 * i + r % 4;
        real[at] = int16_t(3 * r + i + 1);
        pairs[2 * at] = real[at];
        pairs[32 + 2 * at + 1] = real[at];
      }
    int16_t realDelay[2] = { 7, -9 }, imagDelay[2] = { 4, 2 }, pairDelay[4] = { 7, 4, -9, 2 };
    FirState r1 = {}, r2 = {}, c = {};
    for (FirState * s : { &r1, &r2, &c }) {
      s->tag = FirMultiRateTag;
      s->outputsPerBlock = u;
      s->inputsPerBlock = 1;
      s->tapsPerPhase = taps;
      s->indexTable = table;
    }
    r1.delay = realDelay;
    r2.delay = imagDelay;
    c.delay = pairDelay;
    r1.narrowTaps = r2.narrowTaps = real;
    c.narrowTaps = pairs;
    const int16_t re[6] = { 20, -30, 40, 50, 600, -70 }, im[6] = { 1, 2, -3, 4, 5, 6 };
    int16_t pairIn[12], outRe[12], outIm[12], outPair[24];
    for (int i = 0; i < 6; ++i) {
      pairIn[2 * i] = re[i];
      pairIn[2 * i + 1] = im[i];
    }
    FirMultiRateI16Core_Sse2(&r1, re, outRe, 6, 0);
    FirMultiRateI16Core_Sse2(&r2, im, outIm, 6, 0);
    ASSERT_EQ(multi[slot](&c, pairIn, outPair, 6, 0), EngineOk);
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(outPair[2 * i], outRe[i]) << i;
      EXPECT_EQ(outPair[2 * i + 1], outIm[i]) << i;
    }
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(pairDelay[2 * i], realDelay[i]);
      EXPECT_EQ(pairDelay[2 * i + 1], imagDelay[i]);
    }
  }
}

namespace {

// A fixed-geometry output by definition, in double precision: the window's
// exact sum scaled by 2^-shift (shifts past 31 act as 31), rounded by the
// mode (1: nearest, ties to even; 2: nearest, ties away from zero; else
// toward minus infinity) and saturated.
int16_t FixedOutput(double sum, int32_t rounding, int32_t shift)
{
  const double scaled = std::ldexp(sum, -std::min(shift, 31));
  const double rounded = rounding == 1 ? std::nearbyint(scaled) : rounding == 2 ? std::round(scaled) : std::floor(scaled);
  return int16_t(std::max(-32768.0, std::min(32767.0, rounded)));
}

} // namespace

// The fixed-geometry kernels: each output the window of its row's taps,
// with the three rounding rules. Taps and samples keep every sum within 32
// bits; the quiet input leaves outputs of small shifts unsaturated, half of
// them ties.
TEST(EcFir, FixedGeometrySiblings)
{
  typedef void (*Fixed)(const FirState *, const int16_t *, int16_t *, int32_t, int32_t, int32_t);
  struct Kernel
  {
    const char * name;
    Fixed copies[3];
    int32_t taps, outputsPer, inputsPer, secondRow;
    bool wide;
  };
#define FIXED_COPIES(f) { f##_Ssse3, f##_Sse41, f##_Avx }
  const Kernel kernels[] = {
    { "64", FIXED_COPIES(FirFixed64I16Core), 64, 1, 1, 0, false },
    { "16", FIXED_COPIES(FirFixed16I16Core), 16, 1, 1, 0, false },
    { "2/5", FIXED_COPIES(FirFixedTwoFifthsI16Core), 32, 2, 5, 624, false },
    { "1/4", FIXED_COPIES(FirFixedQuarterI16Core), 32, 1, 4, 0, true },
    { "1/10", FIXED_COPIES(FirFixedTenthI16Core), 48, 1, 10, 0, false },
  };
#undef FIXED_COPIES
  std::vector<int16_t> table(1400);
  std::mt19937 rng(9);
  for (int16_t & t : table)
    t = int16_t(int(rng() % 8001) - 4000);
  std::vector<int32_t> wide(16);
  memcpy(wide.data(), table.data(), 64);
  const std::vector<int16_t> inputs[] = { Noise16(200 + 64, 8000, 5), Noise16(200 + 64, 3, 6) };
  for (const Kernel & k : kernels) {
    SCOPED_TRACE(k.name);
    FirState state = {};
    state.narrowTaps = table.data();
    state.wideTaps = wide.data();
    const int32_t len = 80;
    const int32_t outputs = k.outputsPer == 2 ? 2 * (len / 5) : k.inputsPer == 1 ? len : len / k.inputsPer;
    for (const std::vector<int16_t> & input : inputs)
      for (int32_t rounding : { 0, 1, 2 })
        for (int32_t shift : { 0, 1, 2, 12, 40 }) {
          std::vector<int16_t> expected(size_t(outputs) + 1, -1);
          int32_t at = 0;
          for (int32_t m = 0; m < outputs; ++m) {
            const int16_t * row = table.data() + (m % 2 ? k.secondRow : 0);
            double sum = 0;
            for (int32_t t = 0; t < k.taps; ++t)
              sum += double(input[size_t(at + t)]) * row[t];
            expected[size_t(m)] = FixedOutput(sum, rounding, shift);
            at += k.outputsPer == 2 ? (m % 2 ? 2 : 3) : k.inputsPer;
          }
          for (int c = 0; c < 3; ++c) {
            if (!HostRunsSlot(3 + c))
              continue;
            std::vector<int16_t> got(size_t(outputs) + 1, -1);
            k.copies[c](&state, input.data(), got.data(), len, rounding, shift);
            EXPECT_EQ(got, expected) << "copy " << c << " rounding " << rounding << " shift " << shift;
          }
        }
  }
}
