/*
 * Tests the conversion from line spectral pairs back to linear-prediction coefficients, and the
 * weighted sum of two vectors. The pairs conversion is checked on the flat filter, and then on
 * speech pairs against LspToLpcModel with a looser limit for slots other than 0. The weighted sum
 * is checked for the order of its statuses, for exact results at many placements and in place, and
 * for how each slot rounds its products.
 */
#include "codec-engine/core/status.h"
#include "codec-engine/g729/g729_signals.h"
#include "codec-engine/g729/lsp_conversion/lpc_to_lsp.h"
#include "codec-engine/g729/lsp_to_lpc/lsp_to_lpc.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

TEST(G729LspToLpc, StatusesAndTheFlatFilter)
{
  const double pi = std::acos(-1.0);
  float q[10];
  // These are the flat filter's pairs, cos((i + 1) pi / 11), whose coefficients past a[0] are all
  // zero.
  for (int i = 0; i < 10; ++i)
    q[i] = static_cast<float>(std::cos((i + 1) * pi / 11));
  ForEachSlot([&](int) {
    float a[11] = { 7 };
    EXPECT_EQ(G729LspToLpc(nullptr, a), EngineNullPointer);
    EXPECT_EQ(G729LspToLpc(q, nullptr), EngineNullPointer);
    // a[0] still holds 7 after both refusals. A successful call then writes 1 there.
    EXPECT_EQ(a[0], 7.0f);
    ASSERT_EQ(Checked([&] { return G729LspToLpc(q, a); }), EngineOk);
    EXPECT_EQ(a[0], 1.0f);
    for (int i = 1; i <= 10; ++i)
      EXPECT_NEAR(a[i], 0.0, 1e-5) << i;
  });
}

TEST(G729LspToLpc, SpeechPairsGiveBackTheirFilters)
{
  const auto & frames = SpeechLpc();
  ForEachSlot([&](int slot) {
    double worst = 0;
    for (const auto & lpc : frames) {
      // prev holds the same fallback vector as the conversion tests.
      float q[10], prev[10] = { 0.9595f, 0.8413f, 0.6549f, 0.4154f, 0.1423f,
                                -0.1423f, -0.4154f, -0.6549f, -0.8413f, -0.9595f };
      ASSERT_EQ(G729LpcToLspFine(lpc.data(), prev, q), EngineOk);
      const auto model = LspToLpcModel(q);
      float a[11];
      ASSERT_EQ(Checked([&] { return G729LspToLpc(q, a); }), EngineOk);
      worst = std::max(worst, RelativeError(a, model, 11));
    }
    // Slot 0 must match the model within 1e-6. The other slots may reach 2e-5.
    EXPECT_LT(worst, slot == 0 ? 1e-6 : 2e-5);
  });
}

TEST(G729WeightedSum, StatusesInTheirOrder)
{
  ForEachSlot([](int) {
    float x[4] = { 1, 2, 3, 4 }, out[4] = { 9, 9, 9, 9 };
    // A null first input with n = 0 reports a null pointer, so the pointers are checked before the
    // length.
    EXPECT_EQ(G729WeightedSum(nullptr, 1, x, 1, out, 0), EngineNullPointer);
    EXPECT_EQ(G729WeightedSum(x, 1, nullptr, 1, out, 4), EngineNullPointer);
    EXPECT_EQ(G729WeightedSum(x, 1, x, 1, nullptr, 4), EngineNullPointer);
    EXPECT_EQ(G729WeightedSum(x, 1, x, 1, out, 0), EngineBadLength);
    EXPECT_EQ(G729WeightedSum(x, 1, x, 1, out, -2), EngineBadLength);
    EXPECT_EQ(out[0], 9.0f);
  });
}

TEST(G729WeightedSum, EveryPathAndPlacementGivesTheSameValues)
{
  // Dyadic values and weights: every product and sum is exact, so all
  // slots agree with the plain formula.
  const std::vector<float> xs = WideValues(80, 11), ys = WideValues(80, 12);
  ForEachSlot([&](int) {
    for (float wy : { 0.25f, 1.0f }) {
      for (int32_t n : { 1, 3, 9, 10, 11, 40, 80 }) {
        for (size_t offset : VectorOffsets(sizeof(float))) {
          // The three buffers sit at different offsets, 4 and 8 bytes apart modulo 32, so they are
          // never aligned alike.
          GuardedArray<float> x(n, offset), y(n, (offset + 4) % 32), out(n, (offset + 8) % 32);
          std::vector<float> xv(xs.begin(), xs.begin() + n), yv(ys.begin(), ys.begin() + n);
          // Rounding to multiples of 1/64 keeps the values dyadic, as the comment above requires.
          for (float & v : xv)
            v = std::round(v * 64) / 64;
          for (float & v : yv)
            v = std::round(v * 64) / 64;
          x.Assign(xv);
          y.Assign(yv);
          ASSERT_EQ(Checked([&] { return G729WeightedSum(x.data(), 0.5f, y.data(), wy, out.data(), n); }), EngineOk);
          for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(out.Get(i), 0.5f * xv[i] + wy * yv[i]) << "n " << n << " i " << i;
          EXPECT_TRUE(out.CanariesIntact());
          // In place, on x and on y.
          ASSERT_EQ(G729WeightedSum(x.data(), 0.5f, y.data(), wy, x.data(), n), EngineOk);
          EXPECT_EQ(x.Values(), out.Values());
          x.Assign(xv);
          ASSERT_EQ(G729WeightedSum(x.data(), 0.5f, y.data(), wy, y.data(), n), EngineOk);
          EXPECT_EQ(y.Values(), out.Values());
        }
      }
    }
  });
}

TEST(G729WeightedSum, SimdCopiesRoundEachProduct)
{
  const std::vector<float> x = Noise(40, 3), y = Noise(40, 4);
  SlotOutputs outputs;
  ForEachSlot([&](int slot) {
    for (float wy : { 0.3f, 1.0f }) {
      std::vector<float> out(40);
      ASSERT_EQ(G729WeightedSum(x.data(), 0.7f, y.data(), wy, out.data(), 40), EngineOk);
      for (int i = 0; i < 40; ++i) {
        // Slot 0 forms the sum in double and rounds once. The other slots round each product to
        // float and then add, which can differ in the last bit.
        const float expected = slot == 0 ? static_cast<float>(0.7f * static_cast<double>(x[i]) + wy * static_cast<double>(y[i]))
                                         : static_cast<float>(0.7f * x[i]) + static_cast<float>(wy * y[i]);
        ASSERT_EQ(out[i], expected) << i;
      }
      if (wy == 1.0f)
        outputs.Record(slot, out.data(), 40 * sizeof(float));
    }
  });
  // Only slots 1 to 5 must agree with each other, because slot 0 rounds differently.
  EXPECT_TRUE(outputs.Identical({ 1, 2, 3, 4, 5 }));
}
