/*
 * Builds and runs mode 1 of the echo canceller. GetSize reports the state, shared and scratch
 * sizes. Init splits the state memory into filters, far-end history, tap steps and controller, and
 * places the common record and output filter in bank1. AttachScratch must give the state its
 * scratch area before any frame is processed. ProcessFrame takes 80 samples: an optional tone
 * check may pass the near end through; otherwise ten 8-sample blocks go through FilterBlock, then
 * the residual stage, then the optional 16-bit output filter. Control sets flags that GetStatus
 * reports back.
 */
#include "codec-engine/echo/mode1/mode1.h"

#include "codec-engine/echo/canceller/residual_stage.h"
#include "codec-engine/echo/mode1/mode1_controller.h"
#include "codec-engine/primitives/memory.h"

namespace {

constexpr int32_t frameSamples = 80;
// Scratch bytes for each of FilterBlock's two arrays of 8 floats: 32 bytes of data plus up to 31
// bytes of move to a 32-byte boundary fit in 96.
constexpr int32_t scratchPiece = 96;

int32_t Align16(int32_t bytes)
{
  // Rounds up to a multiple of 16; for example 100 becomes 112.
  return (bytes + 15) & ~15;
}

EcMode1State * StateOf(void * state)
{
  return static_cast<EcMode1State *>(state);
}

int32_t TapsOf(int32_t rate, int32_t tailMs)
{
  // 8 taps per millisecond of tail at 8 kHz and 16 at 16 kHz, so 64 ms at 16 kHz gives 1024 taps.
  // Any rate other than 16000 counts as 8 kHz, so callers check the rate first.
  return (rate == 16000 ? 16 : 8) * tailMs;
}

int32_t HistoryOf(int32_t rate, int32_t taps)
{
  // The taps plus 250 ms of new samples (2000 or 4000) before FilterBlock moves the history back;
  // 1024 taps at 16 kHz give 5024.
  return taps + (rate == 16000 ? 4000 : 2000);
}

int32_t FixedPartBytes()
{
  // The arrays start at this offset from the state, right after the record.
  return Align16(int32_t(sizeof(EcMode1State)));
}

} // namespace

int32_t EcMode1GetSize(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                       int32_t * scratchBytes, int32_t)
{
  // Only the rate is checked; the return is 1 for a rate other than 8000 and 16000, otherwise 0.
  if (rate != 8000 && rate != 16000)
    return 1;
  const int32_t n = TapsOf(rate, tailMs), l = HistoryOf(rate, n);
  int32_t controller = 0, shared = 0, upsample = 0;
  // The state size adds the same pieces Init hands out: three arrays of taps floats (foreground,
  // background, tap steps), the history, the controller record and the record itself, each rounded
  // to 16, plus 32 bytes.
  EcMode1ControllerGetSize(EcMode1Block, n, rate, &controller);
  *stateBytes = 3 * Align16(4 * n) + Align16(4 * l) + Align16(controller) + FixedPartBytes() + 32;
  EcComputeWorkSizes(EcMode1Block, &shared, rate, scratchBytes);
  // The shared size is computed as (shared + upsample + 46) & ~15, which rounds the sum plus 31 up
  // to 16; for example 1000 becomes 1040. That leaves room for Init's two moves to 16-byte
  // boundaries, of bank1 and of the filter after the common record.
  EcUpsampleFilterGetSize(frameSamples, &upsample);
  *sharedBytes = (shared + Align16(upsample) + 46) & ~15;
  return 0;
}

