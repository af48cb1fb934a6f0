// The block filter's routines, written once in C for the generic copy (x87,
// double sums) and the SSE2 level (single-precision sums where the copies
// differ). The including file defines EC_FILTER_ZERO_F32, the level's
// ZeroF32 copy, and EC_FILTER_SIMD (0 or 1) before including it.
#include "codec-engine/echo/block_filter/block_filter.h"

#include <math.h>

// Rejects any count below one, then accepts only the sample rates 8000 and 16000; every other rate
// gives EcBadRateOrSize.
static int32_t CheckCounts(int32_t n, int32_t m, int32_t k, int32_t rate)
{
  if (n < 1 || m < 1 || k < 1)
    return EcBadCount;
  return rate == 8000 || rate == 16000 ? (int32_t)EngineOk : (int32_t)EcBadRateOrSize;
}

// Bounds the bin count by EcFilterMaxBins first, then the partition count by
// EcFilterMaxPartitions; FilterAdapt's stack buffers rely on the bin bound.
static int32_t CheckSpectra(int32_t k, int32_t n)
{
  if (n < 1 || n > EcFilterMaxBins)
    return EcBadBinCount;
  return k < 1 || k > EcFilterMaxPartitions ? (int32_t)EcBadRateOrSize : (int32_t)EngineOk;
}

// 1 + x + x^2 / 2 with x = -m / (t rate), the second-order expansion of e^x.
static float SmoothingFactor(int32_t m, double t, int32_t rate)
{
  // Example: m = 64, rate = 8000, t = 0.015 gives t rate / m = 1.875 and x = -0.5333, so the
  // factor is 1 - 0.5333 + 0.1422 = 0.6089; a longer time constant moves it toward one.
  const double x = -1.0 / (t * (double)rate / (double)m);
  return (float)(1.0 + x + x * x / 2.0);
}

static int32_t FilterStateInit(void * memory, int32_t n, int32_t m, int32_t k, int32_t rate)
{
  const int32_t status = CheckCounts(n, m, k, rate);
  if (status != EngineOk)
    return status;
  if (!memory)
    return EcNullPointer;
  EcFilterState * record = EcFilterRecord(memory);
  record->binCount = n;
  record->blockLength = m;
  record->partitionCount = k;
  record->sampleRate = rate;
  for (int32_t i = 0; i < 4; ++i)
    record->reserved[i] = 0;
  // Clears 4 * n floats from the background error-power array onward in one call.
  EC_FILTER_ZERO_F32(EcFilterArray(record, EcFilterBgErrorPower), 4 * n);
  record->alpha15ms = SmoothingFactor(m, 0.015, rate);
  record->alpha9ms = SmoothingFactor(m, 0.009, rate);
  record->alpha20ms = SmoothingFactor(m, 0.02, rate);
  record->alpha10ms = SmoothingFactor(m, 0.01, rate);
  record->resetIndicator = 1.0f;
  record->resetLevel = 1.0f;
  record->refEnergy = 0.0f;
  record->refEnergyValid = 0;
  // The floor grows with bins and partitions: n = 65 and k = 2 give 13,000,000 and a floor step of
  // about 3.8e-9. A bin just above the floor with stepConstant 0.5 gets 0.5 / floor, ten times
  // this step.
  record->powerFloor = (float)(100000.0 * (double)n * (double)k);
  record->floorStep = (float)(0.05 / (double)record->powerFloor);
  return EngineOk;
}

static int32_t FilterStateReset(void * memory)
{
  if (!memory)
    return EcNullPointer;
  EcFilterState * record = EcFilterRecord(memory);
  const int32_t n = record->binCount;
  // Clears only the error powers and the coefficient energy. The input power sum, the smoothing
  // factors and the reset state keep their values.
  EC_FILTER_ZERO_F32(EcFilterArray(record, EcFilterFgErrorPower), n);
  EC_FILTER_ZERO_F32(EcFilterArray(record, EcFilterBgErrorPower), n);
  EC_FILTER_ZERO_F32(EcFilterArray(record, EcFilterBgCoeffEnergy), n);
  return EngineOk;
}

