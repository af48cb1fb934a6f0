/*
 * Supervises the subband canceller's two coefficient sets. Compare keeps, in the controller,
 * smoothed error energies of the adaptive set (wa) and the stored set (wb), a smoothed model level
 * and activity counters. From these it copies wa into wb (a save) or wb back into wa (a restore).
 * The exported copies differ only in the CopyF64 variant they pass, and each call builds on the
 * controller fields left by the previous one.
 */
#include "codec-engine/echo/mode2/pair_compare.h"

#include "codec-engine/echo/vectors/f64_vectors.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/mode2/pair_compare.def"
}

namespace {

// The copy's status is ignored.
typedef int32_t (*CopyWords)(const double *, double *, int32_t);

int32_t Sat32(int64_t v)
{
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

// (16384 - a) fresh + a old, rounded, in Q14; products wrap.
int64_t Blend(int32_t a, int64_t fresh, int64_t old)
{
  // Example: a = 8192, fresh 100 and old 200 give (819200 + 1638400 + 8192) >> 14 = 150.
  return static_cast<int64_t>(uint64_t(16384 - a) * uint64_t(fresh) + uint64_t(a) * uint64_t(old) + 8192) >> 14;
}

int64_t ErrorEnergy(const int32_t * e, int32_t first, int32_t n)
{
  int64_t sum = 0;
  // Each bin's power is rounded to Q14 before summing, so a bin of 16384 + 0i adds 16384; the
  // total is then divided by 32.
  for (int32_t k = first; k < n; ++k)
    sum += (int64_t(e[2 * k]) * e[2 * k] + int64_t(e[2 * k + 1]) * e[2 * k + 1] + 8192) >> 14;
  return sum >> 5;
}

void CopySet(CopyWords copy, int32_t * const * from, int32_t * const * to, int32_t partitions, int32_t bins)
{
  // Bins are interleaved real and imaginary 32-bit pairs, moved as one 64-bit word each.
  for (int32_t i = 0; i < partitions; ++i)
    copy(reinterpret_cast<const double *>(from[i]), reinterpret_cast<double *>(to[i]), bins);
}

int32_t Compare(CopyWords copy, const int32_t * ea, const int32_t * eb, int32_t * const * wa, int32_t * const * wb,
                int64_t * level, int32_t * out, int64_t activity, int32_t pair, int32_t adapting, int32_t first,
                EcMode2Controller * c)
{
  if (!ea || !eb || !wa || !wb || !c || !out || !level)
    return EngineNullPointer;
  const int32_t n = c->bins;
  if (first < 0 || first > n)
    return EcBadRateOrSize;
  const int32_t a = c->smoothing;
  bool saved = false;
  // A save records the adaptive energy and the level along with the copied set, so a later restore
  // brings all three back together; the saved flag blocks a second save in the same call.
  auto save = [&] {
    c->saveTimer = 0;
    *out = -1;
    c->storedErrorEnergy = c->adaptiveErrorEnergy;
    c->savedLevel = *level;
    CopySet(copy, wa, wb, c->partitions, n);
    saved = true;
  };
  // A restore leaves saveTimer running.
  auto restore = [&] {
    *out = 1;
    c->adaptiveErrorEnergy = c->storedErrorEnergy;
    *level = c->savedLevel;
    CopySet(copy, wb, wa, c->partitions, n);
  };

  // The energies restart when double talk begins.
  if (c->doubleTalkSeen == 0 && c->doubleTalk == 1)
    c->adaptiveErrorEnergy = c->storedErrorEnergy = 0;
  // Kept so that the next call sees the rising edge of doubleTalk.
  c->doubleTalkSeen = c->doubleTalk;
  *out = 0;
  // Idle calls still update doubleTalkSeen but report 0 and change no averages.
  if (adapting == 0 && activity <= 0)
    return EngineOk;
  if (pair) {
    const int64_t sa = ErrorEnergy(ea, first, n), sb = ErrorEnergy(eb, first, n);
    c->storedErrorEnergy = Sat32(Blend(a, sb, c->storedErrorEnergy));
    c->adaptiveErrorEnergy = Sat32(Blend(a, sa, c->adaptiveErrorEnergy));
  }
  c->levelAvg = Blend(a, *level, c->levelAvg);

  if (c->doubleTalk) {
    c->saveTimer = 0;
  } else {
    // Outside double talk the timer grows by hop per call. Past 4000, a save needs activity below
    // levelAvg / 1024; a levelAvg of 2^20 puts that limit at 1024. Otherwise the timer keeps
    // counting.
    const int32_t t = c->saveTimer + c->hop;
    if (t > 4000 && activity < (c->levelAvg >> 10))
      save();
    else
      c->saveTimer = t;
  }

  // Low activity (below levelAvg / 8192) saves once more than 100 low frames have passed, or when
  // activity drops below levelAvg / 2^20. The count is held at 100, so every further low frame
  // saves again.
  if (activity < (c->levelAvg >> 13)) {
    const int32_t count = c->lowActivityFrames + 1;
    c->activeFrames = 0;
    c->highActivityFrames = 0;
    if (count > 100 || activity < (c->levelAvg >> 20)) {
      c->lowActivityFrames = count < 100 ? count : 100;
      if (!saved)
        save();
    } else {
      c->lowActivityFrames = count;
    }
  } else {
    c->lowActivityFrames = 0;
    // Active frames count up to 10; high activity (above levelAvg / 128) counts up to 100 and
    // resets on any other active frame.
    c->activeFrames = c->activeFrames + 1 < 10 ? c->activeFrames + 1 : 10;
    c->highActivityFrames =
      activity > (c->levelAvg >> 7) ? (c->highActivityFrames + 1 < 100 ? c->highActivityFrames + 1 : 100) : 0;
  }

  if (pair) {
    // A restore needs 10 active frames and either lasting high activity or an adaptive energy
    // above the stored one; a save needs the adaptive energy below an eighth of the stored one,
    // about 9 dB.
    if (c->activeFrames >= 10 &&
        (c->highActivityFrames > 10 || c->adaptiveErrorEnergy > c->storedErrorEnergy)) {
      restore();
      c->savedOnEnergy = 0;
    }
    if (c->adaptiveErrorEnergy < (c->storedErrorEnergy >> 3) && !saved) {
      save();
      c->savedOnEnergy = 1;
    }
  }
  // In double talk with the filter not adapting, the stored set comes back unless the last save
  // was energy-based.
  if (adapting == 0 && activity > 0 && c->doubleTalk && c->savedOnEnergy == 0)
    restore();
  return EngineOk;
}

} // namespace

// Each copy exports two names; SubbandStep only forwards to FilterPairCompare.
#define PAIR_COPY(suffix) \
  int32_t EcMode2FilterPairCompare_##suffix(const int32_t * ea, const int32_t * eb, int32_t * const * wa, \
                                            int32_t * const * wb, int64_t * level, int32_t * out, int64_t activity, \
                                            int32_t pair, int32_t adapting, int32_t first, EcMode2Controller * c) \
  { \
    return Compare(CopyF64_##suffix, ea, eb, wa, wb, level, out, activity, pair, adapting, first, c); \
  } \
  int32_t EcMode2SubbandStep_##suffix(const int32_t * ea, const int32_t * eb, int32_t * const * wa, \
                                      int32_t * const * wb, int64_t * level, int32_t * out, int64_t activity, \
                                      int32_t pair, int32_t adapting, int32_t first, EcMode2Controller * c) \
  { \
    return EcMode2FilterPairCompare_##suffix(ea, eb, wa, wb, level, out, activity, pair, adapting, first, c); \
  }

extern "C" {
PAIR_COPY(Generic)
PAIR_COPY(Sse2)
PAIR_COPY(Sse3)
PAIR_COPY(Ssse3)
PAIR_COPY(Sse41)
PAIR_COPY(Avx)
}
