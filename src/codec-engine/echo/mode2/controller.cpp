/*
 * Sizes, lays out and resets the subband canceller's controller record in memory the caller
 * provides. GetSize and Init apply the same count and rate checks. The record's head is followed
 * by two 64-bit per-bin arrays and eleven 32-bit ones, each rounded up to 16 bytes. Init zeroes
 * that area, points the arrays into it, stores the four shape fields and then calls Reset, which
 * reads those fields and pointers. The exported copies differ only in which Level of fill routines
 * they pass down.
 */
#include "codec-engine/echo/mode2/controller.h"

#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"

#include <stddef.h>

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/mode2/controller.def"
}

namespace {

// 160 bytes with 32-bit pointers; wider pointers widen it.
constexpr int32_t headBytes = (int32_t(sizeof(EcMode2Controller)) + 15) & ~15;
static_assert(sizeof(void *) != 4 || headBytes == 160, "a 160-byte head");

// 1.0 in Q14, the scale of smoothing and of the two factor arrays.
constexpr int32_t unity = 16384;

// The fill routines of one instruction set, which Init and Reset call through.
struct Level
{
  int32_t (*zeroBytes)(uint8_t *, int32_t);
  int32_t (*zeroWords)(float *, int32_t);
  int32_t (*set)(int32_t, int32_t *, int32_t);
  int32_t (*zeroWide)(double *, int32_t);
};

int32_t Align16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

bool ValidRate(int32_t rate)
{
  return rate == 8000 || rate == 16000;
}

// Counts of at least 1 whose derived products fit 32 bits.
bool ValidCounts(int32_t bins, int32_t hop, int32_t partitions)
{
  // These bounds keep bins * 100000 * partitions in Reset's mantissa divisor and hop * 1097728 in
  // its smoothing product within int32; with 33 bins, partitions may reach 650, and hop may reach
  // 1956.
  return bins > 0 && hop > 0 && partitions > 0 && int64_t(bins) * 100000 * partitions <= INT32_MAX &&
         int64_t(hop) * 1097728 <= INT32_MAX;
}

void Reset(const Level & level, EcMode2Controller * r)
{
  const int32_t n = r->bins;
  r->defaultExponentBase = -31;
  // For hop 16: 16 * 1097728 / 8000 = 2195 gives 14189 at 8 kHz, and / 16000 = 1097 gives 15287.
  r->smoothing = unity - r->hop * 1097728 / r->rate;
  // The divisor is at least 100000 / 1024 = 97, so it is never zero; with 33 bins and 8 partitions
  // it is 25781 and the mantissa 41648.
  r->defaultMantissa = (int32_t(1) << 30) / (n * 100000 * r->partitions / 1024);
  r->adaptiveErrorEnergy = r->savedLevel = r->levelAvg = r->storedErrorEnergy = 0;
  r->lowActivityFrames = r->activeFrames = r->highActivityFrames = 0;
  r->doubleTalk = r->doubleTalkSeen = r->talkBins = r->lowTalkBins = 0;
  r->quietTime = r->saveTimer = r->savedOnEnergy = 0;
  int32_t * const cleared[] = { r->hitCount, r->hangover, r->talkState, r->nearQuietAvg, r->errorQuietAvg,
                                r->farPowerAvg, r->nearPowerAvg, r->farPowerLong, r->stepDenominator };
  // The 32-bit arrays are cleared through the 32-bit float routine; ratioFactor and nearFactor are
  // left out because they are set to unity below.
  for (int32_t * array : cleared)
    level.zeroWords(reinterpret_cast<float *>(array), n);
  level.zeroWide(reinterpret_cast<double *>(r->nearPeak), n);
  level.zeroWide(reinterpret_cast<double *>(r->errorPeak), n);
  level.set(unity, r->ratioFactor, n);
  level.set(unity, r->nearFactor, n);
}

int32_t Init(const Level & level, EcMode2Controller * r, int32_t bins, int32_t hop, int32_t partitions, int32_t rate)
{
  if (!ValidCounts(bins, hop, partitions))
    return EcBadCount;
  if (!ValidRate(rate))
    return EcBadRateOrSize;
  if (!r)
    return EngineNullPointer;
  uint8_t * area = reinterpret_cast<uint8_t *>(r) + headBytes;
  // With 33 bins a wide array takes 272 bytes and a narrow one 144, 2128 bytes after the head.
  const int32_t wide = Align16(8 * bins), narrow = Align16(4 * bins);
  level.zeroBytes(area, 2 * wide + 11 * narrow);
  r->nearPeak = reinterpret_cast<int64_t *>(area);
  r->errorPeak = reinterpret_cast<int64_t *>(area + wide);
  area += 2 * wide;
  // This order fixes each array's offset, and its eleven entries must match the 11 in GetSize.
  int32_t ** const arrays[] = { &r->hitCount, &r->hangover, &r->talkState, &r->ratioFactor, &r->nearFactor,
                                &r->nearQuietAvg, &r->errorQuietAvg, &r->farPowerAvg, &r->nearPowerAvg,
                                &r->farPowerLong, &r->stepDenominator };
  for (int32_t ** array : arrays) {
    *array = reinterpret_cast<int32_t *>(area);
    area += narrow;
  }
  // Reset reads these four fields, so they are stored before it runs.
  r->bins = bins;
  r->hop = hop;
  r->partitions = partitions;
  r->rate = rate;
  Reset(level, r);
  return EngineOk;
}

#define CONTROLLER_LEVEL(suffix) { ZeroU8_##suffix, ZeroF32_##suffix, SetI32_##suffix, ZeroF64_##suffix }

const Level levels[6] = { CONTROLLER_LEVEL(Generic), CONTROLLER_LEVEL(Sse2), CONTROLLER_LEVEL(Sse3),
                          CONTROLLER_LEVEL(Ssse3), CONTROLLER_LEVEL(Sse41), CONTROLLER_LEVEL(Avx) };

int32_t GetSize(int32_t bins, int32_t hop, int32_t partitions, int32_t rate, int32_t * size)
{
  if (!ValidCounts(bins, hop, partitions))
    return EcBadCount;
  if (!ValidRate(rate))
    return EcBadRateOrSize;
  if (!size)
    return EngineNullPointer;
  *size = headBytes + 2 * Align16(8 * bins) + 11 * Align16(4 * bins);
  return EngineOk;
}

} // namespace

