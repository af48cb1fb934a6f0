/*
 * G.726 ADPCM at 16, 24, 32 and 40 kbit/s, and streamed transcoders that run it between 16-bit
 * linear samples and code words. One G726State carries predictor coefficients, scale factors,
 * speed and histories from sample to sample, so a state serves one direction of one stream and its
 * samples must come in order. Each sample is predicted (Predict), given a step size
 * (G726StepSize), quantized or reconstructed through the rate's tables, and then adapts the state
 * in G726Update. Decoding to A-law or µ-law adds a tandem adjustment. Tel_G726_Transcoder owns the
 * state and gives each sample to its coder as linear.
 */
#include "tel/codec/g726codec.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"
#include "tel/codec/g711codec.h"

#include <algorithm>
#include <new>

namespace {

// The standard's tables per rate, indexed by code word where they are per
// code: quantizer decision levels and inverse-quantizer log outputs in units
// of 1/128 of a base-2 logarithm (-2048 stands for a zero magnitude),
// scale-factor multipliers W and speed-control values F in the coder's
// fixed-point scaling.

const short Levels16[1] = { 261 };
const short LogOutputs16[4] = { 116, 365, 365, 116 };
const int Multipliers16[4] = { -704, 14048, 14048, -704 };
const short Speeds16[4] = { 0, 3584, 3584, 0 };

const short Levels24[3] = { 8, 218, 331 };
const short LogOutputs24[8] = { -2048, 135, 273, 373, 373, 273, 135, -2048 };
const int Multipliers24[8] = { -128, 960, 4384, 18624, 18624, 4384, 960, -128 };
const short Speeds24[8] = { 0, 512, 1024, 3584, 3584, 1024, 512, 0 };

const short Levels32[7] = { -124, 80, 178, 246, 300, 349, 400 };
const short LogOutputs32[16] = { -2048, 4, 135, 213, 273, 323, 373, 425,
                                 425, 373, 323, 273, 213, 135, 4, -2048 };
const int Multipliers32[16] = { -384, 576, 1312, 2048, 3584, 6336, 11360, 35904,
                                35904, 11360, 6336, 3584, 2048, 1312, 576, -384 };
const short Speeds32[16] = { 0, 0, 0, 512, 512, 512, 1536, 3584,
                             3584, 1536, 512, 512, 512, 0, 0, 0 };

const short Levels40[15] = { -122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553 };
const short LogOutputs40[32] = { -2048, -66, 28, 104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566,
                                 566, 539, 514, 488, 459, 429, 395, 358, 318, 274, 224, 169, 104, 28, -66, -2048 };
const int Multipliers40[32] = { 448, 448, 768, 1248, 1280, 1312, 1856, 3200,
                                4512, 5728, 7008, 8960, 11456, 14080, 16928, 22272,
                                22272, 16928, 14080, 11456, 8960, 7008, 5728, 4512,
                                3200, 1856, 1312, 1280, 1248, 768, 448, 448 };
const short Speeds40[32] = { 0, 0, 0, 0, 0, 512, 512, 512, 512, 512, 1024, 1536, 2048, 2560, 3072, 3072,
                             3072, 3072, 2560, 2048, 1536, 1024, 512, 512, 512, 512, 512, 0, 0, 0, 0, 0 };

struct Rate
{
  int bits;
  const short * levels;
  int levelCount;
  const short * logOutputs;
  const int * multipliers;
  const short * speeds;
};

const Rate Rate16 = { 2, Levels16, 1, LogOutputs16, Multipliers16, Speeds16 };
const Rate Rate24 = { 3, Levels24, 3, LogOutputs24, Multipliers24, Speeds24 };
const Rate Rate32 = { 4, Levels32, 7, LogOutputs32, Multipliers32, Speeds32 };
const Rate Rate40 = { 5, Levels40, 15, LogOutputs40, Multipliers40, Speeds40 };

// Code size is in bits: 2 to 5 give 16 to 40 kbit/s. Any other size answers null, and TandemAdjust
// then skips the adjustment.
const Rate * RateOfCodeSize(int codeSize)
{
  switch (codeSize) {
    case 2: return &Rate16;
    case 3: return &Rate24;
    case 4: return &Rate32;
    case 5: return &Rate40;
    default: return nullptr;
  }
}

// Wraps to signed 16 bits: 32768 gives -32768 and 65535 gives -1.
int Int16(int value)
{
  return static_cast<short>(static_cast<unsigned short>(value & 0xFFFF));
}

// Number of significant bits of a magnitude (0 for 0).
int BitLength(int magnitude)
{
  return magnitude > 0 ? 32 - __builtin_clz(static_cast<unsigned>(magnitude)) : 0;
}

// A magnitude in the floating-point form, made negative for a set sign.
int FloatForm(int magnitude, bool negative)
{
  // Puts the exponent in bits 6 and up and a 6-bit mantissa with its top bit set below: 5 gives (3
  // << 6) + (320 >> 3) = 232, and 0 gives 32. Forms stay below 0x400, so subtracting it marks the
  // sign while keeping the low ten bits, which G726FloatMultiply masks back out.
  int value = 32;
  if (magnitude > 0) {
    const int exponent = BitLength(magnitude);
    value = (exponent << 6) + ((magnitude << 6) >> exponent);
  }
  return negative ? value - 0x400 : value;
}

// The input value on the coder's 14-bit scale; false for an unknown coding.
bool ScaledInput(int value, int coding, int & scaled)
{
  // Shifting right by 2 takes 16-bit samples to the 14-bit scale; law inputs are masked to a byte
  // and expanded first.
  switch (coding) {
    case G726_uLaw:
      scaled = G711_uLaw2Linear(value & 0xFF) >> 2;
      return true;
    case G726_ALaw:
      scaled = G711_ALaw2Linear(value & 0xFF) >> 2;
      return true;
    case G726_Linear:
      scaled = Int16(value) >> 2;
      return true;
    default:
      return false;
  }
}

// The code word of a difference, with the four-level quantizer of 16 kbit/s.
int QuantizeCode(int d, int y, const Rate & rate)
{
  // With one decision level, small non-negative and small negative differences both come out as 3;
  // the non-negative one is moved to 0 so the two signs stay apart.
  int code = G726Quantize(d, y, rate.levels, rate.levelCount);
  if (rate.bits == 2 && code == 3 && Int16(d) >= 0)
    code = 0;
  return code;
}

// The estimates the next sample is predicted with.
struct Prediction
{
  int sezi;  // zero-predictor sum
  int se;    // signal estimate
};

Prediction Predict(const G726State & state)
{
  Prediction prediction;
  prediction.sezi = G726PredictorZero(state);
  prediction.se = Int16(prediction.sezi + G726PredictorPole(state)) >> 1;
  return prediction;
}

// Reconstructs the signal for a code and adapts the state; answers sr.
int ReconstructAndUpdate(int code, int y, const Prediction & prediction, const Rate & rate, G726State & state)
{
  // A negative dq comes back as magnitude minus 0x8000, so masking with 0x7FFF recovers the
  // magnitude to subtract from se. dqsez is then dq plus half of sezi, the partial signal the pole
  // coefficients adapt to.
  const int sign = code & (1 << (rate.bits - 1));
  const int dq = G726Reconstruct(sign, rate.logOutputs[code], y);
  const int sr = dq < 0 ? prediction.se - (dq & 0x7FFF) : prediction.se + dq;
  const int dqsez = sr + (prediction.sezi >> 1) - prediction.se;
  G726Update(rate.bits, y, rate.multipliers[code], rate.speeds[code], dq, sr, dqsez, state);
  return sr;
}

// An unknown coding answers -1 and leaves the state untouched. The encoder reconstructs and
// updates just as Decode does, which keeps encoder and decoder states in step.
int Encode(int value, int coding, G726State & state, const Rate & rate)
{
  int input;
  if (!ScaledInput(value, coding, input))
    return -1;

  const Prediction prediction = Predict(state);
  const int d = input - prediction.se;
  const int y = G726StepSize(state);
  const int code = QuantizeCode(d, y, rate);
  ReconstructAndUpdate(code, y, prediction, rate, state);
  return code;
}

// The code is masked to the rate's width, so higher bits are ignored. Linear output is sr times 4,
// clamped to -32768..32767 only at 32 kbit/s.
int Decode(int code, int coding, G726State & state, const Rate & rate)
{
  if (coding != G726_uLaw && coding != G726_ALaw && coding != G726_Linear)
    return -1;

  code &= (1 << rate.bits) - 1;
  const Prediction prediction = Predict(state);
  const int y = G726StepSize(state);
  const int sr = ReconstructAndUpdate(code, y, prediction, rate, state);

  switch (coding) {
    case G726_uLaw:
      return G726TandemAdjustULaw(sr, prediction.se, y, code, rate.bits);
    case G726_ALaw:
      return G726TandemAdjustALaw(sr, prediction.se, y, code, rate.bits);
    default:
      break;
  }
  const int linear = sr * 4;
  if (rate.bits != 4)
    return linear;
  return linear > 32767 ? 32767 : (linear < -32768 ? -32768 : linear);
}

// The synchronous adjustment on law codes put in the order of their levels
// (0 the most negative): the compressed value, requantized against the same
// estimate and scale factor, must give the received code again; when its
// code lies below the received one the level moves up, and down when above.
int TandemAdjust(int sr, int se, int y, int code, int codeSize,
                 int (*compress)(int), int (*expand)(int),
                 int (*toOrder)(int), int (*fromOrder)(int))
{
  // XOR with the sign bit ranks negative codes below positive ones, so a plain comparison tells
  // whether the compressed value fell under or over the received code. The step is one law level,
  // and orders 0 and 255 are never passed.
  const Rate * rate = RateOfCodeSize(codeSize);
  const int pcm = compress(sr << 2);
  if (rate == nullptr)
    return pcm;

  const int dx = (expand(pcm) >> 2) - se;
  const int signBit = 1 << (codeSize - 1);
  const int requantized = QuantizeCode(dx, y, *rate) ^ signBit;
  const int received = (code & ((1 << codeSize) - 1)) ^ signBit;
  const int order = toOrder(pcm);
  if (requantized < received && order < 255)
    return fromOrder(order + 1);
  if (requantized > received && order > 0)
    return fromOrder(order - 1);
  return pcm;
}

// µ-law: 0x00 is the most negative level, 0x7F the negative zero, 0xFF the
// positive zero and 0x80 the most positive level.
int ULawOrder(int code)
{
  // This mapping is its own inverse: codes below 0x80 keep their value and the rest map by 0x17F -
  // code, so 0xFF gives 0x80 and 0x80 gives 0xFF.
  return code < 0x80 ? code : 0x17F - code;
}

int ULawOfOrder(int order)
{
  return order < 0x80 ? order : 0x17F - order;
}

// A-law: with the even bits inverted, bit 7 set is positive and the low
// seven bits the magnitude.
int ALawOrder(int code)
{
  // 0xD5, the positive zero, gives 0x80, and 0x55, the negative zero, gives 0x7F; ALawOfOrder maps
  // them back.
  const int raw = code ^ 0x55;
  return (raw & 0x80) != 0 ? 0x80 + (raw & 0x7F) : 0x7F - (raw & 0x7F);
}

int ALawOfOrder(int order)
{
  const int raw = order >= 0x80 ? 0x80 | (order - 0x80) : 0x7F - order;
  return raw ^ 0x55;
}

} // namespace


