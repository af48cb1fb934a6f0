/* Times VOLK's kernels natively beside the codec engine's vector primitives:
 * for every kernel, size and alignment, every implementation that the
 * kernel lists and this machine runs (tried once in a child process; aligned
 * ones only on aligned data), keeping the fastest. Prints "result <kernel> <n> <align> <ns per
 * element> <implementation>" for scripts/bench-engine-vector.sh. */
#include <volk/volk.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

/* Buffers at a 64-byte boundary plus an offset. */
static void * Buffer(size_t bytes, size_t offset, unsigned char fill)
{
  /* The 128 spare bytes cover the offset, and the whole block, spare bytes included, is filled, so
     every float in the buffer is made of four equal fill bytes and every input is the same on each
     call. */
  unsigned char * p = aligned_alloc(64, bytes + 128);
  memset(p, fill, bytes + 128);
  /* The caller gets the block moved by offset and must free it at the pointer minus offset, as
     main does after each size. */
  return p + offset;
}

/* One set of buffers per size and offset, each holding n elements of its own type; impl names the
   implementation that every wrapper below passes to the kernel's manual variant. */
struct Data
{
  float * a;
  float * b;
  float * c;
  int16_t * words;
  int32_t * longs;
  double * doubles;
  unsigned int n;
  const char * impl;
};

typedef void (*Call)(struct Data *);

/* Wrappers that produce a single value store it here, so the kernel's result has an observable
   use. */
static volatile float sink;

static void Dot(struct Data * d) { float r; volk_32f_x2_dot_prod_32f_manual(&r, d->a, d->b, d->n, d->impl); sink = r; }
static void I16ToF32(struct Data * d) { volk_16i_s32f_convert_32f_manual(d->c, d->words, 32768.0f, d->n, d->impl); }
static void F32ToI16(struct Data * d) { volk_32f_s32f_convert_16i_manual(d->words, d->a, 32768.0f, d->n, d->impl); }
static void I32ToF32(struct Data * d) { volk_32i_s32f_convert_32f_manual(d->c, d->longs, 1.0f, d->n, d->impl); }
static void F32ToF64(struct Data * d) { volk_32f_convert_64f_manual(d->doubles, d->a, d->n, d->impl); }
static void F64ToF32(struct Data * d) { volk_64f_convert_32f_manual(d->c, d->doubles, d->n, d->impl); }
static void Multiply(struct Data * d) { volk_32f_x2_multiply_32f_manual(d->c, d->a, d->b, d->n, d->impl); }
/* The arguments are swapped, so this computes b minus a into c. */
static void Subtract(struct Data * d) { volk_32f_x2_subtract_32f_manual(d->c, d->b, d->a, d->n, d->impl); }
/* c is both input and output, so each call adds a to the sums left by the calls before it. */
static void Add(struct Data * d) { volk_32f_x2_add_32f_manual(d->c, d->c, d->a, d->n, d->impl); }
static void MultiplyConstant(struct Data * d) { volk_32f_s32f_multiply_32f_manual(d->c, d->a, 0.75f, d->n, d->impl); }
static void Accumulate(struct Data * d) { float r; volk_32f_accumulator_s32f_manual(&r, d->a, d->n, d->impl); sink = r; }
static void IndexMin(struct Data * d) { uint32_t i; volk_32f_index_min_32u_manual(&i, d->a, d->n, d->impl); sink = (float)i; }
static void IndexMax(struct Data * d) { uint32_t i; volk_32f_index_max_32u_manual(&i, d->a, d->n, d->impl); sink = (float)i; }

struct Kernel
{
  const char * name;
  volk_func_desc_t (*describe)(void);
  Call call;
};

/* Each row pairs the name printed in the result with the function listing the kernel's
   implementations and the wrapper that calls it. */
