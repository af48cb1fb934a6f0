/*
 * Runs mode 0 of the echo canceller: it sizes and carves the mode state in bank 0, attaches the
 * shared residual state in bank 1 and a scratch window, applies control codes and processes
 * frames. EcMode0GetSize and EcMode0Init must walk the same areas in the same order, so an area
 * added to one must be added to the other. EcMode0AttachScratch must set the scratch window before
 * EcMode0ProcessFrame runs. Each frame borrows three block buffers from that window and lends the
 * rest to the residual stage through the shared state. Samples move through the far, near and
 * output FIFOs, block cancellation and the residual stage, steered by the flags EcMode0Control
 * sets.
 */
#include "codec-engine/echo/canceller/mode0.h"

#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/echo/canceller/residual_stage.h"
#include "codec-engine/echo/vectors/f64_vectors.h"
#include "codec-engine/primitives/memory.h"
#include "codec-engine/realfft/real_spec.h"

#include <algorithm>

// On 32-bit targets the head is exactly the size EcMode0HeadSize reports, so the carved areas
// start where the bank layout expects them; other targets round the struct up to 16.
static_assert(sizeof(void *) != 4 || sizeof(EcMode0State) == EcMode0HeadBytes,
              "the 32-bit head is 2192 bytes");

namespace {

// One partition of 65 complex bins; the same byte count also holds a step-history vector of 65
// doubles, which EcMode0GetSize and EcMode0Init both rely on.
constexpr int32_t partitionBytes = EcSpectrumBins * int32_t(sizeof(ComplexF32));   // 520
// A 64-float block takes 256 bytes; the extra 32 bytes let ScratchBuffer round the start up to 32
// and still keep the block inside the slot.
constexpr int32_t frameScratchSlot = 288;
constexpr int32_t frameScratchBytes = 3 * frameScratchSlot;
constexpr int32_t residualSubBlock = 16;

int32_t Round16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

// Averaging needs at least two blocks, so 0 and 1 both become 0, which turns off the averaged path
// and its extra buffers.
int32_t AveragedBlocks(int32_t extraBlocks)
{
  return extraBlocks >= 2 ? extraBlocks : 0;
}

// The transform sizes of order 7: both specifications and the largest
// buffer either reports.
struct TransformSizes
{
  int32_t realSpec, complexSpec, largestBuffer;
};

// Order 7 is the 128-sample window whose real transform yields the 65 bins. Both transforms share
// one area for their init and work buffers, so only the largest of the four counts.
TransformSizes QueryTransforms()
{
  int32_t realInit = 0, realWork = 0, complexInit = 0, complexWork = 0;
  TransformSizes sizes = {};
  FftRealGetSize(7, 2, 2, &sizes.realSpec, &realInit, &realWork);
  FftCplxGetSize(7, 1, 2, &sizes.complexSpec, &complexInit, &complexWork);
  sizes.largestBuffer = std::max({ realInit, realWork, complexInit, complexWork });
  return sizes;
}

int32_t FilterRecordSize(int32_t rate, int32_t partitions)
{
  int32_t size = 0;
  EcFilterStateGetSize(EcSpectrumBins, EcBlockSamples, partitions, rate, &size);
  return size;
}

EcMode0State * StateOf(void * state)
{
  return static_cast<EcMode0State *>(state);
}

// Takes the oldest k samples of a FIFO into dst.
void FifoTake(float * fifo, int32_t * fill, float * dst, int32_t k)
{
  CopyF32(fifo, dst, k);
  // Callers check that fill is at least k. The remaining samples slide to the front so that index
  // 0 stays the oldest.
  if (*fill > k)
    MoveF32(fifo + k, fifo, *fill - k);
  *fill -= k;
}

float * ScratchBuffer(uint8_t * slot)
{
  return reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(slot) + 31) & ~uintptr_t(31));
}

} // namespace

int32_t EcPartitionCount(int32_t rate, int32_t tailMs)
{
  if (rate != 8000 && rate != 16000)
    return 0;
  // Ceiling division of the tail in samples by 64: 64 ms at 8000 is 512 samples, and 511/64+1
  // gives 8 partitions; 100 ms at 16000 is 1600 samples, giving 25. A tail of 0 still yields 1.
  return (rate / 1000 * tailMs - 1) / EcBlockSamples + 1;
}

int32_t EcGetFrameLength(int32_t, int32_t, int32_t * out)
{
  *out = EcFrameSamples;
  return 0;
}

