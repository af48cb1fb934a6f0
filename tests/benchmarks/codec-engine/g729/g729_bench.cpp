// Times the G.729 analysis primitives in every slot this processor runs, at
// the sizes the coder calls them with, on speech read from standard input
// (16-bit little-endian samples at 8000 Hz). Prints "result <row> <slot>
// <ns>" per call and "frame <slot> <ns>" for the primitives one 8 kbit/s
// frame calls, for scripts/bench-engine-g729.sh.
#include "../bench_timing.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/g729/adaptive_codebook/adaptive_codebook.h"
#include "codec-engine/g729/best_lag/best_lag.h"
#include "codec-engine/g729/gain/gain_quantize.h"
#include "codec-engine/g729/lag_correlation/lag_correlation.h"
#include "codec-engine/g729/levinson/levinson.h"
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"
#include "codec-engine/g729/lsp_decode/lsp_decode.h"
#include "codec-engine/g729/lsp_quantize/lsp_quantize.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.h"
#include "codec-engine/g729/postfilter/postfilter.h"
#include "codec-engine/g729/sid_quantize/sid_quantize.h"
#include "codec-engine/g729/synthesis/synthesis_filter.h"

#include <fcntl.h>
#include <io.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace engine_bench;

namespace {

// Speech is read as 16-bit samples and halved into floats, so a full-scale 32767 becomes 16383.5.
std::vector<float> ReadSpeech()
{
  // Binary mode keeps the C runtime from translating line-end bytes in the sample stream.
  _setmode(_fileno(stdin), _O_BINARY);
  std::vector<float> speech;
  int16_t sample;
  while (fread(&sample, sizeof sample, 1, stdin) == 1)
    speech.push_back(sample * 0.5f);
  return speech;
}

// Windowed autocorrelation of `order` + 1 lags over 240 samples.
std::vector<float> Autocorrelation(const float * x, int order)
{
  // Each product is weighted by a 240-point Hamming window, 0.54 - 0.46 cos(2πn/239), at both of
  // its sample positions.
  std::vector<float> r(order + 1);
  for (int lag = 0; lag <= order; ++lag) {
    double sum = 0;
    for (int n = lag; n < 240; ++n) {
      const double w0 = 0.54 - 0.46 * cos(2 * 3.141592653589793 * n / 239);
      const double w1 = 0.54 - 0.46 * cos(2 * 3.141592653589793 * (n - lag) / 239);
      sum += x[n] * w0 * x[n - lag] * w1;
    }
    // Lag 0 is raised by a factor of 1.0001 plus 1. The other lags take a Gaussian lag window for
    // 60 Hz at 8000 Hz: lag 1 is scaled by about 0.9989 and lag 10 by exp(-0.111), about 0.895.
    r[lag] = static_cast<float>(lag == 0 ? sum * 1.0001 + 1.0 : sum * exp(-0.5 * pow(2 * 3.14159 * 60 * lag / 8000, 2)));
  }
  return r;
}

// Each row pairs a printed name and a per-frame call count with a closure over main's shared
// buffers.
struct Row
{
  std::string name;
  int perFrame;   // calls in one 8 kbit/s frame (encoder and decoder)
  std::function<void()> call;
};

} // namespace

