/* ffmpeg's G.723.1 decoder through libavcodec's public API, a black box
 * timed natively: ffmpeg_g723 STREAM.g723 prints "result pf <us>" and
 * "result nopf <us>", microseconds per 30 ms frame, best of five runs.
 * Given raw speech as well (16-bit little-endian, 8 kHz), its 6.3 kbit/s
 * encoder is timed on it: "result enc <us>", and the encoder with the
 * decoder (post-filter on) taking each packet in turn: "result codec <us>". */
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Seconds(void)
{
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static const int frameBytes[4] = { 24, 20, 4, 1 };

static AVCodecContext * OpenDecoder(int postfilter)
{
  AVCodecContext * ctx = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_G723_1));
  av_opt_set_int(ctx->priv_data, "postfilter", postfilter, 0);
  ctx->sample_rate = 8000;
  av_channel_layout_default(&ctx->ch_layout, 1);
  if (avcodec_open2(ctx, NULL, NULL) < 0) {
    fprintf(stderr, "cannot open the decoder\n");
    exit(1);
  }
  return ctx;
}

/* Decodes the whole stream once with a fresh decoder. */
static void DecodeAll(const uint8_t * data, long size, int postfilter)
{
  AVCodecContext * ctx = OpenDecoder(postfilter);
  AVPacket * packet = av_packet_alloc();
  AVFrame * frame = av_frame_alloc();
  for (long at = 0; at < size;) {
    const int bytes = frameBytes[data[at] & 3];
    if (at + bytes > size)
      break;
    av_new_packet(packet, bytes);
    for (int i = 0; i < bytes; ++i)
      packet->data[i] = data[at + i];
    avcodec_send_packet(ctx, packet);
    while (avcodec_receive_frame(ctx, frame) == 0)
      ;
    av_packet_unref(packet);
    at += bytes;
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
}

/* Encodes every whole frame of speech once with a fresh encoder; with
 * decode set, a fresh decoder takes each packet as it comes. */
static void EncodeAll(const AVCodec * codec, const int16_t * speech, long frames, int decode)
{
  AVCodecContext * decoder = decode ? OpenDecoder(1) : NULL;
  AVFrame * decoded = av_frame_alloc();
  AVCodecContext * ctx = avcodec_alloc_context3(codec);
  ctx->sample_rate = 8000;
  ctx->sample_fmt = AV_SAMPLE_FMT_S16;
  ctx->bit_rate = 6300;
  av_channel_layout_default(&ctx->ch_layout, 1);
  if (avcodec_open2(ctx, codec, NULL) < 0) {
    fprintf(stderr, "cannot open the encoder\n");
    exit(1);
  }
  AVPacket * packet = av_packet_alloc();
  AVFrame * frame = av_frame_alloc();
  frame->nb_samples = 240;
  frame->format = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&frame->ch_layout, 1);
  av_frame_get_buffer(frame, 0);
  for (long f = 0; f < frames; ++f) {
    av_frame_make_writable(frame);
    int16_t * samples = (int16_t *)frame->data[0];
    for (int i = 0; i < 240; ++i)
      samples[i] = speech[f * 240 + i];
    avcodec_send_frame(ctx, frame);
    while (avcodec_receive_packet(ctx, packet) == 0) {
      if (decoder) {
        avcodec_send_packet(decoder, packet);
        while (avcodec_receive_frame(decoder, decoded) == 0)
          ;
      }
      av_packet_unref(packet);
    }
  }
  av_frame_free(&decoded);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  if (decoder)
    avcodec_free_context(&decoder);
}

static void BenchEncoder(const char * path)
{
  FILE * file = fopen(path, "rb");
  if (!file) {
    perror(path);
    exit(1);
  }
  static int16_t speech[1 << 20];
  const long frames = (long)fread(speech, 2, sizeof(speech) / 2, file) / 240;
  fclose(file);
  const AVCodec * codec = avcodec_find_encoder(AV_CODEC_ID_G723_1);
  for (int decode = 0; decode <= 1; ++decode) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
      int passes = 0;
      const double start = Seconds();
      do {
        EncodeAll(codec, speech, frames, decode);
        ++passes;
      } while (Seconds() - start < 0.05);
      const double perFrame = (Seconds() - start) / passes / (double)frames;
      if (perFrame < best)
        best = perFrame;
    }
    printf("result %s %.2f\n", decode ? "codec" : "enc", best * 1e6);
  }
}

int main(int argc, char ** argv)
{
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: ffmpeg_g723 STREAM.g723 [SPEECH.raw]\n");
    return 2;
  }
  FILE * file = fopen(argv[1], "rb");
  if (!file) {
    perror(argv[1]);
    return 1;
  }
  static uint8_t data[1 << 20];
  const long size = (long)fread(data, 1, sizeof(data), file);
  fclose(file);
  long frames = 0;
  for (long at = 0; at < size; at += frameBytes[data[at] & 3])
    ++frames;
  for (int postfilter = 1; postfilter >= 0; --postfilter) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
      int passes = 0;
      const double start = Seconds();
      do {
        DecodeAll(data, size, postfilter);
        ++passes;
      } while (Seconds() - start < 0.05);
      const double perFrame = (Seconds() - start) / passes / (double)frames;
      if (perFrame < best)
        best = perFrame;
    }
    printf("result %s %.2f\n", postfilter ? "pf" : "nopf", best * 1e6);
  }
  if (argc == 3)
    BenchEncoder(argv[2]);
  return 0;
}