static int32_t FilterOutput(const ComplexF32 * const * x, const ComplexF32 * const * w, ComplexF32 * y,
                            int32_t k, int32_t n)
{
  if (!x || !w || !y)
    return EcNullPointer;
  const int32_t status = CheckSpectra(k, n);
  if (status != EngineOk)
    return status;
  for (int32_t i = 0; i < n; ++i) {
#if EC_FILTER_SIMD
    // Each partition's product is rounded to a float and summed in floats.
    float re = 0.0f, im = 0.0f;
    for (int32_t j = 0; j < k; ++j) {
      const ComplexF32 a = x[j][i], b = w[j][i];
      re += (float)((double)a.re * b.re - (double)a.im * b.im);
      im += (float)((double)a.re * b.im + (double)a.im * b.re);
    }
#else
    // The generic copy keeps both sums in double and rounds once per bin.
    double re = 0.0, im = 0.0;
    for (int32_t j = 0; j < k; ++j) {
      const ComplexF32 a = x[j][i], b = w[j][i];
      re += (double)a.re * b.re - (double)a.im * b.im;
      im += (double)a.re * b.im + (double)a.im * b.re;
    }
#endif
    y[i].re = (float)re;
    y[i].im = (float)im;
  }
  return EngineOk;
}

static float Power(ComplexF32 v)
{
  // Squares in double and rounds the power to float once.
  return (float)((double)v.re * v.re + (double)v.im * v.im);
}

static int32_t FilterStepSizesCore(const ComplexF32 * const * x, const ComplexF32 * r, double * steps,
                                   float stepConstant, void * memory)
{
  if (!x || !steps || !memory)
    return EcNullPointer;
  if (stepConstant < 0.0f || stepConstant > 1.0f)
    return EcBadRateOrSize;
  EcFilterState * record = EcFilterRecord(memory);
  const int32_t n = record->binCount, k = record->partitionCount;
  float * power = EcFilterArray(record, EcFilterInputPowerSum);
  for (int32_t i = 0; i < n; ++i)
    power[i] = (float)((double)Power(x[0][i]) + power[i]);
  for (int32_t i = 0; i < n; ++i)
    steps[i] = power[i] > record->powerFloor ? (double)stepConstant / (double)power[i]
                                             : (double)record->floorStep;
  for (int32_t i = 0; i < n; ++i) {
    const float rest = (float)((double)power[i] - Power(x[k - 1][i]));
    // Clamped at zero because float subtraction can leave a small negative remainder.
    power[i] = rest < 0.0f ? 0.0f : rest;
  }
  float energy = 0.0f;
  // With no reference spectrum the energy stays zero, so refEnergy decays toward zero by alpha15ms
  // each call. Once refEnergyValid is set, only FilterStateInit clears it.
  if (r) {
    record->refEnergyValid = 1;
    for (int32_t i = 0; i < n; ++i)
      energy = (float)(energy + (float)((double)r[i].re * r[i].re + (double)r[i].im * r[i].im));
  }
  const float a = record->alpha15ms;
  record->refEnergy = (float)(record->refEnergy * a + (1.0f - a) * energy);
  return EngineOk;
}

static int32_t FilterStepSizes(const float * far, const float * near, const ComplexF32 * const * x,
                               const ComplexF32 * r, double * steps, void * record,
                               int32_t (*core)(const ComplexF32 * const *, const ComplexF32 *, double *,
                                               float, void *))
{
  if (!far || !near)
    return EcNullPointer;
  // The step constant is fixed at 0.5; far and near are only checked for null.
  return core(x, r, steps, 0.5f, record);
}

static int32_t FilterAdapt(const double * steps, const ComplexF32 * const * x, const ComplexF32 * e,
                           ComplexF32 * const * w, int32_t k, int32_t n,
                           int32_t (*convert)(const double *, float *, int32_t))
{
  if (!steps || !x || !e || !w)
    return EcNullPointer;
  const int32_t status = CheckSpectra(k, n);
  if (status != EngineOk)
    return status;
  // A single negative step rejects the whole call before any coefficient changes.
  for (int32_t i = 0; i < n; ++i)
    if (steps[i] < 0.0)
      return EcBadLength;
  // Stack buffers hold n interleaved re/im pairs, and CheckSpectra's bound on n keeps 2 * n within
  // them.
  double increments[2 * EcFilterMaxBins];
  float converted[2 * EcFilterMaxBins];
  for (int32_t j = 0; j < k; ++j) {
    const ComplexF32 * xj = x[j];
    for (int32_t i = 0; i < n; ++i) {
      const double s = steps[i];
      // Builds s * e * conj(x): the real part is s(e.re x.re + e.im x.im) and the imaginary part
      // is s(e.im x.re - e.re x.im).
      const double sre = s * e[i].re, sim = s * e[i].im;
      increments[2 * i] = sre * xj[i].re + sim * xj[i].im;
      increments[2 * i + 1] = sim * xj[i].re - sre * xj[i].im;
    }
    // The increments pass through the level's converter, which clamps them to the float range
    // before they are added to the coefficients.
    convert(increments, converted, 2 * n);
    ComplexF32 * wj = w[j];
    for (int32_t i = 0; i < n; ++i) {
      wj[i].re = wj[i].re + converted[2 * i];
      wj[i].im = wj[i].im + converted[2 * i + 1];
    }
  }
  return EngineOk;
}

