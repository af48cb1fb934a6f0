/*
 * Checks the G.723.1 LSP tables. The bands must split the ten LSPs without gaps, codebook entries
 * must sit at the offsets the bands imply, and the bandwidth and cosine tables must match the
 * formulas they come from.
 */
#include "codec-engine/g723/lsp_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Band b's block of G723LspCodebookEntries vectors starts at Entries * first, because the widths
// of the earlier bands add up to first. Entry index then lies count * index values further in.
std::vector<int16_t> Entry(int band, int index)
{
  const int first = G723LspBands[band][0];
  const int count = G723LspBands[band][1];
  const int16_t * start = G723LspCodebooks + G723LspCodebookEntries * first + count * index;
  return std::vector<int16_t>(start, start + count);
}

TEST(G723LspTables, BandsSplitTheTenLsps)
{
  // Each band must start where the previous one ended, and the widths must add up to G723LspOrder.
  int next = 0;
  for (int b = 0; b < G723LspBandCount; ++b) {
    EXPECT_EQ(next, G723LspBands[b][0]) << "band " << b;
    next += G723LspBands[b][1];
  }
  EXPECT_EQ(G723LspOrder, next);
  EXPECT_EQ(3131, G723LspMeanVector[0]);
  EXPECT_EQ(27718, G723LspMeanVector[9]);
  EXPECT_TRUE(std::is_sorted(G723LspMeanVector, G723LspMeanVector + G723LspOrder));
}

TEST(G723LspTables, CodebookEntriesLandWhereTheBandsSay)
{
  struct Case { int band; int index; std::vector<int16_t> values; };
  const Case cases[] = {
    { 0, 0, { 0, 0, 0 } },
    { 1, 0, { 0, 0, 0 } },
    { 2, 0, { 0, 0, 0, 0 } },
    { 0, 1, { -270, -1372, -1032 } },
    { 0, 255, { 1693, 4793, 6012 } },
    { 1, 1, { -2114, -1302, 76 } },
    { 2, 1, { 601, 512, -542, 334 } },
  };
  for (const Case & c : cases)
    EXPECT_EQ(c.values, Entry(c.band, c.index)) << "band " << c.band << " entry " << c.index;
  EXPECT_EQ(-4764, *std::min_element(G723LspCodebooks, G723LspCodebooks + G723LspCodebookValues));
  EXPECT_EQ(6012, *std::max_element(G723LspCodebooks, G723LspCodebooks + G723LspCodebookValues));
}

TEST(G723LspTables, ConversionTablesFollowTheirRules)
{
  for (int k = 0; k < G723LspOrder; ++k)
    EXPECT_EQ(std::lround(32768.0 * std::pow(0.994, k + 1)), G723LspBandwidthTable[k]) << "k " << k;
  const double pi = std::acos(-1.0);
  for (int j = 0; j < G723CosineTableSize; ++j)
    EXPECT_EQ(std::lround(16384.0 * std::cos(2.0 * pi * j / 512.0)), G723CosineTable[j]) << "j " << j;
}

} // namespace
