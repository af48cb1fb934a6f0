// The SIMD copies of the G.723.1 correlation routines: each row's code is its
// lowest copy, built here, the others forward to it.
#include "codec-engine/g723/correlation_cores_copies.h"

namespace {

// Block and row lengths that the fixed-shape entries below pass in place of a length argument.
enum
{
  Row = 64,          // a filtered row: 60 values and four zeros
  GainRow = 20,      // a gain-table entry
  Block60 = 60
};

// Each cross-correlation entry below funnels into this one body, reordering its own arguments into
// (a, b, n, out, lags).
void CrossCorrelations(const int16_t * a, const int16_t * b, int32_t n, int32_t * out, int32_t lags)
{
  CrossCorrLagsI16Body(a, b, n, out, lags);
}

} // namespace

extern "C" {

// Instantiates the routines shared with the generic level under the _Sse2 suffix, so both levels
// run the same bodies.
G723_CORRELATION_CORES_SHARED(Sse2)

int32_t EnergyScaledI16Core_Sse2(const int16_t * x, int32_t n, int32_t s, int32_t * out)
{
  return EnergyScaledI16Body(x, n, s, out);
}

void SlidingEnergyI16Core_Sse2(const int16_t * x, int32_t n, int32_t * out, int32_t count)
{
  SlidingEnergyI16Body(x, n, out, count);
}

void CrossCorrLagsI16Any_Sse2(const int16_t * a, const int16_t * b, int32_t * out, int32_t n, int32_t lags)
{
  CrossCorrelations(a, b, n, out, lags);
}

// The Long form takes b before a and names the last lag rather than the count, so lastLag + 1 lags
// are computed: lastLag 124 gives 125.
void CrossCorrLagsI16Long_Sse2(const int16_t * b, const int16_t * a, int32_t * out, int32_t lastLag, int32_t n)
{
  CrossCorrelations(a, b, n, out, lastLag + 1);
}

// Fixed shapes: 120 samples over 125 lags here, then 60 over 7 and 40 over 2; each equals
// CrossCorrLagsI16Any with those n and lags.
void CrossCorrLags120By125I16_Ssse3(const int16_t * a, const int16_t * b, int32_t * out)
{
  CrossCorrelations(a, b, 120, out, 125);
}

void CrossCorrLags60By7I16_Ssse3(const int16_t * a, const int16_t * b, int32_t * out)
{
  CrossCorrelations(a, b, 60, out, 7);
}

void CrossCorrLags40By2I16_Ssse3(const int16_t * a, const int16_t * b, int32_t * out)
{
  CrossCorrelations(a, b, 40, out, 2);
}

void G723PitchScoresCore_Sse2(const int32_t * energies, const int32_t * corr, int16_t * enrMant, int16_t * corrMant,
                              int16_t * exps, int32_t count)
{
  G723PitchScoresBody(energies, corr, enrMant, corrMant, exps, count);
}

void BlockEnergies60I16_Sse2(const int16_t * x, int32_t * out, int32_t count)
{
  KernelBlockEnergies(x, count, Block60, out);
}

// The scratch argument is unused; each row spans Row (64) values, so the energy covers the padding
// after its 60 samples too.
void BlockEnergies64I16_Ssse3(const int16_t * rows, int32_t * out, int32_t count, void *)
{
  KernelBlockEnergies(rows, count, Row, out);
}

void BlockEnergiesI16Stride64Core_Ssse3(const int16_t * rows, int32_t * out, int32_t count, void *)
{
  KernelBlockEnergies(rows, count, Row, out);
}

void BlockDotProductsI16_Ssse3(const int16_t * blocks, int32_t count, const int16_t * row, int32_t * out, int32_t n)
{
  // The final 1 sets these row products apart from DotProductRowsStrideI16, which passes 0; the
  // header gives these as saturated and that one as wrapping. Length and stride are both n, so the
  // blocks lie back to back.
  KernelRowProducts(blocks, count, row, out, n, n, 1);
}

void BlockDotProductsI16Core_Ssse3(const int16_t * row, const int16_t * blocks, int32_t * out, int32_t n, int32_t count)
{
  // The same body as the entry above, with the row and blocks arguments swapped.
  KernelRowProducts(blocks, count, row, out, n, n, 1);
}

void BlockDotProducts64I16_Ssse3(const int16_t * row, const int16_t * blocks, int32_t * out, int32_t count, void *)
{
  KernelRowProducts(blocks, count, row, out, Row, Row, 1);
}

void DotProductI16Even_Sse2(const int16_t * a, const int16_t * b, int32_t n, int32_t * out)
{
  *out = LagKernelDot(a, b, n, 0);
}

void DotProductI16AnyAlign_Sse2(const int16_t * a, const int16_t * b, int32_t n, int32_t * out)
{
  *out = LagKernelDot(a, b, n, 0);
}

void DotProductAlignedI16_Ssse3(const int16_t * a, const int16_t * b, int32_t n, int32_t * out)
{
  *out = LagKernelDot(a, b, n, 0);
}

int32_t EnergyAlignedI16_Ssse3(const int16_t * src, int32_t len, int32_t * energy)
{
  return EnergyScaledI16Body(src, len, 0, energy);
}

void DotProductRowsI16_Ssse3(const int16_t * rows, int32_t count, const int16_t * vec, int32_t * out, int32_t stride)
{
  KernelRowProducts(rows, count, vec, out, stride, stride, 1);
}

void DotProductRowsI16Stride64Core_Ssse3(const int16_t * vec, const int16_t * rows, int32_t * out, int32_t count, void *)
{
  KernelRowProducts(rows, count, vec, out, Row, Row, 1);
}

void DotProductRows64I16_Ssse3(const int16_t * vec, const int16_t * rows, int32_t * out, int32_t count, void *)
{
  KernelRowProducts(rows, count, vec, out, Row, Row, 1);
}

void DotProductRowsAndGramI16_Ssse3(const int16_t * rows, int32_t count, int32_t * out, int32_t stride)
{
  KernelGramMatrix(rows, count, out, stride);
}

void DotProductSegmentsI16_Ssse3(const int16_t * vec, const int16_t * table, int32_t * out, int32_t count)
{
  KernelSegmentScores(table, count, vec, out, GainRow);
}

// Any nonzero selector picks G723PitchGainTables[1], the 170-entry table; 0 picks the 85-entry
// one. Rows are GainRow (20) values, one gain-table entry each.
void DotProductSegmentsI16_Sse41(const int16_t * vec, int32_t * out, int32_t count, int32_t tableSelector)
{
  KernelSegmentScores(G723PitchGainTables[tableSelector != 0], count, vec, out, GainRow);
}

// Here the row length is a parameter, unlike the 20-value rows of the two entries above.
void DotProductSegmentsI16Core_Sse2(const int16_t * vec, const int16_t * rows, int32_t * out, int32_t len, int32_t count)
{
  KernelSegmentScores(rows, count, vec, out, len);
}

void DoubleSatI32InPlace_Ssse3(int32_t * vec, int32_t n)
{
  KernelDoubleSat(vec, n);
}

// A saturating shift left by one is a saturating doubling, so both names run KernelDoubleSat.
void ShiftLeftOneSatInPlaceI32_Ssse3(int32_t * v, int32_t n)
{
  KernelDoubleSat(v, n);
}

void MaxIndexI32Core_Sse2(const int32_t * x, int32_t n, int32_t * max, int32_t * index)
{
  KernelMaxIndex(x, n, max, index);
}

// The search runs only when KernelMaxChecks answers EngineOk; any other status comes back
// unchanged.
int32_t MaxI32_Sse2(const int32_t * x, int32_t n, int32_t * out)
{
  const int32_t status = KernelMaxChecks(x, n, out);
  if (status == EngineOk)
    MaxI32Core_Sse2(x, n, out);
  return status;
}

void MaxI32Core_Sse2(const int32_t * x, int32_t n, int32_t * out)
{
  // A null index asks KernelMaxIndex for the maximum alone, as MaxIndexI32 allows.
  KernelMaxIndex(x, n, out, nullptr);
}

void ShiftRightSatI32ToI16Core_Sse2(const int32_t * src, int16_t * dst, int32_t n, int32_t s)
{
  KernelShiftRightSat(src, dst, n, s);
}

} // extern "C"
