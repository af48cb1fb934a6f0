/*
 * Provides a windowed analysis and synthesis filter bank on 16-bit samples, written once and bound
 * to each of six slots through a table of that slot's primitives. GetSize and Init lay a state out
 * as a 16-aligned head, the prototype window, a sample history and the integer real-transform
 * specification. Analysis shifts a frame of frameLength samples into the history, folds the
 * windowed history into 2^order points and transforms them forward. Synthesis inverts a spectrum,
 * adds it through the reversed window into the history and emits the oldest frameLength samples.
 * Both shift the same history field, so each direction needs its own state.
 */
#include "codec-engine/echo/filter_bank/filter_bank.h"

#include "codec-engine/echo/fixed_kernels/fixed_kernels.h"
#include "codec-engine/g723/speech.h"
#include "codec-engine/primitives/memory.h"

extern "C" {
#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/echo/filter_bank/filter_bank.def"
}

namespace {

// 32 bytes with 32-bit pointers; wider pointers widen the head and the
// state size with it.
constexpr int32_t headBytes = (int32_t(sizeof(EcMode2FilterBankState)) + 15) & ~15;
// The same flag goes to getSize and to init, so the specification is sized for the way it is
// built.
constexpr int32_t inverseScaled = 2;

static_assert(sizeof(void *) != 4 || headBytes == 32, "a 32-byte head");

// First halves of the built-in symmetric prototypes, Q13.
const int16_t prototype5[64] = {
  107, 58, 3, -56, -122, -192, -266, -343, -422, -503, -585, -667, -747, -824, -897, -966,
  -1027, -1081, -1126, -1161, -1184, -1194, -1190, -1171, -1136, -1084, -1014, -926, -819, -692, -546, -380,
  -195, 8, 230, 470, 727, 1000, 1288, 1589, 1901, 2224, 2555, 2891, 3232, 3575, 3917, 4257,
  4593, 4921, 5239, 5546, 5839, 6116, 6375, 6614, 6831, 7024, 7193, 7336, 7452, 7539, 7598, 7627,
};
// The half for order 6, 44-sample frames and a 256-tap window; Init mirrors each half so that tap
// n equals tap windowLength-1-n.
const int16_t prototype6[128] = {
  358, 355, 350, 344, 335, 325, 313, 298, 282, 264, 243, 221, 196, 170, 141, 111,
  78, 44, 8, -29, -69, -110, -152, -196, -241, -287, -334, -382, -431, -480, -529, -578,
  -627, -676, -725, -772, -819, -865, -909, -951, -992, -1030, -1067, -1100, -1131, -1159, -1184, -1205,
  -1223, -1236, -1246, -1251, -1251, -1247, -1238, -1224, -1205, -1180, -1149, -1113, -1072, -1024, -970, -910,
  -844, -772, -694, -610, -519, -422, -319, -210, -95, 25, 151, 284, 421, 565, 713, 866,
  1024, 1187, 1354, 1525, 1699, 1877, 2059, 2243, 2429, 2618, 2808, 3000, 3193, 3387, 3581, 3775,
  3969, 4161, 4353, 4543, 4730, 4916, 5098, 5277, 5453, 5625, 5792, 5954, 6111, 6263, 6409, 6549,
  6682, 6809, 6929, 7041, 7145, 7242, 7331, 7411, 7483, 7547, 7601, 7647, 7683, 7711, 7729, 7739,
};

// What one copy of the bank is made of.
struct Level
{
  // Chosen by slot number, so the specification is built and then read by the same copy.
  const FftRealIntCopy & transform;
  int32_t (*copy)(const int16_t *, int16_t *, int32_t);
  // Move is used where source and destination overlap, when the history shifts down by one frame.
  int32_t (*move)(const int16_t *, int16_t *, int32_t);
  int32_t (*zero)(int16_t *, int32_t);
  int32_t (*mulShiftRound)(const int16_t *, const int16_t *, int16_t *, int32_t, int32_t);
  // Null in the generic copy, whose sums are saturated once.
  void (*mulAcc)(const int16_t *, const int16_t *, int16_t *, int32_t);
  // Accumulates with the window read backward from an end pointer; only synthesis uses it.
  void (*revMulAcc)(const int16_t *, const int16_t *, int16_t *, int32_t);
};

// 48 stays 48, and 50 becomes 64.
int32_t Align16(int32_t bytes)
{
  return (bytes + 15) & ~15;
}

template <class T>
T * Aligned16(void * p)
{
  return reinterpret_cast<T *>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}

// Clamps to the int16 range: 40000 becomes 32767, and -40000 becomes -32768.
int16_t Saturate(int32_t v)
{
  return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}

// A nonpositive order or length reports a bad shape before null pointers are checked. Worked
// example for order 5 and window 128: the window and the history each take Align16(256) = 256
// bytes, and the work size grows by Align16(4 * 32) = 128 bytes plus 16 bytes of slack for
// aligning it.
int32_t GetSize(const Level & level, int32_t order, int32_t windowLength, int32_t * stateSize,
                int32_t * initSize, int32_t * workSize)
{
  if (order <= 0 || windowLength <= 0)
    return EcFilterBankBadShape;
  if (!stateSize || !initSize || !workSize)
    return EngineNullPointer;
  // The window must be a whole multiple of the 2^order points, because folding steps through it n
  // taps at a time: 128 taps at order 5 make 4 blocks of 32.
  if (order > 30 || windowLength % (int32_t(1) << order) != 0)
    return EcFilterBankBadShape;
  int32_t specSize = 0;
  if (level.transform.getSize(order, inverseScaled, 0, &specSize, initSize, workSize) != EngineOk)
    return EcFilterBankBadShape;
  // The head and 16 bytes of alignment slack.
  *stateSize = Align16(specSize) + 2 * Align16(2 * windowLength) + headBytes + 16;
  *workSize += Align16(4 * (int32_t(1) << order)) + 16;
  return EngineOk;
}

// Returns before writing anything on a bad shape or null memory. The frame may not be longer than
// the point count, and with no prototype only the two built-in shapes are accepted.
int32_t Init(const Level & level, uint8_t * memory, int32_t order, int32_t frameLength, int32_t windowLength,
             const int16_t * prototype, uint8_t * initBuffer)
{
  if (order <= 0 || order > 30 || frameLength <= 0 || frameLength > (int32_t(1) << order) || windowLength <= 0)
    return EcFilterBankBadShape;
  if (!memory)
    return EngineNullPointer;
  if (windowLength % (int32_t(1) << order) != 0)
    return EcFilterBankBadShape;
  EcMode2FilterBankState * state = Aligned16<EcMode2FilterBankState>(memory);
  uint8_t * region = reinterpret_cast<uint8_t *>(state) + headBytes;
  state->window = reinterpret_cast<int16_t *>(region);
  // The history follows the window and the specification follows the history, matching the sizes
  // GetSize adds up.
  int16_t * history = reinterpret_cast<int16_t *>(region + Align16(2 * windowLength));
  uint8_t * specMemory = region + 2 * Align16(2 * windowLength);
  // Large enough for the longer built-in window, 256 taps.
  int16_t builtIn[256];
  if (!prototype) {
    const int16_t * half = nullptr;
    if (order == 5 && frameLength == 24 && windowLength == 128)
      half = prototype5;
    else if (order == 6 && frameLength == 44 && windowLength == 256)
      half = prototype6;
    if (!half)
      return EcFilterBankBadShape;
    // Tap n and tap windowLength-1-n both take half[n].
    for (int32_t n = 0; n < windowLength / 2; ++n)
      builtIn[n] = builtIn[windowLength - 1 - n] = half[n];
    prototype = builtIn;
  }
  // The window is copied into the state, so a caller's prototype need not outlive Init.
  level.copy(prototype, state->window, windowLength);
  state->history = history;
  if (level.transform.init(&state->spec, order, inverseScaled, 0, specMemory, initBuffer) != EngineOk)
    return EcFilterBankTransformFailed;
  state->windowLength = windowLength;
  state->points = int32_t(1) << order;
  state->frameLength = frameLength;
  level.zero(history, windowLength);
  return EngineOk;
}

// Folding example for order 5, frame 24 and window 128: the history shifts down 24 samples and the
// new frame fills its last 24. Each u[j] then sums x[k+j] * w[k+j] over k = 0, 32, 64, 96, with
// each product rounded at Q13.
int32_t Analysis(const Level & level, const int16_t * src, int32_t * dst, uint8_t * memory, int32_t scale,
                 uint8_t * work)
{
  if (!src || !dst || !memory || !work)
    return EngineNullPointer;
  EcMode2FilterBankState * state = Aligned16<EcMode2FilterBankState>(memory);
  const int32_t l = state->windowLength, n = state->points, m = state->frameLength;
  int16_t * x = state->history;
  const int16_t * w = state->window;
  int16_t * u = Aligned16<int16_t>(work);
  // When the window equals the frame, no old samples survive and the shift is skipped.
  if (l > m)
    level.move(x + m, x, l - m);
  level.copy(src, x + l - m, m);
  // The first block writes u directly, so u needs no clearing first.
  level.mulShiftRound(x, w, u, n, 13);
  for (int32_t k = n; k < l; k += n) {
    // On the generic path each product is rounded by adding 4096 before the 13-bit shift, and the
    // sum is saturated after every block's addition.
    if (level.mulAcc)
      level.mulAcc(x + k, w + k, u, n);
    else
      for (int32_t j = 0; j < n; ++j)
        u[j] = Saturate(u[j] + ((x[k + j] * w[k + j] + 4096) >> 13));
  }
  // The transform's scratch is the work buffer past the n folded points.
  if (level.transform.forward(u, dst, state->spec, scale, reinterpret_cast<uint8_t *>(u + n)) != EngineOk)
    return EcFilterBankTransformFailed;
  return EngineOk;
}

// Overlap-add: the history shifts down by m samples and its last m are zeroed. The inverse
// transform's n points, weighted by the window read from its end, are then added into every
// n-sample block of the history, and the oldest m samples are output.
int32_t Synthesis(const Level & level, const int32_t * src, int16_t * dst, uint8_t * memory, int32_t scale,
                  uint8_t * work)
{
  if (!dst || !src || !memory || !work)
    return EngineNullPointer;
  EcMode2FilterBankState * state = Aligned16<EcMode2FilterBankState>(memory);
  const int32_t l = state->windowLength, n = state->points, m = state->frameLength;
  int16_t * y = state->history;
  const int16_t * w = state->window;
  int16_t * v = Aligned16<int16_t>(work);
  if (level.transform.inverse(src, v, state->spec, scale, reinterpret_cast<uint8_t *>(v + n)) != EngineOk)
    return EcFilterBankTransformFailed;
  if (l > m)
    level.move(y + m, y, l - m);
  level.zero(y + l - m, m);
  // At order 5 with a 128-tap window, block k = 0 uses taps 127 down to 96, and block k = 96 uses
  // taps 31 down to 0.
  for (int32_t k = 0; k < l; k += n) {
    if (level.revMulAcc)
      level.revMulAcc(v, w + l - k, y + k, n);
    else
      for (int32_t j = 0; j < n; ++j)
        y[k + j] = Saturate(y[k + j] + ((w[l - 1 - k - j] * v[j] + 4096) >> 13));
  }
  // Only the first m samples are complete; the rest still wait for contributions from later
  // frames.
  level.copy(y, dst, m);
  return EngineOk;
}

#define BANK_LEVEL(suffix, slot, mulAcc, revMulAcc) \
  { FftRealIntCopyOf(slot), CopyI16_##suffix, MoveI16_##suffix, ZeroI16_##suffix, MulShiftRoundI16_##suffix, \
    mulAcc, revMulAcc }

// The rows follow slot numbers 0 to 5, and only the generic row leaves the window accumulators
// null.
const Level & LevelOf(int32_t slot)
{
  static const Level levels[6] = {
    BANK_LEVEL(Generic, 0, nullptr, nullptr),
    BANK_LEVEL(Sse2, 1, WindowMulAccQ13I16_Sse2, WindowRevMulAccQ13I16_Sse2),
    BANK_LEVEL(Sse3, 2, WindowMulAccQ13I16_Sse3, WindowRevMulAccQ13I16_Sse3),
    BANK_LEVEL(Ssse3, 3, WindowMulAccQ13I16_Ssse3, WindowRevMulAccQ13I16_Ssse3),
    BANK_LEVEL(Sse41, 4, WindowMulAccQ13I16_Sse41, WindowRevMulAccQ13I16_Sse41),
    BANK_LEVEL(Avx, 5, WindowMulAccQ13I16_Avx, WindowRevMulAccQ13I16_Avx),
  };
  return levels[slot];
}

} // namespace

