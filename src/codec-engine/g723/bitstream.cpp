/*
 * Packs and unpacks G.723.1 frames to and from bytes, reading and writing each field
 * least-significant bit first, starting at bit 0 of byte 0. The two low bits of the first byte
 * choose the frame kind: 0 is a 6.3 kbit/s active frame (24 bytes), 1 is 5.3 kbit/s active (20
 * bytes), 2 is SID (4 bytes) and 3 is untransmitted (1 byte), as G723FrameBytes reports. Active
 * frames carry the LSP index, lags with offsets, gains and grid bits, then the pulse positions and
 * signs for their rate. G723UnpackFrame and G723PackFrame walk this same order with one bit
 * cursor, so a field moved in one must be moved in the other.
 */
#include "codec-engine/g723/bitstream.h"

#include "codec-engine/g723/coder_tables.h"

#include <string.h>

namespace {

enum
{
  LagCodeLimit = 123,          // the largest valid 7-bit lag code
  PulseTrainLagLimit = 58,     // 6.3 kbit/s lags below this use the 85-entry gains
  // Bit 11 of a 12-bit gain code; at 6.3 kbit/s with a short lag it holds the pulse-train choice
  // instead of gain bits.
  PulseTrainFlag = 2048,
  CombinedPositionBits = 13
};

// Field widths of the low position parts and of the sign codes at 6.3
// kbit/s: even subframes carry six pulses, odd ones five.
const int32_t lowPositionBits[G723Subframes] = { 16, 14, 16, 14 };
const int32_t signBits63[G723Subframes] = { 6, 5, 6, 5 };
// Mixed-radix weights for the high position parts, packed into CombinedPositionBits bits. High
// parts 2, 1, 3, 4 give 2*810 + 1*90 + 3*9 + 4 = 1741. UnpackPulses63 gets them back by dividing
// by 810, 90, 9 and 1 in turn, keeping the remainders 121, 31 and 4.
const int32_t combinedWeights[G723Subframes] = { 810, 90, 9, 1 };

// Sets bits by OR-ing them in, so the target bytes must be zeroed before writing, as G723PackFrame
// does with memset.
class BitWriter
{
public:
  explicit BitWriter(uint8_t * bytes) : bytes_(bytes) {}

