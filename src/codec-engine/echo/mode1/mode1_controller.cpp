/*
 * Implements mode 1's controller record and its FIR primitives, with one shared body behind the
 * entry points of each processor copy. Init sets the smoothing factors from the block length and
 * rate, and the energy floor from the taps. Each block, CheckEnergy turns a sliding far-end energy
 * into step factors and smooths the near-end power. After the background filter has adapted,
 * UpdatePowers smooths both error powers and the background coefficient energy, copies
 * coefficients one way or the other, and tracks convergence. Every entry finds the record at the
 * next multiple of 16 in the memory it gets.
 */
#include "codec-engine/echo/mode1/mode1_controller.h"

#include <math.h>
#include <string.h>

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/mode1/mode1_controller.def"
}

namespace {

// The record and room to move it up to 16 bytes.
constexpr int32_t recordBytes = 72;
static_assert(sizeof(EcMode1Controller) + 15 <= recordBytes + 4, "the record fits its bytes");

EcMode1Controller * RecordOf(void * record)
{
  return reinterpret_cast<EcMode1Controller *>((reinterpret_cast<uintptr_t>(record) + 15) & ~uintptr_t(15));
}

// p a + (1 - a) v in double precision, stored as a float.
float Smoothed(float p, float a, double v)
{
  return static_cast<float>(double(p) * a + (1.0 - a) * v);
}

float Factor(int32_t blockLength, double seconds, int32_t rate)
{
  // The second-order Taylor value of exp(f), the per-block decay for a time constant. Eight
  // samples at 8 kHz with 50 ms give f = -0.02 and 0.9802.
  const double f = -blockLength / (seconds * rate);
  return static_cast<float>(1.0 + f + f * f / 2.0);
}

int32_t Init(void * memory, int32_t blockLength, int32_t taps, int32_t rate)
{
  if (!memory)
    return EngineNullPointer;
  // Checks run in order: null memory, then counts, then rate.
  if (blockLength < 1 || taps < 1)
    return EcBadCount;
  if (rate != 8000 && rate != 16000)
    return EcBadRateOrSize;
  EcMode1Controller * r = RecordOf(memory);
  r->blockLength = blockLength;
  r->taps = taps;
  r->backgroundErrorPower = r->foregroundErrorPower = r->coefficientEnergy = r->nearPower = 0.0f;
  r->slowFactor = Factor(blockLength, 0.05, rate);
  r->mediumFactor = Factor(blockLength, 0.02, rate);
  r->fastFactor = Factor(blockLength, 0.01, rate);
  // Both shares start at 1, so the canceller counts as unconverged until blocks show otherwise.
  r->unconvergedShare = r->restoreShare = 1.0f;
  // The floor grows with the taps: 128 taps give 192000000 and a floor step near 5.2e-9.
  r->energyFloor = static_cast<float>(double(taps) * 1500000.0);
  r->floorStep = 1.0f / r->energyFloor;
  return EngineOk;
}

int32_t Reset(void * memory)
{
  if (!memory)
    return EngineNullPointer;
  EcMode1Controller * r = RecordOf(memory);
  // The factors, the near-end power and both shares are kept; only the two error powers and the
  // coefficient energy restart from 0.
  r->backgroundErrorPower = r->foregroundErrorPower = r->coefficientEnergy = 0.0f;
  return EngineOk;
}

int32_t FirResidual(const float * x, const float * d, float * e, int32_t len, const float * h, int32_t taps)
{
  if (!x || !d || !e || !h)
    return EngineNullPointer;
  // Bad counts are reported before anything is written.
  if (len <= 0 || taps <= 0)
    return EcBadCount;
  for (int32_t i = 0; i < len; ++i) {
    float sum = 0.0f;
    for (int32_t j = 0; j < taps; ++j)
      sum = sum + x[i - j] * h[j];
    e[i] = d[i] - sum;
  }
  return EngineOk;
}

// 0.5 / energy, or the floor's step at or below the floor (and for a NaN).
float Step(const EcMode1Controller * r, float energy)
{
  if (!(r->energyFloor < energy))
    return r->floorStep;
  return 0.5f / energy;
}

int32_t CheckEnergy(const float * x, const float * y, float * steps, void * memory)
{
  if (!x || !y || !steps || !memory)
    return EngineNullPointer;
  EcMode1Controller * r = RecordOf(memory);
  // The energy of the taps samples before x[0] is summed once. The loop below then slides it by
  // one sample each step, adding the sample that enters and dropping the one that leaves, so
  // steps[i] covers x[i - taps] .. x[i - 1]. Each call sums from scratch, so sliding rounding
  // errors do not build up across blocks.
  const int32_t n = r->taps;
  float energy = 0.0f;
  for (int32_t m = 1; m <= n; ++m)
    energy = energy + x[-m] * x[-m];
  steps[0] = Step(r, energy);
  for (int32_t i = 1; i < r->blockLength; ++i) {
    energy = (x[i - 1] * x[i - 1] - x[i - 1 - n] * x[i - 1 - n]) + energy;
    steps[i] = Step(r, energy);
  }
  float nearEnergy = 0.0f;
  for (int32_t i = 0; i < r->blockLength; ++i)
    nearEnergy = nearEnergy + y[i] * y[i];
  // The near-end power follows the block's energy with the 50 ms factor.
  r->nearPower = Smoothed(r->nearPower, r->slowFactor, nearEnergy);
  return EngineOk;
}

int32_t UpdatePowers(const float * eb, const float * ef, float * hb, float * hf, float * indicator, void * memory)
{
  if (!eb || !ef || !hb || !hf || !indicator || !memory)
    return EngineNullPointer;
  EcMode1Controller * r = RecordOf(memory);
  float sb = 0.0f, sf = 0.0f;
  for (int32_t i = 0; i < r->blockLength; ++i) {
    sb = sb + eb[i] * eb[i];
    sf = sf + ef[i] * ef[i];
  }
  r->backgroundErrorPower = Smoothed(r->backgroundErrorPower, r->slowFactor, sb);
  r->foregroundErrorPower = Smoothed(r->foregroundErrorPower, r->slowFactor, sf);
  float c = 0.0f;
  for (int32_t j = 0; j < r->taps; ++j)
    c = c + hb[j] * hb[j];
  // d is how far this block's coefficient energy lies from the smoothed value before that value
  // takes it in.
  const float d = fabsf(r->coefficientEnergy - c);
  r->coefficientEnergy = Smoothed(r->coefficientEnergy, r->slowFactor, c);
  const float pb = r->backgroundErrorPower, pf = r->foregroundErrorPower;
  // The background wins only if its coefficient energy also moved less than a fifth of its value.
  // The foreground then takes its error power as well as its coefficients, and restoreShare moves
  // toward 0. A restore moves restoreShare toward 1. Both use the 20 ms factor.
  if (0.1 * pf > pb && 0.2 * c > d) {
    memcpy(hf, hb, sizeof(float) * size_t(r->taps));
    r->foregroundErrorPower = pb;
    r->restoreShare = Smoothed(r->restoreShare, r->mediumFactor, 0.0);
  } else if (pb > 1.3 * pf) {
    memcpy(hb, hf, sizeof(float) * size_t(r->taps));
    r->backgroundErrorPower = pf;
    r->restoreShare = Smoothed(r->restoreShare, r->mediumFactor, 1.0);
  }
  // A block counts as converged only when restores are rare (share under 0.5) and the foreground
  // error power is below a fifth of the near-end power. The 0 or 1 result is smoothed with the 10
  // ms factor.
  const double converged = r->restoreShare < 0.5f && 0.2 * r->nearPower > r->foregroundErrorPower ? 0.0 : 1.0;
  r->unconvergedShare = Smoothed(r->unconvergedShare, r->fastFactor, converged);
  *indicator = r->unconvergedShare;
  return EngineOk;
}

} // namespace