// Every copy's Accumulate forwards unchanged to its Analysis.
#define BANK_COPY(suffix, slot) \
  int32_t EcMode2FilterBankGetSize_##suffix(int32_t order, int32_t windowLength, int32_t * stateSize, \
                                            int32_t * initSize, int32_t * workSize) \
  { \
    return GetSize(LevelOf(slot), order, windowLength, stateSize, initSize, workSize); \
  } \
  int32_t EcMode2FilterBankInit_##suffix(uint8_t * state, int32_t order, int32_t frameLength, \
                                         int32_t windowLength, const int16_t * prototype, uint8_t * initBuffer) \
  { \
    return Init(LevelOf(slot), state, order, frameLength, windowLength, prototype, initBuffer); \
  } \
  int32_t EcMode2FilterBankAnalysis_##suffix(const int16_t * src, int32_t * dst, uint8_t * state, int32_t scale, \
                                             uint8_t * work) \
  { \
    return Analysis(LevelOf(slot), src, dst, state, scale, work); \
  } \
  int32_t EcMode2FilterBankSynthesis_##suffix(const int32_t * src, int16_t * dst, uint8_t * state, \
                                              int32_t scale, uint8_t * work) \
  { \
    return Synthesis(LevelOf(slot), src, dst, state, scale, work); \
  } \
  int32_t EcMode2FilterBankAccumulate_##suffix(const int16_t * src, int32_t * dst, uint8_t * state, int32_t scale, \
                                               uint8_t * work) \
  { \
    return EcMode2FilterBankAnalysis_##suffix(src, dst, state, scale, work); \
  }

extern "C" {
// The slot numbers here must match the rows of LevelOf.
BANK_COPY(Generic, 0)
BANK_COPY(Sse2, 1)
BANK_COPY(Sse3, 2)
BANK_COPY(Ssse3, 3)
BANK_COPY(Sse41, 4)
BANK_COPY(Avx, 5)
}
