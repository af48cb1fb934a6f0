// The subband canceller's filter bank in every slot: sizes and statuses,
// the built-in prototypes, silence, a flat window that gives the frame back,
// saturation, and all copies alike on speech-like input.
#include "codec-engine/echo/filter_bank/filter_bank.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

// Holds one filter bank's state and work memory, sized by the getter for the given order and
// length, and records Init's status so a refused shape can still be built.
struct Bank
{
  Bank(int32_t order, int32_t m, int32_t l, const int16_t * prototype, int32_t expected = EngineOk)
  {
    int32_t stateSize, initSize, workSize;
    EXPECT_EQ(EcMode2FilterBankGetSize(order, l, &stateSize, &initSize, &workSize), EngineOk);
    // The state bytes start nonzero, so Init's checks pass only on fields Init itself writes.
    state.assign(size_t(stateSize), 0x5a);
    work.assign(size_t(workSize), 0);
    status = EcMode2FilterBankInit(state.data(), order, m, l, prototype, nullptr);
    EXPECT_EQ(status, expected);
  }
  std::vector<uint8_t> state, work;
  // Kept even on failure; the refused bank relies on the constructor comparing it to the expected
  // status.
  int32_t status;
};

} // namespace

TEST(EcFilterBank, SizesStatusesAndPrototypes)
{
  // Runs the body once for each implementation slot the host supports; slot 0 is the generic copy.
  ForEachSlot([](int slot) {
    int32_t s, i, w;
    // Order 5 takes the integer transform's specification, larger in the
    // SIMD copies (320 bytes against 180).
    const struct
    {
      int32_t order, l, state, simdState, work;
    } sizes[] = { { 6, 64, 752, 752, 568 }, { 5, 128, 752, 880, 312 }, { 6, 256, 1520, 1520, 568 } };
    for (const auto & c : sizes) {
      ASSERT_EQ(EcMode2FilterBankGetSize(c.order, c.l, &s, &i, &w), EngineOk);
      // The byte counts are checked only in builds with 32-bit pointers; elsewhere only statuses
      // and the zero init size are checked.
      if (sizeof(void *) == 4) {
        EXPECT_EQ(s, slot == 0 ? c.state : c.simdState);
        EXPECT_EQ(w, c.work);
      }
      EXPECT_EQ(i, 0);
    }
    EXPECT_EQ(EcMode2FilterBankGetSize(6, 100, &s, &i, &w), EcFilterBankBadShape);
    EXPECT_EQ(EcMode2FilterBankGetSize(31, 1 << 30, &s, &i, &w), EcFilterBankBadShape);
    // A good shape with a null output pointer gives the null-pointer status rather than a shape
    // error.
    EXPECT_EQ(EcMode2FilterBankGetSize(6, 64, nullptr, &i, &w), EngineNullPointer);

    Bank five(5, 24, 128, nullptr);
    // Finds the state Init placed in the buffer by rounding its address up to a multiple of 16, as
    // 0x1003 + 15 = 0x1012, masked to 0x1010; an address already on a boundary stays put.
    const EcMode2FilterBankState * loaded =
      reinterpret_cast<const EcMode2FilterBankState *>((reinterpret_cast<uintptr_t>(five.state.data()) + 15) & ~uintptr_t(15));
    // With no prototype given, the built-in window is loaded: equal end taps and a much larger
    // middle tap.
    EXPECT_EQ(loaded->window[0], 107);
    EXPECT_EQ(loaded->window[127], 107);
    EXPECT_EQ(loaded->window[63], 7627);
    Bank six(6, 44, 256, nullptr);
    // GetSize accepts order 6 with length 64, but Init refuses it with 16 bands.
    Bank refused(6, 16, 64, nullptr, EcFilterBankBadShape);
    std::vector<uint8_t> memory(2048);
    EXPECT_EQ(EcMode2FilterBankInit(memory.data(), 4, 16, 64, nullptr, nullptr), EcFilterBankBadShape);
    EXPECT_EQ(EcMode2FilterBankInit(memory.data(), 6, 0, 64, nullptr, nullptr), EcFilterBankBadShape);
    // A band count of 65 is refused even with a null state, while the same null state with 16
    // bands reports a null pointer, so band range is checked before the state pointer.
    EXPECT_EQ(EcMode2FilterBankInit(nullptr, 6, 65, 64, nullptr, nullptr), EcFilterBankBadShape);
    EXPECT_EQ(EcMode2FilterBankInit(nullptr, 6, 16, 64, nullptr, nullptr), EngineNullPointer);

    // Silence in, silence out.
    std::vector<int16_t> frame(44, 0), out(44, 9);
    // Both outputs start at 9, so the zeros compared below must have been written.
    std::vector<int32_t> spectrum(66, 9);
    ASSERT_EQ(EcMode2FilterBankAnalysis(frame.data(), spectrum.data(), six.state.data(), 0, six.work.data()),
              EngineOk);
    EXPECT_EQ(spectrum, std::vector<int32_t>(66, 0));
    // Synthesis gets a fresh bank of its own instead of reusing the analysis bank's state.
    Bank synthesis(6, 44, 256, nullptr);
    ASSERT_EQ(EcMode2FilterBankSynthesis(spectrum.data(), out.data(), synthesis.state.data(), 0,
                                         synthesis.work.data()), EngineOk);
    EXPECT_EQ(out, std::vector<int16_t>(44, 0));
    EXPECT_EQ(EcMode2FilterBankAnalysis(frame.data(), nullptr, six.state.data(), 0, six.work.data()),
              EngineNullPointer);
  });
}