int main()
{
  // The timed rows read samples 3000 to 3194 and 4000 to 4240, so they need at least one second of
  // speech.
  std::vector<float> speech = ReadSpeech();
  if (speech.size() < 8000) {
    fprintf(stderr, "g729 bench: expected at least one second of speech on standard input\n");
    return 1;
  }
  printf("# G.729 analysis primitives, ns per call (%s build)\n", sizeof(void *) == 4 ? "32-bit" : "64-bit");
  const float * frame = speech.data() + 4000;
  const std::vector<float> r10 = Autocorrelation(frame, 10), r30 = Autocorrelation(frame, 30);
  float a[31], k[30], err;
  // Slot 0 computes the starting coefficients and LSPs. The rows then share these buffers in
  // order, so lpcToLsp, for example, runs on the `a` that levinson30 last wrote.
  CpuSlot = 0;
  G729LevinsonDurbin(r10.data(), 10, a, k, &err);
  const float prevLsp[10] = { 0.9595f, 0.8413f, 0.6549f, 0.4154f, 0.1423f, -0.1423f, -0.4154f, -0.6549f, -0.8413f, -0.9595f };
  float lsp[10], lspOut[10], residual[10], lsf[10], lpc[11], interpolated[10];
  G729LpcToLsp(a, prevLsp, lsp);
  // The LSF values are the arc cosines of the LSPs, in radians.
  for (int j = 0; j < 10; ++j)
    lsf[j] = acosf(lsp[j]);
  float memory[40];
  // The memory holds four copies of ten ascending values, from 0.285599 up to 2.85599.
  for (int i = 0; i < 40; ++i)
    memory[i] = (i % 10 + 1) * 0.285599f;
  int32_t packed[2], sid[3] = { 1, 7, 3 };
  const int32_t indices[4] = { 1, 77, 12, 30 };
  alignas(16) float out[640], work[640];
  // The codebook row passes excitation + 154, which leaves 154 samples before the pointer and 40
  // after it within the 194 copied.
  std::vector<float> excitation(speech.begin() + 3000, speech.begin() + 3000 + 194);
  const int32_t lag[2] = { 60, 1 };
  const float coeff[5] = { 1.0f, -1.2f, 0.5f, -1.0f, 0.1f };
  const int32_t cand[2] = { 2, 4 }, candSmall[2] = { 1, 1 };
  int32_t index[2], bestLag;
  double maxCross;
  float maxAuto, gain = 1.0f, tilt = 0.0f;
  // x40 lies 143 samples into the analysis frame, so rows that look back from it find history, and
  // its 40 samples end at sample 183 of 240.
  const float * x40 = frame + 143;
  // The multi-lag correlation has no entry: each slot's own copy.
  void (*const correlate[CpuSlotCount])(const float *, int32_t, const float *, float *, int32_t) = {
    CorrelateBackwardLagsF32_Generic, CorrelateBackwardLagsF32_Sse2,  CorrelateBackwardLagsF32_Sse3,
    CorrelateBackwardLagsF32_Ssse3,   CorrelateBackwardLagsF32_Sse41, CorrelateBackwardLagsF32_Avx
  };
  // Rows with a perFrame of 0 are timed and printed but add nothing to the frame total.
  const std::vector<Row> rows = {
    { "levinson10", 1, [&] { G729LevinsonDurbin(r10.data(), 10, a, k, &err); } },
    { "levinson30", 0, [&] { G729LevinsonDurbin(r30.data(), 30, a, k, &err); } },
    { "lpcToLsp", 1, [&] { G729LpcToLsp(a, prevLsp, lsp); } },
    { "lpcToLspFine", 0, [&] { G729LpcToLspFine(a, prevLsp, lsp); } },
    { "lspQuantize", 1, [&] { G729LspQuantizeFromCos(lsp, memory, residual, lspOut, packed); } },
    { "lspQuantizeSid", 0, [&] { G729LspQuantize(lsf, memory, lspOut, sid); } },
    { "lspDecodeLsf", 1, [&] { G729LspDecodeLsf(indices, memory, lsf); } },
    { "lspPrevExtract", 0, [&] { G729LspPrevExtract(1, memory, lsf); } },
    { "lspDecodeSid", 0, [&] { G729LspDecode(sid, memory, lspOut); } },
    { "weightedSum10", 2, [&] { G729WeightedSum(prevLsp, 0.5f, lsp, 0.5f, interpolated, 10); } },
    { "weightedSum40", 0, [&] { G729WeightedSum(x40, 0.5f, frame, 0.25f, out, 40); } },
    { "lspToLpc", 4, [&] { G729LspToLpc(lsp, lpc); } },
    { "synthesis10x40", 16, [&] { G729SynthesisFilter(a, 10, x40, out, 40, frame); } },
    { "synthesis30x40", 0, [&] { G729SynthesisFilter(a, 30, x40, out, 40, frame); } },
    { "openLoopPitch", 1, [&] { G729OpenLoopPitch(x40, &bestLag); } },
    { "adaptiveCodebook", 8, [&] { G729AdaptiveCodebookVector(lag, excitation.data() + 154); } },
    { "correlateLags40x7", 0, [&] { correlate[CpuSlot](x40, 40, frame + 100, out, 7); } },
    { "bestLagCross7", 3, [&] { G729BestLagCrossCorr(x40, frame, 40, 6, &maxCross, &bestLag); } },
    { "bestLagCross10", 1, [&] { G729BestLagCrossCorr(x40, frame, 40, 9, &maxCross, &bestLag); } },
    { "bestLagAuto80x40", 0, [&] { G729BestLagAutoCorr(x40, 80, 40, 80, &maxAuto, &bestLag); } },
    { "gainQuantize", 2, [&] { G729GainQuantize(coeff, 1.5f, cand, index, 0); } },
    { "gainQuantizeSmall", 0, [&] { G729GainQuantizeSmall(coeff, 1.5f, candSmall, index, 0); } },
    { "tilt40", 2, [&] { G729TiltFilter(0.3f, work, 40, &tilt); } },
    { "agc40", 2, [&] { G729PostfilterAgc(0.05f, 0.9f, work, &gain); } },
    { "updateExcitation40", 0, [&] { G729UpdateFilteredExcitation(x40, work, 40, 0.5f); } },
  };
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    // Entries dispatch on this global, and the correlate row indexes its table by the same value.
    CpuSlot = slot;
    double frameTotal = 0;
    for (const Row & row : rows) {
      // Before each row, the first 40 work values are reset from the frame, so no row starts from
      // what an earlier row left in work.
      for (int i = 0; i < 40; ++i)
        work[i] = frame[i];
      const double ns = NanosecondsPerCall(row.call);
      printf("result %s %s %.1f\n", row.name.c_str(), SlotName(slot), ns);
      // Each row counts as many times as one frame calls it; synthesis10x40 at 50 ns adds 16 × 50
      // = 800 ns.
      frameTotal += row.perFrame * ns;
    }
    printf("frame %s %.1f\n", SlotName(slot), frameTotal);
  }
  return 0;
}
