#include "codec-engine/g729/coder/bitstream.h"

#include <string.h>

extern "C" {

const int32_t G729SpeechFieldBits[G729SpeechFields] = { 8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7 };
const int32_t G729SidFieldBits[G729SidFields] = { 1, 5, 4, 5 };

uint32_t G729ReadBits(const uint8_t ** cursor, int32_t * bit, int32_t n)
{
  uint32_t value = 0;
  for (int32_t i = 0; i < n; ++i) {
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
  return type < -1 || type > 4 ? -1 : bytes[type + 1];
}

static const int32_t * LayoutOf(int32_t type, int32_t * count)
{
  if (type == 1) {
    *count = G729SidFields;
    return G729SidFieldBits;
  }
  if (type == 3) {
    *count = G729SpeechFields;
    return G729SpeechFieldBits;
  }
  *count = 0;
  return nullptr;
}

int32_t G729PackFrame(int32_t type, const int32_t * fields, uint8_t * out)
{
  int32_t count;
  const int32_t * widths = LayoutOf(type, &count);
  if (!widths)
    return 0;
  const int32_t bytes = G729FrameBytes(type);
  memset(out, 0, bytes);
  int32_t at = 0;
  for (int32_t f = 0; f < count; ++f) {
    const uint32_t value = static_cast<uint32_t>(fields[f]) & ((1u << widths[f]) - 1);
    for (int32_t b = widths[f] - 1; b >= 0; --b, ++at)
      if ((value >> b) & 1)
        out[at >> 3] |= static_cast<uint8_t>(0x80 >> (at & 7));
  }
  return bytes;
}

int32_t G729UnpackFrame(int32_t type, const uint8_t * bytes, int32_t * fields)
{
  int32_t count;
  const int32_t * widths = LayoutOf(type, &count);
  int32_t bit = 0;
  for (int32_t f = 0; f < count; ++f)
    fields[f] = static_cast<int32_t>(G729ReadBits(&bytes, &bit, widths[f]));
  return count;
}

} // extern "C"
