/*
 * Shared helpers for the transform tests: a per-slot table of function pointers, 32-byte aligned
 * byte storage, and per-slot twiddle and permutation tables. It also provides a double-precision
 * reference transform, deterministic random inputs and an error measure. TablesOf and RandomCaseOf
 * build their results on first request and keep them in function-local static maps. Because
 * std::map nodes never move, the references they return stay valid for the whole program.
 */
#include "codec-engine/fft/fft_support.h"

#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/recombine.h"
#include "codec-engine/realfft/sine_table.h"
#include "codec-engine/realfft/transform_tables.h"

#include <math.h>

#include <map>
#include <memory>
#include <utility>

namespace engine_test {

// The arguments come as perm, twiddle but are stored as twiddle, perm to match the field order of
// FftCopies. The SIMD slots fill the inPlace and reorder pairs and leave genericInPlace null.
#define SIMD_COPIES(perm, twiddle, recombine, inverseRecombine, suffix) \
  { twiddle, perm, recombine, inverseRecombine, { nullptr, nullptr }, \
    { FftCplxForwardInPlace_##suffix, FftCplxInverseInPlace_##suffix }, \
    { FftCplxForwardReorder_##suffix, FftCplxInverseReorder_##suffix }, \
    FftBitReverseInPlace_##suffix, FftBitReverseCopy_##suffix, FftRealForwardRecombine_##suffix, \
    FftRealInverseRecombine_##suffix, FftRealGetSize_##suffix, FftRealInit_##suffix, \
    FftRealInitAlloc_##suffix }

const FftCopies & CopiesOf(int slot)
{
  // Slot must be 0 to 5. Slot 0 is the generic code; slots 1 to 5 follow the suffixes Sse2, Sse3,
  // Ssse3, Sse41 and Avx. Some slots reuse another slot's table builders.
  static const FftCopies copies[6] = {
    { FftBuildTwiddleTable_Generic, FftBuildSwapTable_Generic, FftBuildRecombineTable_Generic,
      FftBuildRecombineInvTable_Generic,
      { FftCplxForwardInPlace_Generic, FftCplxInverseInPlace_Generic },
      { nullptr, nullptr }, { nullptr, nullptr }, FftBitReverseInPlace_Generic,
      FftBitReverseCopy_Generic, FftRealForwardRecombine_Generic,
      FftRealInverseRecombine_Generic, FftRealGetSize_Generic, FftRealInit_Generic,
      FftRealInitAlloc_Generic },
    SIMD_COPIES(FftBuildBitRevTable_Sse2, FftBuildTwiddleTable_Sse2, FftBuildRecombineTable_Sse2,
                FftBuildRecombineInvTable_Sse2, Sse2),
    SIMD_COPIES(FftBuildBitRevTable_Sse2, FftBuildTwiddleTable_Sse3, FftBuildRecombineTable_Sse3,
                FftBuildRecombineInvTable_Sse3, Sse3),
    SIMD_COPIES(FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Ssse3,
                FftBuildRecombineTable_Ssse3, FftBuildRecombineInvTable_Ssse3, Ssse3),
    SIMD_COPIES(FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Sse41,
                FftBuildRecombineTable_Sse41, FftBuildRecombineInvTable_Ssse3, Sse41),
    SIMD_COPIES(FftBuildBitRevTable_Ssse3, FftBuildTwiddleTable_Sse41, FftBuildRecombineTable_Avx,
                FftBuildRecombineInvTable_Ssse3, Avx),
  };
  return copies[slot];
}

AlignedBytes::AlignedBytes(size_t size, size_t offset) : storage(size + offset + 32)
{
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage.data());
  // The 32 spare bytes cover any padding. For example, if the data starts at 8 modulo 32, it pads
  // by 24 bytes and then adds offset.
  begin = storage.data() + ((32 - start % 32) % 32) + offset;
}

namespace {

const double twoPi = 6.283185307179586476925;

// Room for the tables of order L in every layout, and the sine table of a
// larger order when L is above the static one.
size_t TableBytes(int order)
{
  const size_t n = size_t(1) << order;
  // For order 10, n is 1024, giving 8192 + 64 + 4096 + 64 = 12416 bytes, plus 1088 when the order
  // exceeds the static sine order.
  return 8 * n + 64 + 4 * n + 64 + (order > FftStaticSineOrder ? n + 64 : 0);
}

} // namespace

ComplexTables::ComplexTables(int slot, int order) : bytes(TableBytes(order))
{
  const FftCopies & copies = CopiesOf(slot);
  const float * sine = FftStaticSineTable;
  int32_t sineOrder = FftStaticSineOrder;
  int32_t * perm = reinterpret_cast<int32_t *>(bytes.data());
  // buildPerm writes its table at the start and returns the address just past it, where the
  // twiddles begin.
  float * twiddle = reinterpret_cast<float *>(copies.buildPerm(order, perm));
  if (order > FftStaticSineOrder) {
    // The sine table sits 2n + 16 floats past the twiddle start. It must be built before
    // buildTwiddle, which reads it.
    float * built = twiddle + 2 * (size_t(1) << order) + 16;
    FftBuildSineTable_Generic(order, built);
    sine = built;
    sineOrder = order;
  }
  copies.buildTwiddle(order, sine, sineOrder, twiddle);
  twiddleTable = twiddle;
  permTable = perm;
}

const ComplexTables & TablesOf(int slot, int order)
{
  static std::map<std::pair<int, int>, std::unique_ptr<ComplexTables>> built;
  // operator[] inserts a null pointer on the first request, so each slot and order pair is built
  // once.
  std::unique_ptr<ComplexTables> & tables = built[{ slot, order }];
  if (!tables)
    tables = std::make_unique<ComplexTables>(slot, order);
  return *tables;
}

std::vector<Cd> ReferenceTransform(const std::vector<Cd> & x, Direction direction)
{
  const size_t n = x.size();
  // Small sizes use the direct O(n²) sum. Reducing t·k modulo n keeps the angle below 2π; for
  // example, n = 8, t = 3, k = 5 gives 15 % 8 = 7.
  if (n <= 64) {
    std::vector<Cd> result(n);
    for (size_t k = 0; k < n; ++k)
      for (size_t t = 0; t < n; ++t) {
        const double angle = twoPi * double((t * k) % n) / double(n);
        result[k] += x[t] * Cd(cos(angle), direction == Forward ? -sin(angle) : sin(angle));
      }
    return result;
  }
  // Radix-2 decimation in time on the bit-reversed input, every root of
  // unity computed directly once.
  std::vector<Cd> roots(n / 2);
  for (size_t k = 0; k < n / 2; ++k) {
    const double angle = twoPi * double(k) / double(n);
    roots[k] = Cd(cos(angle), direction == Forward ? -sin(angle) : sin(angle));
  }
  size_t bits = 0;
  // bits is log2 n for a power of two; for example, n = 128 gives 7. The radix-2 path below needs
  // n to be a power of two.
  while ((size_t(1) << bits) < n)
    ++bits;
  std::vector<Cd> result(n);
  for (size_t t = 0; t < n; ++t) {
    size_t r = 0;
    for (size_t b = 0; b < bits; ++b)
      r |= ((t >> b) & 1) << (bits - 1 - b);
    result[r] = x[t];
  }
  for (size_t half = 1; half < n; half *= 2)
    for (size_t start = 0; start < n; start += 2 * half)
      for (size_t k = 0; k < half; ++k) {
        // The stride n/(2·half) picks the roots of the current stage size. For n = 128 and half =
        // 16, the stride is 4, so roots[4k] is the k-th root of order 32.
        const Cd t = roots[k * (n / (2 * half))] * result[start + half + k];
        result[start + half + k] = result[start + k] - t;
        result[start + k] += t;
      }
  return result;
}

std::vector<float> RandomFloats(size_t count, uint32_t seed)
{
  std::vector<float> values(count);
  // The seed is spread by a multiplier so that neighbouring seeds start far apart.
  uint32_t state = seed * 2654435761u + 1;
  for (float & value : values) {
    state = state * 1664525u + 1013904223u;
    // state >> 8 lies in 0 .. 2^24 − 1. Subtracting 2^23 and dividing by 2^23 maps it into −1 ..
    // 1, with 1 itself excluded.
    value = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
  }
  return values;
}

std::vector<Cd> ToComplex(const std::vector<float> & interleaved)
{
  std::vector<Cd> values(interleaved.size() / 2);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = Cd(interleaved[2 * i], interleaved[2 * i + 1]);
  return values;
}

std::vector<float> BitReversed(const std::vector<float> & interleaved)
{
  const size_t n = interleaved.size() / 2;
  // ctz of a power of two is its log2; n = 512 gives 9. Bit reversal is its own inverse, so this
  // gather equals the matching scatter.
  const int bits = __builtin_ctz(unsigned(n));
  std::vector<float> result(interleaved.size());
  for (size_t p = 0; p < n; ++p) {
    size_t r = 0;
    for (int b = 0; b < bits; ++b)
      r |= ((p >> b) & 1) << (bits - 1 - b);
    result[2 * p] = interleaved[2 * r];
    result[2 * p + 1] = interleaved[2 * r + 1];
  }
  return result;
}

double RelativeError(const std::vector<float> & actual, const std::vector<Cd> & reference)
{
  double error = 0, norm = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    error += std::norm(Cd(actual[2 * i], actual[2 * i + 1]) - reference[i]);
    norm += std::norm(reference[i]);
  }
  return sqrt(error / norm);
}

const RandomCase & RandomCaseOf(int order)
{
  static std::map<int, RandomCase> cases;
  RandomCase & c = cases[order];
  // An empty x marks an order not yet computed. The seed equals the order, so each order always
  // gets the same input.
  if (c.x.empty()) {
    const size_t n = size_t(1) << order;
    c.x = RandomFloats(2 * n, uint32_t(order));
    c.forward = ReferenceTransform(ToComplex(c.x), Forward);
    c.inverse = ReferenceTransform(ToComplex(c.x), Inverse);
    // scaled is n·x, which a forward transform followed by an unscaled inverse should give back.
    c.scaled = ToComplex(c.x);
    for (Cd & value : c.scaled)
      value *= double(n);
  }
  return c;
}

double TransformBound(int order)
{
  // For order 10, this is 10·2^−23, about 1.19e−6.
  return order * ldexp(1.0, -23);
}

} // namespace engine_test
