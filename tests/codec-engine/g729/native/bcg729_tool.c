/* bcg729 through its public API, for the G.729 tests (native, not Wine):
 *   bcg729_tool enc VAD IN.raw OUT.frames   16-bit PCM to frames
 *   bcg729_tool dec IN.frames OUT.raw       frames to 16-bit PCM
 * A frames file holds per 10 ms one length byte (0 untransmitted, 2 SID,
 * 10 speech, 255 erased) and the frame's bytes. */
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static int Encode(int vad, FILE * in, FILE * out)
{
  bcg729EncoderChannelContextStruct * ctx = initBcg729EncoderChannel((uint8_t)vad);
  int16_t pcm[80];
  while (fread(pcm, sizeof pcm, 1, in) == 1) {
    uint8_t bits[10];
    uint8_t len = 0;
    bcg729Encoder(ctx, pcm, bits, &len);
    fputc(len, out);
    fwrite(bits, 1, len, out);
  }
  closeBcg729EncoderChannel(ctx);
  return 0;
}

static int Decode(FILE * in, FILE * out)
{
  bcg729DecoderChannelContextStruct * ctx = initBcg729DecoderChannel();
  int len;
  while ((len = fgetc(in)) != EOF) {
    uint8_t bits[10] = { 0 };
    const int stored = len == 255 ? 0 : len;
    if (stored > 10 || fread(bits, 1, stored, in) != (size_t)stored)
      return 1;
    int16_t pcm[80];
    bcg729Decoder(ctx, bits, (uint8_t)stored, len == 255 || len == 0, len == 2, 0, pcm);
    fwrite(pcm, sizeof pcm, 1, out);
  }
  closeBcg729DecoderChannel(ctx);
  return 0;
}

int main(int argc, char ** argv)
{
  if (argc == 5 && !strcmp(argv[1], "enc")) {
    FILE * in = fopen(argv[3], "rb");
    FILE * out = fopen(argv[4], "wb");
    return in && out ? Encode(argv[2][0] == '1', in, out) : 2;
  }
  if (argc == 4 && !strcmp(argv[1], "dec")) {
    FILE * in = fopen(argv[2], "rb");
    FILE * out = fopen(argv[3], "wb");
    return in && out ? Decode(in, out) : 2;
  }
  fprintf(stderr, "usage: bcg729_tool enc VAD IN OUT | dec IN OUT\n");
  return 2;
}