static const struct Kernel kernels[] = {
  { "volk_32f_x2_dot_prod_32f", volk_32f_x2_dot_prod_32f_get_func_desc, Dot },
  { "volk_16i_s32f_convert_32f", volk_16i_s32f_convert_32f_get_func_desc, I16ToF32 },
  { "volk_32f_s32f_convert_16i", volk_32f_s32f_convert_16i_get_func_desc, F32ToI16 },
  { "volk_32i_s32f_convert_32f", volk_32i_s32f_convert_32f_get_func_desc, I32ToF32 },
  { "volk_32f_convert_64f", volk_32f_convert_64f_get_func_desc, F32ToF64 },
  { "volk_64f_convert_32f", volk_64f_convert_32f_get_func_desc, F64ToF32 },
  { "volk_32f_x2_multiply_32f", volk_32f_x2_multiply_32f_get_func_desc, Multiply },
  { "volk_32f_x2_subtract_32f", volk_32f_x2_subtract_32f_get_func_desc, Subtract },
  { "volk_32f_x2_add_32f", volk_32f_x2_add_32f_get_func_desc, Add },
  { "volk_32f_s32f_multiply_32f", volk_32f_s32f_multiply_32f_get_func_desc, MultiplyConstant },
  { "volk_32f_accumulator_s32f", volk_32f_accumulator_s32f_get_func_desc, Accumulate },
  { "volk_32f_index_min_32u", volk_32f_index_min_32u_get_func_desc, IndexMin },
  { "volk_32f_index_max_32u", volk_32f_index_max_32u_get_func_desc, IndexMax },
};

/* The best of three runs of enough calls to last about 10 ms, ns per call. */
static double NanosecondsPerCall(Call call, struct Data * d)
{
  /* Same scheme as the memory benchmark's timing loop, but with a 10 ms threshold and three timed
     batches. */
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
  /* The trial call runs in a forked child, so an implementation that faults on a missing
     instruction ends only the child; only a normal exit with status 0 counts as running. */
  const pid_t child = fork();
  if (child == 0) {
    call(d);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(void)
{
  const unsigned int sizes[] = { 40, 80, 240, 1024, 65536 };
  printf("# VOLK, machine %s\n", volk_get_machine());
  for (size_t k = 0; k < sizeof kernels / sizeof kernels[0]; ++k) {
    const volk_func_desc_t desc = kernels[k].describe();
    for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
      /* Each size is run with buffers at 0 and 4 bytes past a 64-byte boundary. */
      for (size_t offset = 0; offset <= 4; offset += 4) {
        const unsigned int n = sizes[s];
        /* Byte sizes follow the element widths: 4 for the floats and 32-bit integers, 2 for the
           16-bit words and 8 for the doubles. */
        struct Data d = { Buffer(n * 4, offset, 0x3E), Buffer(n * 4, offset, 0x3F), Buffer(n * 4, offset, 0),
                          Buffer(n * 2, offset, 1), Buffer(n * 4, offset, 1), Buffer(n * 8, offset, 0x40), n, NULL };
        /* A best of 0 means nothing has been measured yet; if no implementation is kept, the row
           prints 0 and "-". */
        double best = 0;
        const char * bestName = "-";
        for (size_t i = 0; i < desc.n_impls; ++i) {
          /* Implementations marked as needing alignment are tried only on the aligned buffers. */
          if (desc.impl_alignment[i] && offset != 0)
            continue;
          d.impl = desc.impl_names[i];
          if (!Runs(kernels[k].call, &d))
            continue;
          const double ns = NanosecondsPerCall(kernels[k].call, &d) / n;
          if (best == 0 || ns < best) {
            best = ns;
            bestName = desc.impl_names[i];
          }
        }
        printf("result %s %u %s %.4f %s\n", kernels[k].name, n, offset ? "offset4" : "aligned", best, bestName);
        /* Undoes Buffer's offset so that free gets the pointer that aligned_alloc returned. */
        free((char *)d.a - offset);
        free((char *)d.b - offset);
        free((char *)d.c - offset);
        free((char *)d.words - offset);
        free((char *)d.longs - offset);
        free((char *)d.doubles - offset);
      }
    }
  }
  return 0;
}
