/*
 * Exercises the G.729 coder through its public C calls: record sizing and initialisation per kind,
 * argument checks on the frame calls, field packing and bit reading, pitch-lag decoding, the SID
 * gain and comfort-noise helpers, and whole-corpus encode and decode runs. The Coder helper builds
 * a record in the order a caller must follow: query the size, allocate, attach the scratch bank,
 * then init. Every frame-level test relies on that order. The corpus tests read PCM from the peer
 * directory and use the harness's Encode, Decode and ForEachSlot to compare slots and repeated
 * runs.
 */
#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/encoder.h"
#include "codec-engine/g729/g729_streams.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace g729_test;

namespace {

// A record of a kind with its scratch bank attached and initialised.
template <class Record>
struct Coder
{
  // memory holds the record as 64-bit words, so the cast to Record gets at least 8-byte alignment.
  // scratch is the bank attached to that record.
  std::vector<uint64_t> memory, scratch;
  Record * state;
  explicit Coder(int32_t kind)
  {
    int32_t size = 0;
    if constexpr (std::is_same_v<Record, G729EncoderState>)
      G729GetEncoderStateSize(kind, &size);
    else
      G729GetDecoderStateSize(kind, &size);
    // Rounds the byte size up to whole words; for example, 13 bytes gives 2 words (16 bytes). The
    // 0xA5 fill stays in any byte that init leaves alone, so tests can tell which bytes init
    // wrote.
    memory.assign((size + 7) / 8, 0xA5A5A5A5A5A5A5A5ull);
    scratch.assign(G729ScratchBytes / 8, 0);
    state = reinterpret_cast<Record *>(memory.data());
    // The bank must be attached before init; InitTwiceKeepsTheBankAndGivesTheSameRecord checks
    // that a later init keeps this pointer.
    EXPECT_EQ(G729AttachScratch(state, scratch.data()), 0);
    if constexpr (std::is_same_v<Record, G729EncoderState>)
      EXPECT_EQ(G729EncoderInit(state, kind, 0), 0);
    else
      EXPECT_EQ(G729DecoderInit(state, kind), 0);
  }
};

// Loads the shared speech corpus; callers assert that it is non-empty or long enough.
std::vector<int16_t> Speech()
{
  return ReadPcm(PeerDir() + "/speech.raw");
}

} // namespace

// Size queries refuse kinds outside 0..4 without writing their output. All encoder kinds share one
// size, and the decoder records of kinds 1 and 4 differ by exactly the postfilter bytes.
TEST(G729CoderState, SizesKindsAndScratch)
{
  int32_t size = -1, size4 = 0;
  for (int32_t kind : { -1, 5 }) {
    EXPECT_EQ(G729GetEncoderStateSize(kind, &size), G729BadKindOrTag);
    EXPECT_EQ(G729GetDecoderStateSize(kind, &size), G729BadKindOrTag);
    // size was -1 before the refused calls, so still being -1 shows that neither query wrote it.
    EXPECT_EQ(size, -1);
  }
  EXPECT_EQ(G729GetDecoderStateSize(1, &size), 0);
  EXPECT_EQ(G729GetDecoderStateSize(4, &size4), 0);
  EXPECT_EQ(size4 - size, G729PostfilterStateBytes);
  int32_t encoderSizes[5];
  for (int32_t kind = 0; kind < 5; ++kind)
    EXPECT_EQ(G729GetEncoderStateSize(kind, &encoderSizes[kind]), 0);
  for (int32_t kind = 1; kind < 5; ++kind)
    EXPECT_EQ(encoderSizes[kind], encoderSizes[0]);
  EXPECT_EQ(G729GetScratchSize(&size), 0);
  EXPECT_EQ(size, 14376);
  EXPECT_EQ(G729GetScratchSize(nullptr), G729NullPointer);
  // Any non-null pointer serves as the bank here, since only the null record is under test.
  EXPECT_EQ(G729AttachScratch(nullptr, &size), G729NullPointer);
  EXPECT_EQ(G729EncoderInit(nullptr, 1, 0), G729NullPointer);
  EXPECT_EQ(G729DecoderInit(nullptr, 1), G729NullPointer);
  // Every kind decodes; a bad kind is refused with nothing written.
  std::vector<uint64_t> record(size4 / 8 + 1, 0x5A5A5A5A5A5A5A5Aull);
  // The buffer is size4 / 8 + 1 words, room for the kind-4 record. The 0x5A fill and this copy
  // make any write by a refused init visible.
  const std::vector<uint64_t> untouched = record;
  for (int32_t kind : { -1, 5 })
    EXPECT_EQ(G729DecoderInit(reinterpret_cast<G729DecoderState *>(record.data()), kind), G729BadKindOrTag) << kind;
  EXPECT_EQ(record, untouched);
  int32_t size1 = 0;
  EXPECT_EQ(G729GetDecoderStateSize(1, &size1), 0);
  for (int32_t kind : { 0, 1, 2, 3, 4 }) {
    EXPECT_EQ(G729DecoderInit(reinterpret_cast<G729DecoderState *>(record.data()), kind), 0) << kind;
    // Init stamps the record's size field: kind 1 gets the smaller size, and kinds 0, 2, 3 and 4
    // get the kind-4 size.
    EXPECT_EQ(reinterpret_cast<G729DecoderState *>(record.data())->size, kind == 1 ? size1 : size4) << kind;
  }
}