  // Writes only the low count bits of value, bit 0 first, so wider values such as full positions
  // are cut to the field width here.
  void Put(uint32_t value, int32_t count)
  {
    for (int32_t i = 0; i < count; ++i, ++bit_)
      bytes_[bit_ >> 3] = static_cast<uint8_t>(bytes_[bit_ >> 3] | (((value >> i) & 1u) << (bit_ & 7)));
  }

private:
  uint8_t * bytes_;
  int32_t bit_ = 0;
};

// The common head of both active rates: LSPs, lags and lag offsets.
void UnpackActiveHead(const uint8_t * bytes, int32_t * bit, G723FrameParams * params)
{
  params->lspIndex = static_cast<int32_t>(G723ReadBits(bytes, bit, 24));
  for (int half = 0; half < 2; ++half) {
    const int32_t code = static_cast<int32_t>(G723ReadBits(bytes, bit, 7));
    // An out-of-range lag code marks the frame bad but is still stored, so the lag is only usable
    // once badFrame has been checked.
    if (code > LagCodeLimit)
      params->badFrame = 1;
    params->pitchLag[half] = static_cast<int16_t>(code + G723PitchMin);
    // Even subframes carry no offset bits and always get 1; only odd subframes read a 2-bit
    // offset, which is also all G723PackFrame writes.
    params->lagOffset[2 * half] = 1;
    params->lagOffset[2 * half + 1] = static_cast<int16_t>(G723ReadBits(bytes, bit, 2));
  }
}

void UnpackGains(const uint8_t * bytes, int32_t * bit, G723FrameParams * params)
{
  for (int s = 0; s < G723Subframes; ++s) {
    int32_t code = static_cast<int32_t>(G723ReadBits(bytes, bit, 12));
    int32_t entries = G723PitchGain170Entries;
    // The top bit splits off as the pulse-train flag only at 6.3 kbit/s when the lag of this
    // subframe's half (s >> 1) is under 58. That leaves 11 bits and limits the adaptive gain to
    // the 85-entry table. Otherwise all 12 bits form the gain and pulseTrain keeps its old value.
    if (params->rate == G723Rate63 && params->pitchLag[s >> 1] < PulseTrainLagLimit) {
      params->pulseTrain[s] = static_cast<int16_t>(code >> 11);
      code &= PulseTrainFlag - 1;
      entries = G723PitchGain85Entries;
    }
    // The code is adaptiveGain * G723PulseGainLevels + fixedGain, the same sum G723PackFrame
    // builds, so the quotient and remainder split it back.
    params->adaptiveGain[s] = static_cast<int16_t>(code / G723PulseGainLevels);
    params->fixedGain[s] = static_cast<int16_t>(code % G723PulseGainLevels);
    // An adaptive index past the table marks the frame bad but does not stop the unpack.
    if (params->adaptiveGain[s] >= entries)
      params->badFrame = 1;
  }
  for (int s = 0; s < G723Subframes; ++s)
    params->grid[s] = static_cast<int16_t>(G723ReadBits(bytes, bit, 1));
}

void UnpackPulses63(const uint8_t * bytes, int32_t * bit, G723FrameParams * params)
{
  G723ReadBits(bytes, bit, 1); // reserved
  int32_t combined = static_cast<int32_t>(G723ReadBits(bytes, bit, CombinedPositionBits));
  for (int s = 0; s < G723Subframes; ++s) {
    // Each high part is shifted above its low field, and the low bits read next are added in.
    params->positions[s] = (combined / combinedWeights[s]) << lowPositionBits[s];
    combined %= combinedWeights[s];
  }
  for (int s = 0; s < G723Subframes; ++s)
    params->positions[s] += static_cast<int32_t>(G723ReadBits(bytes, bit, lowPositionBits[s]));
  for (int s = 0; s < G723Subframes; ++s)
    params->signs[s] = static_cast<int16_t>(G723ReadBits(bytes, bit, signBits63[s]));
}

void UnpackPulses53(const uint8_t * bytes, int32_t * bit, G723FrameParams * params)
{
  // At 5.3 kbit/s each subframe's position is a plain 12-bit field and its signs take 4 bits.
  for (int s = 0; s < G723Subframes; ++s)
    params->positions[s] = static_cast<int32_t>(G723ReadBits(bytes, bit, 12));
  for (int s = 0; s < G723Subframes; ++s)
    params->signs[s] = static_cast<int16_t>(G723ReadBits(bytes, bit, 4));
}

} // namespace