int32_t EcMode0GetSize(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                       int32_t * scratchBytes, int32_t extraBlocks)
{
  if (rate != 8000 && rate != 16000)
    return 1;
  const int32_t p = EcPartitionCount(rate, tailMs), x = AveragedBlocks(extraBlocks);
  const TransformSizes sizes = QueryTransforms();
  const int32_t pointer = int32_t(sizeof(void *));
  // The terms follow the order in which EcMode0Init takes its areas. 3P+X covers the far spectra
  // (X+P entries) and the adaptive and output coefficients (P each); the final 32 bytes are slack.
  int32_t bytes = EcMode0HeadSize() + Round16(sizes.realSpec) + Round16(sizes.complexSpec) +
                  Round16(sizes.largestBuffer) + Round16(FilterRecordSize(rate, p)) +
                  Round16(partitionBytes * (3 * p + x)) + Round16(pointer * (3 * p + x)) + 32;
  // With averaging, the error spectra and the step histories each add X partitions and X pointers.
  if (x >= 2)
    bytes += 2 * (Round16(partitionBytes * x) + Round16(pointer * x));
  *stateBytes = bytes;
  int32_t shared = 0;
  EcComputeWorkSizes(EcBlockSamples, &shared, rate, scratchBytes);
  *sharedBytes = Round16(shared + 31);
  return 0;
}

int32_t EcMode0Init(void * memory, void * bank1, int32_t rate, int32_t tailMs, int32_t extraBlocks)
{
  // Returns 1 and writes nothing when either bank is missing.
  if (!memory || !bank1)
    return 1;
  EcMode0State * s = StateOf(memory);
  // Areas are carved after the head in 16-byte steps, matching the Round16 terms in
  // EcMode0GetSize.
  uint8_t * next = reinterpret_cast<uint8_t *>(s) + EcMode0HeadSize();
  auto take = [&next](int32_t bytes) {
    uint8_t * area = next;
    next += Round16(bytes);
    return area;
  };

  const TransformSizes sizes = QueryTransforms();
  uint8_t * realMemory = take(sizes.realSpec);
  uint8_t * complexMemory = take(sizes.complexSpec);
  s->fftWork = take(sizes.largestBuffer);
  FftRealInit(&s->realFftSpec, 7, 2, 2, realMemory, s->fftWork);
  FftCplxInit(&s->cplxFftSpec, 7, 1, 2, complexMemory, s->fftWork);

  s->reserved3 = EcWindowSamples;
  s->windowLength = EcWindowSamples;
  s->binCount = EcSpectrumBins;
  s->blockLength = EcBlockSamples;
  const int32_t p = EcPartitionCount(rate, tailMs);
  // An unsupported rate is rejected here, after the transforms were already set up in the bank.
  if (p == 0)
    return 1;
  const int32_t x = AveragedBlocks(extraBlocks);
  s->partitionCount = p;
  s->extraBlocks = x;

  // Worked layout for P = 8 and X = 0: 24 partitions, with far spectra at 0..7, adaptive
  // coefficients at 8..15 and output coefficients at 16..23. With X = 2 the far history has 10
  // entries and the other two sets move up by 2.
  const int32_t count = 3 * p + x;
  ComplexF32 ** pointers = reinterpret_cast<ComplexF32 **>(take(int32_t(sizeof(void *)) * count));
  ComplexF32 * partitions = reinterpret_cast<ComplexF32 *>(take(partitionBytes * count));
  // A ComplexF32 is the size of one double, so 65 doubles clear exactly one partition.
  ZeroF64(reinterpret_cast<double *>(partitions), EcSpectrumBins * count);
  for (int32_t i = 0; i < count; ++i)
    pointers[i] = partitions + i * EcSpectrumBins;
  s->farSpectra = pointers;
  s->adaptCoeffs = pointers + x + p;
  s->outputCoeffs = pointers + x + 2 * p;
  s->errorSpectra = nullptr;
  s->stepHistory = nullptr;
  if (x >= 2) {
    s->errorSpectra = reinterpret_cast<ComplexF32 **>(take(int32_t(sizeof(void *)) * x));
    ComplexF32 * errors = reinterpret_cast<ComplexF32 *>(take(partitionBytes * x));
    ZeroF64(reinterpret_cast<double *>(errors), EcSpectrumBins * x);
    s->stepHistory = reinterpret_cast<double **>(take(int32_t(sizeof(void *)) * x));
    double * steps = reinterpret_cast<double *>(take(partitionBytes * x));
    ZeroF64(steps, EcSpectrumBins * x);
    for (int32_t i = 0; i < x; ++i) {
      s->errorSpectra[i] = errors + i * EcSpectrumBins;
      s->stepHistory[i] = steps + i * EcSpectrumBins;
    }
  }

  s->filterState = take(FilterRecordSize(rate, p));
  if (EcFilterStateInit(s->filterState, EcSpectrumBins, EcBlockSamples, p, rate) != 0)
    return 1;

  // The shared state sits in bank 1, aligned up to 16 bytes.
  s->shared = reinterpret_cast<EcSharedState *>((reinterpret_cast<uintptr_t>(bank1) + 15) &
                                                ~uintptr_t(15));
  const int32_t status = EcCommonInit(s->shared, rate, EcBlockSamples, EcMode0AttenuatorParam);
  if (status != 0)
    return status;
  int32_t ignored = 0;
  // Only the scratch size is kept; EcMode0AttachScratch uses it to set the end of the scratch
  // window.
  EcComputeWorkSizes(EcBlockSamples, &ignored, rate, &s->scratchSize);

  ZeroF32(s->farWindow, EcWindowSamples);
  s->smoothedEcho = 0.0f;
  s->reserved2 = 0.0f;
  // Adaptation starts on, but the residual flag stays clear, so EcMode0GetStatus reports 6 until
  // code 5 sets it, even though residualEnable is 1.
  s->flags = EcFlagAdapt;
  s->residualEnable = 1;
  s->outCapacity = s->farCapacity = s->nearCapacity = EcFifoCapacity;
  s->outFill = 0;
  // The 48 zero samples in the far and near FIFOs are the delay EcMode0GetDelay reports; the
  // output FIFO starts empty.
  s->farFill = s->nearFill = EcFifoPrefill;
  ZeroF32(s->farFifo, EcFifoCapacity);
  ZeroF32(s->nearFifo, EcFifoCapacity);
  ZeroF32(s->outFifo, EcFifoCapacity);
  return 0;
}