// The full kinds clear the backward window's running sums at the end of
// the record; kind 1 leaves them as they were.
TEST(G729CoderState, FullKindsClearTheBackwardWindowSums)
{
  for (int32_t kind : { 1, 4 }) {
    Coder<G729EncoderState> e(kind);
    // The running sums are read as 31 floats starting at hybridWindow.
    const float * sums = static_cast<const float *>(e.state->hybridWindow);
    const uint8_t * end = reinterpret_cast<const uint8_t *>(e.memory.data()) + e.state->size;
    // Guards the reads below against running past the bytes the record reports as its own.
    ASSERT_LE(reinterpret_cast<const uint8_t *>(sums + 31), end);
    for (int k = 0; k < 31; ++k) {
      // Builds a float whose bits match the Coder's 0xA5 fill; memcmp compares kind 1's sums bit
      // for bit against that untouched pattern.
      float fill;
      const uint64_t pattern = 0xA5A5A5A5A5A5A5A5ull;
      memcpy(&fill, &pattern, sizeof fill);
      if (kind == 1) {
        EXPECT_EQ(memcmp(&sums[k], &fill, sizeof fill), 0) << k;
      } else {
        EXPECT_EQ(sums[k], 0.0f) << k;
      }
    }
  }
}

// A second init on a live record writes the same bytes it wrote the first time and keeps the
// attached bank.
TEST(G729CoderState, InitTwiceKeepsTheBankAndGivesTheSameRecord)
{
  Coder<G729EncoderState> a(1);
  std::vector<uint64_t> once = a.memory;
  EXPECT_EQ(G729EncoderInit(a.state, 1, 0), 0);
  EXPECT_EQ(a.memory, once);
  EXPECT_EQ(a.state->scratch.start, reinterpret_cast<uint8_t *>(a.scratch.data()));
  EXPECT_EQ(a.state->scratch.end - a.state->scratch.start, G729ScratchBytes);
  EXPECT_EQ(a.state->tag, G729EncoderTag);
  // Exact float compares, because init must store these constants bit for bit.
  EXPECT_EQ(a.state->prevLsp[0], 0.9595f);
  EXPECT_EQ(a.state->lsfMemory[39], 2.855993f);
  EXPECT_EQ(a.state->noiseSeed, 11111);
  Coder<G729DecoderState> d(1);
  once = d.memory;
  EXPECT_EQ(G729DecoderInit(d.state, 1), 0);
  EXPECT_EQ(d.memory, once);
  EXPECT_EQ(d.state->prevLag, 60);
  EXPECT_EQ(d.state->sidGain, 0.502f);
  // A VAD value of 2 is refused, and the code reported is G729NullPointer.
  EXPECT_EQ(G729EncoderSetVad(a.state, 2), G729NullPointer);
  EXPECT_EQ(G729EncoderSetVad(a.state, 1), 0);
  EXPECT_EQ(a.state->vad, 1);
}

