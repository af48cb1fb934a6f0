/*
 * Runs mode 2's per-bin step control and double-talk detection, with one body shared by the
 * copies; the copies differ only in their power spectrum routine. Each call smooths the far-end
 * power of every bin into a step denominator and turns it into a step given as mantissa and
 * exponent. It also tracks far, near and error powers with decaying peaks and quiet averages, and
 * marks bins as talking with a hangover. The record c keeps all per-bin state between calls. *dt
 * is read as the incoming double-talk flag and is overwritten with the new decision.
 */
#include "codec-engine/echo/mode2/control.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/echo/mode2/control.def"
}

namespace {

// The largest bin count; the stack arrays below have this size, and more bins fail with
// EcBadCount.
constexpr int32_t workBins = 124;

int32_t Sat32(int64_t v)
{
  // Clamps to the int32_t range; for example 3000000000 becomes 2147483647.
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

int64_t Power(const int32_t * v)
{
  // The squared magnitude of one bin stored as (re, im), computed in 64 bits.
  return int64_t(v[0]) * v[0] + int64_t(v[1]) * v[1];
}

int64_t Wrap(uint64_t v)
{
  // The arithmetic before this call is done in uint64_t, where overflow wraps modulo 2^64 by the
  // language's rules.
  return static_cast<int64_t>(v);
}

// Left shifts that bring a positive value into [2^30, 2^31).
int32_t NormalisingShift(int32_t v)
{
  // For example, 1 gives 30 and 2^29 gives 1.
  int32_t shift = 0;
  for (; v < (1 << 30); v <<= 1)
    ++shift;
  return shift;
}

// 2^30 num / den for num and den in [2^30, 2^31): a 16-bit reciprocal
// estimate, one refinement, and the quotient in 16-bit pieces.
int32_t FixedQuotient(int32_t num, int32_t den)
{
  // When num >= den the quotient is at least 1, which is 2^30 at this scale. hi takes that part,
  // and only the remainder goes through the estimate.
  int32_t hi = 0, rem = num;
  if (num >= den) {
    hi = 1 << 30;
    rem = num - den;
  }
  const int32_t dh = den >> 16, dl = (den >> 1) & 32767;
  const int32_t r0 = 536838144 / dh;
  const int32_t a = 2147483647 - 2 * ((dl * r0) >> 15) - 2 * dh * r0;
  const int32_t ah = a >> 16, al = (a >> 1) & 32767;
  const int32_t q = ah * r0 + ((al * r0) >> 15);
  const int32_t qh = static_cast<int16_t>((q >> 15) & 0xffff), ql = q & 32767;
  const int32_t nh = rem >> 17, nl = (rem >> 2) & 32767;
  return hi + 8 * (qh * nh + ((nl * qh) >> 15) + ((nh * ql) >> 15));
}

// (16072 average + 312 (value >> shift) + 8192) >> 14.
int64_t Smoothed(int64_t average, int64_t value, int32_t shift)
{
  // The weights 16072 and 312 add up to 16384, so a steady value >> shift is kept unchanged. The
  // 8192 rounds the final shift by 14.
  return Wrap(uint64_t(16072 * average) + uint64_t(312 * (value >> shift)) + 8192) >> 14;
}

int32_t Control(int32_t (*power)(const int32_t *, int32_t *, int32_t, int32_t), const int32_t * const * x,
                const int32_t * d, const int32_t * e, int32_t * steps, int32_t * dt, int32_t * lowdt, int32_t first,
                EcMode2Controller * c)
{
  if (!x || !d || !e || !steps || !c || !dt || !lowdt)
    return EngineNullPointer;
  const int32_t n = c->bins;
  // first may equal bins. All bin loops are then empty, but quietTime and the decisions are still
  // updated.
  if (first < 0 || first > n)
    return EcBadRateOrSize;
  if (n > workBins)
    return EcBadCount;
  const int32_t p = c->partitions, h = c->hop;
  int32_t num = 1932735283 / p;
  if (num == 0)
    num = 1;
  // The step numerator and the far-power smoothing scale with 1/partitions; with 4 partitions cNew
  // is 4096 and cOld 12288. num is kept at least 1 so NormalisingShift gets a positive value.
  const int32_t cNew = 16384 / p, cOld = 16384 - cNew, reg = 80530 / p;
  const int32_t * far = x[0];

  // The raw far-end power is written into stepDenominator first; the loop below replaces it with
  // the smoothed power plus reg.
  power(far, c->stepDenominator, n, 14);
  const int32_t incoming = *dt;
  // quietTime grows by one hop per call while the incoming flag is 0, up to 40000, and falls by
  // ten hops per call while it is set, down to 0.
  c->quietTime = incoming ? (c->quietTime - 10 * h > 0 ? c->quietTime - 10 * h : 0)
                          : (c->quietTime + h < 40000 ? c->quietTime + h : 40000);
  for (int32_t k = first; k < n; ++k) {
    c->farPowerLong[k] =
      Sat32((int64_t(cNew) * c->stepDenominator[k] + int64_t(cOld) * c->farPowerLong[k] + 8192) >> 14);
    c->stepDenominator[k] = Sat32(int64_t(c->farPowerLong[k]) + reg);
  }

  // The numerator is normalised once and each denominator separately. The exponent 75 - shift + t
  // carries both shifts, so every mantissa is a quotient of two values in [2^30, 2^31).
  const int32_t t = NormalisingShift(num), numerator = num << t;
  for (int32_t k = first; k < n; ++k) {
    const int32_t den = c->stepDenominator[k];
    // A denominator that is not positive takes the controller's default mantissa and exponent
    // base.
    if (den <= 0) {
      steps[2 * k] = c->defaultMantissa;
      steps[2 * k + 1] = 75 - c->defaultExponentBase;
      continue;
    }
    const int32_t shift = NormalisingShift(den);
    steps[2 * k] = FixedQuotient(numerator, den << shift);
    steps[2 * k + 1] = 75 - shift + t;
  }

  int64_t nearWork[workBins], errorWork[workBins];
  for (int32_t k = first; k < n; ++k) {
    const int64_t px = Power(far + 2 * k), pd = Power(d + 2 * k), pe = Power(e + 2 * k);
    // The peak trackers use the powers divided by 16, while the averages take them divided by 2^14
    // through Smoothed.
    nearWork[k] = pd >> 4;
    errorWork[k] = pe >> 4;
    c->nearPowerAvg[k] = Sat32(Smoothed(c->nearPowerAvg[k], pd, 14));
    c->farPowerAvg[k] = Sat32(Smoothed(c->farPowerAvg[k], px, 14));
  }

  for (int32_t k = first; k < n; ++k) {
    // Peaks decay by 16351/16384 per call, about 0.2 %, and jump at once to a larger new value.
    const int64_t errorDecayed = Wrap(uint64_t(16351 * c->errorPeak[k])) >> 14;
    const int64_t nearDecayed = Wrap(uint64_t(16351 * c->nearPeak[k])) >> 14;
    c->errorPeak[k] = errorWork[k] > errorDecayed ? errorWork[k] : errorDecayed;
    c->nearPeak[k] = nearWork[k] > nearDecayed ? nearWork[k] : nearDecayed;
    const int64_t errorPeak = c->errorPeak[k], nearPeak = c->nearPeak[k];
    // Quiet averages follow the peaks only in bins not marked talking whose error peak is under
    // 1/32 of the near peak.
    if (c->talkState[k] == 0 && errorPeak < (nearPeak >> 5)) {
      c->errorQuietAvg[k] = static_cast<int32_t>(Smoothed(c->errorQuietAvg[k], errorPeak, 10));
      c->nearQuietAvg[k] = static_cast<int32_t>(Smoothed(c->nearQuietAvg[k], nearPeak, 10));
    }
    const int64_t t1 = Wrap(uint64_t(c->errorQuietAvg[k]) *
                            uint64_t((Wrap(uint64_t(nearPeak) * uint64_t(int64_t(c->ratioFactor[k]))) + 8192) >> 14));
    const int64_t t2 = Wrap(uint64_t(errorPeak) * uint64_t(int64_t(c->nearQuietAvg[k])));
    const bool ratio = t1 < (t2 >> 4) || (c->nearPowerAvg[k] >> 1) > c->farPowerAvg[k];
    const bool error = c->errorQuietAvg[k] < (errorPeak >> 10);
    // With nearFactor 16384 the near peak must exceed about 256 times its quiet average; with
    // 8192, about 128 times. The error test asks for about 1024 times the quiet error average.
    const bool nearEnd =
      ((int64_t(c->nearQuietAvg[k]) * (c->nearFactor[k] >> 2) + 8192) >> 14) < (nearPeak >> 10);
    int32_t delta = 0;
    // A bin entering talk gets a hangover of 32 calls. After more than 16 hits since it last left
    // talk, its factors drop to 13107 and 8192, which lowers the ratio and near-end thresholds,
    // and the hangover becomes 150. The bin leaves talk, and its factors return to 16384, only
    // once the hangover runs out.
    if (ratio && error && nearEnd) {
      if (c->talkState[k] == 0) {
        c->talkState[k] = 1;
        c->hangover[k] = 32;
        delta = 1;
      }
      if (c->hitCount[k] > 16) {
        c->ratioFactor[k] = 13107;
        c->nearFactor[k] = 8192;
        c->hangover[k] = 150;
      } else {
        ++c->hitCount[k];
      }
    } else if (c->hangover[k] > 0) {
      --c->hangover[k];
    } else if (c->talkState[k] != 0) {
      c->hitCount[k] = 0;
      c->talkState[k] = 0;
      c->nearFactor[k] = 16384;
      c->ratioFactor[k] = 16384;
      delta = -1;
    }
    // talkBins and lowTalkBins (bins below 10) are kept across calls by adding each bin's change
    // of state.
    c->talkBins += delta;
    if (k < 10)
      c->lowTalkBins += delta;
    // Long quiet adds 2 or 3 to every step exponent. A talking bin adds 3 more when the incoming
    // flag was 0.
    if (c->quietTime >= 40000)
      steps[2 * k + 1] += 3;
    else if (c->quietTime >= 32000)
      steps[2 * k + 1] += 2;
    if (c->talkState[k] > 0 && incoming == 0)
      steps[2 * k + 1] += 3;
  }

  // Double talk needs at least a quarter of the bins talking, for example 31 of 124. Low-band
  // double talk needs at least 5 talking bins among the first 10.
  c->doubleTalk = c->talkBins >= n / 4 ? 1 : 0;
  *dt = c->doubleTalk;
  *lowdt = c->lowTalkBins >= 5 ? 1 : 0;
  return EngineOk;
}

} // namespace

// Each copy binds the shared body to the power spectrum routine of its own level.
#define CONTROL_COPY(suffix, power) \
  int32_t EcMode2SubbandControl_##suffix(const int32_t * const * x, const int32_t * d, const int32_t * e, \
                                         int32_t * steps, int32_t * dt, int32_t * lowdt, int32_t first, \
                                         EcMode2Controller * c) \
  { \
    return Control(power, x, d, e, steps, dt, lowdt, first, c); \
  }

extern "C" {
CONTROL_COPY(Generic, PowerSpectrumScaledI32_Generic)
CONTROL_COPY(Sse2, PowerSpectrumScaledI32_Sse2)
CONTROL_COPY(Sse3, PowerSpectrumScaledI32_Sse3)
CONTROL_COPY(Ssse3, PowerSpectrumScaledI32_Ssse3)
CONTROL_COPY(Sse41, PowerSpectrumScaledI32_Sse41)
CONTROL_COPY(Avx, PowerSpectrumScaledI32_Avx)
}