// The state pointer is used as the record directly, and its arrays follow in the same order
// GetSize counts them.
int32_t EcMode1Init(void * state, void * bank1, int32_t rate, int32_t tailMs, int32_t)
{
  if (!state || !bank1 || (rate != 8000 && rate != 16000))
    return 1;
  EcMode1State * s = StateOf(state);
  const int32_t n = TapsOf(rate, tailMs), l = HistoryOf(rate, n);
  int32_t controller = 0;
  EcMode1ControllerGetSize(EcMode1Block, n, rate, &controller);
  uint8_t * next = static_cast<uint8_t *>(state) + FixedPartBytes();
  // Hands out the next piece and advances by its size rounded to 16, so each piece keeps the
  // alignment of the first.
  auto take = [&next](int32_t bytes) {
    uint8_t * at = next;
    next += Align16(bytes);
    return at;
  };
  s->foreground = reinterpret_cast<float *>(take(4 * n));
  s->background = reinterpret_cast<float *>(take(4 * n));
  s->farHistory = reinterpret_cast<float *>(take(4 * l));
  s->controller = take(controller);
  s->tapSteps = reinterpret_cast<float *>(take(4 * n));
  s->carriedStep = 0.0f;
  s->taps = n;
  s->historyLength = l;
  s->flags = EcMode1FlagAdapt;
  // Writing starts after taps + 1 zeroed samples, so the first block already has the full history
  // that the filters and the energy sum read in front of it.
  s->writePos = n + 1;
  s->blockLength = EcMode1Block;
  EcMode1ControllerInit(s->controller, EcMode1Block, n, rate);
  // The common record sits at the first 16-byte boundary of bank1. The output filter follows it
  // after the common size rounded to 16.
  s->commonRecord = reinterpret_cast<EcSharedState *>((reinterpret_cast<uintptr_t>(bank1) + 15) & ~uintptr_t(15));
  const int32_t status = EcCommonInit(s->commonRecord, rate, EcMode1Block, EcMode1AttenuatorParam);
  // A failure here returns before the output filter is set up and before the arrays are zeroed.
  if (status != 0)
    return status;
  int32_t shared = 0;
  EcComputeWorkSizes(EcMode1Block, &shared, rate, &s->scratchSize);
  s->outputFilter =
    reinterpret_cast<EcUpsampleFilterState *>(reinterpret_cast<uint8_t *>(s->commonRecord) + Align16(shared));
  EcUpsampleFilterInit(s->outputFilter, frameSamples);
  ZeroF32(s->background, n);
  ZeroF32(s->foreground, n);
  ZeroF32(s->farHistory, l);
  ZeroF32(s->tapSteps, n);
  s->residualEnable = 1;
  return 0;
}

int32_t EcMode1AttachScratch(void * state, void * scratch)
{
  if (!state)
    return 1;
  EcMode1State * s = StateOf(state);
  // A null scratch rewinds the area attached before. If no base has been set, it fails with 1. The
  // area must hold scratchSize bytes, which GetSize reports as scratchBytes.
  if (scratch)
    s->scratchBase = static_cast<uint8_t *>(scratch);
  else if (!s->scratchBase)
    return 1;
  s->scratchTop = s->scratchBase;
  s->scratchEnd = s->scratchBase + s->scratchSize;
  s->scratchSpare = 0;
  return 0;
}

int32_t EcMode1Control(void * state, int32_t code)
{
  if (!state)
    return 1;
  EcMode1State * s = StateOf(state);
  // Code 0 clears both filters. Codes 1 and 2 resume adaptation, and reset the controller's powers
  // only when adaptation was off. Code 3 freezes the background. Any code not listed, 4 and 10
  // among them, changes nothing and still returns 0.
  switch (code) {
    case 0:
      ZeroF32(s->background, s->taps);
      ZeroF32(s->foreground, s->taps);
      break;
    case 1:
    case 2:
      if (!(s->flags & EcMode1FlagAdapt))
        EcMode1ControllerReset(s->controller);
      s->flags |= EcMode1FlagAdapt;
      break;
    case 3:
      s->flags &= ~uint32_t(EcMode1FlagAdapt);
      break;
    case 5:
      s->flags |= EcMode1FlagResidual;
      EcMode1SetResidualStageEnable(state, 1);
      // Turning the residual stage on also selects preset 4 in the common record.
      EcMode1SelectPreset(state, 4, 0);
      break;
    case 6:
      s->flags &= ~uint32_t(EcMode1FlagResidual);
      EcMode1SetResidualStageEnable(state, 0);
      break;
    case 7:
      s->flags |= EcMode1FlagToneCheck;
      break;
    case 8:
      s->flags &= ~uint32_t(EcMode1FlagToneCheck);
      break;
    case 9:
      EcSetSubMode(s->commonRecord, 2);
      s->flags |= EcMode1FlagOutputFilter;
      break;
    case 11:
      EcSetSubMode(s->commonRecord, 1);
      s->flags &= ~uint32_t(EcMode1FlagOutputFilter);
      break;
    default:
      break;
  }
  return 0;
}

