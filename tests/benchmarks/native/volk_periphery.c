/* Times VOLK's counterparts of the codec engine's uncalled families
 * natively: for every kernel and size, every implementation that the kernel
 * lists and this machine runs (tried once in a child process), the fastest
 * kept, on 32-byte aligned vectors. Prints "result <kernel> <n> <ns per
 * element> <implementation>" for scripts/bench-engine-periphery.sh. A kernel
 * joins with one function and one row of the table. */
#include <volk/volk.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Vectors of 4n floats (n complex values), values in [1, 2). */
struct Data
{
  float * a;
  float * b;
  float * c;
  unsigned int n;
  const char * impl;
};

typedef void (*Call)(struct Data *);

static void ComplexMultiply(struct Data * d)
{
  volk_32fc_x2_multiply_32fc_manual((lv_32fc_t *)d->c, (const lv_32fc_t *)d->c, (const lv_32fc_t *)d->a, d->n,
                                    d->impl);
}

static void SquareRoot(struct Data * d) { volk_32f_sqrt_32f_manual(d->c, d->a, d->n, d->impl); }

static void Magnitude(struct Data * d)
{
  volk_32fc_magnitude_32f_manual(d->c, (const lv_32fc_t *)d->a, d->n, d->impl);
}

static volatile float sink;

static void RealComplexDot(struct Data * d)
{
  lv_32fc_t result;
  volk_32fc_32f_dot_prod_32fc_manual(&result, (const lv_32fc_t *)d->b, d->a, d->n, d->impl);
  sink = lv_creal(result);
}

static void BytesToFloats(struct Data * d)
{
  volk_8i_s32f_convert_32f_manual(d->c, (const int8_t *)d->b, 1.0f, d->n, d->impl);
}

struct Kernel
{
  const char * name;
  volk_func_desc_t (*describe)(void);
  Call call;
};

static const struct Kernel kernels[] = {
  { "volk_32fc_x2_multiply_32fc", volk_32fc_x2_multiply_32fc_get_func_desc, ComplexMultiply },
  { "volk_32f_sqrt_32f", volk_32f_sqrt_32f_get_func_desc, SquareRoot },
  { "volk_32fc_magnitude_32f", volk_32fc_magnitude_32f_get_func_desc, Magnitude },
  { "volk_32fc_32f_dot_prod_32fc", volk_32fc_32f_dot_prod_32fc_get_func_desc, RealComplexDot },
  { "volk_8i_s32f_convert_32f", volk_8i_s32f_convert_32f_get_func_desc, BytesToFloats },
};

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* The best of three runs of enough calls to last about 10 ms, ns per call. */
static double NanosecondsPerCall(Call call, struct Data * d)
{
  long calls = 1;
  for (;;) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      call(d);
    if (Seconds() - start > 0.01)
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const double start = Seconds();
    for (long i = 0; i < calls; ++i)
      call(d);
    const double t = (Seconds() - start) / (double)calls;
    if (t < best)
      best = t;
  }
  return best * 1e9;
}

/* Whether the implementation runs here: a child calls it once and must not
 * die of an instruction the processor lacks. */
static int Runs(Call call, struct Data * d)
{
  const pid_t child = fork();
  if (child == 0) {
    call(d);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static float * Vector(unsigned int n)
{
  float * v = aligned_alloc(32, 16 * (size_t)n + 32);
  for (unsigned int i = 0; i < 4 * n; ++i)
    v[i] = 1.0f + (float)(i % 17) / 17.0f;
  return v;
}

int main(void)
{
  const unsigned int sizes[] = { 40, 80, 256, 1024 };
  printf("# VOLK, machine %s\n", volk_get_machine());
  for (size_t k = 0; k < sizeof kernels / sizeof kernels[0]; ++k) {
    const volk_func_desc_t desc = kernels[k].describe();
    for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
      const unsigned int n = sizes[s];
      struct Data d = { Vector(n), Vector(n), Vector(n), n, NULL };
      double best = 0;
      const char * bestName = "-";
      for (size_t i = 0; i < desc.n_impls; ++i) {
        d.impl = desc.impl_names[i];
        if (!Runs(kernels[k].call, &d))
          continue;
        const double ns = NanosecondsPerCall(kernels[k].call, &d) / n;
        if (best == 0 || ns < best) {
          best = ns;
          bestName = desc.impl_names[i];
        }
      }
      printf("result %s %u %.4f %s\n", kernels[k].name, n, best, bestName);
      free(d.a);
      free(d.b);
      free(d.c);
    }
  }
  return 0;
}
