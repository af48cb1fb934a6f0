/* Echo paths and metrics for the echo canceller peer test and
 * scripts/bench-echo.sh, on 16-bit raw files:
 *   echo_fixtures path KIND RATE FAR NEAR      the echo of FAR through KIND:
 *                                              delay, room, clip, change
 *   echo_fixtures mix A B OUT FROM TO          OUT = A, plus B on samples
 *                                              FROM .. TO (double talk)
 *   echo_fixtures erle RATE NEAR OUT DELAY FROM TO
 *                                              steady ERLE in dB over the
 *                                              seconds FROM .. TO, and the
 *                                              seconds until 10 dB (OUT is
 *                                              DELAY samples late)
 *   echo_fixtures level A FROM TO              the power in dB of A over the
 *                                              seconds FROM .. TO */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int16_t * Read(const char * path, size_t * count)
{
  FILE * f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "cannot read %s\n", path);
    exit(1);
  }
  fseek(f, 0, SEEK_END);
  const long bytes = ftell(f);
  fseek(f, 0, SEEK_SET);
  int16_t * samples = malloc((size_t)bytes + 2);
  *count = fread(samples, 2, (size_t)bytes / 2, f);
  fclose(f);
  return samples;
}

static void Write(const char * path, const int16_t * samples, size_t count)
{
  FILE * f = fopen(path, "wb");
  fwrite(samples, 2, count, f);
  fclose(f);
}

static int16_t Clamp(double v)
{
  return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : lrint(v));
}

/* A decaying random response of `length` taps behind `delay`, of energy gain^2. */
static double * Room(size_t length, double gain, unsigned seed)
{
  double * h = calloc(length, sizeof(double)), energy = 0;
  srand(seed);
  for (size_t i = 0; i < length; ++i) {
    const double u = (rand() + 1.0) / (RAND_MAX + 2.0), v = (rand() + 1.0) / (RAND_MAX + 2.0);
    h[i] = sqrt(-2 * log(u)) * cos(6.283185307179586 * v) * exp(-(double)i / (length / 6.0));
    energy += h[i] * h[i];
  }
  for (size_t i = 0; i < length; ++i)
    h[i] *= gain / sqrt(energy);
  return h;
}

static double Filter(const int16_t * x, size_t n, const double * h, size_t taps, size_t delay)
{
  double sum = 0;
  for (size_t i = 0; i < taps && i + delay <= n; ++i)
    sum += h[i] * x[n - delay - i];
  return sum;
}

static double Power(const int16_t * x, size_t from, size_t to)
{
  double sum = 0;
  for (size_t i = from; i < to; ++i)
    sum += (double)x[i] * x[i];
  return sum;
}

int main(int argc, char ** argv)
{
  if (argc == 6 && strcmp(argv[1], "path") == 0) {
    const char * kind = argv[2];
    const int rate = atoi(argv[3]);
    size_t n;
    int16_t * farEnd = Read(argv[4], &n);
    int16_t * nearEnd = calloc(n + 1, sizeof(int16_t));
    const size_t delay = (size_t)rate * 30 / 1000, taps = (size_t)rate * 60 / 1000;
    double * a = Room(taps, 0.6, 7), * b = Room(taps, 0.5, 11);
    for (size_t i = 0; i < n; ++i) {
      double v;
      if (strcmp(kind, "delay") == 0)
        v = i >= delay ? 0.5 * farEnd[i - delay] : 0;
      else if (strcmp(kind, "change") == 0)
        v = Filter(farEnd, i, i < n / 2 ? a : b, taps, delay);
      else
        v = Filter(farEnd, i, a, taps, delay);
      if (strcmp(kind, "clip") == 0)
        v = 12000.0 * tanh(v / 12000.0);
      nearEnd[i] = Clamp(v);
    }
    Write(argv[5], nearEnd, n);
    return 0;
  }
  if (argc == 7 && strcmp(argv[1], "mix") == 0) {
    size_t na, nb;
    int16_t * a = Read(argv[2], &na), * b = Read(argv[3], &nb);
    const size_t from = (size_t)atol(argv[5]), to = (size_t)atol(argv[6]);
    for (size_t i = from; i < to && i < na && i - from < nb; ++i)
      a[i] = Clamp((double)a[i] + b[i - from]);
    Write(argv[4], a, na);
    return 0;
  }
  if (argc == 8 && strcmp(argv[1], "erle") == 0) {
    const int rate = atoi(argv[2]);
    size_t nn, no;
    int16_t * nearEnd = Read(argv[3], &nn), * out = Read(argv[4], &no);
    const size_t delay = (size_t)atol(argv[5]);
    const size_t from = (size_t)(atof(argv[6]) * rate), to = (size_t)(atof(argv[7]) * rate);
    const double steady = 10 * log10((Power(nearEnd, from, to) + 1) / (Power(out, from + delay, to + delay) + 1));
    const size_t window = (size_t)rate / 4;
    double reached = -1;
    for (size_t at = 0; at + window + delay <= no && at + window <= nn; at += window / 2)
      if (10 * log10((Power(nearEnd, at, at + window) + 1) / (Power(out, at + delay, at + window + delay) + 1)) >= 10) {
        reached = (double)(at + window) / rate;
        break;
      }
    printf("%.1f %.2f\n", steady, reached);
    return 0;
  }
  if (argc == 5 && strcmp(argv[1], "level") == 0) {
    size_t n;
    int16_t * a = Read(argv[2], &n);
    const size_t from = (size_t)atol(argv[3]), to = (size_t)atol(argv[4]);
    printf("%.1f\n", 10 * log10(Power(a, from, to < n ? to : n) / (double)(to - from) + 1));
    return 0;
  }
  fprintf(stderr, "usage: see the head of echo_fixtures.c\n");
  return 2;
}