TEST(G729CoderState, FrameCallsCheckInOrderAndTouchNothing)
{
  Coder<G729EncoderState> e(1);
  int16_t pcm[80] = {};
  uint8_t out[10];
  // 77 is a sentinel; it is checked again later to show that refused calls never write the type.
  int32_t type = 77;
  EXPECT_EQ(G729EncodeFrame(nullptr, pcm, out, 1, &type), G729NullPointer);
  EXPECT_EQ(G729EncodeFrame(e.state, nullptr, out, 1, &type), G729NullPointer);
  EXPECT_EQ(G729EncodeFrame(e.state, pcm, nullptr, 1, &type), G729NullPointer);
  EXPECT_EQ(G729EncodeFrame(e.state, pcm, out, 4, &type), G729BadKindOrTag);
  EXPECT_EQ(G729EncodeFrame(e.state, pcm, out, -1, &type), G729BadKindOrTag);
  // Modes outside 0..3 on a full record, and the 11.8 kbit/s mode on a
  // kind-1 record (no backward analysis), are refused without writing
  // anything.
  {
    Coder<G729EncoderState> full(4);
    const std::vector<uint64_t> record = full.memory, reduced = e.memory;
    uint8_t bytes[15];
    memset(bytes, 0x77, sizeof bytes);
    // 0x7FFFFFFF probes the top of the int range.
    for (int32_t mode : { 4, -1, 5, 0x7FFFFFFF }) {
      EXPECT_EQ(G729EncodeFrame(full.state, pcm, bytes, mode, &type), G729BadKindOrTag) << mode;
      EXPECT_EQ(full.memory, record);
    }
    EXPECT_EQ(G729EncodeFrame(e.state, pcm, bytes, 3, &type), G729BadKindOrTag);
    EXPECT_EQ(e.memory, reduced);
    EXPECT_EQ(type, 77);
    for (uint8_t b : bytes)
      EXPECT_EQ(b, 0x77);
    // The scratch cursor still sits at the start of the bank after the refused calls.
    EXPECT_EQ(full.state->scratch.cursor, full.state->scratch.start);
  }
  const std::vector<uint64_t> before = e.memory;
  // Flipping one tag bit makes the record unrecognised; the bit is flipped back before the next
  // check.
  e.state->tag ^= 1;
  EXPECT_EQ(G729EncodeFrame(e.state, pcm, out, 1, &type), G729BadKindOrTag);
  e.state->tag ^= 1;
  const int32_t size = e.state->size;
  // A zero size field is reported as G729BadSize rather than as a tag error.
  e.state->size = 0;
  EXPECT_EQ(G729EncodeFrame(e.state, pcm, out, 1, &type), G729BadSize);
  e.state->size = size;
  EXPECT_EQ(e.memory, before);
  EXPECT_EQ(type, 77);
  // With tag and size restored, mode 1 encodes and reports a speech frame. Afterwards the scratch
  // cursor is back at the start of the bank.
  EXPECT_EQ(G729EncodeFrame(e.state, pcm, out, 1, &type), 0);
  EXPECT_EQ(type, G729FrameSpeech);
  EXPECT_EQ(e.state->scratch.cursor, e.state->scratch.start);

  Coder<G729DecoderState> d(1);
  int16_t speech[80];
  // The 1234 fill shows whether a refused decode wrote any sample.
  std::fill(speech, speech + 80, 1234);
  const std::vector<uint64_t> decoderBefore = d.memory;
  EXPECT_EQ(G729DecodeFrame(nullptr, out, 3, speech), G729NullPointer);
  EXPECT_EQ(G729DecodeFrame(d.state, nullptr, 3, speech), G729NullPointer);
  EXPECT_EQ(G729DecodeFrame(d.state, out, 3, nullptr), G729NullPointer);
  // Frame types of the other rates on the reduced-complexity decoder.
  EXPECT_EQ(G729DecodeFrame(d.state, out, 2, speech), G729BadKindOrTag);
  EXPECT_EQ(G729DecodeFrame(d.state, out, 4, speech), G729BadKindOrTag);
  // Tag 0 is not the decoder tag, so even the otherwise valid type 3 is refused.
  d.state->tag = 0;
  EXPECT_EQ(G729DecodeFrame(d.state, out, 3, speech), G729BadKindOrTag);
  d.state->tag = G729DecoderTag;
  EXPECT_EQ(d.memory, decoderBefore);
  EXPECT_EQ(speech[0], 1234);
  // Types outside -1..4 decode as erased frames, reading nothing.
  Coder<G729DecoderState> erased(1);
  int16_t a[80], b[80];
  // Every call on d so far was refused, so d still matches a fresh record. Type 9 on d and type -1
  // on a new record must therefore give identical output.
  EXPECT_EQ(G729DecodeFrame(d.state, out, 9, a), 0);
  EXPECT_EQ(G729DecodeFrame(erased.state, out, -1, b), 0);
  EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
}

