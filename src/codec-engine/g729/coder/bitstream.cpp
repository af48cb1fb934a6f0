/*
 * Packs and unpacks G.729 frames field by field, most significant bit first, from per-type width
 * tables. The 11.8 kbit/s layout follows its two mode bits, taken from fields[0] when packing and
 * from the top of byte 0 when unpacking. The widths add up to 15, 64, 80 and 118 bits, which the
 * byte table rounds to 2, 8, 10 and 15.
 */
#include "codec-engine/g729/coder/bitstream.h"

#include "codec-engine/g729/coder/coder_state.h"

#include <string.h>

extern "C" {

const int32_t G729SpeechFieldBits[G729SpeechFields] = { 8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7 };
const int32_t G729SidFieldBits[G729SidFields] = { 1, 5, 4, 5 };
const int32_t G729LowRateFieldBits[G729LowRateFields] = { 8, 10, 8, 9, 2, 6, 4, 9, 2, 6 };
const int32_t G729HighRateForwardFieldBits[G729HighRateForwardFields] = { 2, 8, 10, 8, 1, 7, 7, 7, 7, 7, 7,
                                                                          5, 7, 7, 7, 7, 7, 7 };
const int32_t G729HighRateBackwardFieldBits[G729HighRateBackwardFields] = { 2, 8, 1, 13, 10, 7, 7, 7,
                                                                            7, 5, 13, 10, 7, 7, 7, 7 };

uint32_t G729ReadBits(const uint8_t ** cursor, int32_t * bit, int32_t n)
{
  uint32_t value = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Takes bit 7 - *bit of the current byte, so bit 0 is the most significant. The cursor moves
    // on after the eighth bit.
    value = (value << 1) | ((**cursor >> (7 - *bit)) & 1u);
    if (++*bit == 8) {
      *bit = 0;
      ++*cursor;
    }
  }
  return value;
}

int32_t G729PitchParity(int32_t index)
{
  int32_t x = 0;
  // Example: index 0x84 has bits 7 and 2 set, so the xor is 0 and the parity is 1.
  for (int32_t b = 2; b < 8; ++b)
    x ^= (index >> b) & 1;
  return 1 - x;
}

int32_t G729ModeRateIndex(int32_t mode)
{
  switch (mode) {
  case 0:
  case 1:
    return 1;
  case 2:
    return 0;
  case 3:
    return 2;
  default:
    return -1;
  }
}

int32_t G729FrameBytes(int32_t type)
{
  static const int32_t bytes[6] = { 0, 0, 2, 8, 10, 15 };
  // Types shift by one into the table: -1 and 0 give 0 bytes, 1 gives 2 and 4 gives 15.
  return type < -1 || type > 4 ? -1 : bytes[type + 1];
}

// The field widths of a frame type; an 11.8 kbit/s frame's layout follows
// its two mode bits (any non-zero value is the backward mode).
static const int32_t * LayoutOf(int32_t type, uint32_t modeBits, int32_t * count)
{
  switch (type) {
  case G729FrameSid:
    *count = G729SidFields;
    return G729SidFieldBits;
  case G729FrameLowRate:
    *count = G729LowRateFields;
    return G729LowRateFieldBits;
  case G729FrameSpeech:
    *count = G729SpeechFields;
    return G729SpeechFieldBits;
  case G729FrameHighRate:
    *count = modeBits ? G729HighRateBackwardFields : G729HighRateForwardFields;
    return modeBits ? G729HighRateBackwardFieldBits : G729HighRateForwardFieldBits;
  default:
    *count = 0;
    return nullptr;
  }
}

int32_t G729PackFrame(int32_t type, const int32_t * fields, uint8_t * out)
{
  int32_t count;
  const int32_t * widths = LayoutOf(type, static_cast<uint32_t>(fields[0]) & 3u, &count);
  if (!widths)
    return 0;
  const int32_t bytes = G729FrameBytes(type);
  memset(out, 0, bytes);
  // Fields enter the low end of the accumulator, which hands on each byte
  // it completes; fewer than 8 bits wait there between fields.
  uint32_t bits = 0;
  int32_t waiting = 0;
  uint8_t * at = out;
  for (int32_t f = 0; f < count; ++f) {
    // At most 7 bits wait, so with widths up to 13 only the low 20 bits still matter. Bits shifted
    // past bit 31 were already written out.
    bits = bits << widths[f] | (static_cast<uint32_t>(fields[f]) & ((1u << widths[f]) - 1));
    for (waiting += widths[f]; waiting >= 8; waiting -= 8)
      *at++ = static_cast<uint8_t>(bits >> (waiting - 8));
  }
  if (waiting > 0)
    *at = static_cast<uint8_t>(bits << (8 - waiting));
  return bytes;
}

int32_t G729UnpackFrame(int32_t type, const uint8_t * bytes, int32_t * fields)
{
  int32_t count;
  // The mode bits are the top two of byte 0 and are read again as fields[0]. A type outside 1..4
  // gives count 0, so nothing is written and 0 is returned.
  const int32_t * widths = LayoutOf(type, type == G729FrameHighRate ? bytes[0] >> 6 : 0u, &count);
  int32_t bit = 0;
  for (int32_t f = 0; f < count; ++f)
    fields[f] = static_cast<int32_t>(G729ReadBits(&bytes, &bit, widths[f]));
  return count;
}

} // extern "C"