extern "C" {

// The pointer is checked before the rate, the reverse of the order in GetSize and Init.
int32_t EcMode2GetBlockLength_Generic(int32_t rate, int32_t * length)
{
  if (!length)
    return EngineNullPointer;
  if (!ValidRate(rate))
    return EcBadRateOrSize;
  *length = 64;
  return EngineOk;
}

int32_t EcMode2ControllerGetSize_Generic(int32_t bins, int32_t hop, int32_t partitions, int32_t rate, int32_t * size)
{
  return GetSize(bins, hop, partitions, rate, size);
}

int32_t EcMode2ControllerGetSize_Sse2(int32_t bins, int32_t hop, int32_t partitions, int32_t rate, int32_t * size)
{
  return GetSize(bins, hop, partitions, rate, size);
}

// Reset checks only for a null record and reuses the shape and array pointers that Init stored.
#define CONTROLLER_COPY(suffix, slot) \
  int32_t EcMode2ControllerInit_##suffix(EcMode2Controller * record, int32_t bins, int32_t hop, int32_t partitions, \
                                         int32_t rate) \
  { \
    return Init(levels[slot], record, bins, hop, partitions, rate); \
  } \
  int32_t EcMode2ControllerReset_##suffix(EcMode2Controller * record) \
  { \
    if (!record) \
      return EngineNullPointer; \
    Reset(levels[slot], record); \
    return EngineOk; \
  }

CONTROLLER_COPY(Generic, 0)
CONTROLLER_COPY(Sse2, 1)
CONTROLLER_COPY(Sse3, 2)
CONTROLLER_COPY(Ssse3, 3)
CONTROLLER_COPY(Sse41, 4)
CONTROLLER_COPY(Avx, 5)

} // extern "C"