int32_t EcMode0AttachScratch(void * state, void * scratch)
{
  if (!state)
    return 1;
  EcMode0State * s = StateOf(state);
  // A null scratch keeps the previous base and fails only if none was attached before. Every call
  // rewinds the cursor to the base.
  if (scratch)
    s->scratchBase = static_cast<uint8_t *>(scratch);
  else if (!s->scratchBase)
    return 1;
  s->scratchCursor = s->scratchBase;
  s->scratchEnd = s->scratchBase + s->scratchSize;
  return 0;
}

int32_t EcMode0Control(void * state, int32_t code)
{
  if (!state)
    return 1;
  EcMode0State * s = StateOf(state);
  switch (code) {
    // Clears both coefficient sets but keeps the far spectra.
    case 0:
      for (int32_t j = 0; j < s->partitionCount; ++j) {
        ZeroF64(reinterpret_cast<double *>(s->adaptCoeffs[j]), EcSpectrumBins);
        ZeroF64(reinterpret_cast<double *>(s->outputCoeffs[j]), EcSpectrumBins);
      }
      break;
    case 1:
    // Codes 1 and 2 start adaptation. The block-filter record is reset only when adaptation was
    // off, so repeating the code does not restart learning. Code 2 also sets the mark bit.
    case 2:
      if (!(s->flags & EcFlagAdapt))
        EcFilterStateReset(s->filterState);
      s->flags |= code == 1 ? EcFlagAdapt : EcFlagAdapt | EcFlagAdaptMark;
      break;
    // Stops adaptation but leaves the mark bit, which only code 4 clears.
    case 3:
      s->flags &= ~EcFlagAdapt;
      break;
    case 4:
      s->flags &= ~EcFlagAdaptMark;
      break;
    // Re-selects preset 4 with kind 0, which also resets every attenuator; the status of that call
    // is not passed on.
    case 5:
      s->flags |= EcFlagResidual;
      s->residualEnable = 1;
      EcMode0SelectPreset(state, 4, 0);
      break;
    case 6:
      s->flags &= ~EcFlagResidual;
      s->residualEnable = 0;
      break;
    case 7:
      s->flags |= EcFlagToneCheck;
      break;
    case 8:
      s->flags &= ~EcFlagToneCheck;
      break;
    case 9:
      EcSetSubMode(s->shared, 2);
      s->flags |= EcFlagSubMode;
      break;
    // Codes not listed here, such as 10, are ignored and still return 0.
    case 11:
      EcSetSubMode(s->shared, 1);
      s->flags &= ~EcFlagSubMode;
      break;
    default:
      break;
  }
  return 0;
}

int32_t EcMode0GetStatus(void * state, int32_t * residual, int32_t * tone, int32_t * adapt,
                         int32_t * adaptMark, int32_t * subMode)
{
  const int32_t flags = StateOf(state)->flags;
  *residual = flags & EcFlagResidual ? 5 : 6;
  // subMode is written only while the sub-mode flag is set; otherwise the caller's value is left
  // in place.
  if (flags & EcFlagSubMode)
    *subMode = 9;
  *tone = flags & EcFlagToneCheck ? 7 : 8;
  *adaptMark = 4;
  if (flags & EcFlagAdapt) {
    *adapt = 1;
    if (flags & EcFlagAdaptMark)
      *adaptMark = 2;
  } else
    *adapt = 3;
  return 0;
}

int32_t EcMode0GetDelay(int32_t * out)
{
  *out = EcFifoPrefill;
  return 0;
}

