/* Times the C library's memcpy, memmove and memset on this machine at the
   sizes of the engine's memory benchmark (counts of 4-byte elements), at
   32-byte boundaries and 4 bytes past them. Built and run natively by
   scripts/bench-engine-memory.sh; prints one "result" line per figure. */
#define _POSIX_C_SOURCE 199309L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

/* Each Call stores the first bytes of both buffers here, so the results of the copy, move or set
   have an observable use and the calls are not discarded. */
static volatile unsigned char sink;

enum { Copy, Move, Set, Zero };

static void Call(int operation, unsigned char * src, unsigned char * dst, size_t bytes)
{
  switch (operation) {
    case Copy: memcpy(dst, src, bytes); break;
    /* The move shifts the source four bytes onto itself, so the ranges overlap and the operation
       reads and writes bytes + 4 bytes of src; this is why main fills 4n + 4 bytes of the source. */
    case Move: memmove(src + 4, src, bytes); break;
    case Set: memset(dst, 0x40, bytes); break;
    default: memset(dst, 0, bytes); break;
  }
  sink = dst[0] ^ src[0];
}

static double NanosecondsPerCall(int operation, unsigned char * src, unsigned char * dst, size_t bytes)
{
  /* Doubles the batch until one batch lasts over 20 ms, then times five batches of that size and
     keeps the fastest per call; at 1 µs per call the batch settles at 32768 calls (about 33 ms),
     since 16384 calls last only about 16 ms. */
  long calls = 1;
  for (;;) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      Call(operation, src, dst, bytes);
    if (Seconds() - start > 0.02)
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      Call(operation, src, dst, bytes);
    const double t = (Seconds() - start) / calls;
    if (t < best)
      best = t;
  }
  return best * 1e9;
}

int main(void)
{
  static const int sizes[] = { 80, 240, 4096, 1 << 20 };
  static const char * const names[] = { "memcpy", "memmove", "memset", "memset0" };
  for (int s = 0; s < 4; ++s) {
    const size_t n = (size_t)sizes[s];
    for (int offset = 0; offset <= 4; offset += 4) {
      unsigned char * srcBlock = malloc(4 * n + 64);
      unsigned char * dstBlock = malloc(4 * n + 64);
      /* Rounds up to a 32-byte boundary (address 0x1005 + 31 = 0x1024, masked to 0x1020), then
         adds 0 or 4; the 64 spare bytes cover up to 31 of rounding, the offset and the memmove's
         extra 4. */
      unsigned char * src = (unsigned char *)(((uintptr_t)srcBlock + 31) & ~(uintptr_t)31) + offset;
      unsigned char * dst = (unsigned char *)(((uintptr_t)dstBlock + 31) & ~(uintptr_t)31) + offset;
      memset(src, 1, 4 * n + 4);
      memset(dst, 2, 4 * n);
      for (int operation = Copy; operation <= Zero; ++operation)
        printf("result %s %d %s libc %.4f\n", names[operation], sizes[s], offset ? "offset4" : "aligned",
               NanosecondsPerCall(operation, src, dst, 4 * n) / n);
      free(srcBlock);
      free(dstBlock);
    }
  }
  return 0;
}
