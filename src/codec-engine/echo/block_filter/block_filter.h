// The block filter of the canceller's mode 0: a partitioned frequency-domain
// filter of k partitions of n bins with two coefficient sets. Its record,
// EcFilterState, keeps what the update carries from block to block; the
// partitions and both sets are the caller's (lists of k spectra, index 0 the
// newest partition).
#pragma once

#include "codec-engine/core/dispatch.h"
#include "codec-engine/core/status.h"
#include "codec-engine/echo/types.h"

#include <stdint.h>

ENGINE_EXTERN_C_BEGIN

// The record, at the caller's address moved up to a multiple of 16, and
// behind its 80 bytes the four arrays of binCount floats, in this order:
// background error power, foreground error power, input power sum and
// background coefficient energy (EcFilterArray). Every routine finds them
// from the record's start, so the record holds no pointers.
typedef struct EcFilterState
{
  int32_t binCount;
  int32_t blockLength;
  int32_t partitionCount;
  int32_t sampleRate;
  int32_t reserved[4];
  float refEnergy;        // smoothed energy of the reference spectrum
  float alpha15ms;        // smoothing factors of the time constants
  float alpha9ms;
  float alpha20ms;
  float alpha10ms;
  float resetIndicator;   // smoothed "resetLevel above 0.5"
  float resetLevel;
  float powerFloor;       // 100000 n k
  float floorStep;        // 0.05 / powerFloor
  int32_t refEnergyValid;
} EcFilterState;

enum
{
  EcFilterFixedBytes = 80,
  EcFilterMaxBins = 4097,
  EcFilterMaxPartitions = 255
};

typedef enum EcFilterArrayIndex
{
  EcFilterBgErrorPower = 0,
  EcFilterFgErrorPower = 1,
  EcFilterInputPowerSum = 2,
  EcFilterBgCoeffEnergy = 3
} EcFilterArrayIndex;

// The record at the caller's address.
static inline EcFilterState * EcFilterRecord(void * memory)
{
  return (EcFilterState *)(((uintptr_t)memory + 15) & ~(uintptr_t)15);
}

static inline float * EcFilterArray(EcFilterState * record, EcFilterArrayIndex index)
{
  return (float *)((uint8_t *)record + EcFilterFixedBytes) + (int32_t)index * record->binCount;
}

// EcFilterStateGetSize(n, m, k, rate, size): 16 n + 96 bytes. EcBadCount for
//   n, m or k below 1, EcBadRateOrSize for a rate other than 8000 and 16000,
//   then EcNullPointer.
// EcFilterStateInit(memory, n, m, k, rate): the same checks, then the record
//   with zeroed arrays, its smoothing factors 1 + x + x^2/2, x = -m/(t rate)
//   for t = 15, 9, 20 and 10 ms, both levels 1 and the power floor.
// EcFilterStateReset(memory): zeroes both error powers and the coefficient
//   energy; EcNullPointer.
// EcFilterOutput(x, w, y, k, n): y[i] = sum over j of x[j][i] w[j][i].
//   EcNullPointer, EcBadBinCount, then EcBadRateOrSize for k outside 1 .. 255.
// EcFilterStepSizes(far, near, x, r, steps, record): the step sizes with the
//   step constant 0.5 (far and near are only tested for null).
// EcFilterStepSizesCore_<copy>(x, r, steps, c, record): adds the newest
//   partition's power to the running sum, steps[i] = c / sum above the floor
//   (else the floor step), takes the oldest partition's power off again and
//   smooths the reference energy. EcBadRateOrSize for c outside 0 .. 1.
// EcFilterAdapt(steps, x, e, w, k, n): w[j][i] += steps[i] e[i] conj(x[j][i]),
//   formed in double and converted with ConvertF64ToF32. EcNullPointer,
//   EcBadBinCount, EcBadRateOrSize for k, then EngineBadLength (-6) for a
//   negative step; nothing is written on a failure.
// ConvertF64ToF32_<copy>(src, dst, count): rounds to float, clamped to the
//   finite range; a NaN stays NaN in the generic copy and becomes the
//   largest float in the others.
// EcFilterPairCompare(ebg, efg, wbg, wfg, indicator, record): per bin, the
//   background set takes over the foreground where it has settled and errs
//   clearly less, and is put back where it errs clearly more; the reset
//   indicator is written to *indicator. EcNullPointer.
#define ENGINE_FAMILY ENGINE_DECLARE_FAMILY
#define ENGINE_KERNEL ENGINE_DECLARE_KERNEL
#include "codec-engine/echo/block_filter/block_filter.def"
#undef ENGINE_KERNEL
#undef ENGINE_FAMILY

ENGINE_EXTERN_C_END
