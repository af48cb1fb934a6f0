/* bcg729's whole encoder, timed per 10 ms frame over speech read from
 * standard input (16-bit little-endian samples at 8000 Hz): prints
 * "bcg729 <ns per frame>", the best of five passes. */
#include <bcg729/encoder.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

int main(void)
{
  static int16_t speech[8000 * 60];
  const size_t samples = fread(speech, sizeof speech[0], sizeof speech / sizeof speech[0], stdin);
  const size_t frames = samples / 80;
  if (frames < 100) {
    fprintf(stderr, "bcg729_encode: expected at least one second of speech on standard input\n");
    return 1;
  }
  double best = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    bcg729EncoderChannelContextStruct * encoder = initBcg729EncoderChannel(0);
    uint8_t bits[10], length;
    const double start = Seconds();
    for (size_t f = 0; f < frames; ++f)
      bcg729Encoder(encoder, speech + 80 * f, bits, &length);
    const double perFrame = (Seconds() - start) / frames;
    closeBcg729EncoderChannel(encoder);
    if (perFrame < best)
      best = perFrame;
  }
  printf("bcg729 %.1f\n", best * 1e9);
  return 0;
}