// yl 34816 is 544 in the yl >> 6 units the step size uses, so both scale factors start at yu's
// lower clamp. Histories start at 32, the FloatForm of zero.
void G726InitState(G726State & state)
{
  state.yl = 34816;
  state.yu = 544;
  state.dms = 0;
  state.dml = 0;
  state.ap = 0;
  for (int i = 0; i < 2; ++i) {
    state.a[i] = 0;
    state.pk[i] = 0;
    state.sr[i] = 32;
  }
  for (int i = 0; i < 6; ++i) {
    state.b[i] = 0;
    state.dq[i] = 32;
  }
  state.td = 0;
}

// Counts the ascending levels at or below the value, which is the index of the first level above
// it: with Levels24, 100 gives 1 and 331 gives 3.
int G726Search(int value, const short * table, int size)
{
  int count = 0;
  while (count < size && table[count] <= value)
    ++count;
  return count;
}

// Puts the coefficient's quarter magnitude, cut to 13 bits, into the exponent and 6-bit mantissa
// form, multiplies mantissas with a rounding of 48, adds exponents and shifts into place against
// 26. The masks read a negative FloatForm like its positive; the result is negative when exactly
// one factor is.
int G726FloatMultiply(int coefficient, int floatValue)
{
  const int quarter = coefficient >> 2;
  const int magnitude = (quarter < 0 ? -quarter : quarter) & 0x1FFF;
  const int exponent = BitLength(magnitude);
  const int mantissa = magnitude == 0 ? 32 : (magnitude << 6) >> exponent;

  const int productExponent = exponent + ((floatValue >> 6) & 15);
  const int productMantissa = ((mantissa * (floatValue & 63) + 48) >> 4) << 7;
  const int product = productExponent > 26 ? (productMantissa << (productExponent - 26)) & 0x7FFF
                                           : productMantissa >> (26 - productExponent);
  return ((coefficient < 0) != (floatValue < 0)) ? -product : product;
}