int32_t EcMode1GetStatus(void * state, int32_t * residual, int32_t * tone, int32_t * adapt, int32_t * fixed,
                         int32_t * filter)
{
  if (!state)
    return 1;
  // Each flag is reported as the control code that sets or clears it. The output filter is
  // reported as 2 or 1, the values Control passes to EcSetSubMode, and *fixed is always 4.
  const uint32_t flags = StateOf(state)->flags;
  *residual = flags & EcMode1FlagResidual ? 5 : 6;
  *tone = flags & EcMode1FlagToneCheck ? 7 : 8;
  *adapt = flags & EcMode1FlagAdapt ? 1 : 3;
  *fixed = 4;
  *filter = flags & EcMode1FlagOutputFilter ? 2 : 1;
  return 0;
}

int32_t EcMode1Query(int32_t * out)
{
  *out = 0;
  return 0;
}

// Per sample the update of the previous sample's error and regressor, the
// step doubled while it keeps its sign and scaled by 4/3 when it turns;
// the output with the coefficients just updated.
void EcMode1AdaptBackground(const float * x, const float * y, const float * steps, int32_t count, float * background,
                            int32_t taps, float * carriedStep, float * tapSteps, float * errors)
{
  // mu is the previous sample's error times its step factor. It starts from the value carried from
  // the last block, so adaptation runs across block edges.
  float * h = background;
  float * d = tapSteps;
  float mu = *carriedStep;
  for (int32_t i = 0; i < count; ++i) {
    float acc = 0.0f;
    for (int32_t j = 0; j < taps; ++j) {
      const float t = mu * d[j];
      // For example, mu = 0.01 with a last tap step of 0.02 gives 0.02, and with -0.02 about
      // 0.0133. A zero product, as when mu is 0, keeps mu.
      const float step = t > 0.0f ? 2.0f * mu : t < 0.0f ? static_cast<float>(mu * 20.0f / 15.0f) : mu;
      d[j] = step;
      // The regressor is x[i - 1 - j], one sample older than the output's, to match the previous
      // sample's error in mu. For j = taps - 1 it reads x[-taps].
      h[j] = h[j] + step * x[i - 1 - j];
      acc = acc + h[j] * x[i - j];
    }
    errors[i] = y[i] - acc;
    // The background error of this sample, times its step factor, becomes the mu that the next
    // sample's update uses.
    mu = errors[i] * steps[i];
  }
  *carriedStep = mu;
}