TEST(EcFilterBank, FlatWindowGivesTheFrameBackAndSaturates)
{
  ForEachSlot([](int) {
    const std::vector<int16_t> flat(32, 8192);
    // Order 5 with 32 bands and length 32 and a window of all 8192 taps; each direction has its
    // own state.
    Bank analysis(5, 32, 32, flat.data()), synthesis(5, 32, 32, flat.data());
    std::vector<int16_t> frame(32), out(32);
    for (int i = 0; i < 32; ++i)
      frame[size_t(i)] = int16_t(1000 * std::sin(0.4 * i) + 37 * i - 500);
    std::vector<int32_t> spectrum(34);
    // Repeating over three rounds checks the round trip still holds once each bank's state has
    // seen earlier frames.
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(EcMode2FilterBankAnalysis(frame.data(), spectrum.data(), analysis.state.data(), 0,
                                          analysis.work.data()), EngineOk);
      EXPECT_EQ(spectrum[1], 0);
      EXPECT_EQ(spectrum[33], 0);
      ASSERT_EQ(EcMode2FilterBankSynthesis(spectrum.data(), out.data(), synthesis.state.data(), 0,
                                           synthesis.work.data()), EngineOk);
      for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(out[size_t(i)], frame[size_t(i)], 1) << i;
    }
    // -32768 against -8192 saturates in the first block.
    std::vector<int16_t> negative(32, -8192);
    Bank edge(5, 32, 32, negative.data());
    std::vector<int16_t> loud(32, -32768);
    ASSERT_EQ(EcMode2FilterBankAnalysis(loud.data(), spectrum.data(), edge.state.data(), 0, edge.work.data()),
              EngineOk);
    // Each of the 32 windowed samples clamps to 32767, and bin 0 sums them: 32 · 32767 = 1048544.
    EXPECT_EQ(spectrum[0], 32 * 32767);
  });
}

TEST(EcFilterBank, EveryCopyAlike)
{
  std::vector<std::vector<int16_t>> outputs;
  ForEachSlot([&](int) {
    Bank analysis(6, 44, 256, nullptr), synthesis(6, 44, 256, nullptr);
    std::vector<int16_t> result;
    std::vector<int32_t> spectrum(66);
    std::vector<int16_t> frame(44), out(44);
    for (int f = 0; f < 30; ++f) {
      for (int i = 0; i < 44; ++i)
        frame[size_t(i)] = int16_t(12000 * std::sin(0.05 * (44 * f + i)) * std::sin(0.31 * (44 * f + i)));
      ASSERT_EQ(EcMode2FilterBankAnalysis(frame.data(), spectrum.data(), analysis.state.data(), 0,
                                          analysis.work.data()), EngineOk);
      ASSERT_EQ(EcMode2FilterBankSynthesis(spectrum.data(), out.data(), synthesis.state.data(), 0,
                                           synthesis.work.data()), EngineOk);
      result.insert(result.end(), out.begin(), out.end());
    }
    outputs.push_back(result);
  });
  // Every slot's output must equal the first slot's exactly; with one slot on the host nothing is
  // compared.
  for (size_t k = 1; k < outputs.size(); ++k)
    EXPECT_EQ(outputs[k], outputs[0]) << k;
}

// The analysis under its family-list name, every copy: the same spectra.
TEST(EcFilterBank, AccumulateIsTheAnalysis)
{
  typedef int32_t (*Analysis)(const int16_t *, int32_t *, uint8_t *, int32_t, uint8_t *);
  // Indexed by slot, so the order must follow slot numbering from the generic copy to the AVX one.
  const Analysis named[] = { EcMode2FilterBankAccumulate_Generic, EcMode2FilterBankAccumulate_Sse2,
                             EcMode2FilterBankAccumulate_Sse3,    EcMode2FilterBankAccumulate_Ssse3,
                             EcMode2FilterBankAccumulate_Sse41,   EcMode2FilterBankAccumulate_Avx };
  ForEachSlot([&](int slot) {
    Bank a(6, 44, 256, nullptr), b(6, 44, 256, nullptr);
    std::vector<int32_t> sa(66), sb(66);
    std::vector<int16_t> frame(44);
    for (int f = 0; f < 8; ++f) {
      for (int i = 0; i < 44; ++i)
        frame[size_t(i)] = int16_t(9000 * std::sin(0.07 * (44 * f + i)));
      // Both paths get the fourth argument 1 here, where the other tests pass 0.
      ASSERT_EQ(named[slot](frame.data(), sa.data(), a.state.data(), 1, a.work.data()), EngineOk);
      ASSERT_EQ(EcMode2FilterBankAnalysis(frame.data(), sb.data(), b.state.data(), 1, b.work.data()), EngineOk);
      EXPECT_EQ(sa, sb) << f;
    }
    // The dispatching name rejects a null frame just as the analysis does.
    EXPECT_EQ(EcMode2FilterBankAccumulate(nullptr, sa.data(), a.state.data(), 0, a.work.data()), EngineNullPointer);
  });
}