int G726PredictorZero(const G726State & state)
{
  int sum = 0;
  for (int i = 0; i < 6; ++i)
    sum = Int16(sum + G726FloatMultiply(state.b[i], state.dq[i]));
  return sum;
}

int G726PredictorPole(const G726State & state)
{
  return Int16(G726FloatMultiply(state.a[0], state.sr[0]) + G726FloatMultiply(state.a[1], state.sr[1]));
}

// Mixes yu with the locked yl >> 6 by al = min(ap >> 2, 64): ap 0 gives the locked factor alone,
// and 256 or more gives yu alone. yu 1000, yl >> 6 of 600 and ap 128 give al 32, (400 * 32) >> 6 =
// 200, and y 800.
int G726StepSize(const G726State & state)
{
  const int speed = state.ap >= 256 ? 64 : state.ap >> 2;
  const int locked = state.yl >> 6;
  const int difference = state.yu - locked;
  const int mixed = ((difference < 0 ? -difference : difference) * speed) >> 6;
  return difference >= 0 ? locked + mixed : locked - mixed;
}

int G726Quantize(int difference, int y, const short * levels, int count)
{
  // Measures the difference as a base-2 log in 1/128 units, less y >> 2. d 100 with y 544 gives
  // exponent 6, mantissa 72 and 768 + 72 - 136 = 704, above every 32 kbit/s level, so code 7; -100
  // would give 15 - 7 = 8. A non-negative d below every level gives 2 * count + 1.
  const int d = Int16(difference);
  const int magnitude = d < 0 ? -d : d;
  // The number of powers of two 1 to 16384 not above |d| >> 1.
  const int exponent = std::min(BitLength(magnitude >> 1), 15);
  const int mantissa = ((magnitude << 7) >> exponent) & 0x7F;
  const int normalised = (exponent << 7) + mantissa - (y >> 2);
  const int index = G726Search(normalised, levels, count);
  if (d < 0)
    return 2 * count + 1 - index;
  return index == 0 ? 2 * count + 1 : index;
}

