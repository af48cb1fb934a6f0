// The SIMD copies of the named G.723.1 entry bodies: each row's code is its
// lowest copy, built here, the others forward to it.
#include "codec-engine/g723/entry_cores_copies.h"

namespace {

// The scale s of the convolution from a body's argument, within 0 .. 15.
int32_t ConvolutionScale(int32_t s)
{
  // Clamps to 0 .. 15, so -3 gives 0, 20 gives 15, and 7 passes through unchanged.
  return s < 0 ? 0 : s > 15 ? 15 : s;
}

// True only for orders 8, 10 and 16; ConvolveScaledI16Core_Sse41 writes nothing for any other
// order.
bool FixedTapOrder(int32_t n)
{
  return n == 8 || n == 10 || n == 16;
}

} // namespace

extern "C" {

// Expands the six shared entries with the _Sse2 suffix: the same bodies the generic copy expands,
// with only the autocorrelation entry checking for null.
G723_ENTRY_CORES_SHARED(Sse2)

void G723RemoveDcCore_Sse2(const int16_t * src, int16_t * dst, G723RemoveDcState * state)
{
  G723RemoveDcStep(src, dst, state);
}

void MulShiftRoundInPlaceI16Core_Sse2(const int16_t * w, int16_t * x, int32_t len, int32_t shift, int32_t r)
{
  // x is passed as both input and output, so the multiply-shift-round replaces x in place.
  MulShiftRoundI16Step(w, x, x, len, shift, r);
}

void G723AutocorrelationLagsCore_Sse2(const int16_t * x, int32_t * out, int32_t n, int32_t count, int32_t shift, void *)
{
  // The work pointer is ignored because the lag sums need no scratch.
  G723LagSums(x, out, n, count, shift);
}

void NormalizeI32ToI16Core_Sse2(const int32_t * src, int16_t * dst, int32_t n)
{
  NormalizeI32ToI16Body(src, dst, n);
}

int32_t G723QuantizeLspSearchCore_Sse2(const int16_t * r, const int16_t * w, int16_t * out)
{
  return G723QuantizeLspScan(r, w, out);
}

void G723LspToLpcCore_Sse2(int16_t * v)
{
  // Source and destination are the same buffer, so the ten LSPs are overwritten with the LPC
  // coefficients. Unlike G723LspToLpcBody_Sse2, this form has no null check.
  G723LspToLpcBody(v, v);
}

// *exp is read as the headroom and then overwritten with the step's answer, the normalising shift
// (16 for an all-zero vector).
void RescaleToPeakI16Core_Sse2(int16_t * vec, int32_t len, int32_t * exp)
{
  *exp = RescaleToPeakStep(vec, vec, len, *exp);
}

// The same as the in-place form, except that it reads src and writes dst.
void RescaleToPeakCopyI16Core_Sse2(const int16_t * src, int16_t * dst, int32_t len, int32_t * exp)
{
  *exp = RescaleToPeakStep(src, dst, len, *exp);
}

void AddWeightedI16Core_Sse2(const int16_t * x, int32_t a, const int16_t * y, int32_t b, int16_t * dst, int32_t n,
                             int32_t s, int32_t r)
{
  AddWeightedI16Step(x, a, y, b, dst, n, s, r);
}

void AddLaggedScaledI16Core_Sse2(int32_t gain, int32_t lag, const int16_t * src, int16_t * dst, int32_t len)
{
  AddLaggedScaledI16Step(gain, lag, src, dst, len);
}

void AddLaggedScaledInPlaceI16Core_Sse2(int32_t gain, int32_t lag, int16_t * vec, int32_t len)
{
  AddLaggedScaledInPlaceI16Step(gain, lag, vec, len);
}

// The Core2 slot runs exactly the same step as the Core slot above.
void AddLaggedScaledInPlaceI16Core2_Sse41(int32_t gain, int32_t lag, int16_t * vec, int32_t len)
{
  AddLaggedScaledInPlaceI16Step(gain, lag, vec, len);
}

void G723HarmonicWeightDiffCore_Sse2(int32_t a, int32_t lag, const int16_t * src, int16_t * dst)
{
  G723HarmonicWeightDiffStep(a, lag, src, dst);
}

void G723PerceptualWeightingFilterCore_Sse41(const int16_t * coeffs, const int32_t * src, int32_t shift, int16_t * dst,
                                             int16_t * mem)
{
  // shift != 0 turns every non-zero shift into 1, so 0 and 1 are the only shifts honoured here;
  // Core2 below passes the shift unchanged.
  G723PerceptualWeightingStep(coeffs, src, shift != 0, dst, mem);
}

void G723PerceptualWeightingFilterCore2_Sse2(const int16_t * coeffs, const int32_t * src, int16_t * dst, int16_t * mem,
                                             int32_t shift)
{
  G723PerceptualWeightingStep(coeffs, src, shift, dst, mem);
}

void G723PoleZeroFilter60Core_Sse2(const int16_t * coeffs, const int16_t * staged, int16_t * signal, int16_t * memory)
{
  // Takes the staged inputs: the memory's ten inputs followed by the sixty of the subframe.
  G723PoleZeroStep(coeffs, staged, signal, memory);
}

void G723PoleZeroFilter60Core_Sse41(const int16_t * coeffs, int16_t * signal, int16_t * memory)
{
  // Takes the subframe itself and filters it in place against the memory.
  G723PoleZeroInPlace(coeffs, signal, memory);
}

void G723PoleZeroFilter60WideCore_Sse2(const int16_t * coeffs, const int16_t * staged, int32_t * wide, int16_t * memory)
{
  G723PoleZeroWideStep(coeffs, staged, wide, memory);
}

void G723PoleZeroFilter60WideCore_Sse41(const int16_t * coeffs, const int16_t * input, int32_t * wide, int16_t * memory)
{
  // Reads the subframe directly instead of the staged copy that the SSE2 form takes.
  G723PoleZeroWideDirect(coeffs, input, wide, memory);
}

void G723PoleZeroFilter60WideCoreMmx_Sse41(const int16_t * coeffs, const int16_t * staged, int32_t * wide,
                                           int16_t * memory)
{
  G723PoleZeroWideStep(coeffs, staged, wide, memory);
}

void G723SynthesisFilterCore2_Sse2(const int16_t * coeffs, const int16_t * src, int16_t * dst, int32_t count,
                                   int32_t shift)
{
  // A null memory pointer gives the zero-state form described for this core.
  G723SynthesisStep(coeffs, src, nullptr, dst, count, shift);
}

void G723AllPoleFilter60Core_Sse41(const int16_t * coeffs, const int16_t * src, int32_t * dst, int16_t * memory)
{
  // Always one subframe long. The slot 1 to 3 form below takes len, with memory before dst.
  G723AllPoleStep(coeffs, src, dst, memory, G723SubframeLength);
}

void G723AllPoleFilter60Core_Sse2(const int16_t * coeffs, const int16_t * src, int16_t * memory, int32_t * dst,
                                  int32_t len)
{
  G723AllPoleStep(coeffs, src, dst, memory, len);
}

void G723TiltCompensationCore_Sse2(int32_t k, const int32_t * src, int16_t * dst)
{
  G723TiltStep(k, src, dst);
}

void G723PostfilterGainScaleCore_Sse2(int32_t a, int16_t * x, int16_t * g)
{
  G723GainScaleStep(a, x, g);
}

void ConvolveScaledI16Core_Sse41(const int16_t * h, int32_t n, const int16_t * x, int16_t * y, int32_t m, int32_t s1)
{
  // Orders other than 8, 10 and 16 leave y untouched. The argument is s + 1, so s1 - 1 recovers s
  // before clamping: s1 = 5 gives scale 4, and s1 = 0 gives -1, clamped to 0.
  if (FixedTapOrder(n))
    ConvolveScaledI16Step(h, n, x, y, m, ConvolutionScale(s1 - 1));
}

void ConvolveScaledI16Core_Sse2(const int16_t * h, int32_t n, const int16_t * x, int16_t * y, int32_t m, int32_t t,
                                void *)
{
  // This slot receives 15 - s, so 15 - t recovers s: t = 3 gives 12, and t = 20 gives -5, clamped
  // to 0. The scratch pointer goes unused.
  ConvolveScaledI16Step(h, n, x, y, m, ConvolutionScale(15 - t));
}

void ConvolveScaledI16Core2_Sse2(const int16_t * h, int32_t n, const int16_t * x, int16_t * y, int32_t m, int32_t t,
                                 void *)
{
  ConvolveScaledI16Step(h, n, x, y, m, ConvolutionScale(15 - t));
}

void ConvolveScaledI16Core3_Sse41(const int16_t * h, int32_t n, const int16_t * x, int16_t * y, int32_t m, int32_t t,
                                  void *)
{
  ConvolveScaledI16Step(h, n, x, y, m, ConvolutionScale(15 - t));
}

void ConvolveI16ToI32Core_Sse2(const int16_t * x, const int16_t * h, int32_t * y, int32_t n, void *)
{
  ConvolveI16ToI32Step(h, x, y, n);
}

void ConvolveI16ToI32Core2_Sse2(const int16_t * x, const int16_t * h, int32_t * y, int32_t n)
{
  ConvolveI16ToI32Step(h, x, y, n);
}

void MaxCrossCorrLagI16Core_Sse2(const int16_t * x, int32_t lagMin, int32_t lagMax, int32_t n, int32_t * pMax,
                                 int32_t * pLag)
{
  // x serves as both signal and reference. The final -1 selects the backward search; the forward
  // form below passes 1.
  MaxCrossCorrLagStep(x, x, n, lagMin, lagMax, pMax, pLag, -1);
}

int32_t MaxCrossCorrLagI16WideCore_Ssse3(const int16_t * xa, int32_t n, const int16_t * y, int32_t count, int32_t * pMax)
{
  int32_t index;
  // Searches lags 0 .. count - 1 of xa against y and returns the best lag's index; the best value
  // goes through pMax.
  MaxCrossCorrLagStep(xa, y, n, 0, count - 1, pMax, &index, -1);
  return index;
}

void MaxCrossCorrLagForwardI16Core_Sse2(const int16_t * x, int32_t lagMin, int32_t lagMax, int32_t n, int32_t * pMax,
                                        int32_t * pLag)
{
  MaxCrossCorrLagStep(x, x, n, lagMin, lagMax, pMax, pLag, 1);
}

} // extern "C"