// Checks frame sizes per type and the mode-to-rate mapping. Each field is round-tripped at 0, at
// its maximum and at 1, with the other fields set the opposite way.
TEST(G729Bitstream, EveryFieldAtItsExtremesReadsBack)
{
  EXPECT_EQ(G729FrameBytes(-1), 0);
  EXPECT_EQ(G729FrameBytes(0), 0);
  EXPECT_EQ(G729FrameBytes(1), 2);
  EXPECT_EQ(G729FrameBytes(2), 8);
  EXPECT_EQ(G729FrameBytes(3), 10);
  EXPECT_EQ(G729FrameBytes(4), 15);
  EXPECT_EQ(G729FrameBytes(5), -1);
  EXPECT_EQ(G729ModeRateIndex(0), 1);
  EXPECT_EQ(G729ModeRateIndex(1), 1);
  EXPECT_EQ(G729ModeRateIndex(2), 0);
  EXPECT_EQ(G729ModeRateIndex(3), 2);
  EXPECT_EQ(G729ModeRateIndex(4), -1);
  struct Layout
  {
    int32_t type, count;
    const int32_t * widths;
    int32_t bits;
    int32_t modeBits;   // field 0 of 11.8 kbit/s frames, kept fixed; -1 elsewhere
  };
  // The four 11.8 kbit/s entries cover the forward layout and the backward layout with field 0 set
  // to 3, 1 and 2.
  const Layout layouts[] = { { 1, G729SidFields, G729SidFieldBits, 15, -1 },
                             { 2, G729LowRateFields, G729LowRateFieldBits, 64, -1 },
                             { 3, G729SpeechFields, G729SpeechFieldBits, 80, -1 },
                             { 4, G729HighRateForwardFields, G729HighRateForwardFieldBits, 118, 0 },
                             { 4, G729HighRateBackwardFields, G729HighRateBackwardFieldBits, 118, 3 },
                             { 4, G729HighRateBackwardFields, G729HighRateBackwardFieldBits, 118, 1 },
                             { 4, G729HighRateBackwardFields, G729HighRateBackwardFieldBits, 118, 2 } };
  for (const Layout & l : layouts) {
    int total = 0;
    for (int i = 0; i < l.count; ++i)
      total += l.widths[i];
    // The widths must add up to the frame's bit count, for example 15 for SID frames.
    EXPECT_EQ(total, l.bits);
    // When field 0 is fixed, the sweep starts at field 1 and field 0 is overwritten after the
    // fill.
    const int first = l.modeBits < 0 ? 0 : 1;
    for (int field = first; field < l.count; ++field) {
      for (int extreme : { 0, 1, 2 }) {
        std::vector<int32_t> fields(l.count, 0);
        const int32_t top = (1 << l.widths[field]) - 1;
        // extreme 0 sets the field to 0 and every other field to its maximum. extreme 1 sets the
        // field to its maximum and the rest to 0. extreme 2 sets the field to 1 and the rest to 0.
        // A 3-bit field has top (1 << 3) - 1 = 7.
        fields[field] = extreme == 0 ? 0 : extreme == 1 ? top : 1;
        for (int other = first; other < l.count; ++other)
          if (other != field)
            fields[other] = extreme == 0 ? (1 << l.widths[other]) - 1 : 0;
        if (l.modeBits >= 0)
          fields[0] = l.modeBits;
        uint8_t bytes[15];
        // The 0xFF fill lets the spare-bit check catch any bit that packing leaves unwritten.
        memset(bytes, 0xFF, sizeof bytes);
        EXPECT_EQ(G729PackFrame(l.type, fields.data(), bytes), G729FrameBytes(l.type));
        // The -1 fill exposes any field that unpacking did not write.
        std::vector<int32_t> back(l.count, -1);
        EXPECT_EQ(G729UnpackFrame(l.type, bytes, back.data()), l.count);
        EXPECT_EQ(back, fields) << "type " << l.type << " field " << field;
        // The bits after the last field stay zero.
        const int32_t spare = 8 * G729FrameBytes(l.type) - l.bits;
        // An SID frame has 8 * 2 - 15 = 1 spare bit (mask 1). The 11.8 kbit/s frames have 8 * 15 -
        // 118 = 2 spare bits (mask 3). Types 2 and 3 fill their bytes exactly (mask 0).
        EXPECT_EQ(bytes[G729FrameBytes(l.type) - 1] & ((1 << spare) - 1), 0) << "type " << l.type;
      }
    }
  }
  // Bits are read most significant first: 0xA5 is 10100101, so the first three bits give 101 = 5.
  const uint8_t bits[2] = { 0xA5, 0x3C };
  const uint8_t * cursor = bits;
  int32_t bit = 0;
  EXPECT_EQ(G729ReadBits(&cursor, &bit, 3), 5u);
  EXPECT_EQ(G729ReadBits(&cursor, &bit, 7), 0x14u);   // 00101 then 00
  // Ten bits have been consumed: all of the first byte plus two bits of the second.
  EXPECT_EQ(cursor, bits + 1);
  EXPECT_EQ(bit, 2);
}

