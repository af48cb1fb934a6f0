// The open-loop pitch lag of a frame of weighted speech: correlations over
// every second sample in three lag ranges (20-39, 40-79, the even lags
// 80-142 and the winner's two neighbours), each range's best normalised by
// the energy of the delayed signal, shorter lags favoured when their
// multiples also scored.
//
// G729OpenLoopPitch(x, lag): x points at the frame's first sample, with 143
//   samples of history before it and 80 from it. EngineNullPointer for a
//   null x, then a null lag; else the lag (20 .. 143 for finite input) and
//   EngineOk. The generic copy sums the range correlations in double; the
//   SIMD copies sum every correlation and energy in four interleaved single
//   partial sums, (s0 + s2) + (s1 + s3).
// DotProductStep2F32(a, b, len, result): the sum of a[i] b[i] over
//   i = 0, 2, 4 .. < len, as a float; EngineNullPointer for a null a, b or
//   result, then EngineBadLength for len < 1.
// The SIMD copies' kernels of the search, on a work record at a 16-byte
// boundary, each sum in the four partial sums:
// G729OpenLoopPitchPrepare_<copy>(x, work): arranges the frame (reads
//   x[-143] .. x[78]).
// G729OpenLoopPitchRangeMax_<copy>(work, highest, count, best): the lag of
//   the largest correlation over highest - count + 1 .. highest (the
//   smallest lag wins a tie), its correlation in *best;
//   G729OpenLoopPitchRangeMaxDecimated likewise over the lags highest - 2k,
//   k < count.
// G729OpenLoopPitchEnergies_<copy>(work, t1, t2, e1, e2): the energies of
//   the delayed samples of two lags; G729OpenLoopPitchEvenEnergy(work, t3,
//   e3) of an even lag up to 142.
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"

#include <stdint.h>
#include <stdlib.h>

// The SIMD copies' arranged work: the frame's even samples, and the signal
// split by parity so that every lag's 40 delayed samples x[2t - T] are ten
// aligned groups of four: even[t + 71 - T / 2] for an even lag,
// odd[t + (143 - T) / 2] for an odd one.
typedef struct G729OpenLoopPitchWork
{
  float frame[40];
  float even[104];   // x[-142], x[-140] .. x[58]
  float odd[104];    // x[-143], x[-141] .. x[57]
} G729OpenLoopPitchWork;

static inline int32_t G729DotProductStep2Check(const float * a, const float * b, int32_t len, const float * result)
{
  if (!a || !b || !result)
    return EngineNullPointer;
  return len < 1 ? EngineBadLength : EngineOk;
}

// Steps after the range searches, shared by every copy: the normalised
// scores (n = r / sqrt(e + 0.01), the root as the copy forms it), the
// preference for shorter lags and the choice.
typedef struct
{
  int32_t lag[3];
  double score[3];
} G729PitchRanges;

static inline int32_t G729OpenLoopChoice(G729PitchRanges * r)
{
  const int32_t t1 = r->lag[0], t2 = r->lag[1], t3 = r->lag[2];
  if (abs(2 * t2 - t3) < 5)
    r->score[1] += 0.25 * r->score[2];
  if (abs(3 * t2 - t3) < 7)
    r->score[1] += 0.25 * r->score[2];
  if (abs(2 * t1 - t2) < 5)
    r->score[0] += (double)0.2f * r->score[1];
  if (abs(3 * t1 - t2) < 7)
    r->score[0] += (double)0.2f * r->score[1];
  double best = r->score[0];
  int32_t lag = t1;
  if (r->score[1] > best) {
    best = r->score[1];
    lag = t2;
  }
  return r->score[2] > best ? t3 : lag;
}

ENGINE_EXTERN_C_BEGIN
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/g729/open_loop_pitch/open_loop_pitch.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY
ENGINE_EXTERN_C_END
