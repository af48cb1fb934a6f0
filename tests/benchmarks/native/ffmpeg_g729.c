/* ffmpeg's G.729 decoder through libavcodec's public API, a black box timed
 * natively: ffmpeg_g729 STREAM.g729 FRAMEBYTES DECODED.raw decodes a stream
 * of bare frames of one size (10 bytes at 8 kbit/s, 8 at 6.4 kbit/s), prints
 * "result <framebytes> <us>", microseconds per 10 ms frame, best of five
 * runs, and writes its decode (16-bit little-endian samples). */
#include <libavcodec/avcodec.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static uint8_t stream[1 << 22];
static int16_t decoded[1 << 23];

/* Decodes the whole stream once with a fresh decoder; the samples it gave. */
static long DecodeAll(long size, int frameBytes)
{
  AVCodecContext * ctx = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_G729));
  ctx->sample_rate = 8000;
  ctx->block_align = frameBytes;
  av_channel_layout_default(&ctx->ch_layout, 1);
  if (avcodec_open2(ctx, NULL, NULL) < 0) {
    fprintf(stderr, "cannot open the decoder\n");
    exit(1);
  }
  AVPacket * packet = av_packet_alloc();
  AVFrame * frame = av_frame_alloc();
  long samples = 0;
  for (long at = 0; at + frameBytes <= size; at += frameBytes) {
    av_new_packet(packet, frameBytes);
    for (int i = 0; i < frameBytes; ++i)
      packet->data[i] = stream[at + i];
    avcodec_send_packet(ctx, packet);
    while (avcodec_receive_frame(ctx, frame) == 0) {
      const int16_t * out = (const int16_t *)frame->data[0];
      for (int i = 0; i < frame->nb_samples; ++i)
        decoded[samples++] = out[i];
    }
    av_packet_unref(packet);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  return samples;
}

int main(int argc, char ** argv)
{
  if (argc != 4) {
    fprintf(stderr, "usage: ffmpeg_g729 STREAM.g729 FRAMEBYTES DECODED.raw\n");
    return 2;
  }
  FILE * in = fopen(argv[1], "rb");
  if (!in) {
    perror(argv[1]);
    return 1;
  }
  const long size = (long)fread(stream, 1, sizeof stream, in);
  fclose(in);
  const int frameBytes = atoi(argv[2]);
  const long frames = size / frameBytes;
  if (frameBytes != 8 && frameBytes != 10) {
    fprintf(stderr, "frames of 8 or 10 bytes\n");
    return 2;
  }
  double best = 1e30;
  long samples = 0;
  for (int run = 0; run < 5; ++run) {
    const double start = Seconds();
    samples = DecodeAll(size, frameBytes);
    const double t = (Seconds() - start) / frames;
    best = t < best ? t : best;
  }
  FILE * out = fopen(argv[3], "wb");
  if (!out)
    return 1;
  fwrite(decoded, sizeof decoded[0], (size_t)samples, out);
  fclose(out);
  printf("result %d %.2f\n", frameBytes, best * 1e6);
  return 0;
}
