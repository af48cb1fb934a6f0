/* Times FFTW in single precision, as a black box, on the sizes of the
 * engine's transform benchmark: complex forward transforms of 64, 128, 1024
 * and 4096 points, the inverse of 64, and the real transform of 128 points in
 * both directions, complex forward transforms of 2^14 and 2^16 points and
 * real forward transforms of 2^10 to 2^16 points; out of place, plans made with FFTW_MEASURE (the inverse
 * real plan keeps its input, so that repeated runs see the same data). Prints
 * "result <case> FFTW <ns per call>" lines. */
#include <fftw3.h>
#include <stdio.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

/* The best of five runs of enough executions to last about 20 ms. */
static double NanosecondsPerExecution(fftwf_plan plan)
{
  long calls = 1;
  for (;;) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      fftwf_execute(plan);
    if (Seconds() - start > 0.02)
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      fftwf_execute(plan);
    const double t = (Seconds() - start) / calls;
    if (t < best)
      best = t;
  }
  return best * 1e9;
}

static void Complex(int order, int sign, const char * name)
{
  const int n = 1 << order;
  fftwf_complex * in = fftwf_alloc_complex(n);
  fftwf_complex * out = fftwf_alloc_complex(n);
  fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, sign, FFTW_MEASURE);
  for (int i = 0; i < n; ++i) {
    in[i][0] = (float)(i % 7) - 3.0f;
    in[i][1] = (float)(i % 5) - 2.0f;
  }
  printf("result %s%d FFTW %.1f\n", name, order, NanosecondsPerExecution(plan));
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

static void Real(int order)
{
  const int n = 1 << order;
  float * x = fftwf_alloc_real(n);
  fftwf_complex * spectrum = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, x, spectrum, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, x, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
  for (int i = 0; i < n; ++i)
    x[i] = (float)(i % 5) - 2.0f;
  printf("result real-forward-%d FFTW %.1f\n", order, NanosecondsPerExecution(forward));
  printf("result real-inverse-%d FFTW %.1f\n", order, NanosecondsPerExecution(inverse));
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(x);
  fftwf_free(spectrum);
}

/* The real forward transform of 2^order points, as the Pack rows time it. */
static void RealForward(int order)
{
  const int n = 1 << order;
  float * x = fftwf_alloc_real(n);
  fftwf_complex * spectrum = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, x, spectrum, FFTW_MEASURE);
  for (int i = 0; i < n; ++i)
    x[i] = (float)(i % 5) - 2.0f;
  printf("result pack-forward-%d FFTW %.1f\n", order, NanosecondsPerExecution(forward));
  fftwf_destroy_plan(forward);
  fftwf_free(x);
  fftwf_free(spectrum);
}

int main(void)
{
  const int orders[] = { 6, 7, 10, 12, 14, 16 };
  for (int i = 0; i < 6; ++i)
    Complex(orders[i], FFTW_FORWARD, "complex-forward-");
  Complex(6, FFTW_BACKWARD, "complex-inverse-");
  Real(7);
  for (int order = 10; order <= 16; ++order)
    RealForward(order);
  return 0;
}
