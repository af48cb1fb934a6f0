// Times the transforms of the echo canceller's road in every slot this
// processor runs: complex forward transforms of orders 6, 7, 10 and 12, the
// inverse of order 6, the real transform of order 7 composed of its pieces in
// both directions, and the set-up of an order-7 specification. Prints one
// "result <case> <slot> <ns per call>" line per figure for
// scripts/bench-engine-fft.sh. Then the specification entries: complex
// forward transforms of orders 12, 14 and 16 (large orders where the slot
// has them), real forward transforms in Pack layout of orders 10 to 16, and
// a cross-correlation above its threshold by its transform route and as
// direct sums (383 lags per call).
#include "codec-engine/fft/complex_fft.h"
#include "codec-engine/fft/complex_spec.h"
#include "codec-engine/primitives/correlation.h"
#include "codec-engine/realfft/bit_reverse.h"
#include "codec-engine/realfft/real_ccs.h"
#include "codec-engine/realfft/real_spec.h"
#include "codec-engine/realfft/recombine.h"
#include "codec-engine/realfft/sine_table.h"
#include "codec-engine/realfft/transform_tables.h"

#include "../bench_timing.h"

#include <stdint.h>
#include <stdio.h>

#include <vector>

using namespace engine_bench;

namespace {

// Bytes at a multiple of 32.
class Aligned
{
  public:
    // The storage holds 32 bytes more than asked for, so that rounding the start up to a 32-byte
    // boundary still leaves `bytes` usable bytes. For example, if the data starts at an address
    // ending in 0x08, `begin` moves 24 bytes on to 0x20.
    explicit Aligned(size_t bytes) : storage(bytes + 32)
    {
      // Adding 31 and then clearing the low five bits rounds up to the next multiple of 32, and an
      // address that is already a multiple of 32 stays where it is.
      begin = reinterpret_cast<uint8_t *>(
        (reinterpret_cast<uintptr_t>(storage.data()) + 31) & ~uintptr_t(31));
    }
    // Both views start at the same `begin`, so `words()` and `floats()` of one object overlap;
    // TimeComplex relies on this to put the perm and twiddle tables in one buffer.
    float * floats() { return reinterpret_cast<float *>(begin); }
    int32_t * words() { return reinterpret_cast<int32_t *>(begin); }