int32_t EcMode0Query(int32_t * out)
{
  return EcMode0GetDelay(out);
}

void EcFifoAppend(float * fifo, int32_t * fill, int32_t capacity, const float * source, int32_t n)
{
  // Handles three cases: room for all n samples, a partly filled FIFO that overflows, and a full
  // FIFO. For example, with fill 100, n 80 and capacity 128, the newest 48 old samples (from index
  // 52) are kept, the 80 new ones follow them, and the FIFO ends full.
  if (*fill + n <= capacity) {
    CopyF32(source, fifo + *fill, n);
    *fill += n;
  } else if (*fill < capacity) {
    const int32_t keep = capacity - n;
    if (keep > 0)
      MoveF32(fifo + *fill - keep, fifo, keep);
    CopyF32(source, fifo + keep, n);
    *fill = capacity;
  } else {
    // When the FIFO is full, the oldest n samples are shifted out and the new ones are written at
    // the end.
    if (capacity > n)
      MoveF32(fifo + n, fifo, capacity - n);
    CopyF32(source, fifo + capacity - n, n);
  }
}

int32_t EcMode0ProcessFrame(void * state, const float * far, const float * near, float * out)
{
  EcMode0State * s = StateOf(state);
  // The three blocks come from the scratch cursor. The cursor then advances by 864 bytes, so the
  // residual stage's own borrowing, through the copy of the window in the shared state, starts
  // after them. The cursor is wound back before returning.
  float * farBlock = ScratchBuffer(s->scratchCursor);
  float * nearBlock = ScratchBuffer(s->scratchCursor + frameScratchSlot);
  float * outBlock = ScratchBuffer(s->scratchCursor + 2 * frameScratchSlot);
  s->scratchCursor += frameScratchBytes;
  EcSharedState * shared = s->shared;
  shared->scratchBase = s->scratchBase;
  shared->scratchCursor = s->scratchCursor;
  shared->scratchEnd = s->scratchEnd;

  EcFifoAppend(s->farFifo, &s->farFill, s->farCapacity, far, EcFrameSamples);
  EcFifoAppend(s->nearFifo, &s->nearFill, s->nearCapacity, near, EcFrameSamples);
  // Worked cycle with the 48-sample pre-fill. Frame 1 has 128 far samples, so two blocks run and
  // 48 output samples stay after 80 are emitted. Frames 2 to 4 have 80, 96 and 112 far samples and
  // one block each, leaving 32, 16 and 0 in the output FIFO. Frame 5 repeats frame 1, so every
  // frame emits 80 samples.
  while (s->farFill >= EcBlockSamples) {
    FifoTake(s->farFifo, &s->farFill, farBlock, EcBlockSamples);
    // Near and far are pre-filled and appended alike, so the near FIFO holds a block whenever the
    // far one does.
    if (s->nearFill >= EcBlockSamples)
      FifoTake(s->nearFifo, &s->nearFill, nearBlock, EcBlockSamples);
    const int32_t tone = s->flags & EcFlagToneCheck
                           ? EcCheckDisableTone(farBlock, nearBlock, uint16_t(shared->sampleRate),
                                                EcBlockSamples, &shared->toneHold)
                           : 0;
    // When the tone check fires, near passes through unchanged, bypassing both the cancellation
    // and the residual stage.
    if (tone)
      CopyF32(nearBlock, outBlock, EcBlockSamples);
    else {
      EcMode0CancelBlock(s, farBlock, nearBlock, outBlock);
      for (int32_t k = 0; k < EcBlockSamples; k += residualSubBlock)
        EcResidualStage(shared, farBlock + k, nearBlock + k, outBlock + k, s->residualEnable,
                        s->comfortNoise, 0);
    }
    EcFifoAppend(s->outFifo, &s->outFill, s->outCapacity, outBlock, EcBlockSamples);
  }
  // If fewer than 80 output samples are queued, out is left unwritten; the cycle above never
  // reaches that case.
  if (s->outFill >= EcFrameSamples)
    FifoTake(s->outFifo, &s->outFill, out, EcFrameSamples);
  s->scratchCursor -= frameScratchBytes;
  return 0;
}

int32_t EcMode0SetResidualStageEnable(void * state, int32_t value)
{
  // The value is stored through a 16-bit cast; the residual stage treats 1, and 3 or more, as on.
  StateOf(state)->residualEnable = static_cast<int16_t>(value);
  return 0;
}

int32_t EcMode0SetComfortNoise(void * state, int32_t value)
{
  StateOf(state)->comfortNoise = static_cast<int16_t>(value);
  return 0;
}

int32_t EcMode0SelectPreset(void * state, int32_t preset, int32_t kind)
{
  return EcSelectPreset(StateOf(state)->shared, preset, kind, EcMode0AttenuatorParam);
}
