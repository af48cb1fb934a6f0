/* The filter benchmark's convolution and correlation rows computed natively
 * with VOLK's float dot product, one call per output (taps reversed for the
 * convolutions), timed with every implementation VOLK offers on this
 * machine that takes unaligned vectors (the per-output windows start
 * anywhere); prints the fastest per row as "result <row> volk <ns> <impl>". */
#include <volk/volk.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

static float signal[512], taps[64], reversed[64], dst[512];
static const char * impl;

static void Dot(float * out, const float * a, const float * b, int n)
{
  volk_32f_x2_dot_prod_32f_manual(out, a, b, (unsigned)n, impl);
}

typedef struct Row
{
  const char * name;
  int kind; /* 0 convolution, 1 auto-correlation, 2 cross-correlation */
  int len1, len2, dstLen, lowLag;
} Row;

static void RunRow(const Row * row)
{
  if (row->kind == 1) {
    for (int lag = 0; lag < row->dstLen; ++lag)
      Dot(&dst[lag], signal, signal + lag, row->len1 - lag);
  } else if (row->kind == 2) {
    for (int lag = 0; lag < row->dstLen; ++lag)
      Dot(&dst[lag], signal, signal + 100 + lag, row->len1 - lag);
  } else {
    /* dst[i] = sum of h[k] y[lowLag + i - k]; y[j] at signal[64 + j - lowLag]. */
    const float * y = signal + 64 - row->lowLag;
    for (int i = 0; i < row->dstLen; ++i) {
      const int j = row->lowLag + i;
      const int kLow = j - (row->len2 - 1) > 0 ? j - (row->len2 - 1) : 0;
      const int kHigh = j < row->len1 - 1 ? j : row->len1 - 1;
      Dot(&dst[i], reversed + row->len1 - 1 - kHigh, y + j - kHigh, kHigh - kLow + 1);
    }
  }
}

static double NanosecondsPerCall(const Row * row)
{
  long calls = 1;
  for (;;) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      RunRow(row);
    if (Seconds() - start > 0.02)
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      RunRow(row);
    const double t = (Seconds() - start) / calls;
    if (t < best)
      best = t;
  }
  return best * 1e9;
}

int main(void)
{
  uint32_t seed = 1;
  for (int i = 0; i < 512; ++i) {
    seed = seed * 1664525u + 1013904223u;
    signal[i] = (float)((int32_t)(seed >> 8) - (1 << 23)) / (float)(1 << 23);
  }
  for (int i = 0; i < 64; ++i) {
    seed = seed * 1664525u + 1013904223u;
    taps[i] = (float)((int32_t)(seed >> 8) - (1 << 23)) / (float)(1 << 23);
  }
  const Row rows[] = {
    { "conv4x45", 0, 4, 45, 41, 4 },     { "conv11x50", 0, 11, 50, 40, 10 },   { "conv16x56", 0, 16, 56, 40, 16 },
    { "conv31x70", 0, 31, 70, 40, 30 },  { "conv31x110", 0, 31, 110, 80, 30 }, { "conv40x40", 0, 40, 40, 40, 0 },
    { "conv60x60", 0, 60, 60, 60, 0 },   { "conv44x44", 0, 44, 44, 44, 0 },    { "autocorr240x13", 1, 240, 240, 13, 0 },
    { "crosscorr11x11", 2, 11, 11, 11, 0 }, { "crosscorr40x40", 2, 40, 40, 40, 0 },
  };
  const volk_func_desc_t desc = volk_32f_x2_dot_prod_32f_get_func_desc();
  for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
    const Row * row = &rows[r];
    for (int k = 0; k < row->len1; ++k)
      reversed[k] = taps[row->len1 - 1 - k];
    double best = 1e30;
    const char * bestName = "";
    for (size_t i = 0; i < desc.n_impls; ++i) {
      if (desc.impl_alignment[i])
        continue;
      impl = desc.impl_names[i];
      const double t = NanosecondsPerCall(row);
      if (t < best) {
        best = t;
        bestName = impl;
      }
    }
    printf("result %s volk %.1f %s\n", row->name, best, bestName);
  }
  return 0;
}
