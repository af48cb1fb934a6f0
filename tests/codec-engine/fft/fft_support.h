// What the transform tests share: the named copies of every slot, tables
// built per slot and order in 32-byte aligned storage, a double-precision
// reference transform of our own and error measures.
#pragma once

#include "codec-engine/realfft/real_spec.h"

#include <stddef.h>
#include <stdint.h>

#include <complex>
#include <vector>

namespace engine_test {

typedef std::complex<double> Cd;

// The copies one slot's callers use; null where a slot has none.
struct FftCopies
{
  float * (*buildTwiddle)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  int32_t * (*buildPerm)(int32_t order, int32_t * dst);
  float * (*buildRecombine)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  float * (*buildRecombineInv)(int32_t order, const float * sine, int32_t sineOrder, float * dst);
  void (*genericInPlace[2])(float * data, int32_t n, const float * table);
  void (*inPlace[2])(float * src, int32_t n, const float * table, float * work, int32_t flag);
  void (*reorder[2])(const float * src, float * dst, int32_t n, const float * table,
                     const int32_t * bt, float * work);
  void (*bitReverseInPlace)(float * data, int32_t m, const int32_t * table);
  void (*bitReverseCopy)(const float * src, float * dst, int32_t m, const int32_t * table);
  void (*forwardRecombine)(float * data, int32_t m, int32_t direction, const float * table);
  void (*inverseRecombine)(const float * src, float * dst, int32_t m, int32_t direction,
                           const float * table);
  int32_t (*getSize)(int32_t order, int32_t flag, int32_t hint, int32_t * specSize,
                     int32_t * initSize, int32_t * workBufSize);
  int32_t (*init)(FftRealSpec ** spec, int32_t order, int32_t flag, int32_t hint, void * specMem,
                  void * initMem);
  int32_t (*initAlloc)(FftRealSpec ** spec, int32_t order, int32_t flag, int32_t hint);
};

const FftCopies & CopiesOf(int slot);

enum Direction
{
  Forward = 0,
  Inverse = 1
};

// Bytes whose start is `offset` bytes past a multiple of 32.
class AlignedBytes
{
  public:
    explicit AlignedBytes(size_t size, size_t offset = 0);
    uint8_t * data() { return begin; }
    float * floats() { return reinterpret_cast<float *>(begin); }

  private:
    std::vector<uint8_t> storage;
    uint8_t * begin;
};

// The twiddle and bit-reversal tables one slot builds for complex order L.
class ComplexTables
{
  public:
    ComplexTables(int slot, int order);
    const float * twiddle() const { return twiddleTable; }
    const int32_t * perm() const { return permTable; }

  private:
    AlignedBytes bytes;
    const float * twiddleTable;
    const int32_t * permTable;
};

// The tables of a slot and order, built once per test program.
const ComplexTables & TablesOf(int slot, int order);

// The unscaled transform in double precision, e^(-) forward, e^(+) inverse.
std::vector<Cd> ReferenceTransform(const std::vector<Cd> & x, Direction direction);

// Uniform values in -1 .. 1, the same for a seed.
std::vector<float> RandomFloats(size_t count, uint32_t seed);

std::vector<Cd> ToComplex(const std::vector<float> & interleaved);
std::vector<float> BitReversed(const std::vector<float> & interleaved);

// The L2 distance of a result from the reference, relative to the reference.
double RelativeError(const std::vector<float> & actual, const std::vector<Cd> & reference);

// Random input of an order with its references, computed once per program.
struct RandomCase
{
  std::vector<float> x;
  std::vector<Cd> forward, inverse, scaled;   // scaled: n times x
};
const RandomCase & RandomCaseOf(int order);

// The bound for a transform of order L: L units of 2^-23.
double TransformBound(int order);

} // namespace engine_test