TEST(G729Bitstream, ParityAndLagIndices)
{
  EXPECT_EQ(G729PitchParity(0), 1);
  EXPECT_EQ(G729PitchParity(3), 1);     // bits 0 and 1 do not count
  EXPECT_EQ(G729PitchParity(4), 0);
  EXPECT_EQ(G729PitchParity(0xFC), 1);  // six ones
  // stored and storedFraction carry state from call to call. lag and fraction start at values that
  // the decodes below overwrite.
  int32_t stored = 60, storedFraction = 7, lag = 0, fraction = 9;
  G729DecodePitchLag(196, &stored, &lag, &fraction, &storedFraction, 0, 0, G729RateSpeech);   // 84 2/3: lag 85, -1
  EXPECT_EQ(lag, 85);
  EXPECT_EQ(fraction, -1);
  EXPECT_EQ(storedFraction, -1);
  G729DecodePitchLag(197, &stored, &lag, &fraction, &storedFraction, 0, 0, G729RateSpeech);
  EXPECT_EQ(lag, 85);
  EXPECT_EQ(fraction, 0);
  // Index 0 gives the smallest lag, 19, with fraction 1.
  G729DecodePitchLag(0, &stored, &lag, &fraction, &storedFraction, 0, 0, G729RateSpeech);
  EXPECT_EQ(lag, 19);
  EXPECT_EQ(fraction, 1);
  stored = 143;
  G729DecodePitchLag(31, &stored, &lag, &fraction, &storedFraction, 1, 0, G729RateSpeech);   // t_min 134
  EXPECT_EQ(lag, 144);
  stored = 142;
  // A bad frame outputs the stored lag with fraction 0, then raises the stored lag by one, from
  // 142 to 143.
  G729DecodePitchLag(5, &stored, &lag, &fraction, &storedFraction, 0, 1, G729RateSpeech);   // bad: the stored lag, then one more
  EXPECT_EQ(lag, 142);
  EXPECT_EQ(fraction, 0);
  EXPECT_EQ(stored, 143);
  // A second bad frame leaves the stored lag at 143 rather than raising it to 144.
  G729DecodePitchLag(5, &stored, &lag, &fraction, &storedFraction, 1, 1, G729RateSpeech);
  EXPECT_EQ(stored, 143);
}

