// The G.723.1 bitstream and the decoder's entry operations, concealment and
// its mends.
#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/decoder.h"
#include "codec-engine/g723/encoder_state.h"
#include "codec-engine/g723/lsp_tables.h"
#include "codec-engine/g723/g723_streams.h"

#include <gtest/gtest.h>

#include <string.h>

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

} // namespace
