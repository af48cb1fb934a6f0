// The FIR filter of 16-bit samples in every slot: sizes and layout, the
// normalising shift, rounding and saturation, history across calls and
// blocks, and a multi-rate state.
#include "codec-engine/echo/fir/fir.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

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