TEST(G729CoderSteps, SidGainAndNoise)
{
  float db = 0;
  // A small gain gives index 0 at -12 dB. A gain of 10^6.6 gives the top index, 31, at 66 dB.
  EXPECT_EQ(G729QuantizeSidGain(0.1f, &db), 0);
  EXPECT_EQ(db, -12.0f);
  EXPECT_EQ(G729QuantizeSidGain(std::pow(10.0f, 6.6f), &db), 31);
  EXPECT_EQ(db, 66.0f);
  EXPECT_EQ(G729QuantizeSidGain(std::pow(10.0f, 1.0f), &db), 5);   // 10 dB: (10 + 10) / 4
  EXPECT_EQ(db, 12.0f);
  EXPECT_EQ(G729QuantizeSidGain(std::pow(10.0f, 3.0f), &db), 13);   // 30 dB: (30 - 3) / 2
  EXPECT_EQ(db, 30.0f);
  int16_t seed = 11111;
  // 2000 draws starting from seed 11111 all stay within 6 in magnitude.
  for (int i = 0; i < 2000; ++i) {
    const float v = G729GaussianNoise(&seed);
    EXPECT_LE(std::fabs(v), 6.0f);
  }
  // Writing from exc + 154 leaves 154 zeroed samples in front of the 80 samples the call writes.
  float exc[154 + 80] = {};
  G729CngExcitation(10.0f, exc + 154, &seed, nullptr, nullptr);
  // Each 40-sample subframe's energy must land within 5% of 40 * 10^2 = 4000.
  for (int sub = 0; sub < 2; ++sub) {
    double e = 0;
    for (int i = 0; i < 40; ++i)
      e += static_cast<double>(exc[154 + 40 * sub + i]) * exc[154 + 40 * sub + i];
    EXPECT_NEAR(e, 40.0 * 100.0, 40.0 * 100.0 * 0.05) << sub;   // the target energy 40 g^2
  }
}

// The corpus encoded in every slot decodes within 0.5 dB segmental SNR of
// slot 0, and each slot gives the same bytes run to run.
TEST(G729Coder, SlotsAgreeAndRunsRepeat)
{
  const std::vector<int16_t> input = Speech();
  ASSERT_FALSE(input.empty());
  double reference = 0;
  engine_test::ForEachSlot([&](int slot) {
    // Two encodes of the same input must match frame for frame, in both type and bytes.
    const std::vector<Frame> first = Encode(input, true), second = Encode(input, true);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
      ASSERT_EQ(first[i].type, second[i].type) << i;
      ASSERT_EQ(first[i].bytes, second[i].bytes) << i;
    }
    // The quality check encodes with the flag false. BestDelay aligns the output to the input
    // before the SNR is measured.
    const std::vector<int16_t> decoded = Decode(Encode(input, false));
    const double snr = SegmentalSnr(input, decoded, BestDelay(input, decoded));
    // The reference is set only when slot is 0, so slot 0 must run before the slots compared
    // against it.
    if (slot == 0) {
      reference = snr;
    } else {
      EXPECT_NEAR(snr, reference, 0.5);
    }
  });
}