extern "C" {

int32_t EcMode1ControllerGetSize_Generic(int32_t blockLength, int32_t taps, int32_t rate, int32_t * size)
{
  if (!size)
    return EngineNullPointer;
  if (blockLength <= 0 || taps <= 0)
    return EcBadCount;
  if (rate != 8000 && rate != 16000)
    return EcBadRateOrSize;
  *size = recordBytes;
  return EngineOk;
}

// Each copy of Init, CheckEnergy and UpdatePowers forwards to the same body.
#define MODE1_COPY(suffix) \
  int32_t EcMode1ControllerInit_##suffix(void * record, int32_t blockLength, int32_t taps, int32_t rate) \
  { \
    return Init(record, blockLength, taps, rate); \
  } \
  int32_t EcMode1CheckEnergy_##suffix(const float * x, const float * y, float * steps, void * record) \
  { \
    return CheckEnergy(x, y, steps, record); \
  } \
  int32_t EcMode1UpdatePowers_##suffix(const float * eb, const float * ef, float * hb, float * hf, \
                                       float * indicator, void * record) \
  { \
    return UpdatePowers(eb, ef, hb, hf, indicator, record); \
  }

MODE1_COPY(Generic)
MODE1_COPY(Sse2)
MODE1_COPY(Sse3)
MODE1_COPY(Ssse3)
MODE1_COPY(Sse41)
MODE1_COPY(Avx)

int32_t EcMode1ControllerReset_Generic(void * record)
{
  return Reset(record);
}

int32_t EcMode1ControllerReset_Sse2(void * record)
{
  return Reset(record);
}

int32_t EcMode1ControllerReset_Sse41(void * record)
{
  return Reset(record);
}

int32_t EcMode1FirResidual_Generic(const float * x, const float * d, float * e, int32_t len, const float * h,
                                   int32_t taps)
{
  return FirResidual(x, d, e, len, h, taps);
}

int32_t EcMode1FirResidual_Sse2(const float * x, const float * d, float * e, int32_t len, const float * h,
                                int32_t taps)
{
  return FirResidual(x, d, e, len, h, taps);
}

} // extern "C"
