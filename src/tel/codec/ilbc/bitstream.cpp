/*
 * Packs and unpacks the parameters of one iLBC frame. VisitParameters fixes the parameter order
 * and gives each parameter its row in the mode's bit-class table. PackFrame and UnpackFrame walk
 * that order three times, once per class, and move only that class's slice of each value through
 * cursors that go most significant bit first. The empty-frame flag is the single bit written after
 * all three passes.
 */
#include "tel/codec/ilbc/bitstream.h"

#include <cstring>

namespace ilbc {

namespace {

// Rows of the bit-class tables.
enum
{
  kLsfRow = 0,
  kStartBlockRow = 6,
  kStateFirstRow = 7,
  kStateScaleRow = 8,
  kStateSampleRow = 9,
  kExtraIndexRow = 10,
  kExtraGainRow = 13,
  kIndexRow = 16,
  kGainRow = 34
};

// Calls visit(value, row) for every parameter in frame order.
template <class Parameters, class Visitor>
void VisitParameters(const ILbcModeInfo & info, Parameters & p, Visitor visit)
{
  for (int i = 0; i < kMaxLpcSets * kLsfSplits; ++i)
    visit(p.lsf[i], kLsfRow + i);
  visit(p.startBlock, kStartBlockRow);
  visit(p.stateFirst, kStateFirstRow);
  visit(p.stateScale, kStateScaleRow);
  for (int k = 0; k < info.stateLength; ++k)
    visit(p.state[k], kStateSampleRow);
  // The extra part's indices precede its gains, and all subblock indices precede all subblock
  // gains; within each subblock the rows run stage by stage, as kIndexRow + kStages * b + stage.
  for (int stage = 0; stage < kStages; ++stage)
    visit(p.extra.index[stage], kExtraIndexRow + stage);
  for (int stage = 0; stage < kStages; ++stage)
    visit(p.extra.gain[stage], kExtraGainRow + stage);
  for (int b = 0; b < info.analysisSubframes; ++b) {
    for (int stage = 0; stage < kStages; ++stage)
      visit(p.subblocks[b].index[stage], kIndexRow + kStages * b + stage);
  }
  for (int b = 0; b < info.analysisSubframes; ++b) {
    for (int stage = 0; stage < kStages; ++stage)
      visit(p.subblocks[b].gain[stage], kGainRow + kStages * b + stage);
  }
}

// Bits of the row in the classes after the given one.
int LowerBits(const ILbcModeInfo & info, int row, int bitClass)
{
  // The slice a class holds is shifted down by the bits of all later classes. For a row split 3,
  // 2, 1, class 0 holds value bits 5 to 3 with shift 3, class 1 holds bits 2 and 1 with shift 1,
  // and class 2 holds bit 0 with shift 0.
  int bits = 0;
  for (int c = bitClass + 1; c < 3; ++c)
    bits += info.bitClasses[row][c];
  return bits;
}

class BitWriter
{
  public:
    explicit BitWriter(unsigned char * bytes) : m_bytes(bytes), m_position(0) {}

    void Write(unsigned value, int bits)
    {
      for (int i = bits - 1; i >= 0; --i, ++m_position) {
        // The writer only ORs bits in, so the buffer must start zeroed, and PackFrame zeroes it.
        // Bits of value above the requested width are never looked at.
        if ((value >> i) & 1)
          m_bytes[m_position >> 3] |= static_cast<unsigned char>(0x80 >> (m_position & 7));
      }
    }

  private:
    unsigned char * m_bytes;
    int m_position;
};

class BitReader
{
  public:
    explicit BitReader(const unsigned char * bytes) : m_bytes(bytes), m_position(0) {}

    unsigned Read(int bits)
    {
      unsigned value = 0;
      for (int i = 0; i < bits; ++i, ++m_position)
        value = (value << 1) | ((m_bytes[m_position >> 3] >> (7 - (m_position & 7))) & 1);
      return value;
    }

  private:
    const unsigned char * m_bytes;
    int m_position;
};

} // namespace

int CodebookIndexBits(const ILbcModeInfo & info, int subblock, int stage)
{
  // Any negative subblock selects the extra part's row. The index width is the sum of that row's
  // bits over all three classes.
  const int row = subblock < 0 ? kExtraIndexRow + stage : kIndexRow + kStages * subblock + stage;
  return info.bitClasses[row][0] + info.bitClasses[row][1] + info.bitClasses[row][2];
}

void PackFrame(const ILbcModeInfo & info, const FrameParameters & parameters, unsigned char * bytes)
{
  // The clear is required because BitWriter can only set bits, never reset them.
  std::memset(bytes, 0, info.bytesPerFrame);
  BitWriter writer(bytes);
  for (int bitClass = 0; bitClass < 3; ++bitClass) {
    VisitParameters(info, parameters, [&](const int & value, int row) {
      const int bits = info.bitClasses[row][bitClass];
      if (bits > 0)
        writer.Write((static_cast<unsigned>(value) >> LowerBits(info, row, bitClass)) & ((1u << bits) - 1), bits);
    });
  }
  writer.Write(static_cast<unsigned>(parameters.emptyFrame), 1);
}

void UnpackFrame(const ILbcModeInfo & info, const unsigned char * bytes, FrameParameters & parameters)
{
  // The parameters start zeroed so that the three passes can each OR in their slice. Entries
  // beyond stateLength or analysisSubframes are never visited and stay zero.
  std::memset(&parameters, 0, sizeof(parameters));
  BitReader reader(bytes);
  for (int bitClass = 0; bitClass < 3; ++bitClass) {
    VisitParameters(info, parameters, [&](int & value, int row) {
      const int bits = info.bitClasses[row][bitClass];
      if (bits > 0)
        value |= static_cast<int>(reader.Read(bits) << LowerBits(info, row, bitClass));
    });
  }
  // The flag is read after every class bit, which is the position PackFrame writes it to.
  parameters.emptyFrame = static_cast<int>(reader.Read(1));
}

} // namespace ilbc
