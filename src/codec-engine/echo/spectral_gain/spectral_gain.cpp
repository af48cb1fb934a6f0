/*
 * Keeps per-bin noise and speech power estimates across calls and turns them into a suppression
 * gain for each of the 33 complex bins, all in EcPseudoFloat arithmetic. Init clears both
 * estimates and copies the smoothing constants into the state, so it must run before any update.
 * Each update forms a bin's power from its normalised magnitudes, smooths it into the noise
 * estimate unless frozen, derives a power gain that also feeds the speech estimate, and applies
 * its square root in Q14.
 */
#include "codec-engine/echo/spectral_gain/spectral_gain.h"

#include "codec-engine/primitives/memory.h"

// 33 noise pairs, 33 speech pairs and 9 constants, each pair holding two 32-bit fields.
static_assert(sizeof(EcSpectralGainState) == 600, "75 pairs");

namespace {

enum Constant
{
  One,
  NoiseKeep,
  NoiseTake,
  SpeechKeep,
  SpeechTake,
  EstimateKeep,
  EstimateTake
};

const EcPseudoFloat constants[9] = { { 1, 16384 }, { 0, 32636 }, { -7, 16776 }, { 0, 32112 }, { -5, 20971 },
                                     { 0, 26214 }, { -2, 26214 }, { 0, 32702 }, { -8, 16776 } };

int32_t BitLength(uint32_t v)
{
  int32_t length = 0;
  for (; v != 0; v >>= 1)
    ++length;
  return length;
}

// v = 5 gives length 3 and mantissa 5 << 12 = 20480, and 20480 / 32768 * 2^3 = 5. Values longer
// than 15 bits drop their low bits.
EcPseudoFloat Normalised(uint32_t v)
{
  if (v == 0)
    return { 0, 0 };
  const int32_t length = BitLength(v);
  return { length, static_cast<int32_t>(length > 15 ? v >> (length - 15) : v << (15 - length)) };
}

// A product of mantissas of at least 2^29 keeps 15 bits by one shift more.
EcPseudoFloat Product(EcPseudoFloat a, EcPseudoFloat b)
{
  const int32_t p = a.mantissa * b.mantissa;
  if (p >= (1 << 29))
    return { a.exponent + b.exponent, p >> 15 };
  // 1.0 times 1.0: p = 2^28, so the result is {1 + 1 - 1, 2^28 >> 14} = {1, 16384}, which is 1.0
  // again.
  return { a.exponent + b.exponent - 1, p >> 14 };
}

// The mantissas at the larger exponent.
int32_t Aligned(EcPseudoFloat & a, EcPseudoFloat & b)
{
  const int32_t exponent = a.exponent > b.exponent ? a.exponent : b.exponent;
  auto shift = [exponent](EcPseudoFloat & x) {
    const int32_t by = exponent - x.exponent;
    // A shift of 32 or more is undefined for a 32-bit int, so such a mantissa becomes zero
    // instead.
    x.mantissa = by >= 32 ? 0 : x.mantissa >> by;
    x.exponent = exponent;
  };
  shift(a);
  shift(b);
  return exponent;
}

EcPseudoFloat Sum(EcPseudoFloat a, EcPseudoFloat b)
{
  EcPseudoFloat r = { Aligned(a, b), a.mantissa + b.mantissa };
  if (r.mantissa >= 32768) {
    r.mantissa >>= 1;
    ++r.exponent;
  }
  return r;
}

bool Less(EcPseudoFloat a, EcPseudoFloat b)
{
  Aligned(a, b);
  return a.mantissa < b.mantissa;
}

// a - b for a not below b, renormalised by one step at most.
EcPseudoFloat Difference(EcPseudoFloat a, EcPseudoFloat b)
{
  EcPseudoFloat r = { Aligned(a, b), a.mantissa - b.mantissa };
  if (r.mantissa < 16384) {
    r.mantissa <<= 1;
    --r.exponent;
  }
  return r;
}

EcPseudoFloat Quotient(EcPseudoFloat a, EcPseudoFloat b)
{
  // Callers make sure b's mantissa is non-zero. 1.0 / 1.0 gives 32768, which is halved to {1,
  // 16384}.
  EcPseudoFloat r = { a.exponent - b.exponent, static_cast<int32_t>((int64_t(a.mantissa) << 15) / b.mantissa) };
  if (r.mantissa >= 32768) {
    r.mantissa >>= 1;
    ++r.exponent;
  }
  return r;
}

// |v|, the most negative value saturating to the largest.
uint32_t Magnitude(int32_t v)
{
  return v == INT32_MIN ? uint32_t(INT32_MAX) : uint32_t(v < 0 ? -v : v);
}

// A gain of at most 1.0 in Q14, floored at 0.125.
int32_t GainQ14(EcPseudoFloat gain)
{
  // The Q14 value is m * 2^(e - 1), so e above 1 shifts left and e below 1 shifts right: {1,
  // 16384} gives 16384 and {0, 16384} gives 8192.
  int32_t m = gain.mantissa, e = gain.exponent;
  for (; e > 1; --e)
    m <<= 1;
  for (; e < 1; ++e)
    m >>= 1;
  return m < 2048 ? 2048 : m;
}

} // namespace

