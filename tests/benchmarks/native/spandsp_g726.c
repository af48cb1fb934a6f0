/* spandsp's G.726, timed per 10 ms frame (encode plus decode, linear PCM,
 * RFC 3551 packing) over speech read from standard input (16-bit
 * little-endian samples at 8000 Hz): prints "result spandsp <rate> <us>" per
 * rate, the best of five passes. */
#include <spandsp.h>

#include <stdint.h>
#include <stdio.h>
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
    fprintf(stderr, "spandsp_g726: expected at least one second of speech on standard input\n");
    return 1;
  }
  const int rates[] = { 16000, 24000, 32000, 40000 };
  for (int r = 0; r < 4; ++r) {
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass) {
      g726_state_t * encoder = g726_init(NULL, rates[r], G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
      g726_state_t * decoder = g726_init(NULL, rates[r], G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
      uint8_t payload[50];
      int16_t out[80];
      const double start = Seconds();
      for (size_t f = 0; f < frames; ++f) {
        const int bytes = g726_encode(encoder, payload, speech + 80 * f, 80);
        g726_decode(decoder, out, payload, bytes);
      }
      const double perFrame = (Seconds() - start) / frames;
      g726_free(encoder);
      g726_free(decoder);
      if (perFrame < best)
        best = perFrame;
    }
    printf("result spandsp %d %.3f\n", rates[r], best * 1e6);
  }
  return 0;
}
