// The G.723.1 bitstream and the decoder's entry operations, concealment and
// its mends.
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/decoder.h"
#include "codec-engine/g723/encoder_state.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/g723_streams.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <vector>

namespace {

using g723_test::Decoder;
using Bytes = std::vector<uint8_t>;

G723FrameParams Active(int32_t rate)
{
  G723FrameParams p = {};
  p.frameType = G723FrameActive;
  p.rate = rate;
  p.lspIndex = 0x123456;
  p.pitchLag[0] = 57;
  p.pitchLag[1] = 140;
  for (int s = 0; s < 4; ++s) {
    p.lagOffset[s] = static_cast<int16_t>(s & 1 ? s : 1);
    p.adaptiveGain[s] = static_cast<int16_t>(20 + s);
    p.fixedGain[s] = static_cast<int16_t>(10 + s);
    p.grid[s] = static_cast<int16_t>(s & 1);
    p.signs[s] = static_cast<int16_t>(rate == G723Rate63 ? 0x15 : 0x9);
    p.positions[s] = rate == G723Rate63 ? (s & 1 ? 142505 : 593774) : 07642;
  }
  p.pulseTrain[0] = rate == G723Rate63 ? 1 : 0;
  return p;
}

Bytes Pack(const G723FrameParams & p)
{
  Bytes bytes(G723MaxFrameBytes);
  bytes.resize(static_cast<size_t>(G723PackFrame(&p, bytes.data())));
  return bytes;
}

bool Same(const G723FrameParams & a, const G723FrameParams & b)
{
  auto same = [](const auto & x, const auto & y) { return memcmp(x, y, sizeof(x)) == 0; };
  return a.badFrame == b.badFrame && a.frameType == b.frameType && a.rate == b.rate && a.lspIndex == b.lspIndex &&
         same(a.pitchLag, b.pitchLag) && same(a.lagOffset, b.lagOffset) && same(a.adaptiveGain, b.adaptiveGain) &&
         same(a.fixedGain, b.fixedGain) && same(a.grid, b.grid) && same(a.pulseTrain, b.pulseTrain) &&
         same(a.signs, b.signs) && same(a.positions, b.positions);
}

G723FrameParams Unpack(const Bytes & bytes)
{
  G723FrameParams p = {};
  G723UnpackFrame(bytes.data(), &p);
  return p;
}

TEST(G723Bitstream, PackedFramesUnpackToTheirParameters)
{
  G723FrameParams sid = {};
  sid.frameType = G723FrameSid;
  sid.lspIndex = 0xABCDEF;
  sid.fixedGain[0] = 63;
  G723FrameParams quiet = {};
  for (const G723FrameParams & p : { Active(G723Rate63), Active(G723Rate53), sid, quiet }) {
    const Bytes bytes = Pack(p);
    ASSERT_EQ(static_cast<size_t>(G723FrameBytes(bytes[0])), bytes.size());
    const G723FrameParams back = Unpack(bytes);
    EXPECT_EQ(0, back.badFrame);
    EXPECT_TRUE(Same(p, back)) << "frame type " << p.frameType << " rate " << p.rate;
  }
  EXPECT_EQ(Bytes({ 3 }), Pack(quiet));
  // Any byte whose two low bits are set is one untransmitted frame.
  const Bytes odd = { 0xFF, 0x12 };
  EXPECT_EQ(1, G723FrameBytes(odd[0]));
  EXPECT_EQ(G723FrameUntransmitted, Unpack(odd).frameType);
  const uint8_t bits[] = { 0xB5, 0x01 };
  int32_t at = 1;
  EXPECT_EQ(0x1Au, G723ReadBits(bits, &at, 5));   // 1 0 1 1 0 from bit 1 upwards
  EXPECT_EQ(6, at);
}

TEST(G723Bitstream, OutOfRangeCodesMarkTheFrameBad)
{
  // Lag codes above 123.
  G723FrameParams p = Active(G723Rate63);
  p.pitchLag[1] = 18 + 124;
  EXPECT_EQ(1, Unpack(Pack(p)).badFrame);
  p.pitchLag[1] = 18 + 123;
  EXPECT_EQ(0, Unpack(Pack(p)).badFrame);
  // Gain 85 x 24 is out of the 85-entry table below lag 58, and its top bit
  // would be the pulse-train flag; from lag 58 on it is valid.
  for (int lag : { 57, 58 }) {
    p = Active(G723Rate63);
    p.pitchLag[0] = static_cast<int16_t>(lag);
    p.pulseTrain[0] = 0;
    p.adaptiveGain[0] = 85;
    p.fixedGain[0] = 0;
    EXPECT_EQ(lag == 57 ? 1 : 0, Unpack(Pack(p)).badFrame) << lag;
  }
  p = Active(G723Rate53);
  p.adaptiveGain[2] = 170;
  EXPECT_EQ(1, Unpack(Pack(p)).badFrame);
}

TEST(G723Decoder, EntryChecksAndInitialisation)
{
  Decoder d(true);
  G723DecoderState * st = d.state();
  int16_t out[240];
  const uint8_t frame[24] = { 3 };
  EXPECT_EQ(G723NullPointer, G723DecodeFrame(nullptr, frame, 0, out));
  EXPECT_EQ(G723NullPointer, G723DecodeFrame(st, nullptr, 0, out));
  EXPECT_EQ(G723NullPointer, G723DecodeFrame(st, frame, 0, nullptr));
  const G723DecoderState before = *st;
  st->head.size = 0;
  EXPECT_EQ(G723BadSize, G723DecodeFrame(st, frame, 0, out));
  st->head.size = before.head.size;
  st->head.tag = 0xECD723;
  EXPECT_EQ(G723BadTag, G723DecodeFrame(st, frame, 0, out));
  st->head.tag = before.head.tag;
  EXPECT_EQ(0, memcmp(&before, st, sizeof(before)));

  // Initialising again gives the same record, the scratch still attached.
  ASSERT_EQ(0, G723DecodeFrame(st, frame, 0, out));
  ASSERT_EQ(0, G723DecoderInit(st, G723DecoderPostfilter));
  EXPECT_EQ(0, memcmp(&before, st, sizeof(before)));
  EXPECT_EQ(st->scratchStart, st->scratchCurrent);
  EXPECT_EQ(G723ScratchBytes, st->scratchEnd - st->scratchStart);
  G723SetFlags(&st->head, 0);
  EXPECT_EQ(0, st->head.flags);
  int32_t size = 0;
  EXPECT_EQ(G723NullPointer, G723GetScratchSize(nullptr));
  EXPECT_EQ(0, G723GetDecoderStateSize(&size));
  EXPECT_EQ(static_cast<int32_t>(sizeof(G723DecoderState)), st->head.size);
}

TEST(G723Decoder, LostFramesAreConcealedThenMuted)
{
  Decoder d(false);
  std::vector<int16_t> out;
  // A loss as the very first frame: the previous frame counts as speech.
  d.Frame({}, out);
  EXPECT_EQ(1, d.state()->erasureCount);
  for (int i = 0; i < 4; ++i)
    d.Frame(Pack(Active(i & 1)), out);
  EXPECT_EQ(0, d.state()->erasureCount);
  for (int i = 1; i <= 4; ++i) {
    d.Frame({}, out);
    EXPECT_EQ(i < 3 ? i : 3, d.state()->erasureCount);
  }
  // From the third loss on the excitation is silent: only the synthesis
  // filter's ringing remains.
  for (int16_t v : d.state()->excitation)
    ASSERT_EQ(0, v);
  d.Frame(Pack(Active(G723Rate63)), out);
  EXPECT_EQ(0, d.state()->erasureCount);
  // A loss during silence is more comfort noise, not concealment.
  G723FrameParams sid = {};
  sid.frameType = G723FrameSid;
  sid.fixedGain[0] = 40;
  d.Frame(Pack(sid), out);
  d.Frame({}, out);
  EXPECT_EQ(0, d.state()->erasureCount);
  EXPECT_EQ(G723FrameUntransmitted, d.state()->prevFrameType);
}

// 5.3 kbit/s pulses of tracks 2 and 3 at position code 7 on grid 1 land on
// 61 and 63, past the subframe: they are dropped, so their signs change
// nothing.
TEST(G723Decoder, PulsesPastTheSubframeAreDropped)
{
  G723FrameParams p = Active(G723Rate53);
  for (int s = 0; s < 4; ++s) {
    p.grid[s] = 1;
    p.positions[s] = 07700 | (s + 1);
  }
  std::vector<int16_t> first, second;
  Decoder a(true), b(true);
  a.Frame(Pack(p), first);
  for (int s = 0; s < 4; ++s)
    p.signs[s] ^= 0xC;
  b.Frame(Pack(p), second);
  EXPECT_EQ(first, second);
}

// The encoder's record: start values, its detector behind it, and a second
// initialisation that changes nothing, the scratch area still attached.
TEST(G723EncoderRecord, InitialisesWithItsDetector)
{
  int32_t size = 0;
  ASSERT_EQ(0, G723GetEncoderStateSize(&size));
  EXPECT_EQ(static_cast<int32_t>(sizeof(G723EncoderState) + sizeof(G723VadState)), size);
  std::vector<uint64_t> memory(static_cast<size_t>(size) / 8 + 1), scratch(G723ScratchBytes / 8 + 1);
  auto * st = reinterpret_cast<G723EncoderState *>(memory.data());
  EXPECT_EQ(G723NullPointer, G723EncoderAttachScratch(st, nullptr));
  EXPECT_EQ(G723NullPointer, G723EncoderInit(nullptr, 0));
  ASSERT_EQ(0, G723EncoderAttachScratch(st, scratch.data()));
  ASSERT_EQ(0, G723EncoderInit(st, G723EncoderVad | G723EncoderHighPass));
  const std::vector<uint64_t> first = memory;
  ASSERT_EQ(0, G723EncoderInit(st, G723EncoderVad | G723EncoderHighPass));
  EXPECT_EQ(first, memory);
  EXPECT_EQ(reinterpret_cast<uint8_t *>(scratch.data()), st->scratchStart);
  EXPECT_EQ(G723EncoderTag, st->head.tag);
  EXPECT_EQ(size, st->head.size);
  EXPECT_EQ(8192, st->unitImpulse[0]);
  EXPECT_EQ(0, st->unitImpulse[1]);
  EXPECT_EQ(60, st->pitchLags[1]);
  EXPECT_EQ(G723LspMeanVector[9], st->prevLsp[9]);
  EXPECT_EQ(120, st->acelpBudget);
  EXPECT_EQ(40, st->acfShifts[3]);
  EXPECT_EQ(4, st->tamingErrors[4]);
  ASSERT_EQ(reinterpret_cast<G723VadState *>(st + 1), st->vad);
  EXPECT_EQ(1024, st->vad->noiseLevel);
  EXPECT_EQ(3, st->vad->hangover);
  EXPECT_EQ(1, st->vad->pitchLags[0]);
  G723SetFlags(&st->head, 0);
  EXPECT_EQ(0, st->head.flags);
  // A decoder refuses the encoder's record.
  int16_t out[240];
  const uint8_t frame[1] = { 3 };
  EXPECT_EQ(G723BadTag, G723DecodeFrame(reinterpret_cast<G723DecoderState *>(st), frame, 0, out));
}

// The frame decoder's steps by name.
TEST(G723DecoderSteps, FixedCodebookVectorFromItsCodes)
{
  // 5.3 kbit/s: four pulses on grid 0, track i at 8 * code + 2 i; the
  // sharpening lag 18 + 140 is past the subframe, so none is added.
  G723FrameParams p = Active(G723Rate53);
  p.grid[2] = 0;
  p.positions[2] = (1 << 0) | (2 << 3) | (3 << 6) | (4 << 9);
  p.signs[2] = 0x5;
  p.adaptiveGain[2] = 0;
  int16_t vec[60];
  G723FixedCodebookDecode(&p, 2, vec);
  const int16_t a = G723PulseGainTable[p.fixedGain[2]];
  int16_t expected[60] = {};
  expected[8] = a;
  expected[18] = static_cast<int16_t>(-a);
  expected[28] = a;
  expected[38] = static_cast<int16_t>(-a);
  EXPECT_EQ(0, memcmp(expected, vec, sizeof(vec)));

  // 6.3 kbit/s, code 0: the pulses take the first positions of the grid;
  // subframe 1 has five of them, signs from the top bit down.
  G723FrameParams q = Active(G723Rate63);
  q.positions[1] = 0;
  q.grid[1] = 1;
  q.signs[1] = 0x10;
  q.pulseTrain[1] = 0;
  G723FixedCodebookDecode(&q, 1, vec);
  const int16_t b = G723PulseGainTable[q.fixedGain[1]];
  for (int n = 0; n < 60; ++n) {
    const int16_t want = n & 1 && n < 10 ? (n == 1 ? static_cast<int16_t>(-b) : b) : 0;
    EXPECT_EQ(want, vec[n]) << n;
  }
  // An out-of-range position code leaves the vector empty.
  q.positions[1] = -1;
  G723FixedCodebookDecode(&q, 1, vec);
  for (int16_t v : vec)
    EXPECT_EQ(0, v);
}

TEST(G723DecoderSteps, ErasureInfoFindsThePeriodThenRegenerates)
{
  Decoder d(false);
  G723DecoderState * st = d.state();
  // A pulse every 50 samples: the correlation near lag 50 picks 50.
  int16_t exc[G723ExcitationLength] = {};
  for (int n = 5; n < G723ExcitationLength; n += 50)
    exc[n] = 1000;
  G723ErasureInfo(st, exc, 52);
  EXPECT_EQ(50, st->interpolationIndex);
  EXPECT_GT(st->sidGain, 0);
  // Rescaled in place to its peak.
  EXPECT_GT(exc[355], 1000);

  // Voiced: three quarters of the last period, repeated.
  int16_t out[G723FrameLength];
  int16_t history[G723ExcitationLength];
  memcpy(history, exc, sizeof(history));
  G723RegenerateErased(st, exc, out);
  for (int i = 0; i < G723FrameLength; ++i)
    ASSERT_EQ(static_cast<int16_t>((history[G723PitchMax - 50 + i % 50] * 3) >> 2), out[i]) << i;
  EXPECT_EQ(0, memcmp(out, exc + G723PitchMax, sizeof(out)));

  // Noise without a period: no lag kept; regeneration is seeded noise and
  // the history before it is cleared.
  int16_t flat[G723ExcitationLength] = {};
  G723ErasureInfo(st, flat, 60);
  EXPECT_EQ(0, st->interpolationIndex);
  st->interpolationGain = 1000;
  st->erasureSeed = 7;
  G723RegenerateErased(st, exc, out);
  int16_t seed = 7;
  for (int i = 0; i < G723FrameLength; ++i) {
    seed = static_cast<int16_t>(seed * 521 + 259);
    ASSERT_EQ(static_cast<int16_t>((1000 * seed) >> 15), out[i]) << i;
  }
  for (int n = 0; n < G723PitchMax; ++n)
    ASSERT_EQ(0, exc[n]);
}

TEST(G723DecoderSteps, ComfortNoiseTakesTheSidGain)
{
  Decoder d(false);
  G723DecoderState * st = d.state();
  G723FrameParams sid = {};
  sid.frameType = G723FrameSid;
  sid.rate = G723Rate63;
  sid.fixedGain[0] = 40;
  st->prevFrameType = G723FrameActive;
  int16_t exc[G723ExcitationLength] = {};
  int16_t lpc[4][G723LpcSetSize];
  G723CngDecode(st, &sid, exc, lpc);
  EXPECT_EQ(G723DecodeSidGain(40), st->sidGain);
  EXPECT_EQ(st->sidGain, st->noiseGain);
  EXPECT_EQ(0, memcmp(st->sidLsp, st->prevLsp, sizeof(st->prevLsp)));
  int energy = 0;
  for (int n = 0; n < G723FrameLength; ++n)
    energy |= exc[G723PitchMax + n];
  EXPECT_NE(0, energy);
}

TEST(G723DecoderSteps, FormantPostfilterOfSilenceIsSilent)
{
  Decoder d(true);
  G723DecoderState * st = d.state();
  int16_t sub[60] = {};
  int16_t lpc[G723LpcOrder] = { 4096, -2048, 1024 };
  G723FormantPostfilter(st, sub, lpc);
  for (int16_t v : sub)
    EXPECT_EQ(0, v);
  // A tone passes, changed but not silenced.
  for (int n = 0; n < 60; ++n)
    sub[n] = static_cast<int16_t>(n % 8 < 4 ? 3000 : -3000);
  G723FormantPostfilter(st, sub, lpc);
  int peak = 0;
  for (int16_t v : sub)
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 100);
}

} // namespace
