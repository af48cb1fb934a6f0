/* bcg729's encoder (VAD off) and decoder, timed per 10 ms frame over speech
 * read from standard input (16-bit little-endian samples at 8000 Hz), the
 * best of five passes each: prints "bcg729 <encode us> <decode us>" and
 * writes its decode to the file named by the first argument. */
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>

#include <stdint.h>
#include <stdio.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

static int16_t speech[8000 * 120], decoded[8000 * 120];
static uint8_t bits[8000 * 120 / 80][10];
static uint8_t lengths[8000 * 120 / 80];

int main(int argc, char ** argv)
{
  const size_t frames = fread(speech, sizeof speech[0], sizeof speech / sizeof speech[0], stdin) / 80;
  if (argc != 2 || frames < 100) {
    fprintf(stderr, "usage: bcg729_coder DECODED.raw < speech.raw (at least one second)\n");
    return 1;
  }
  double encode = 1e30, decode = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    bcg729EncoderChannelContextStruct * encoder = initBcg729EncoderChannel(0);
    double start = Seconds();
    for (size_t f = 0; f < frames; ++f)
      bcg729Encoder(encoder, speech + 80 * f, bits[f], &lengths[f]);
    double t = (Seconds() - start) / frames;
    encode = t < encode ? t : encode;
    closeBcg729EncoderChannel(encoder);
    bcg729DecoderChannelContextStruct * decoder = initBcg729DecoderChannel();
    start = Seconds();
    for (size_t f = 0; f < frames; ++f)
      bcg729Decoder(decoder, bits[f], lengths[f], 0, 0, 0, decoded + 80 * f);
    t = (Seconds() - start) / frames;
    decode = t < decode ? t : decode;
    closeBcg729DecoderChannel(decoder);
  }
  FILE * out = fopen(argv[1], "wb");
  if (!out)
    return 1;
  fwrite(decoded, sizeof decoded[0], frames * 80, out);
  fclose(out);
  printf("bcg729 %.2f %.2f\n", encode * 1e6, decode * 1e6);
  return 0;
}
