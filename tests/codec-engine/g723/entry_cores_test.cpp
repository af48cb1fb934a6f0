// The named bodies of the G.723.1 speech and analysis entries, every copy
// the host runs: each does what its entry does after the checks, on seeded
// signals and on the values where the entries' copies once parted.
#include "codec-engine/g723/analysis.h"
#include "codec-engine/g723/coder_tables.h"
#include "codec-engine/g723/entry_cores.h"
#include "codec-engine/g723/filter_cores.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/g723/random_samples.h"
#include "codec-engine/harness/named_copies.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <vector>

namespace {

using engine_test::ExpectEveryCopy;
using g723_test::Noise;
using g723_test::WideNoise;
using g723_test::Samples;
using g723_test::Words;

// Ten coefficients that keep a filter stable: a decaying resonance.
Samples Coefficients(int16_t first)
{
  // Builds the twenty values a filter core takes: slots 0 to 9 hold first halved once per step,
  // and slots 10 to 19 hold first halved once more with the sign flipped on odd steps. With first
  // = -3000 this gives -3000, -1500, -750, ... and then -1500, 750, -375, ...
  Samples c(20);
  for (int i = 0; i < 10; ++i) {
    c[i] = static_cast<int16_t>(first >> i);
    c[10 + i] = static_cast<int16_t>((first >> (i + 1)) * (i % 2 ? -1 : 1));
  }
  return c;
}

TEST(G723EntryCores, DcRemovalAndWindowing)
{
  const Samples frame = Noise(G723FrameLength, 30000, 1);
  // Both the entry and every core start from the same non-zero previous input and output, so the
  // state carried into the first sample is part of what is checked.
  G723RemoveDcState entryState = { 1234, -567890 };
  Samples expected(G723FrameLength);
  // The generic entry fixes the reference output and leaves its final state in entryState, and
  // each core's final state must then match that state field by field.
  ASSERT_EQ(0, G723RemoveDc_Generic(frame.data(), expected.data(), &entryState));
  ExpectEveryCopy({ SIMD_COPIES(G723RemoveDcCore) }, expected, [&](auto core) {
    G723RemoveDcState state = { 1234, -567890 };
    Samples out = frame;   // in place: each input is read before its output is stored
    core(out.data(), out.data(), &state);
    EXPECT_EQ(entryState.prevInput, state.prevInput);
    EXPECT_EQ(entryState.prevOutput, state.prevOutput);
    return out;
  });

  // Full-range window and signal, so the products reach the top of the 16-bit range before the
  // shift.
  const Samples w = Noise(180, 32767, 2);
  const Samples x = Noise(180, 32767, 3);
  // Shift 0 has no rounding term, 15 is the usual fraction scaling, and 31 is the widest shift a
  // 32-bit product allows.
  for (int32_t shift : { 0, 15, 31 }) {
    Samples windowed = x;
    ASSERT_EQ(0, MulShiftRoundInPlaceI16_Generic(w.data(), windowed.data(), 180, shift));
    // The cores take the rounding constant precomputed as half the divisor, while the generic
    // entry derives it from the shift. With shift 15 the constant is 16384, and with shift 0 it is
    // 0.
    const int32_t r = shift ? 1 << (shift - 1) : 0;
    ExpectEveryCopy({ SIMD_COPIES(MulShiftRoundInPlaceI16Core) }, windowed, [&](auto core) {
      Samples out = x;
      core(w.data(), out.data(), 180, shift, r);
      return out;
    });
  }
}

TEST(G723EntryCores, AutocorrelationLags)
{
  Samples x = Noise(G723LpcWindowLength, 4095, 4);
  Samples acf(11);
  int16_t exponent;
  // The full entry gives the reference: eleven lag values plus one exponent for the whole block.
  ASSERT_EQ(0, G723Autocorrelation_Generic(x.data(), &exponent, acf.data()));
  // The entry windows a rescaled copy; the lags routine sees such a block.
  Samples windowed(G723LpcWindowLength);
  // These steps repeat the entry by hand: a rescaled copy with headroom 3 is windowed at shift 15,
  // and the lags routine then runs on that block. headroom is both read and rewritten by the
  // rescale.
  int32_t headroom = 3;
  ASSERT_EQ(0, RescaleToPeakCopyI16_Generic(x.data(), windowed.data(), G723LpcWindowLength, &headroom));
  ASSERT_EQ(0, MulShiftRoundInPlaceI16_Generic(G723LpcWindow, windowed.data(), G723LpcWindowLength, 15));
  Samples r(11);
  // The shift starts at -1 so that a routine which never writes it fails the comparisons that
  // follow.
  int32_t shift = -1;
  ASSERT_EQ(0, G723AutocorrelationLags_Generic(windowed.data(), r.data(), &shift));
  EXPECT_EQ(acf, r);
  // The test expects the entry's exponent to be the lags shift plus twice the headroom, because
  // each lag is a product of two samples that were both rescaled.
  EXPECT_EQ(exponent, shift + 2 * headroom);
  ExpectEveryCopy({ ALL_COPIES(G723AutocorrelationLags) }, r, [&](auto lags) {
    Samples out(11);
    int32_t n = -1;
    EXPECT_EQ(0, lags(windowed.data(), out.data(), &n));
    EXPECT_EQ(shift, n);
    // A null output pointer must be refused with EngineNullPointer.
    EXPECT_EQ(EngineNullPointer, lags(windowed.data(), nullptr, &n));
    return out;
  });

  // The lag sums: plain wrapping sums shifted left, 32 and more giving 0.
  for (int32_t s : { 0, 3, 31, 32 }) {
    Words expected(10);
    for (int k = 1; k <= 10; ++k) {
      uint32_t sum = 0;
      // Lag k pairs sample i with sample i + k, so each longer lag sums one fewer product. Any
      // overflow wraps in the unsigned sum.
      for (int i = 0; i + k < G723LpcWindowLength; ++i)
        sum += static_cast<uint32_t>(windowed[i] * windowed[i + k]);
      // Shifting a 32-bit value by 32 or more is undefined in C++, so the reference writes 0 for
      // those shifts and does not shift.
      expected[k - 1] = s >= 32 ? 0 : static_cast<int32_t>(sum << s);
    }
    ExpectEveryCopy({ SIMD_COPIES(G723AutocorrelationLagsCore) }, expected, [&](auto core) {
      Words out(10);
      // Each core gets a 16-byte aligned scratch area to use as it needs.
      alignas(16) uint8_t work[3272];
      // Unlike the entry, the core takes the block length, the count of lags and the shift as
      // arguments, and it writes only lags 1 to 10.
      core(windowed.data(), out.data(), G723LpcWindowLength, 10, s, work);
      return out;
    });
  }
}

TEST(G723EntryCores, LspConversionsAndQuantiserSearch)
{
  const Samples mean(G723LspMeanVector, G723LspMeanVector + G723LspOrder);
  Samples lpc = mean;
  // The generic entry writes its result to a separate output. The body below converts in place, so
  // it starts from a copy of the mean vector.
  ASSERT_EQ(0, G723LspToLpc_Generic(mean.data(), lpc.data()));
  ExpectEveryCopy({ ALL_COPIES(G723LspToLpcBody) }, lpc, [&](auto body) {
    Samples v = mean;
    EXPECT_EQ(0, body(v.data()));
    EXPECT_EQ(EngineNullPointer, body(nullptr));
    return v;
  });
  // The bare cores return no status and are checked on their output alone.
  ExpectEveryCopy({ SIMD_COPIES(G723LspToLpcCore) }, lpc, [&](auto core) {
    Samples v = mean;
    core(v.data());
    return v;
  });

  // Back to LSPs: ten roots by the fast search.
  Samples lsp(10);
  // The LSPs come back from the LPC result, with the mean vector given as the second input to the
  // conversion.
  ASSERT_EQ(0, G723LpcToLsp_Generic(lpc.data(), mean.data(), lsp.data()));
  ExpectEveryCopy({ ALL_COPIES(G723LpcToLspBody) }, lsp, [&](auto body) {
    Samples out(10);
    EXPECT_EQ(0, body(lpc.data(), out.data()));
    return out;
  });
  // The exhaustive search finds the same roots; flat polynomials have none.
  const Samples polynomials = { 4096, 4096, -7000, 3000, 6000, -5000, -5000, 8000, 3000, -9000, -1000, 7000 };
  Samples roots(10, 0);
  // The generic search's return value is kept, and every copy must return the same value as well
  // as the same roots.
  const int32_t found = G723LspRootSearch_Generic(polynomials.data(), roots.data());
  ExpectEveryCopy({ ALL_COPIES(G723LspRootSearch) }, roots, [&](auto search) {
    Samples out(10, 0);
    EXPECT_EQ(found, search(polynomials.data(), out.data()));
    const Samples zeros(12, 0);
    Samples none(10, 5);
    // On an all-zero input each copy returns 1 and must not touch the output, which still holds
    // its fives afterwards.
    EXPECT_EQ(1, search(zeros.data(), none.data()));
    EXPECT_EQ(Samples(10, 5), none);
    return out;
  });

  // Values of widely different sizes share one block, so a single scaling has to suit the largest
  // of them.
  const Words wide = { 0x40000000, -3, 1 << 20, -(1 << 24), 77, 0, 5, -12345, 1 << 29, 9, -1, 2 };
  Samples normalised(wide.size());
  NormalizeI32ToI16_Generic(wide.data(), normalised.data(), static_cast<int32_t>(wide.size()));
  // 0x40000000 is 1 << 30, and it comes out as 16384, or 1 << 14: the largest value already has
  // its top bit in place, and the output keeps its high sixteen bits.
  EXPECT_EQ(16384, normalised[0]);
  // Besides the mixed block, three small blocks test small magnitudes, the most negative 32-bit
  // value, and a value just below the 16-bit boundary paired with -1.
  for (const Words & block : { wide, Words({ 1, -3 }), Words({ INT32_MIN, 1000 }), Words({ 0x7FFF7FFF, -1 }) }) {
    Samples expected(block.size());
    NormalizeI32ToI16_Generic(block.data(), expected.data(), static_cast<int32_t>(block.size()));
    // The entry and its core take the same arguments, so one runner serves both lists of copies.
    auto run = [&](auto f) {
      Samples out(block.size());
      f(block.data(), out.data(), static_cast<int32_t>(block.size()));
      return out;
    };
    ExpectEveryCopy({ SIMD_COPIES(NormalizeI32ToI16) }, expected, run);
    ExpectEveryCopy({ SIMD_COPIES(NormalizeI32ToI16Core) }, expected, run);
  }

  const Samples target = { 2500, 4000, 7000, 10000, 13000, 16000, 19000, 22000, 25000, 28000 };
  int32_t word = 0;
  // The three indices come back packed into one word: the first from bit 16 upward, the second in
  // bits 8 to 15, and the third in bits 0 to 7.
  ASSERT_EQ(0, G723QuantizeLsp_Generic(target.data(), mean.data(), &word));
  const Samples indices = { static_cast<int16_t>(word >> 16), static_cast<int16_t>((word >> 8) & 255),
                            static_cast<int16_t>(word & 255) };
  // These indices are pinned for this target, so the test holds the codebook choice itself, not
  // only agreement between the copies.
  EXPECT_EQ(Samples({ 18, 79, 219 }), indices);
  Samples residual = target;
  ExpectEveryCopy({ ALL_COPIES(G723QuantizeLspSearch) }, indices, [&](auto search) {
    // The search rewrites its input in place, so each copy works on a fresh aligned copy of the
    // target.
    alignas(16) int16_t local[10];
    std::copy(target.begin(), target.end(), local);
    Samples index(3);
    search(mean.data(), local, index.data());
    // residual keeps the last copy's rewritten vector. The scan below then starts from the same
    // residual the full search produced.
    residual.assign(local, local + 10);
    return index;
  });
  // The scan alone, with every weight at one level: the same residual
  // lands on the same entries when the weights are flat.
  const Samples flatWeights(10, 16384);
  Samples flatIndex(3);
  // The SSE2 scan sets the reference. Its return value must equal the third index it writes.
  const int32_t band2 = G723QuantizeLspSearchCore_Sse2(residual.data(), flatWeights.data(), flatIndex.data());
  EXPECT_EQ(flatIndex[2], band2);
  ExpectEveryCopy({ SIMD_COPIES(G723QuantizeLspSearchCore) }, flatIndex, [&](auto core) {
    Samples index(3);
    EXPECT_EQ(band2, core(residual.data(), flatWeights.data(), index.data()));
    return index;
  });
}

TEST(G723EntryCores, RescaleWeightedAndLaggedAdditions)
{
  // Noise of amplitude 900 leaves plenty of room to scale up toward the peak.
  const Samples x = Noise(100, 900, 5);
  for (int32_t headroom : { 0, 3, 20 }) {
    Samples expected = x;
    int32_t applied = headroom;
    ASSERT_EQ(0, RescaleToPeakI16_Generic(expected.data(), 100, &applied));
    // The generic routine rewrites applied, and each core's exponent must end at that value plus
    // the incoming headroom.
    const int32_t n = applied + headroom;
    ExpectEveryCopy({ SIMD_COPIES(RescaleToPeakI16Core) }, expected, [&](auto core) {
      Samples v = x;
      int32_t e = headroom;
      core(v.data(), 100, &e);
      EXPECT_EQ(n, e);
      return v;
    });
    ExpectEveryCopy({ SIMD_COPIES(RescaleToPeakCopyI16Core) }, expected, [&](auto core) {
      Samples v(100);
      int32_t e = headroom;
      core(x.data(), v.data(), 100, &e);
      EXPECT_EQ(n, e);
      return v;
    });
  }
  // An all-zero block must turn the 99s into zeros, and it moves an exponent of 3 to 16.
  ExpectEveryCopy({ SIMD_COPIES(RescaleToPeakCopyI16Core) }, Samples(8, 0), [&](auto core) {
    const Samples zeros(8, 0);
    Samples v(8, 99);
    int32_t e = 3;
    core(zeros.data(), v.data(), 8, &e);
    EXPECT_EQ(16, e);
    return v;
  });

  const Samples y = Noise(100, 32767, 6), z = Noise(100, 32767, 7);
  for (int32_t shift : { 0, 14, 15 }) {
    Samples expected(100);
    // Two weights of opposite sign over full-range inputs push the weighted sums toward
    // saturation. The shifts 0, 14 and 15 cover the unrounded case and the two largest roundings.
    ASSERT_EQ(0, AddWeightedI16_Generic(y.data(), 12288, z.data(), -4096, expected.data(), 100, shift));
    ExpectEveryCopy({ SIMD_COPIES(AddWeightedI16Core) }, expected, [&](auto core) {
      Samples out(100);
      core(y.data(), 12288, z.data(), -4096, out.data(), 100, shift, shift ? 1 << (shift - 1) : 0);
      return out;
    });
  }

  // The output starts 145 samples into the history, so lag 145, the longest tested, reads back to
  // the very first sample.
  const Samples history = Noise(205, 32767, 8);
  for (int32_t lag : { 1, 17, 145 }) {
    Samples expected(60);
    ASSERT_EQ(0, AddLaggedScaledI16_Generic(-10240, lag, history.data() + 145, expected.data(), 60));
    ExpectEveryCopy({ SIMD_COPIES(AddLaggedScaledI16Core) }, expected, [&](auto core) {
      Samples out(60);
      core(-10240, lag, history.data() + 145, out.data(), 60);
      return out;
    });
    // -32768, the most negative 16-bit gain, checks the edge where a negated gain cannot be
    // represented.
    for (int32_t gain : { 26214, -32768 }) {
      Samples inPlace = history;
      // The in-place form adds the lagged samples into the same buffer. With lag 1 it reads values
      // it has just written, so the order of steps matters.
      ASSERT_EQ(0, AddLaggedScaledInPlaceI16_Generic(gain, lag, inPlace.data() + 145, 60));
      auto run = [&](auto core) {
        Samples v = history;
        core(gain, lag, v.data() + 145, 60);
        return v;
      };
      ExpectEveryCopy({ SIMD_COPIES(AddLaggedScaledInPlaceI16Core) }, inPlace, run);
      // The second in-place cores exist only as copies 4 and 5, and they must match the same
      // reference.
      ExpectEveryCopy({ NAMED_COPY(4, AddLaggedScaledInPlaceI16Core2_Sse41),
                        NAMED_COPY(5, AddLaggedScaledInPlaceI16Core2_Avx) },
                      inPlace, run);
    }
  }

  const Samples target = Noise(60, 20000, 9);
  for (int16_t a : { static_cast<int16_t>(-10240), static_cast<int16_t>(-32768) }) {
    Samples expected = target;
    // The weight difference is tested at a fixed lag of 70, with both the usual gain and the most
    // negative one.
    ASSERT_EQ(0, G723HarmonicWeightDiff_Generic(a, 70, history.data() + 145, expected.data()));
    ExpectEveryCopy({ SIMD_COPIES(G723HarmonicWeightDiffCore) }, expected, [&](auto core) {
      Samples out = target;
      core(a, 70, history.data() + 145, out.data());
      return out;
    });
  }
}

TEST(G723EntryCores, WeightingPoleZeroSynthesisAndAllPoleFilters)
{
  const Samples coeffs = Coefficients(-3000);
  const Words src = WideNoise(60, 8192 * 3000, 10);
  const Samples memory = Noise(20, 3000, 11);
  // Shift 33 goes beyond a 32-bit width, and it is checked only against the cores that take the
  // shift last.
  for (int32_t shift : { 0, 1, 2, 33 }) {
    Samples expected(60), expectedMemory = memory;
    ASSERT_EQ(0, G723PerceptualWeightingFilter_Generic(coeffs.data(), src.data(), shift, expected.data(),
                                                       expectedMemory.data()));
    // The updated filter memory is appended to the output, so one comparison checks both.
    expected.insert(expected.end(), expectedMemory.begin(), expectedMemory.end());
    ExpectEveryCopy({ SIMD_COPIES(G723PerceptualWeightingFilterCore2) }, expected, [&](auto core) {
      Samples out(60), mem = memory;
      core(coeffs.data(), src.data(), out.data(), mem.data(), shift);
      out.insert(out.end(), mem.begin(), mem.end());
      return out;
    });
    // The copy 4 and 5 cores are compared only for shifts 0 and 1.
    if (shift > 1)
      continue;
    ExpectEveryCopy({ NAMED_COPY(4, G723PerceptualWeightingFilterCore_Sse41),
                      NAMED_COPY(5, G723PerceptualWeightingFilterCore_Avx) },
                    expected, [&](auto core) {
                      Samples out(60), mem = memory;
                      // These cores take the shift before the output and memory pointers, not
                      // last.
                      core(coeffs.data(), src.data(), shift, out.data(), mem.data());
                      out.insert(out.end(), mem.begin(), mem.end());
                      return out;
                    });
  }

  // The pole-zero filters, in place or from the staged inputs.
  const Samples input = Noise(60, 12000, 12);
  // The staged buffer is the first ten memory values followed by the sixty input samples. Copies 1
  // to 3 read their history from it instead of from a separate memory.
  Samples staged(memory.begin(), memory.begin() + 10);
  staged.insert(staged.end(), input.begin(), input.end());
  Samples narrow = input, narrowMemory = memory;
  // The generic filter works in place and rewrites its memory. Copies 4 and 5 below follow the
  // same convention.
  ASSERT_EQ(0, G723PoleZeroFilter60_Generic(coeffs.data(), narrow.data(), narrowMemory.data()));
  narrow.insert(narrow.end(), narrowMemory.begin(), narrowMemory.end());
  ExpectEveryCopy({ NAMED_COPY(1, G723PoleZeroFilter60Core_Sse2), NAMED_COPY(2, G723PoleZeroFilter60Core_Sse3),
                    NAMED_COPY(3, G723PoleZeroFilter60Core_Ssse3) },
                  narrow, [&](auto core) {
                    Samples out(60), mem = memory;
                    core(coeffs.data(), staged.data(), out.data(), mem.data());
                    out.insert(out.end(), mem.begin(), mem.end());
                    return out;
                  });
  ExpectEveryCopy({ NAMED_COPY(4, G723PoleZeroFilter60Core_Sse41), NAMED_COPY(5, G723PoleZeroFilter60Core_Avx) },
                  narrow, [&](auto core) {
                    Samples out = input, mem = memory;
                    core(coeffs.data(), out.data(), mem.data());
                    out.insert(out.end(), mem.begin(), mem.end());
                    return out;
                  });

  Words wide(60);
  Samples wideMemory = memory;
  // The wide form writes 32-bit results but keeps 16-bit memory.
  ASSERT_EQ(0, G723PoleZeroFilter60Wide_Generic(coeffs.data(), input.data(), wide.data(), wideMemory.data()));
  wide.insert(wide.end(), wideMemory.begin(), wideMemory.end());
  // The same staged call serves the copies 1 to 3 and the MMX-named copies 4 and 5.
  auto staging = [&](auto core) {
    Words out(60);
    Samples mem = memory;
    core(coeffs.data(), staged.data(), out.data(), mem.data());
    out.insert(out.end(), mem.begin(), mem.end());
    return out;
  };
  ExpectEveryCopy({ NAMED_COPY(1, G723PoleZeroFilter60WideCore_Sse2), NAMED_COPY(2, G723PoleZeroFilter60WideCore_Sse3),
                    NAMED_COPY(3, G723PoleZeroFilter60WideCore_Ssse3) },
                  wide, staging);
  ExpectEveryCopy({ NAMED_COPY(4, G723PoleZeroFilter60WideCoreMmx_Sse41),
                    NAMED_COPY(5, G723PoleZeroFilter60WideCoreMmx_Avx) },
                  wide, staging);
  ExpectEveryCopy({ NAMED_COPY(4, G723PoleZeroFilter60WideCore_Sse41),
                    NAMED_COPY(5, G723PoleZeroFilter60WideCore_Avx) },
                  wide, [&](auto core) {
                    Words out(60);
                    Samples mem = memory;
                    core(coeffs.data(), input.data(), out.data(), mem.data());
                    out.insert(out.end(), mem.begin(), mem.end());
                    return out;
                  });

  // Synthesis: saturating with a memory, wrapping without one.
  Samples synthesis(11);
  // The synthesis filter gets 4096 as its first coefficient, followed by the negated second half
  // of coeffs.
  synthesis[0] = 4096;
  for (int k = 1; k <= 10; ++k)
    synthesis[k] = static_cast<int16_t>(-coeffs[10 + k - 1]);
  const Samples excitation = Noise(60, 32000, 13);
  Samples zeroState = excitation;
  // With a null memory the generic filter starts from zero state and works in place.
  EXPECT_EQ(0, G723SynthesisFilter_Generic(synthesis.data(), zeroState.data(), 60, 12, nullptr));
  ExpectEveryCopy({ SIMD_COPIES(G723SynthesisFilterCore2) }, zeroState, [&](auto core) {
    Samples out(60);
    core(synthesis.data(), excitation.data(), out.data(), 60, 12);
    return out;
  });
  Samples withMemory = excitation;
  // With a memory the status may be EngineUnstableFilter. Each core's flag must be non-zero
  // exactly when the generic entry reports that status.
  const int32_t status = G723SynthesisFilter_Generic(synthesis.data(), withMemory.data(), 60, 12, memory.data() + 10);
  ExpectEveryCopy({ SIMD_COPIES(G723SynthesisFilterCore) }, withMemory, [&](auto core) {
    Samples out(60);
    const int32_t flag = core(synthesis.data(), excitation.data(), memory.data() + 10, out.data(), 60, 12);
    EXPECT_EQ(status == EngineUnstableFilter, flag != 0);
    return out;
  });

  Samples allPole(11);
  allPole[0] = 4096;
  // The all-pole filter reuses the synthesis coefficients under the same 4096 leading value.
  std::copy(synthesis.begin() + 1, synthesis.end(), allPole.begin() + 1);
  Words sums(60);
  Samples allPoleMemory(memory.begin() + 10, memory.end());
  ASSERT_EQ(0, G723AllPoleFilter60_Generic(allPole.data(), input.data(), sums.data(), allPoleMemory.data()));
  sums.insert(sums.end(), allPoleMemory.begin(), allPoleMemory.end());
  // Copy 0 here is a generic core, checked against the generic entry like the SIMD copies.
  ExpectEveryCopy({ NAMED_COPY(0, G723AllPoleFilter60Core_Generic), NAMED_COPY(4, G723AllPoleFilter60Core_Sse41),
                    NAMED_COPY(5, G723AllPoleFilter60Core_Avx) },
                  sums, [&](auto core) {
                    Words out(60);
                    Samples mem(memory.begin() + 10, memory.end());
                    core(allPole.data(), input.data(), out.data(), mem.data());
                    out.insert(out.end(), mem.begin(), mem.end());
                    return out;
                  });
  ExpectEveryCopy({ NAMED_COPY(1, G723AllPoleFilter60Core_Sse2), NAMED_COPY(2, G723AllPoleFilter60Core_Sse3),
                    NAMED_COPY(3, G723AllPoleFilter60Core_Ssse3) },
                  sums, [&](auto core) {
                    Words out(60);
                    Samples mem(memory.begin() + 10, memory.end());
                    // Copies 1 to 3 take the memory before the output and also take an explicit
                    // length.
                    core(allPole.data(), input.data(), mem.data(), out.data(), 60);
                    out.insert(out.end(), mem.begin(), mem.end());
                    return out;
                  });
}

TEST(G723EntryCores, PostfilterSteps)
{
  // Sixty-one input words feed sixty outputs. The tilt factor is tested at a negative value, at
  // zero and at a positive value.
  const Words tiltInput = WideNoise(61, 1 << 30, 14);
  for (int32_t k : { -16384, 0, 12344 }) {
    Samples expected(60);
    ASSERT_EQ(0, G723TiltCompensation_Generic(k, tiltInput.data(), expected.data()));
    ExpectEveryCopy({ SIMD_COPIES(G723TiltCompensationCore) }, expected, [&](auto core) {
      Samples out(60);
      core(k, tiltInput.data(), out.data());
      return out;
    });
  }
  // The gain step of a target of 4096 from a stored 4096: every sample
  // times 2.125.
  const Samples speech = Noise(60, 3000, 15);
  Samples expected = speech;
  int16_t gain = 4096;
  // The generic step is given 0 while each core is given 4096 + 8, and all of them must leave the
  // stored gain at 4096 and give the same samples.
  ASSERT_EQ(0, G723PostfilterGainScale_Generic(0, expected.data(), &gain));
  EXPECT_EQ(4096, gain);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ((speech[i] * 4352 + 1024) >> 11, expected[i]);
  ExpectEveryCopy({ SIMD_COPIES(G723PostfilterGainScaleCore) }, expected, [&](auto core) {
    Samples out = speech;
    int16_t g = 4096;
    core(4096 + 8, out.data(), &g);
    EXPECT_EQ(4096, g);
    return out;
  });
}

TEST(G723EntryCores, Convolutions)
{
  const Samples h = Noise(17, 30000, 16);
  // The 196 input samples are the 180 to filter plus 16 before them, enough history for the
  // longest order.
  const Samples x = Noise(196, 30000, 17);
  // Order 12 is placed last and is one the fixed-tap body does not handle.
  for (int32_t order : { 8, 10, 16, 12 }) {
    for (int32_t s : { 0, 14, 15 }) {
      Samples expected(180);
      ASSERT_EQ(0, ConvolveScaledI16_Generic(h.data(), order, x.data() + 16, expected.data(), 180, s));
      auto shifted = [&](auto core) {
        Samples y(180);
        alignas(16) uint8_t scratch[560];
        // These cores take the complement 15 - s, where the generic entry takes s, along with a
        // 16-byte aligned scratch area.
        core(h.data(), order, x.data() + 16, y.data(), 180, 15 - s, scratch);
        return y;
      };
      ExpectEveryCopy({ NAMED_COPY(1, ConvolveScaledI16Core_Sse2), NAMED_COPY(2, ConvolveScaledI16Core_Sse3),
                        NAMED_COPY(3, ConvolveScaledI16Core_Ssse3) },
                      expected, shifted);
      ExpectEveryCopy({ SIMD_COPIES(ConvolveScaledI16Core2) }, expected, shifted);
      ExpectEveryCopy({ NAMED_COPY(4, ConvolveScaledI16Core3_Sse41), NAMED_COPY(5, ConvolveScaledI16Core3_Avx) },
                      expected, shifted);
      // The fixed-tap body knows orders 8, 10 and 16 only.
      const bool fixed = order != 12;
      ExpectEveryCopy({ NAMED_COPY(4, ConvolveScaledI16Core_Sse41), NAMED_COPY(5, ConvolveScaledI16Core_Avx) },
                      fixed ? expected : Samples(180, 7), [&](auto core) {
                        Samples y(180, 7);
                        // This body takes the shift as s + 1.
                        core(h.data(), order, x.data() + 16, y.data(), 180, s + 1);
                        return y;
                      });
    }
  }

  const Samples response = Noise(100, 30000, 19);
  // The lengths include 5, a short block.
  for (int32_t n : { 5, 60, 100 }) {
    Words expected(n);
    ASSERT_EQ(0, ConvolveI16ToI32_Generic(response.data(), x.data(), expected.data(), n));
    ExpectEveryCopy({ SIMD_COPIES(ConvolveI16ToI32Core) }, expected, [&](auto core) {
      Words y(n);
      alignas(16) uint8_t work[1680];
      // This core takes the input before the response and needs a work area. The second core below
      // takes them in the opposite order.
      core(x.data(), response.data(), y.data(), n, work);
      return y;
    });
    ExpectEveryCopy({ SIMD_COPIES(ConvolveI16ToI32Core2) }, expected, [&](auto core) {
      Words y(n);
      core(response.data(), x.data(), y.data(), n);
      return y;
    });
  }
}

TEST(G723EntryCores, LagSearches)
{
  Samples signal = Noise(400, 2000, 18);
  // The second half of the signal is half the sample 97 places earlier plus a quarter of fresh
  // noise. This makes 97 the strongest lag in the range 90 to 100, as the assertion below pins.
  for (int i = 200; i < 400; ++i)
    signal[i] = static_cast<int16_t>(signal[i - 97] / 2 + signal[i] / 4);
  // Every lag from 90 to 100 reaches back from sample 200 into earlier samples of the same signal.
  const int16_t * x = signal.data() + 200;
  for (int32_t n : { 40, 60, 120 }) {
    int32_t max = 0, lag = 0;
    ASSERT_EQ(0, MaxCrossCorrLagI16_Generic(x, n, 90, 100, &max, &lag));
    EXPECT_EQ(97, lag);
    const Words expected = { max, lag };
    ExpectEveryCopy({ SIMD_COPIES(MaxCrossCorrLagI16Core) }, expected, [&](auto core) {
      int32_t m = 0, l = 0;
      core(x, 90, 100, n, &m, &l);
      return Words({ m, l });
    });
    // The wide cores get their frame as a 16-byte aligned copy.
    alignas(16) int16_t aligned[120];
    std::copy(x, x + n, aligned);
    ExpectEveryCopy({ UPPER_COPIES(MaxCrossCorrLagI16WideCore) }, expected, [&](auto core) {
      int32_t m = 0;
      // The wide core takes a pointer to the block at the shortest lag and a count of eleven lags.
      // It returns an offset, which is turned back into a lag by adding 90.
      const int32_t index = core(aligned, n, x - 90, 11, &m);
      return Words({ m, 90 + index });
    });

    // The forward form starts at sample 100, and its maximum and lag become a separate reference
    // for the forward cores.
    ASSERT_EQ(0, MaxCrossCorrLagForwardI16_Generic(signal.data() + 100, n, 90, 100, &max, &lag));
    const Words forward = { max, lag };
    ExpectEveryCopy({ SIMD_COPIES(MaxCrossCorrLagForwardI16Core) }, forward, [&](auto core) {
      int32_t m = 0, l = 0;
      core(signal.data() + 100, 90, 100, n, &m, &l);
      return Words({ m, l });
    });
  }
}

} // namespace