uint16_t EcSqrt16(uint32_t x)
{
  uint32_t r = 0;
  for (uint32_t step = 65535; step != 0; step >>= 1) {
    // The mask keeps the candidate within 16 bits, so its square fits in 32.
    const uint32_t t = (r + step) & 0xffffu;
    if (t * t <= x)
      r = t;
  }
  return static_cast<uint16_t>(r);
}

EcPseudoFloat EcPseudoFloatSqrt(int32_t exponent, int32_t mantissa)
{
  // Twice the mantissa shifted by 14 is m * 2^15, whose root is at most sqrt(m / 32768) in Q15.
  const uint32_t root = EcSqrt16(((uint32_t(mantissa) * 2u) & 0xffffu) << 14);
  int32_t d = int32_t(root), e;
  // Odd exponents, negative ones included since their remainder is -1, move one factor of 2 into
  // the root of one half.
  if (exponent % 2 == 0) {
    e = exponent / 2;
  } else {
    // Times the square root of one half in Q15.
    d = int32_t(root) * 23170;
    e = (exponent - 1) / 2;
    if (d >= (1 << 29)) {
      d >>= 15;
      ++e;
    } else {
      d >>= 14;
    }
  }
  if (d == 0)
    return { 0, 0 };
  const EcPseudoFloat normalised = Normalised(uint32_t(d));
  return { e + normalised.exponent - 15, normalised.mantissa };
}

int32_t EcSpectralGainInit(int32_t, EcSpectralGainState * state)
{
  ZeroF32(reinterpret_cast<float *>(state->noisePower), 2 * EcSpectralGainBins);
  for (int32_t i = 0; i < 9; ++i)
    state->constants[i] = constants[i];
  ZeroF32(reinterpret_cast<float *>(state->speechPower), 2 * EcSpectralGainBins);
  return 0;
}

int32_t EcBinGainInit(EcSpectralGainState * state)
{
  return EcSpectralGainInit(0, state);
}

int32_t EcSpectralGain(EcSpectralGainState * state, int32_t * bins, int32_t freeze, int32_t apply)
{
  const EcPseudoFloat * k = state->constants;
  for (int32_t i = 0; i < EcSpectralGainBins; ++i) {
    int32_t * bin = bins + 2 * i;
    const EcPseudoFloat re = Normalised(Magnitude(bin[0])), im = Normalised(Magnitude(bin[1]));
    const EcPseudoFloat power = Sum(Product(re, re), Product(im, im));
    EcPseudoFloat & noise = state->noisePower[i];
    EcPseudoFloat & speech = state->speechPower[i];
    if (freeze == 0)
      noise = Sum(Product(k[NoiseKeep], noise), Product(k[NoiseTake], power));
    // While the noise estimate is zero, as after init until an unfrozen update, the gain stays 1.0
    // and the speech estimate is untouched.
    EcPseudoFloat gain = { 1, 16384 };
    if (noise.mantissa > 0) {
      const EcPseudoFloat a = Product(k[SpeechKeep], speech);
      EcPseudoFloat q = a, r = k[One];
      // Power below noise keeps only the decayed speech estimate with a ratio of 1.0. Otherwise
      // the excess power joins in and r becomes noise / power.
      if (!Less(power, noise)) {
        q = Sum(a, Product(k[SpeechTake], Difference(power, noise)));
        r = power.mantissa == 0 ? EcPseudoFloat{ 0, 0 } : Quotient(noise, power);
      }
      const EcPseudoFloat s = Sum(q, noise);
      // t = q / (q + noise), then g = t * (t + r), capped at 1.0.
      const EcPseudoFloat t = s.mantissa == 0 ? EcPseudoFloat{ 0, 0 } : Quotient(q, s);
      EcPseudoFloat g = Product(t, Sum(t, r));
      if (Less(k[One], g))
        g = k[One];
      speech = Sum(Product(k[EstimateKeep], speech), Product(k[EstimateTake], Product(g, power)));
      gain = EcPseudoFloatSqrt(g.exponent, g.mantissa);
    }
    if (apply == 1) {
      // 64 bits keep bin times gain from overflowing. Only apply == 1 scales the bins.
      const int64_t g = GainQ14(gain);
      bin[0] = static_cast<int32_t>((bin[0] * g) >> 14);
      bin[1] = static_cast<int32_t>((bin[1] * g) >> 14);
    }
  }
  return 0;
}

int32_t EcBinGainUpdate(EcSpectralGainState * state, int32_t * bins, int32_t freeze, int32_t apply)
{
  return EcSpectralGain(state, bins, freeze, apply);
}
