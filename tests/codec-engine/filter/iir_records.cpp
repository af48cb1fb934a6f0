/*
 * Builds IIR state records for the filter tests. OrderNRecord gets its size from IirGetStateSize
 * and its record from IirInit, in an over-sized buffer aligned to 32 bytes plus a chosen offset.
 * CascadeRecord lays out a cascade header and its regions by hand through a bump allocator on
 * 16-byte steps, filling only the tables the running CpuSlot reads. For transposed sections it
 * copies the broadcast and block-feedback tables out of one order-2 OrderNRecord per section.
 * CoefficientBlock unrolls one section's recursion into the 32-float block the DF1 and higher-slot
 * work areas hold.
 */
#include "codec-engine/filter/iir_records.h"

#include "codec-engine/core/dispatch.h"
#include "codec-engine/primitives/filter.h"

#include <gtest/gtest.h>

#include <string.h>

namespace engine_test {

OrderNRecord::OrderNRecord(const std::vector<float> & taps, size_t offset, const float * delayLine)
{
  // Taps are b0 .. bn then a0 .. an, 2(n + 1) floats, so six taps give order 2.
  const int32_t order = static_cast<int32_t>(taps.size() / 2) - 1;
  EXPECT_EQ(IirGetStateSize(order, &bytes), EngineOk);
  // The extra 64 bytes cover up to 31 bytes of alignment plus the offset. The 0xA5 fill means any
  // byte IirInit leaves unwritten is not zero.
  buffer.assign(bytes + 64, 0xA5);
  // Rounds up to the next multiple of 32 by adding 31 and clearing the low five bits: 0x1005
  // becomes 0x1020.
  uint8_t * aligned = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(buffer.data()) + 31) & ~uintptr_t(31));
  // The status is kept, not asserted, so tests can build records whose initialisation fails, such
  // as a zero a0.
  initStatus = IirInit(&record, taps.data(), order, delayLine, aligned + offset);
}

std::vector<float> CoefficientBlock(const Section & s)
{
  // coefficient[m][q]: quantity q (0 x[k-2], 1 x[k-1], 2 .. 5 x[k] .. x[k+3],
  // 6 y[k-2], 7 y[k-1]) in y[k+m], from the section's recursion.
  const float c1 = -s.a1, c2 = -s.a2;
  float coefficient[4][8] = {};
  // For m below zero it returns the identity on the history: y[k-1] (quantity 7) enters y[k-1]
  // with 1, and y[k-2] (quantity 6) enters y[k-2] with 1.
  auto earlier = [&](int m, int q) -> float {
    if (m >= 0)
      return coefficient[m][q];
    return (m == -1 && q == 7) || (m == -2 && q == 6) ? 1.0f : 0.0f;
  };
  for (int m = 0; m < 4; ++m) {
    for (int q = 0; q < 8; ++q) {
      float direct = 0.0f;
      // x[k+m] is quantity m + 2, so b0 goes there, b1 on x[k+m-1] (m + 1) and b2 on x[k+m-2] (m).
      if (q == m + 2)
        direct = s.b0;
      else if (q == m + 1)
        direct = s.b1;
      else if (q == m)
        direct = s.b2;
      // Each output takes its direct feed-forward term plus c1 and c2 times the two earlier
      // outputs' coefficients. For m = 0, q = 7: 0 + c1 * 1 + c2 * 0 = -a1.
      coefficient[m][q] = direct + c1 * earlier(m - 1, q) + c2 * earlier(m - 2, q);
    }
  }
  // Transposed for the cores: the four coefficients of one quantity lie side by side, 8 quantities
  // by 4 outputs, 32 floats or 128 bytes.
  std::vector<float> block(32);
  for (int q = 0; q < 8; ++q)
    for (int m = 0; m < 4; ++m)
      block[4 * q + m] = coefficient[m][q];
  return block;
}

namespace {

// Regions handed out on 16-byte boundaries of the record.
class Bump
{
  public:
    explicit Bump(uint8_t * start) : next(start) { }

    // Returns the current position and advances by the size rounded up to 16, so 20 bytes take 32
    // and every region starts on a 16-byte step of the start.
    float * Take(size_t bytes)
    {
      float * region = reinterpret_cast<float *>(next);
      next += (bytes + 15) & ~size_t(15);
      return region;
    }

  private:
    uint8_t * next;
};

} // namespace

CascadeRecord::CascadeRecord(uint32_t tag, const std::vector<Section> & sections)
{
  const int32_t m = static_cast<int32_t>(sections.size());
  const int slot = CpuSlot;
  // The buffer is zero-filled, which is what gives the cascade zero delays.
  buffer.assign(IIR_HEADER_BYTES + 64 + 512 * m + 4096 + 256, 0);
  uint8_t * start = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(buffer.data()) + 31) & ~uintptr_t(31));
  record = reinterpret_cast<IirState *>(start);
  Bump bump(start + IIR_HEADER_BYTES);
  record->tag = tag;
  record->sectionCount = m;
  record->order = 2 * m;
  // Five floats of taps, 20 bytes, per section.
  record->taps = bump.Take(20 * m);
  const bool df1 = tag == IirTagBiquadDf1;
  // DF1 sections keep four history values (16 bytes), transposed sections two delays (8 bytes).
  record->delayLine = bump.Take((df1 ? 16 : 8) * m);
  for (int32_t s = 0; s < m; ++s)
    memcpy(record->taps + 5 * s, &sections[s], sizeof(Section));
  // Slot 0 reads only the header, taps and delays.
  if (slot == 0)
    return;
  if (!df1 && slot >= 3)
    bump.Take(16);   // the section history
  if (!df1) {
    record->tapsBroadcast = bump.Take(48 * m);
    record->blockFeedback = bump.Take(80 * m);
    record->sectionTaps = bump.Take(32 * m);
    // The order-2 tables of each section's taps are the section's tables.
    for (int32_t s = 0; s < m; ++s) {
      const Section & t = sections[s];
      // An order-2 record with a0 = 1 built through IirInit; its 12-float broadcast table and
      // 20-float block-feedback table are copied into this section's place.
      sectionStates.emplace_back(std::vector<float>{ t.b0, t.b1, t.b2, 1.0f, t.a1, t.a2 });
      IirState * two = sectionStates.back().state();
      memcpy(record->tapsBroadcast + 12 * s, two->tapsBroadcast, 48);
      memcpy(record->blockFeedback + 20 * s, two->blockFeedback, 80);
      // Feed-forward taps and negated feedback taps, zero-padded to eight floats.
      const float tapRecord[8] = { t.b0, t.b1, t.b2, 0.0f, -t.a1, -t.a2, 0.0f, 0.0f };
      memcpy(record->sectionTaps + 8 * s, tapRecord, sizeof tapRecord);
    }
  }
  // DF1 on any SIMD slot, or transposed sections on slot 3 and up, get one 128-byte coefficient
  // block per section; the rest get a 4096-byte work area.
  if (df1 || slot >= 3) {
    record->work = bump.Take(128 * m);
    for (int32_t s = 0; s < m; ++s) {
      const std::vector<float> block = CoefficientBlock(sections[s]);
      memcpy(record->work + 32 * s, block.data(), 128);
    }
  } else {
    record->work = bump.Take(4096);
  }
}

} // namespace engine_test
