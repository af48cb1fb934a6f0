/*
 * Builds the µ-law and A-law expansion tables, each code's next-lower and next-higher code by
 * value, and a bit-length table as constexpr arrays at compile time, then copies them into C
 * arrays beside the fixed per-rate G.726 tables. The order of the builds matters: the value tables
 * come first because the A-law neighbour search compares their entries, while the µ-law neighbours
 * follow from the known ascending order of the codes.
 */
#include "codec-engine/g726/g726_tables.h"

#include <array>

namespace {

using Bytes = std::array<uint8_t, 256>;
using Values = std::array<int16_t, 256>;

constexpr int16_t MuLawValue(int code)
{
  // After inversion bit 7 is the sign, bits 4..6 the shift and bits 0..3 the step. Example: 0xFF
  // gives u = 0, t = 0x84 and value 0; 0x7F gives u = 0x80, the same t, and 0 again.
  const int u = ~code & 0xFF;
  const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

constexpr int16_t ALawValue(int code)
{
  // After the XOR a set bit 7 means a positive value. Example: 0xD5 gives a = 0x80, segment 0, t =
  // 8 and value +8; 0x55 gives -8.
  const int a = code ^ 0x55;
  const int segment = (a & 0x70) >> 4;
  int t = (a & 0x0F) << 4;
  if (segment == 0)
    t += 8;
  else
    t = (t + 0x108) << (segment - 1);
  return static_cast<int16_t>((a & 0x80) ? t : -t);
}

template <typename Value>
constexpr Values Expand(Value value)
{
  Values table{};
  for (int c = 0; c < 256; ++c)
    table[c] = value(c);
  return table;
}

constexpr Values MuLawValues = Expand(MuLawValue);
constexpr Values ALawValues = Expand(ALawValue);

// The A-law code of the nearest value below (step -1) or above (step +1); the
// extreme codes keep themselves. All 256 A-law values differ.
constexpr Bytes ALawNeighbours(int step)
{
  Bytes table{};
  for (int c = 0; c < 256; ++c) {
    int best = c;
    for (int o = 0; o < 256; ++o) {
      // d > 0 keeps only codes on the step side of c, and the nearest of them wins. best == c
      // means none has been found yet, so the largest value going up and the smallest going down
      // map to themselves.
      const int d = (ALawValues[o] - ALawValues[c]) * step;
      if (d > 0 && (best == c || (ALawValues[o] - ALawValues[best]) * step < 0))
        best = o;
    }
    table[c] = static_cast<uint8_t>(best);
  }
  return table;
}

// µ-law codes in the order 0x00 .. 0x7F, 0xFF .. 0x80 (ascending values).
constexpr int MuLawPosition(int code)
{
  // Example: 0x7E stays 0x7E, 0xFF goes to 0x80 and 0x80 goes to 0xFF; MuLawAt inverts this.
  return code < 0x80 ? code : 0x80 + (0xFF - code);
}

constexpr int MuLawAt(int position)
{
  return position < 0x80 ? position : 0xFF - (position - 0x80);
}

// The two zero codes 0x7F and 0xFF step past each other.
constexpr Bytes MuLawNeighbours(int step)
{
  Bytes table{};
  for (int c = 0; c < 256; ++c) {
    const int p = MuLawPosition(c) + step;
    table[c] = static_cast<uint8_t>(p < 0 || p > 255 ? c : MuLawAt(p));
  }
  // The plain step from 0xFF downward, and from 0x7F upward, lands on the other zero code, so the
  // zero codes' entries are set here directly.
  if (step < 0) {
    table[0xFF] = 0x7E;
    table[0x7F] = 0x7D;
  } else {
    table[0x7F] = 0xFD;
  }
  return table;
}

constexpr Values BitLengths()
{
  Values table{};
  for (int v = 1; v < 256; ++v)
    table[v] = static_cast<int16_t>(table[v >> 1] + 1);
  return table;
}

constexpr Values BitLengthData = BitLengths();
constexpr Bytes MuLawLowerData = MuLawNeighbours(-1);
constexpr Bytes MuLawHigherData = MuLawNeighbours(1);
constexpr Bytes ALawLowerData = ALawNeighbours(-1);
constexpr Bytes ALawHigherData = ALawNeighbours(1);

}  // namespace

extern "C" {

const int16_t G726DecisionLevels[4][15] = {
  { 261 },
  { 8, 218, 331 },
  { -124, 80, 178, 246, 300, 349, 400 },
  { -122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553 },
};
const int16_t G726DecisionLevelCounts[4] = { 1, 3, 7, 15 };

const int16_t G726ReconstructionLevels[4][16] = {
  { 116, 365 },
  { -2048, 135, 273, 373 },
  { -2048, 4, 135, 213, 273, 323, 373, 425 },
  { -2048, -66, 28, 104, 169, 224, 274, 318, 358, 395, 429, 459, 488, 514, 539, 566 },
};

const int32_t G726ScaleMultipliers[4][16] = {
  { -704, 14048 },
  { -128, 960, 4384, 18624 },
  { -384, 576, 1312, 2048, 3584, 6336, 11360, 35904 },
  { 448, 448, 768, 1248, 1280, 1312, 1856, 3200, 4512, 5728, 7008, 8960, 11456, 14080, 16928, 22272 },
};

const int16_t G726SpeedWeights[4][16] = {
  { 0, 3584 },
  { 0, 512, 1024, 3584 },
  { 0, 0, 0, 512, 512, 512, 1536, 3584 },
  { 0, 0, 0, 0, 0, 512, 512, 512, 512, 512, 1024, 1536, 2048, 2560, 3072, 3072 },
};

// The 256-entry tables as C arrays, each entry taken from its constexpr build.
#define G726_ENTRIES4(data, i) data[i], data[i + 1], data[i + 2], data[i + 3]
// Each macro takes four of the one before, so G726_ENTRIES256 lists data[0] .. data[255] in order
// and the C arrays are constant-initialized from the constexpr builds.
#define G726_ENTRIES16(data, i) \
  G726_ENTRIES4(data, i), G726_ENTRIES4(data, i + 4), G726_ENTRIES4(data, i + 8), G726_ENTRIES4(data, i + 12)
#define G726_ENTRIES64(data, i) \
  G726_ENTRIES16(data, i), G726_ENTRIES16(data, i + 16), G726_ENTRIES16(data, i + 32), G726_ENTRIES16(data, i + 48)
#define G726_ENTRIES256(data) \
  G726_ENTRIES64(data, 0), G726_ENTRIES64(data, 64), G726_ENTRIES64(data, 128), G726_ENTRIES64(data, 192)

const int16_t BitLengthTable[256] = { G726_ENTRIES256(BitLengthData) };
const int16_t MuLawExpandTable[256] = { G726_ENTRIES256(MuLawValues) };
const int16_t ALawExpandTable[256] = { G726_ENTRIES256(ALawValues) };
const uint8_t MuLawNextLower[256] = { G726_ENTRIES256(MuLawLowerData) };
const uint8_t MuLawNextHigher[256] = { G726_ENTRIES256(MuLawHigherData) };
const uint8_t ALawNextLower[256] = { G726_ENTRIES256(ALawLowerData) };
const uint8_t ALawNextHigher[256] = { G726_ENTRIES256(ALawHigherData) };
}
