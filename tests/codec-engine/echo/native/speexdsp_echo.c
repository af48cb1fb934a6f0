/* speexdsp's echo canceller as a black box beside the engine's, through its
 * public API only:
 *   speexdsp_echo time RATE TAIL_MS PRE      microseconds per 10 ms frame
 *   speexdsp_echo run RATE TAIL_MS PRE FAR NEAR OUT
 * PRE 1 adds its preprocessor with the echo state (residual suppression). */
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* frame is 10 ms of samples (80 at 8000 Hz). pre stays NULL unless PRE is 1. */
typedef struct
{
  SpeexEchoState * echo;
  SpeexPreprocessState * pre;
  int frame;
} Canceller;

static void Open(Canceller * c, int rate, int tail, int pre)
{
  c->frame = rate / 100;
  /* The tail is passed in samples, so 200 ms at 8000 Hz is 1600. The rate is set separately
     because init takes only the two sizes. */
  c->echo = speex_echo_state_init(c->frame, rate * tail / 1000);
  speex_echo_ctl(c->echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  c->pre = NULL;
  if (pre) {
    c->pre = speex_preprocess_state_init(c->frame, rate);
    /* The preprocessor keeps this echo state for its residual suppression, so Close destroys the
       preprocessor first. */
    speex_preprocess_ctl(c->pre, SPEEX_PREPROCESS_SET_ECHO_STATE, c->echo);
  }
}

static void Chunk(Canceller * c, const int16_t * nearEnd, const int16_t * farEnd, int16_t * out)
{
  speex_echo_cancellation(c->echo, nearEnd, farEnd, out);
  if (c->pre)
    speex_preprocess_run(c->pre, out);
}

static void Close(Canceller * c)
{
  if (c->pre)
    speex_preprocess_state_destroy(c->pre);
  speex_echo_state_destroy(c->echo);
}

/* Returns NULL when the file can't be opened, and main then returns 1. An odd trailing byte is not
   counted. */
static int16_t * Read(const char * path, size_t * count)
{
  FILE * f = fopen(path, "rb");
  if (!f)
    return NULL;
  fseek(f, 0, SEEK_END);
  const long bytes = ftell(f);
  fseek(f, 0, SEEK_SET);
  int16_t * samples = malloc((size_t)bytes + 2);
  *count = fread(samples, 2, (size_t)bytes / 2, f);
  fclose(f);
  return samples;
}

static double Now(void)
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char ** argv)
{
  /* Runs 1000 calls cycling over one second of frames and keeps the best of five runs, printed in
     microseconds per frame. */
  if (argc == 5 && strcmp(argv[1], "time") == 0) {
    const int rate = atoi(argv[2]), tail = atoi(argv[3]), pre = atoi(argv[4]);
    Canceller c;
    Open(&c, rate, tail, pre);
    const int n = c.frame * 100;
    int16_t * farEnd = malloc(sizeof(int16_t) * n), * nearEnd = malloc(sizeof(int16_t) * n);
    /* Room for one 10 ms frame at up to 32000 Hz. */
    int16_t out[320];
    uint32_t state = 1;
    for (int i = 0; i < n; ++i) {
      /* The top 16 bits, centred and divided by 8, keep the far end within ±4096. The near end is
         that far end 40 samples late at half level. */
      state = state * 1664525u + 1013904223u;
      farEnd[i] = (int16_t)(((int32_t)(state >> 16) - 32768) / 8);
      nearEnd[i] = (int16_t)(farEnd[i > 40 ? i - 40 : 0] / 2);
    }
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
      const double start = Now();
      for (int k = 0; k < 1000; ++k) {
        const int at = (k % 100) * c.frame;
        Chunk(&c, nearEnd + at, farEnd + at, out);
      }
      const double per = (Now() - start) / 1000;
      best = per < best ? per : best;
    }
    printf("%.2f\n", best * 1e6);
    Close(&c);
    return 0;
  }
  if (argc == 8 && strcmp(argv[1], "run") == 0) {
    const int rate = atoi(argv[2]), tail = atoi(argv[3]), pre = atoi(argv[4]);
    size_t nf = 0, nn = 0;
    int16_t * farEnd = Read(argv[5], &nf), * nearEnd = Read(argv[6], &nn);
    if (!farEnd || !nearEnd)
      return 1;
    const size_t n = nf < nn ? nf : nn;
    Canceller c;
    Open(&c, rate, tail, pre);
    int16_t * out = calloc(n + 1, sizeof(int16_t));
    /* Only whole frames are run; a trailing part keeps calloc's zeros. All n samples are still
       written, so the output lines up with the inputs. */
    for (size_t at = 0; at + (size_t)c.frame <= n; at += (size_t)c.frame)
      Chunk(&c, nearEnd + at, farEnd + at, out + at);
    FILE * f = fopen(argv[7], "wb");
    fwrite(out, 2, n, f);
    fclose(f);
    Close(&c);
    return 0;
  }
  fprintf(stderr, "usage: speexdsp_echo time RATE TAIL PRE | run RATE TAIL PRE FAR NEAR OUT\n");
  return 2;
}
