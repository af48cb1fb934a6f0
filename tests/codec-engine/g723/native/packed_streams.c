/* Streams for the G.723.1 peer comparison, written with the engine's own
 * packer (G723PackFrame, built natively): packed_streams OUTDIR writes
 * OUTDIR/NAME.g723 for every stream below. Parameters come from a fixed
 * seed, so every run writes the same bytes. */
#include "codec-engine/g723/bitstream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint32_t seed = 20261213;

static int32_t Random(int32_t limit)
{
  seed = seed * 1103515245u + 12345u;
  return (int32_t)((seed >> 8) % (uint32_t)limit);
}

static const int32_t positionCodes[4] = { 593775, 142506, 593775, 142506 };

/* A valid active frame of the given rate with random parameters. */
static G723FrameParams Active(int32_t rate)
{
  G723FrameParams p;
  memset(&p, 0, sizeof(p));
  p.frameType = G723FrameActive;
  p.rate = rate;
  p.lspIndex = Random(1 << 24);
  for (int half = 0; half < 2; ++half) {
    p.pitchLag[half] = (int16_t)(18 + Random(124));
    p.lagOffset[2 * half] = 1;
    p.lagOffset[2 * half + 1] = (int16_t)Random(4);
  }
  for (int s = 0; s < 4; ++s) {
    const int small = rate == G723Rate63 && p.pitchLag[s >> 1] < 58;
    p.adaptiveGain[s] = (int16_t)Random(small ? 85 : 170);
    p.fixedGain[s] = (int16_t)Random(24);
    p.grid[s] = (int16_t)Random(2);
    p.pulseTrain[s] = (int16_t)(small ? Random(2) : 0);
    p.signs[s] = (int16_t)Random(rate == G723Rate63 ? (s & 1 ? 32 : 64) : 16);
    p.positions[s] = rate == G723Rate63 ? Random(positionCodes[s]) : Random(4096);
  }
  return p;
}

static G723FrameParams Sid(int32_t gain)
{
  G723FrameParams p;
  memset(&p, 0, sizeof(p));
  p.frameType = G723FrameSid;
  p.lspIndex = Random(1 << 24);
  p.fixedGain[0] = (int16_t)gain;
  return p;
}

static G723FrameParams Untransmitted(void)
{
  G723FrameParams p;
  memset(&p, 0, sizeof(p));
  p.frameType = G723FrameUntransmitted;
  return p;
}

static FILE * stream;

static void Put(const G723FrameParams * p)
{
  uint8_t bytes[G723MaxFrameBytes];
  fwrite(bytes, 1, (size_t)G723PackFrame(p, bytes), stream);
}

/* Bytes set directly: codes the packer never writes from valid fields. */
static void PutForbidden(int kind)
{
  G723FrameParams p = Active(G723Rate63);
  uint8_t bytes[G723MaxFrameBytes];
  G723PackFrame(&p, bytes);
  if (kind == 0) {
    bytes[3] |= 0xFC;             /* lag code of half-frame 0 above 123 */
    bytes[4] |= 0x01;
  } else {
    /* Half-frame 0 below 58 and the first gain code 85 x 24: out of the
     * 85-entry table. */
    p.pitchLag[0] = 57;
    p.adaptiveGain[0] = 0;
    p.fixedGain[0] = 0;
    p.pulseTrain[0] = 0;
    G723PackFrame(&p, bytes);
    const uint32_t code = 85 * 24;
    bytes[5] = (uint8_t)((bytes[5] & 0x0F) | ((code & 0x0F) << 4));
    bytes[6] = (uint8_t)(code >> 4);
  }
  fwrite(bytes, 1, 24, stream);
}

static void Open(const char * dir, const char * name)
{
  char path[4096];
  snprintf(path, sizeof(path), "%s/%s.g723", dir, name);
  stream = fopen(path, "wb");
  if (!stream) {
    perror(path);
    exit(1);
  }
}