static float Smoothed(float a, float old, float value)
{
  return (float)(a * old + (1.0f - a) * value);
}

static int32_t FilterPairCompare(const ComplexF32 * ebg, const ComplexF32 * efg, ComplexF32 * const * wbg,
                                 ComplexF32 * const * wfg, float * indicator, void * memory)
{
  if (!ebg || !efg || !wbg || !wfg || !indicator || !memory)
    return EcNullPointer;
  EcFilterState * record = EcFilterRecord(memory);
  const int32_t n = record->binCount, k = record->partitionCount;
  const float a = record->alpha9ms, b = record->alpha15ms;
  float * bgError = EcFilterArray(record, EcFilterBgErrorPower);
  float * fgError = EcFilterArray(record, EcFilterFgErrorPower);
  float * energy = EcFilterArray(record, EcFilterBgCoeffEnergy);
  float total = 0.0f, taken = 0.0f, returned = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float pfg = Power(efg[i]), pbg = Power(ebg[i]);
    float c = 0.0f;
    for (int32_t j = 0; j < k; ++j)
      c = (float)(c + Power(wbg[j][i]));
    // d is how far this block's background coefficient energy c lies from its smoothed value. It
    // is tested below against 10 % of the updated average.
    const float d = (float)fabs((double)energy[i] - c);
    energy[i] = Smoothed(a, energy[i], c);
    fgError[i] = Smoothed(b, fgError[i], pfg);
    bgError[i] = Smoothed(b, bgError[i], pbg);
    // The background set is copied into the foreground when its coefficient energy is steady and
    // its smoothed error is under 0.35 of the foreground's. Otherwise the foreground is copied
    // back when the background error exceeds 1.5 times the foreground's. Either copy makes the two
    // smoothed errors equal.
    if (0.1 * energy[i] > d && 0.35 * fgError[i] > bgError[i]) {
      for (int32_t j = 0; j < k; ++j)
        wfg[j][i] = wbg[j][i];
      fgError[i] = bgError[i];
      taken = (float)(taken + fgError[i]);
    } else if (bgError[i] > 1.5 * fgError[i]) {
      for (int32_t j = 0; j < k; ++j)
        wbg[j][i] = wfg[j][i];
      bgError[i] = fgError[i];
      returned = (float)(returned + fgError[i]);
    }
    // total sums every bin's foreground error after any copy and is the base for the 10 % tests
    // below.
    total = (float)(total + fgError[i]);
  }
  const float g = record->alpha20ms;
  // resetLevel moves toward zero when copies into the foreground carry over 10 % of the total
  // error and, once a reference has been seen, the total is under 0.2 of refEnergy. It moves
  // toward one when copies back carry over 10 %. Otherwise it holds.
  const int towardZero = taken > 0.1 * total && (!record->refEnergyValid || total < 0.2 * record->refEnergy);
  if (towardZero)
    record->resetLevel = Smoothed(g, record->resetLevel, 0.0f);
  else if (returned > 0.1 * total)
    record->resetLevel = Smoothed(g, record->resetLevel, 1.0f);
  // The level is thresholded at 0.5 and the 0/1 result is smoothed with alpha10ms, so the reported
  // indicator changes gradually from its starting value of 1.
  const float flag = record->resetLevel > 0.5f ? 1.0f : 0.0f;
  record->resetIndicator = Smoothed(record->alpha10ms, record->resetIndicator, flag);
  *indicator = record->resetIndicator;
  return EngineOk;
}