// Silence after speech (a muted microphone) decays the pre-processing filter
// to exact zeros, not through the denormal range, where every operation
// costs the processor an assist: the speech history and the filter's memory
// hold zeros and normal numbers only.
TEST(G729Coder, SilenceDecaysToZerosNotDenormals)
{
  // The first 8000 speech samples are kept, followed by 8000 zero samples, which is 100 frames of
  // silence.
  std::vector<int16_t> input = Speech();
  ASSERT_GE(input.size(), 8000u);
  input.resize(8000);
  input.resize(8000 + 8000, 0);
  engine_test::ForEachSlot([&](int slot) {
    for (int32_t mode : { 0, 1 }) {
      // Mode 1 runs on a kind-1 record and mode 0 on a kind-4 record.
      Coder<G729EncoderState> coder(mode == 1 ? 1 : 4);
      G729EncoderState * state = coder.state;
      for (size_t at = 0; at + 80 <= input.size(); at += 80) {
        uint8_t out[15];
        int32_t type = 0;
        ASSERT_EQ(G729EncodeFrame(state, input.data() + at, out, mode, &type), 0);
      }
      // These are exact compares to 0.0f, so any denormal left in the speech history or the filter
      // memory fails the test.
      for (float v : state->speech)
        ASSERT_EQ(v, 0.0f) << "slot " << slot << " mode " << mode;
      for (float v : state->preprocess->y)
        ASSERT_EQ(v, 0.0f) << "slot " << slot << " mode " << mode;
    }
  });
}

// Runs of lost frames after speech fade into comfort noise at the level of
// the last frames and never burst above them.
TEST(G729Coder, LostFrameRunsDecayWithoutBursts)
{
  const std::vector<int16_t> input = Speech();
  std::vector<Frame> frames = Encode(input, false);
  double worst = 0;
  // Starting at frame 100 and then every 60 frames, 15 consecutive frames are replaced by type -1
  // with no bytes.
  for (size_t i = 100; i + 20 < frames.size(); i += 60) {
    for (size_t k = i; k < i + 15; ++k)
      frames[k] = Frame{ -1, {} };
  }
  const std::vector<int16_t> out = Decode(frames);
  // Returns the RMS of one 80-sample output frame.
  auto level = [&](size_t frame) {
    double e = 0;
    for (size_t n = 80 * frame; n < 80 * frame + 80; ++n)
      e += static_cast<double>(out[n]) * out[n];
    return std::sqrt(e / 80);
  };
  for (size_t i = 100; i + 20 < frames.size(); i += 60) {
    double before = 0;
    // The loudest of the five frames before each gap is the reference level.
    for (size_t k = i - 5; k < i; ++k)
      before = std::max(before, level(k));
    for (size_t k = i; k < i + 15; ++k)
      worst = std::max(worst, level(k) / (before + 100.0));
  }
  EXPECT_LT(worst, 2.0);
}

// Discontinuous transmission: the first frame the VAD calls inactive after
// initialisation is an SID frame; the two inactive frames after an SID never
// are; the noise seed is 11111 after every active frame.
TEST(G729Coder, SidFramesFollowTheTransmissionRules)
{
  const std::vector<int16_t> speech = ReadPcm(PeerDir() + "/paused.raw");
  Coder<G729EncoderState> e(1);
  // With the VAD on, inactive frames may come out as types other than speech.
  ASSERT_EQ(G729EncoderSetVad(e.state, 1), 0);
  std::vector<int32_t> types;
  for (size_t at = 0; at + 80 <= speech.size(); at += 80) {
    uint8_t out[10];
    // The -9 sentinel must be overwritten by every successful call.
    int32_t type = -9;
    ASSERT_EQ(G729EncodeFrame(e.state, speech.data() + at, out, 1, &type), 0);
    if (type == G729FrameSpeech) {
      EXPECT_EQ(e.state->noiseSeed, 11111);
    }
    types.push_back(type);
  }
  ASSERT_GT(types.size(), 100u);
  // Counts the leading speech frames; the first frame of another type must be an SID frame.
  size_t firstInactive = 0;
  while (types[firstInactive] == G729FrameSpeech)
    ++firstInactive;
  EXPECT_EQ(types[firstInactive], G729FrameSid);
  int sids = 0;
  for (size_t i = 0; i + 2 < types.size(); ++i) {
    if (types[i] != G729FrameSid)
      continue;
    ++sids;
    // Within the same inactive run.
    for (size_t k = i + 1; k <= i + 2 && types[k] != G729FrameSpeech; ++k)
      EXPECT_NE(types[k], G729FrameSid) << "frame " << k;
  }
  // The file must give more than two SID frames.
  EXPECT_GT(sids, 2);
}