int G726Reconstruct(int sign, int logValue, int y)
{
  // Adds y >> 2 back and turns the log into a magnitude; a negative sum, as the -2048 entries
  // give, yields 0. Log 425 with y 544 gives 561, exponent 4 and mantissa (128 + 49) << 7 = 22656,
  // and shifting right by 10 gives 22.
  const int dql = logValue + (y >> 2);
  int magnitude = 0;
  if (dql >= 0) {
    const int exponent = (dql >> 7) & 15;
    const int mantissa = (128 + (dql & 127)) << 7;
    magnitude = exponent <= 14 ? mantissa >> (14 - exponent) : (mantissa << (exponent - 14)) & 0x7FFF;
  }
  return sign != 0 ? magnitude - 0x8000 : magnitude;
}

void G726Update(int codeSize, int y, int w, int f, int dq, int sr, int dqsez, G726State & state)
{
  const int dqMagnitude = dq & 0x7FFF;
  const bool dqNegative = dq < 0;

  // Transition: a large difference while a tone was seen, judged against the
  // locked scale factor before this sample.
  const int ylInteger = state.yl >> 15;
  // With yl at its reset 34816: integer part 1, fraction 2, threshold (32 + 2) << 1 = 68, and dq
  // threshold (68 + 34) >> 1 = 51.
  const int ylFraction = (state.yl >> 10) & 31;
  const int threshold = ylInteger > 9 ? 31 << 10 : (32 + ylFraction) << ylInteger;
  const int dqThreshold = (threshold + (threshold >> 1)) >> 1;
  const bool transition = state.td != 0 && dqMagnitude > dqThreshold;

  // Scale factors.
  int yu = y + ((w - y) >> 5);
  // yu moves 1/32 of the way from y toward w within 544..5120; yl then gains yu less 1/64 of
  // itself, settling at 64 times yu.
  if (yu < 544)
    yu = 544;
  else if (yu > 5120)
    yu = 5120;
  state.yu = yu;
  state.yl += yu + ((-state.yl) >> 6);

  // Predictor coefficients.
  const int partial = Int16(dqsez);
  const int pk0 = partial < 0 ? 1 : 0;
  if (transition) {
    state.a[0] = state.a[1] = 0;
    for (int i = 0; i < 6; ++i)
      state.b[i] = 0;
  }
  else {
    int a1 = state.a[0];
    int a2 = state.a[1];
    // a2 and a1 leak by 1/128 and 1/256. When the partial signal is not zero, they step by its
    // sign agreement with the last two. a2 stays within ±12288, and |a1| is held to 15360 - a2.
    int newA2 = a2 - (a2 >> 7);
    int newA1 = a1 - (a1 >> 8);
    if (partial != 0) {
      const bool signsDiffer = (pk0 ^ state.pk[0]) != 0;
      const int fa1 = a1 >= 8192 ? 32764 : (a1 <= -8192 ? -32764 : a1 << 2);
      const int fa = signsDiffer ? fa1 : -fa1;
      newA2 += (fa + (pk0 == state.pk[1] ? 16384 : -16384)) >> 7;
      newA1 += signsDiffer ? -192 : 192;
    }
    newA2 = Int16(newA2);
    if (newA2 < -12288)
      newA2 = -12288;
    else if (newA2 > 12288)
      newA2 = 12288;
    newA1 = Int16(newA1);
    if (newA1 > 15360 - newA2)
      newA1 = 15360 - newA2;
    else if (newA1 < newA2 - 15360)
      newA1 = newA2 - 15360;
    state.a[0] = newA1;
    state.a[1] = newA2;

    // Zero coefficients leak by 1/256, or 1/512 at 40 kbit/s. Each gains 128 when its stored dq
    // shares the new dq's sign and loses 128 when not; a zero dq only leaks.
    const int leak = codeSize == 5 ? 9 : 8;
    for (int i = 0; i < 6; ++i) {
      int b = state.b[i] - (state.b[i] >> leak);
      if (dqMagnitude != 0)
        b += ((state.dq[i] < 0) == dqNegative) ? 128 : -128;
      state.b[i] = Int16(b);
    }
  }

  // Histories.
  for (int i = 5; i > 0; --i)
    state.dq[i] = state.dq[i - 1];
  state.dq[0] = static_cast<short>(FloatForm(dqMagnitude, dqNegative));
  state.sr[1] = state.sr[0];
  state.sr[0] = sr <= -32768 ? FloatForm(0, true) : FloatForm(sr < 0 ? -sr : sr, sr < 0);
  state.pk[1] = state.pk[0];
  state.pk[0] = pk0;

  // Tone detection and adaptation speed.
  const bool tone = state.a[1] < -11776;
  // td remembers a tone (a2 below -11776) for the next sample's transition test, but not right
  // after a transition. ap moves 1/16 toward 512 on small y, a tone, or short and long averages of
  // f apart by 1/8 of the long one; otherwise it moves toward 0, and a transition sets it to 256.
  state.td = !transition && tone ? 1 : 0;
  state.dms += (f - state.dms) >> 5;
  state.dml += ((f << 2) - state.dml) >> 7;
  if (transition)
    state.ap = 256;
  else {
    const int spread = (state.dms << 2) - state.dml;
    if (y < 1536 || tone || (spread < 0 ? -spread : spread) >= state.dml >> 3)
      state.ap += (512 - state.ap) >> 4;
    else
      state.ap += (-state.ap) >> 4;
  }
}