  private:
    std::vector<uint8_t> storage;
    uint8_t * begin;
};

// These are the signatures of the per-slot copies below. Reorder takes the same arguments as
// Complex passes: source, destination, count, twiddle table, perm table and work buffer.
typedef void (*Reorder)(const float *, float *, int32_t, const float *, const int32_t *, float *);
typedef float * (*BuildTwiddle)(int32_t, const float *, int32_t, float *);
typedef int32_t * (*BuildPerm)(int32_t, int32_t *);
typedef int32_t (*Init)(FftRealSpec **, int32_t, int32_t, int32_t, void *, void *);
typedef int32_t (*InitAlloc)(FftRealSpec **, int32_t, int32_t, int32_t);

// This holds one slot's own functions, so each slot's code is timed directly rather than through
// the dispatch that CpuSlot selects.
struct Copies
{
  Reorder forward, inverse;
  BuildTwiddle twiddle;
  BuildPerm perm;
  Init init;
  InitAlloc initAlloc;
  void (*recombine)(float *, int32_t, int32_t, const float *);
  void (*inverseRecombine)(const float *, float *, int32_t, int32_t, const float *);
};

// The table is indexed by slot number, in the order SlotName and HostRunsSlot use. Row 0 has no
// reorder functions, because Complex never calls them for slot 0. Some rows reuse another slot's
// builders, such as the Sse2 bit-reverse builder in the Sse3 row and the Sse41 twiddle builder in
// the Avx row.
const Copies copies[CpuSlotCount] = {
  { nullptr, nullptr, FftBuildTwiddleTable_Generic, FftBuildSwapTable_Generic, FftRealInit_Generic, FftRealInitAlloc_Generic,
    FftRealForwardRecombine_Generic, FftRealInverseRecombine_Generic },
  { FftCplxForwardReorder_Sse2, FftCplxInverseReorder_Sse2, FftBuildTwiddleTable_Sse2,
    FftBuildBitRevTable_Sse2, FftRealInit_Sse2, FftRealInitAlloc_Sse2, FftRealForwardRecombine_Sse2,
    FftRealInverseRecombine_Sse2 },
  { FftCplxForwardReorder_Sse3, FftCplxInverseReorder_Sse3, FftBuildTwiddleTable_Sse3,
    FftBuildBitRevTable_Sse2, FftRealInit_Sse3, FftRealInitAlloc_Sse3, FftRealForwardRecombine_Sse3,
    FftRealInverseRecombine_Sse3 },
  { FftCplxForwardReorder_Ssse3, FftCplxInverseReorder_Ssse3, FftBuildTwiddleTable_Ssse3,
    FftBuildBitRevTable_Ssse3, FftRealInit_Ssse3, FftRealInitAlloc_Ssse3, FftRealForwardRecombine_Ssse3,
    FftRealInverseRecombine_Ssse3 },
  { FftCplxForwardReorder_Sse41, FftCplxInverseReorder_Sse41, FftBuildTwiddleTable_Sse41,
    FftBuildBitRevTable_Ssse3, FftRealInit_Sse41, FftRealInitAlloc_Sse41, FftRealForwardRecombine_Sse41,
    FftRealInverseRecombine_Sse41 },
  { FftCplxForwardReorder_Avx, FftCplxInverseReorder_Avx, FftBuildTwiddleTable_Sse41,
    FftBuildBitRevTable_Ssse3, FftRealInit_Avx, FftRealInitAlloc_Avx, FftRealForwardRecombine_Avx,
    FftRealInverseRecombine_Avx },
};

// The complex transform of n values out of place, as each slot's callers run
// it: the bit-reversed load, or the generic bit reversal and in-place passes.
void Complex(int slot, int direction, const float * src, float * dst, int32_t n,
             const float * twiddle, const int32_t * perm, float * work)
{
  // Every slot but 0 does the bit-reversed load and the transform in one call, with direction 0
  // selecting forward.
  if (slot != 0) {
    (direction == 0 ? copies[slot].forward : copies[slot].inverse)(src, dst, n, twiddle, perm, work);
    return;
  }
  // The generic path reorders in place when the source is the destination, as in TimeReal's
  // inverse, and otherwise copies while reordering. Either way the passes then run in place on
  // dst.
  if (src == dst)
    FftBitReverseInPlace_Generic(dst, n, perm);
  else
    FftBitReverseCopy_Generic(src, dst, n, perm);
  (direction == 0 ? FftCplxForwardInPlace_Generic : FftCplxInverseInPlace_Generic)(dst, n, twiddle);
}

void TimeComplex(int slot, int order, int direction)
{
  // There are n complex values, 2n floats or 8n bytes per buffer; order 12 gives n = 4096 and
  // 32768 bytes.
  const int32_t n = int32_t(1) << order;
  Aligned tables(16 * size_t(n) + 256), src(8 * size_t(n)), dst(8 * size_t(n)), work(8 * size_t(n));
  Aligned sine(size_t(n) + 64);
  const float * sineTable = FftStaticSineTable;
  int32_t sineOrder = FftStaticSineOrder;
  // The static sine table serves only up to FftStaticSineOrder. Larger orders build a table of
  // their own order in `sine` and pass that order to the twiddle builder.
  if (order > FftStaticSineOrder) {
    FftBuildSineTable_Generic(order, sine.floats());
    sineTable = sine.floats();
    sineOrder = order;
  }
  int32_t * perm = tables.words();
  // The pointer the perm builder returns is where the twiddle table is written. Both tables
  // therefore share `tables`, and the perm table has to be built first.
  float * twiddle = reinterpret_cast<float *>(copies[slot].perm(order, perm));
  copies[slot].twiddle(order, sineTable, sineOrder, twiddle);
  // This fills 2n floats, that is n complex pairs, with the repeating values -3 to 3.
  for (int32_t i = 0; i < 2 * n; ++i)
    src.floats()[i] = float(i % 7) - 3.0f;
  const double ns = NanosecondsPerCall(
    [&] { Complex(slot, direction, src.floats(), dst.floats(), n, twiddle, perm, work.floats()); });
  printf("result %s%d %s %.1f\n", direction == 0 ? "complex-forward-" : "complex-inverse-", order,
         SlotName(slot), ns);
}

// The real transform of order 7 on the echo canceller's specification.
void TimeReal(int slot)
{
  // A real transform of 128 samples runs as a complex transform of m = 64 pairs.
  const int order = 7;
  const int32_t n = 1 << order, m = n / 2;
  // `block` receives the specification built by init. The spectrum is n + 2 floats, so that z[n]
  // and z[n + 1] fit after the n floats of the complex result.
  Aligned block(4096), work(1024), x(4 * n), spectrum(4 * n + 8);
  FftRealSpec * spec = nullptr;
  copies[slot].init(&spec, order, FftScaleInverse, 2, block.floats(), nullptr);
  for (int32_t i = 0; i < n; ++i)
    x.floats()[i] = float(i % 5) - 2.0f;
  float * z = spectrum.floats();
  // After the half-size complex transform, z[0] and z[1] hold a combined bin. Their sum becomes
  // the DC term and their difference the Nyquist term; for re = 5 and im = 3 that gives z[0] = 8
  // and z[n] = 2. Recombine then forms the remaining bins from the table in the specification.
  const double forward = NanosecondsPerCall([&] {
    Complex(slot, 0, x.floats(), z, m, spec->twiddleTable, spec->permTable, work.floats());
    const float re = z[0], im = z[1];
    z[0] = re + im;
    z[1] = 0.0f;
    copies[slot].recombine(z, m, 1, spec->forwardRecombineTable);
    z[n] = re - im;
    z[n + 1] = 0.0f;
  });
  // This undoes the forward steps in reverse order on z in place. With first = 8 and last = 2,
  // z[0] = 10 and z[1] = 6, twice the re and im above. The in-place complex inverse then runs, and
  // the samples are multiplied by the spec's scaleFactor.
  const double inverse = NanosecondsPerCall([&] {
    const float first = z[0], last = z[n];
    copies[slot].inverseRecombine(z, z, m, -1, spec->inverseRecombineTable);
    z[0] = first + last;
    z[1] = first - last;
    Complex(slot, 1, z, z, m, spec->twiddleTable, spec->permTable, work.floats());
    for (int32_t i = 0; i < n; ++i)
      z[i] *= spec->scaleFactor;
  });
  // This rebuilds the specification into the same block each call, overwriting the one the two
  // timings above used.
  const double init = NanosecondsPerCall(
    [&] { copies[slot].init(&spec, order, FftScaleInverse, 2, block.floats(), nullptr); });
  printf("result real-forward-7 %s %.1f\n", SlotName(slot), forward);
  printf("result real-inverse-7 %s %.1f\n", SlotName(slot), inverse);
  printf("result spec-init-7 %s %.1f\n", SlotName(slot), init);
}

// The entries run through the dispatch of the slot main() selected.
void TimeEntries(int slot)
{
  // These calls go through the public entries, which run the slot main() stored in CpuSlot; the
  // spec, init and work buffers use the sizes FftCplxGetSize reports.
  for (int order : { 12, 14, 16 }) {
    const int32_t n = int32_t(1) << order;
    int32_t specSize, initSize, workSize;
    FftCplxGetSize(order, 8, 0, &specSize, &initSize, &workSize);
    Aligned spec{ size_t(specSize) }, init{ size_t(initSize) }, work{ size_t(workSize) }, x(8 * size_t(n)),
      y(8 * size_t(n));
    FftCplxSpec * built = nullptr;
    FftCplxInit(&built, order, 8, 0, reinterpret_cast<uint8_t *>(spec.floats()),
                reinterpret_cast<uint8_t *>(init.floats()));
    for (int32_t i = 0; i < 2 * n; ++i)
      x.floats()[i] = float(i % 7) - 3.0f;
    const double ns = NanosecondsPerCall([&] {
      FftCplxForward(x.floats(), y.floats(), built, reinterpret_cast<uint8_t *>(work.floats()));
    });
    printf("result complex-forward-%d %s %.1f\n", order, SlotName(slot), ns);
  }
  for (int order = 10; order <= 16; ++order) {
    const int32_t n = int32_t(1) << order;
    FftRealSpec * built = nullptr;
    // initAlloc allocates the specification itself, so each order releases it with FftRealFree
    // after its timing.
    copies[slot].initAlloc(&built, order, FftScaleInverse, 0);
    int32_t workSize = 0;
    FftRealGetBufSize(built, &workSize);
    // The input and the Pack-layout output are n floats (4n bytes) each, and the work size is the
    // one the specification reports.
    Aligned work{ size_t(workSize) }, x(4 * size_t(n)), y(4 * size_t(n));
    for (int32_t i = 0; i < n; ++i)
      x.floats()[i] = float(i % 5) - 2.0f;
    const double ns = NanosecondsPerCall([&] {
      FftRealForwardPack(x.floats(), y.floats(), built, reinterpret_cast<uint8_t *>(work.floats()));
    });
    printf("result pack-forward-%d %s %.1f\n", order, SlotName(slot), ns);
    FftRealFree(built);
  }
  // The transform route computes all 1532 lags from -766 in one call. The direct route splits them
  // into four calls of 383 lags, starting at lags -766, -383, 0 and 383; the minimum only trims a
  // last chunk if `lags` is not a multiple of 383.
  const int32_t len = 2000, lags = 1532;
  std::vector<float> a(len), b(len), out(lags);
  for (int32_t i = 0; i < len; ++i) {
    a[size_t(i)] = float(i % 13) - 6.0f;
    b[size_t(i)] = float(i % 11) - 5.0f;
  }
  const double transform = NanosecondsPerCall(
    [&] { CrossCorrF32(a.data(), len, b.data(), len, out.data(), lags, -lags / 2); });
  const double direct = NanosecondsPerCall([&] {
    for (int32_t first = 0; first < lags; first += 383)
      CrossCorrF32(a.data(), len, b.data(), len, out.data() + first, lags - first < 383 ? lags - first : 383,
                   first - lags / 2);
  });
  printf("result crosscorr-2000x1532-transform %s %.1f\n", SlotName(slot), transform);
  printf("result crosscorr-2000x1532-direct %s %.1f\n", SlotName(slot), direct);
}

} // namespace

int main()
{
  // The pointer size labels the header line with the build's word width.
  printf("# codec engine transforms, ns per call (%s build)\n",
         sizeof(void *) == 4 ? "32-bit" : "64-bit");
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    // Slots whose instructions the processor lacks print a note and produce no figures.
    if (!HostRunsSlot(slot)) {
      printf("# slot %d (%s) not run: the processor lacks its instructions\n", slot, SlotName(slot));
      continue;
    }
    for (int order : { 6, 7, 10, 12 })
      TimeComplex(slot, order, 0);
    TimeComplex(slot, 6, 1);
    TimeReal(slot);
    // The timings above name each slot's functions directly through `copies`, while TimeEntries
    // reaches them only through dispatch, so the global slot is set just before it.
    __atomic_store_n(&CpuSlot, int32_t(slot), __ATOMIC_RELAXED);
    TimeEntries(slot);
  }
  return 0;
}