int main(int argc, char ** argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: packed_streams OUTDIR\n");
    return 2;
  }
  const char * dir = argv[1];

  /* Every LSP band index, each band running through all 256 codes. */
  Open(dir, "lsp");
  for (int i = 0; i < 256; ++i) {
    G723FrameParams p = Active(i & 1);
    p.lspIndex = (i << 16) | (((i * 7) & 255) << 8) | ((i * 13) & 255);
    Put(&p);
  }
  fclose(stream);

  /* 6.3 kbit/s: both gain tables, every fixed gain, both grids, pulse
   * trains, the extreme position codes. */
  Open(dir, "rate63");
  for (int i = 0; i < 340; ++i) {
    G723FrameParams p = Active(G723Rate63);
    p.pitchLag[0] = (int16_t)(i % 2 ? 18 + i % 40 : 58 + i % 84);
    for (int s = 0; s < 2; ++s) {
      const int small = p.pitchLag[0] < 58;
      p.adaptiveGain[s] = (int16_t)(small ? i % 85 : i % 170);
      p.pulseTrain[s] = (int16_t)(small ? (i >> 1) & 1 : 0);
    }
    p.fixedGain[2] = (int16_t)(i % 24);
    p.positions[3] = i % 3 == 0 ? 0 : i % 3 == 1 ? positionCodes[3] - 1 : p.positions[3];
    p.positions[0] = i % 5 == 0 ? positionCodes[0] - 1 : p.positions[0];
    Put(&p);
  }
  fclose(stream);

  /* 5.3 kbit/s: every adaptive gain (sharpening), pulses on the last
   * positions of every track, both grids. */
  Open(dir, "rate53");
  for (int i = 0; i < 340; ++i) {
    G723FrameParams p = Active(G723Rate53);
    p.adaptiveGain[i & 3] = (int16_t)(i % 170);
    if (i % 4 == 0)
      p.positions[1] = 07777;
    Put(&p);
  }
  fclose(stream);

  /* Comfort noise: every SID gain, SID and untransmitted frames after
   * speech and after each other, transitions at both rates. */
  Open(dir, "silence");
  for (int gain = 0; gain < 64; ++gain) {
    G723FrameParams p = Active(gain & 1);
    Put(&p);
    p = Sid(gain);
    Put(&p);
    for (int i = 0; i < gain % 4; ++i) {
      p = Untransmitted();
      Put(&p);
    }
    if (gain % 5 == 0) {
      p = Sid(63 - gain);
      Put(&p);
    }
  }
  fclose(stream);

  /* An untransmitted frame right after speech: its SID frame was lost. */
  Open(dir, "lostsid");
  for (int i = 0; i < 4; ++i) {
    G723FrameParams p = Active(G723Rate63);
    Put(&p);
  }
  for (int i = 0; i < 3; ++i) {
    G723FrameParams p = Untransmitted();
    Put(&p);
  }
  fclose(stream);

  /* A third lost frame in a row: the decoder mutes. */
  Open(dir, "mute");
  for (int i = 0; i < 3; ++i) {
    G723FrameParams p = Active(G723Rate63);
    Put(&p);
  }
  for (int i = 0; i < 4; ++i)
    PutForbidden(i & 1);
  fclose(stream);

  /* Forbidden codes, alone and in pairs after speech: the decoder conceals
   * them as lost frames. */
  Open(dir, "lost");
  for (int run = 0; run < 40; ++run) {
    for (int i = 0; i < 3; ++i) {
      G723FrameParams p = Active(run & 1);
      Put(&p);
    }
    for (int i = 0; i <= run % 2; ++i)
      PutForbidden((run + i) & 1);
    if (run % 7 == 0) {
      G723FrameParams p = Sid(run);
      Put(&p);
      PutForbidden(0);
    }
  }
  fclose(stream);
  return 0;
}