int G726TandemAdjustALaw(int sr, int se, int y, int code, int codeSize)
{
  return TandemAdjust(sr, se, y, code, codeSize, G711_Linear2ALaw, G711_ALaw2Linear, ALawOrder, ALawOfOrder);
}

int G726TandemAdjustULaw(int sr, int se, int y, int code, int codeSize)
{
  return TandemAdjust(sr, se, y, code, codeSize, G711_Linear2uLaw, G711_uLaw2Linear, ULawOrder, ULawOfOrder);
}

int G726_40_Encode(int value, int coding, G726State & state)
{
  return Encode(value, coding, state, Rate40);
}

int G726_32_Encode(int value, int coding, G726State & state)
{
  return Encode(value, coding, state, Rate32);
}

int G726_24_Encode(int value, int coding, G726State & state)
{
  return Encode(value, coding, state, Rate24);
}

int G726_16_Encode(int value, int coding, G726State & state)
{
  return Encode(value, coding, state, Rate16);
}

int G726_40_Decode(int code, int coding, G726State & state)
{
  return Decode(code, coding, state, Rate40);
}

int G726_32_Decode(int code, int coding, G726State & state)
{
  return Decode(code, coding, state, Rate32);
}

int G726_24_Decode(int code, int coding, G726State & state)
{
  return Decode(code, coding, state, Rate24);
}