// The block's far-end samples are copied into the history at writePos, so both filters read taps
// older samples in front of them. The foreground produces e from the coefficients as they stand.
// When adapting, the controller computes step factors, the background adapts, and the controller
// compares both errors and may copy coefficients either way. The two scratch arrays are taken from
// the top and returned before the function ends.
int32_t EcMode1FilterBlock(EcMode1State * s, const float * x, const float * y, float * e)
{
  if (!x || !y || !e)
    return 1;
  // Two pieces of 96 bytes are taken; the extra 32 bytes leave room for the alignment move of the
  // second one.
  if (s->scratchEnd - s->scratchTop < 2 * scratchPiece + 32)
    return 1;
  auto piece = [](uint8_t * at) {
    return reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(at) + 31) & ~uintptr_t(31));
  };
  float * steps = piece(s->scratchTop);
  float * errors = piece(s->scratchTop + scratchPiece);
  s->scratchTop += 2 * scratchPiece;
  const int32_t p = s->writePos;
  float * history = s->farHistory + p;
  CopyF32(x, history, EcMode1Block);
  EcMode1FirResidual(history, y, e, EcMode1Block, s->foreground, s->taps);
  if (s->flags & EcMode1FlagAdapt) {
    float indicator = 0.0f;
    EcMode1CheckEnergy(history, y, steps, s->controller);
    EcMode1AdaptBackground(history, y, steps, s->blockLength, s->background, s->taps, &s->carriedStep, s->tapSteps,
                           errors);
    EcMode1UpdatePowers(errors, e, s->background, s->foreground, &indicator, s->controller);
  }
  s->writePos += EcMode1Block;
  // When the next block could run past the end, the newest taps + 1 samples, ending with this
  // block's last sample, are moved to the front. Writing restarts after them, so the next block
  // sees the same history it would have seen in place.
  if (p + 16 >= s->historyLength) {
    MoveF32(s->farHistory + p + 7 - s->taps, s->farHistory, s->taps + 1);
    s->writePos = s->taps + 1;
  }
  s->scratchTop -= 2 * scratchPiece;
  return 0;
}

int32_t EcMode1ProcessFrame(void * state, const float * far, const float * near, float * out)
{
  EcMode1State * s = StateOf(state);
  EcSharedState * shared = s->commonRecord;
  // The residual stage finds the scratch area through the shared record, so its bounds are copied
  // there on every frame.
  shared->scratchBase = s->scratchBase;
  shared->scratchCursor = s->scratchTop;
  shared->scratchEnd = s->scratchEnd;
  if ((s->flags & EcMode1FlagToneCheck) &&
      EcCheckDisableTone(far, near, uint16_t(shared->sampleRate), frameSamples, &shared->toneHold) != 0) {
    CopyF32(near, out, frameSamples);
    return 0;
  }
  for (int32_t b = 0; b < frameSamples; b += EcMode1Block) {
    const int32_t status = EcMode1FilterBlock(s, far + b, near + b, out + b);
    // A failing block returns its status at once; out from that block onward is not written.
    if (status != 0)
      return status;
  }
  for (int32_t b = 0; b < frameSamples; b += EcSubBlockSamples)
    EcResidualStage(shared, far + b, near + b, out + b, s->residualEnable, s->residualLevel, 0);
  if (s->flags & EcMode1FlagOutputFilter) {
    int16_t samples[frameSamples];
    // Each sample is truncated toward zero and narrowed to int16_t; the filter runs in place on
    // these samples and the result is widened back to float.
    for (int32_t i = 0; i < frameSamples; ++i)
      samples[i] = static_cast<int16_t>(static_cast<int32_t>(out[i]));
    EcUpsampleFilterBlock(s->outputFilter, samples, samples);
    for (int32_t i = 0; i < frameSamples; ++i)
      out[i] = samples[i];
  }
  return 0;
}

int32_t EcMode1SetResidualStageEnable(void * state, int32_t value)
{
  if (!state)
    return 1;
  StateOf(state)->residualEnable = static_cast<int16_t>(value);
  return 0;
}

int32_t EcMode1SetResidualStageLevel(void * state, int32_t value)
{
  StateOf(state)->residualLevel = static_cast<int16_t>(value);
  return 0;
}

int32_t EcMode1SelectPreset(void * state, int32_t preset, int32_t kind)
{
  // The preset is applied to the common record with mode 1's attenuator parameter.
  return EcSelectPreset(StateOf(state)->commonRecord, preset, kind, EcMode1AttenuatorParam);
}