extern "C" {

int32_t G723FrameBytes(uint8_t first)
{
  static const int32_t bytes[4] = { 24, 20, 4, 1 };
  return bytes[first & 3];
}

// Advances *bit past the count bits it reads, so successive calls read consecutive fields. The
// buffer must hold at least the frame size G723FrameBytes gives.
uint32_t G723ReadBits(const uint8_t * bytes, int32_t * bit, int32_t count)
{
  uint32_t value = 0;
  for (int32_t i = 0; i < count; ++i, ++*bit)
    value |= static_cast<uint32_t>((bytes[*bit >> 3] >> (*bit & 7)) & 1) << i;
  return value;
}

void G723UnpackFrame(const uint8_t * bytes, G723FrameParams * params)
{
  int32_t bit = 0;
  const uint32_t type = G723ReadBits(bytes, &bit, 2);
  // An untransmitted frame carries nothing beyond its type bits; lspIndex is zeroed and every
  // other field is left as it was.
  if (type == 3) {
    params->frameType = G723FrameUntransmitted;
    params->lspIndex = 0;
    return;
  }
  // A SID frame holds 2 + 24 + 6 = 32 bits, the 4 bytes given for type 2.
  if (type == 2) {
    params->frameType = G723FrameSid;
    params->lspIndex = static_cast<int32_t>(G723ReadBits(bytes, &bit, 24));
    params->fixedGain[0] = static_cast<int16_t>(G723ReadBits(bytes, &bit, 6));
    return;
  }
  params->frameType = G723FrameActive;
  params->rate = type == 0 ? G723Rate63 : G723Rate53;
  UnpackActiveHead(bytes, &bit, params);
  UnpackGains(bytes, &bit, params);
  // The shared part of an active frame takes 2 + 24 + 18 + 48 + 4 = 96 bits. 6.3 kbit/s adds 1 +
  // 13 + 60 + 22 bits for 192 bits (24 bytes), and 5.3 kbit/s adds 48 + 16 for 160 bits (20
  // bytes).
  if (params->rate == G723Rate63)
    UnpackPulses63(bytes, &bit, params);
  else
    UnpackPulses53(bytes, &bit, params);
}

int32_t G723PackFrame(const G723FrameParams * params, uint8_t * bytes)
{
  if (params->frameType == G723FrameUntransmitted) {
    // The type value 3 fills the single byte, and no other byte is written.
    bytes[0] = 3;
    return 1;
  }
  const int32_t size = params->frameType == G723FrameSid ? 4 : params->rate == G723Rate63 ? 24 : 20;
  // Zeroed first because BitWriter only ORs bits in.
  memset(bytes, 0, static_cast<size_t>(size));
  BitWriter out(bytes);
  const uint32_t lsp = static_cast<uint32_t>(params->lspIndex) & 0xFFFFFFu;
  if (params->frameType == G723FrameSid) {
    out.Put(2, 2);
    out.Put(lsp, 24);
    out.Put(static_cast<uint32_t>(params->fixedGain[0]), 6);
    return size;
  }
  const bool rate63 = params->rate == G723Rate63;
  out.Put(rate63 ? 0 : 1, 2);
  out.Put(lsp, 24);
  for (int half = 0; half < 2; ++half) {
    out.Put(static_cast<uint32_t>(params->pitchLag[half] - G723PitchMin), 7);
    out.Put(static_cast<uint32_t>(params->lagOffset[2 * half + 1]), 2);
  }
  for (int s = 0; s < G723Subframes; ++s) {
    // The flag is added whenever a 6.3 kbit/s subframe has pulseTrain set, without the lag test
    // UnpackGains applies. The frame reads back the same only when such subframes have lags under
    // 58.
    const int32_t flag = rate63 && params->pulseTrain[s] ? PulseTrainFlag : 0;
    out.Put(static_cast<uint32_t>(params->adaptiveGain[s] * G723PulseGainLevels + params->fixedGain[s] + flag), 12);
  }
  for (int s = 0; s < G723Subframes; ++s)
    out.Put(static_cast<uint32_t>(params->grid[s]), 1);
  if (rate63) {
    // The reserved bit that UnpackPulses63 skips.
    out.Put(0, 1);
    int32_t combined = 0;
    for (int s = 0; s < G723Subframes; ++s)
      combined += combinedWeights[s] * (params->positions[s] >> lowPositionBits[s]);
    out.Put(static_cast<uint32_t>(combined), CombinedPositionBits);
    for (int s = 0; s < G723Subframes; ++s)
      out.Put(static_cast<uint32_t>(params->positions[s]), lowPositionBits[s]);
    for (int s = 0; s < G723Subframes; ++s)
      out.Put(static_cast<uint32_t>(params->signs[s]), signBits63[s]);
  } else {
    for (int s = 0; s < G723Subframes; ++s)
      out.Put(static_cast<uint32_t>(params->positions[s]), 12);
    for (int s = 0; s < G723Subframes; ++s)
      out.Put(static_cast<uint32_t>(params->signs[s]), 4);
  }
  return size;
}

} // extern "C"