int G726_16_Decode(int code, int coding, G726State & state)
{
  return Decode(code, coding, state, Rate16);
}


// Tel_G726_Transcoder

namespace {

enum
{
  OptimalSamples = 160
};

} // namespace

Tel_G726_Transcoder::Tel_G726_Transcoder(const TelMediaFormat & inputFormat,
                                         const TelMediaFormat & outputFormat,
                                         unsigned inputBits,
                                         unsigned outputBits,
                                         Coder coder)
  : TelStreamedTranscoder(inputFormat, outputFormat, inputBits, outputBits, OptimalSamples)
  , m_state(new (std::nothrow) G726State)
  , m_coder(coder)
{
  // A failed allocation leaves the transcoder built but stateless: Convert then refuses every
  // frame and ConvertOne answers 0.
  if (m_state != nullptr)
    G726InitState(*m_state);
  else
    PTRACE(1, "Codec\tG.726 transcoder could not allocate its state");
  PTRACE(3, "Codec\tG.726 transcoder created");
}

Tel_G726_Transcoder::~Tel_G726_Transcoder()
{
  delete m_state;
}

bool Tel_G726_Transcoder::Convert(const RTP_DataFrame & input, RTP_DataFrame & output)
{
  if (m_state == nullptr) {
    PTRACE(1, "Codec\tG.726 transcoder has no state: " << m_inputFormat << " --> " << m_outputFormat << " not converted");
    return false;
  }
  return TelStreamedTranscoder::Convert(input, output);
}

int Tel_G726_Transcoder::ConvertOne(int sample)
{
  // The coding is G726_Linear, as the PCM side of every pair here is 16-bit linear.
  return m_state != nullptr ? m_coder(sample, G726_Linear, *m_state) : 0;
}

Tel_G726_40_PCM::Tel_G726_40_PCM()
  : Tel_G726_Transcoder(GetTelG726_40k(), GetTelPCM16(), 5, 16, G726_40_Decode)
{
}

Tel_PCM_G726_40::Tel_PCM_G726_40()
  : Tel_G726_Transcoder(GetTelPCM16(), GetTelG726_40k(), 16, 5, G726_40_Encode)
{
}

Tel_G726_32_PCM::Tel_G726_32_PCM()
  : Tel_G726_Transcoder(GetTelG726_32k(), GetTelPCM16(), 4, 16, G726_32_Decode)
{
}

Tel_PCM_G726_32::Tel_PCM_G726_32()
  : Tel_G726_Transcoder(GetTelPCM16(), GetTelG726_32k(), 16, 4, G726_32_Encode)
{
}

Tel_G726_24_PCM::Tel_G726_24_PCM()
  : Tel_G726_Transcoder(GetTelG726_24k(), GetTelPCM16(), 3, 16, G726_24_Decode)
{
}

Tel_PCM_G726_24::Tel_PCM_G726_24()
  : Tel_G726_Transcoder(GetTelPCM16(), GetTelG726_24k(), 16, 3, G726_24_Encode)
{
}

Tel_G726_16_PCM::Tel_G726_16_PCM()
  : Tel_G726_Transcoder(GetTelG726_16k(), GetTelPCM16(), 2, 16, G726_16_Decode)
{
}

Tel_PCM_G726_16::Tel_PCM_G726_16()
  : Tel_G726_Transcoder(GetTelPCM16(), GetTelG726_16k(), 16, 2, G726_16_Encode)
{
}
