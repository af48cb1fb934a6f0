/*
 * Checks the coder's constant tables against the rules they follow: binomial coefficients for
 * pulse positions, Q15 powers of the filter factors, a Hamming-type window, zero first entries and
 * sorted shapes for the gain tables, and the SID gain segment bounds.
 */
#include "codec-engine/g723/coder_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Zero outside 0 <= k <= n. After step i, c is C(n - k + i, i), so each division is exact. For
// example, Binomial(30, 6) = 593775.
int64_t Binomial(int n, int k)
{
  if (k < 0 || n < k)
    return 0;
  int64_t c = 1;
  for (int i = 1; i <= k; ++i)
    c = c * (n - k + i) / i;
  return c;
}

int16_t Power(double x, int k)
{
  // Q15 rounding of x to the k. Power(0.5, 1) is 16384.
  return static_cast<int16_t>(std::lround(32768.0 * std::pow(x, k)));
}

TEST(G723CoderTables, PositionCodingFollowsTheBinomials)
{
  for (int r = 0; r < G723MaxPulses; ++r)
    for (int j = 0; j < G723PulsePositions; ++j)
      EXPECT_EQ(Binomial(29 - j, 5 - r), G723CombinatorialTable[r][j]) << r << "," << j;
  for (int s = 0; s < G723Subframes; ++s) {
    EXPECT_EQ(s % 2 ? 5 : 6, G723MpMlqPulseCounts[s]);
    // Subframes alternate six and five pulses, so the position codes are C(30, 6) = 593775 and
    // C(30, 5) = 142506.
    EXPECT_EQ(Binomial(30, G723MpMlqPulseCounts[s]), G723MpMlqPositionCodes[s]);
  }
}

TEST(G723CoderTables, FilterPowersFollowTheirFactorsSaveTheStoredOne)
{
  for (int k = 1; k <= G723LpcOrder; ++k) {
    EXPECT_EQ(Power(0.65, k), G723PostfilterZeroFactors[k - 1]) << k;
    EXPECT_EQ(k == 8 ? 3281 : Power(0.75, k), G723PostfilterPoleFactors[k - 1]) << k;
    EXPECT_EQ(Power(0.9, k), G723WeightingZeroFactors[k - 1]) << k;
    EXPECT_EQ(Power(0.5, k), G723WeightingPoleFactors[k - 1]) << k;
  }
  EXPECT_EQ(6144, G723PostfilterPitchWeight[0]);
  EXPECT_EQ(8192, G723PostfilterPitchWeight[1]);
  for (int n = 0; n < G723LpcWindowLength; ++n)
    EXPECT_NEAR(32768.0 * (0.54 - 0.46 * std::cos(2 * 3.14159265358979323846 * n / 179)), G723LpcWindow[n], 0.5) << n;
}

TEST(G723CoderTables, GainTablesStartWithSilenceAndKeepTheirShape)
{
  for (const int16_t * table : G723PitchGainTables)
    for (int v = 0; v < G723PitchGainEntryValues; ++v)
      EXPECT_EQ(0, table[v]);
  EXPECT_EQ(G723PitchGainTable85, G723PitchGainTables[0]);
  EXPECT_EQ(G723PitchGainTable170, G723PitchGainTables[1]);
  // Entry 1 of the 85-entry table, as the recommendation lists it.
  const int16_t entry1[G723PitchGainEntryValues] = { 800, 1496, 167, -256, -338, -39, -136, -1, -4, -6,
                                                     -73, -8, -15, 12, 23, 2, 16, 30, 3, -5 };
  EXPECT_TRUE(std::equal(entry1, entry1 + G723PitchGainEntryValues, G723PitchGainTable85 + G723PitchGainEntryValues));
  EXPECT_TRUE(std::is_sorted(G723PulseGainTable, G723PulseGainTable + G723PulseGainLevels));
  EXPECT_EQ(1, G723PulseGainTable[0]);
  EXPECT_EQ(6623, G723PulseGainTable[23]);
  EXPECT_TRUE(std::is_sorted(G723TamingGain85, G723TamingGain85 + G723PitchGain85Entries));
  EXPECT_TRUE(std::is_sorted(G723TamingGain170, G723TamingGain170 + G723PitchGain170Entries));
  // A sharpening lag of 60 marks an index without sharpening, whose gain is 0.
  for (int i = 0; i < G723PitchGain170Entries; ++i)
    if (G723PitchSharpeningLag[i] == 60) {
      EXPECT_EQ(0, G723PitchSharpeningGain[i]) << i;
    }
}

TEST(G723CoderTables, SidGainSegmentsMeetTheirLevels)
{
  // Levels base + (j << (s + 1)) compare as twice their squares: a segment
  // ends where the next one's base begins, the last between its levels 30
  // and 31.
  for (int s = 0; s + 1 < G723SidGainSegments; ++s)
    EXPECT_EQ(2 * G723SidGainBases[s + 1] * G723SidGainBases[s + 1], G723SidGainBounds[s]) << s;
  // In segment 2 the level step is 1 << 3 = 8, so level 30 lies 240 above the base, and the next
  // level is level30 + 8.
  const int level30 = G723SidGainBases[2] + (30 << 3);
  EXPECT_GT(G723SidGainBounds[2], 2 * level30 * level30);
  EXPECT_LT(G723SidGainBounds[2], 2 * (level30 + 8) * (level30 + 8));
  EXPECT_EQ(273, G723SidGainAveragingFactors[0]);
  EXPECT_EQ(333, G723SidGainAveragingFactors[3]);
}

} // namespace
