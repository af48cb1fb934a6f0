/*
 * Tests the IIR primitives in every CPU slot. They check the state sizes, the order in which
 * statuses are checked, and the record layout IirInit writes. They filter through order-N and
 * biquad-cascade records against double-precision references, within a tolerance tied to the
 * reference peak. They also pin the exact order of additions of single SIMD cores by rebuilding
 * their sums in float and comparing bytes. SlotOutputs collects each slot's bytes so that slots
 * expected to round alike can be checked for identical output.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/filter/test_values.h"
#include "codec-engine/filter/iir/iir_cores.h"
#include "codec-engine/primitives/filter.h"
#include "codec-engine/filter/iir_records.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace engine_test;

namespace {

// The direct-form recursion in double over the float taps b0 .. bn, a0 .. an.
std::vector<double> OrderNReference(const std::vector<float> & taps, const std::vector<float> & x)
{
  // n is the order; a0 sits right after b0 .. bn and divides every tap.
  const size_t n = taps.size() / 2 - 1;
  const double a0 = taps[n + 1];
  std::vector<double> y(x.size());
  for (size_t k = 0; k < x.size(); ++k) {
    double sum = 0.0;
    // The j <= k bounds treat everything before the first sample as zero, matching a record with
    // zero delays.
    for (size_t j = 0; j <= n && j <= k; ++j)
      sum += taps[j] / a0 * x[k - j];
    for (size_t j = 1; j <= n && j <= k; ++j)
      sum -= taps[n + 1 + j] / a0 * y[k - j];
    y[k] = sum;
  }
  return y;
}

// Runs each section over the previous section's output from zero history; a1 and a2 are
// subtracted, matching Section's sign.
std::vector<double> CascadeReference(const std::vector<Section> & sections, const std::vector<float> & x)
{
  std::vector<double> signal(x.begin(), x.end());
  for (const Section & s : sections) {
    std::vector<double> y(signal.size());
    for (size_t k = 0; k < signal.size(); ++k) {
      double sum = s.b0 * signal[k];
      if (k >= 1)
        sum += s.b1 * signal[k - 1] - s.a1 * y[k - 1];
      if (k >= 2)
        sum += s.b2 * signal[k - 2] - s.a2 * y[k - 2];
      y[k] = sum;
    }
    signal = y;
  }
  return signal;
}

// Every output within a small multiple of float rounding of the peak of the
// reference: the recursion carries each rounding on, so single outputs near
// zero are no measure.
::testing::AssertionResult CloseToReference(const std::vector<float> & y, const std::vector<double> & reference,
                                            double relative = 2e-6)
{
  // The tolerance scales with the largest reference magnitude. The negated comparison also fails
  // on a NaN output.
  double peak = 0.0;
  for (double r : reference)
    peak = std::max(peak, fabs(r));
  for (size_t k = 0; k < y.size(); ++k)
    if (!(fabs(y[k] - reference[k]) <= relative * peak + 1e-30))
      return ::testing::AssertionFailure() << "output " << k << ": " << y[k] << " against " << reference[k]
                                           << " (peak " << peak << ")";
  return ::testing::AssertionSuccess();
}

// Stable filters of several orders, a0 = 1 so that normalising is exact
// (taps b0 .. bn, a0 .. an).
const std::vector<std::vector<float>> stableFilters = {
  { 0.5f, 0.25f, 1.0f, -0.75f },
  { 0.25f, 0.5f, 0.25f, 1.0f, -0.5f, 0.25f },                                  // order 2, as G.729's
  { 1.0f, -0.5f, 0.125f, 0.25f, 1.0f, -0.25f, 0.125f, -0.0625f },
  { 0.2f, 0.1f, -0.3f, 0.05f, 0.4f, 1.0f, 0.3f, -0.2f, 0.1f, 0.05f, -0.03f },  // order 5
  { 0.1f, 0.2f, 0.3f, 0.1f, -0.1f, 0.05f, 0.02f, 0.01f, -0.02f, 0.03f, 0.04f,
    1.0f, -0.2f, 0.1f, 0.05f, -0.05f, 0.02f, 0.01f, -0.01f, 0.02f, 0.01f, 0.005f },  // order 10
};

// The same order rule as OrderNRecord uses.
int32_t OrderOf(const std::vector<float> & taps)
{
  return static_cast<int32_t>(taps.size() / 2) - 1;
}

} // namespace

TEST(IirState, SizesFollowTheSlotsRule)
{
  // The expected byte counts include header pointers, so they hold only for 32-bit pointers.
  if (!Is32BitBuild())
    GTEST_SKIP() << "the sizes count 32-bit pointers in the header";
  ForEachSlot([](int slot) {
    struct Case
    {
      int32_t order, generic, simd;
    } const cases[] = { { 1, 112, 4344 }, { 2, 128, 4392 }, { 10, 224, 4744 } };
    // Slot 0 must report the generic size, any other slot the SIMD size.
    for (const Case & c : cases) {
      int32_t size = -1;
      EXPECT_EQ(Checked([&] { return IirGetStateSize(c.order, &size); }), EngineOk);
      EXPECT_EQ(size, slot == 0 ? c.generic : c.simd) << "order " << c.order;
    }
    // The largest orders whose sizes fit 32 bits.
    int32_t size = -1;
    // Different per slot because the SIMD size grows faster with the order; the size must land
    // within 64 bytes of INT32_MAX.
    EXPECT_EQ(IirGetStateSize(slot == 0 ? 178956961 : 48806348, &size), EngineOk);
    EXPECT_GT(size, INT32_MAX - 64);
  });
}

TEST(IirState, OrdersWhoseSizeWrapsAreRefused)
{
  // The size rule has no upper limit on the order: past the 32-bit range
  // the size would wrap and the initialisation overrun the buffer.
  ForEachSlot([](int slot) {
    int32_t size = -1;
    // One past the largest accepted order for the slot, then two larger ones.
    for (int32_t order : { slot == 0 ? 178956962 : 48806349, 0x10000000, INT32_MAX }) {
      EXPECT_EQ(IirGetStateSize(order, &size), EngineBadFilterOrder) << order;
      float taps[4] = { 1.0f, 0.0f, 1.0f, 0.0f };
      IirState * state = nullptr;
      uint8_t buffer[64] = {};
      EXPECT_EQ(IirInit(&state, taps, order, nullptr, buffer), EngineBadFilterOrder);
      // A refused initialisation leaves the state pointer null.
      EXPECT_EQ(state, nullptr);
    }
    // No refusal writes the size.
    EXPECT_EQ(size, -1);
  });
}

TEST(IirState, StatusesComeInTheirOrder)
{
  ForEachSlot([](int) {
    int32_t size = 7;
    // A null size pointer is reported before the order: order 0 with a null pointer still gives
    // EngineNullPointer.
    EXPECT_EQ(IirGetStateSize(2, nullptr), EngineNullPointer);
    EXPECT_EQ(IirGetStateSize(0, nullptr), EngineNullPointer);
    EXPECT_EQ(IirGetStateSize(0, &size), EngineBadFilterOrder);
    EXPECT_EQ(IirGetStateSize(-3, &size), EngineBadFilterOrder);
    // Refusals leave the size as it was.
    EXPECT_EQ(size, 7);

    std::vector<uint8_t> buffer(8192, 0x5A);
    const std::vector<uint8_t> untouched = buffer;
    const float taps[6] = { 1.0f, 0.5f, 0.25f, 1.0f, -0.5f, 0.25f };
    IirState * state = nullptr;
    EXPECT_EQ(IirInit(nullptr, taps, 2, nullptr, buffer.data()), EngineNullPointer);
    EXPECT_EQ(IirInit(&state, nullptr, 2, nullptr, buffer.data()), EngineNullPointer);
    EXPECT_EQ(IirInit(&state, taps, 2, nullptr, nullptr), EngineNullPointer);
    // Null taps outrank the zero order here too.
    EXPECT_EQ(IirInit(&state, nullptr, 0, nullptr, buffer.data()), EngineNullPointer);
    EXPECT_EQ(IirInit(&state, taps, 0, nullptr, buffer.data()), EngineBadFilterOrder);
    EXPECT_EQ(state, nullptr);
    // No failing initialisation touches the buffer.
    EXPECT_EQ(buffer, untouched);

    float data[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    OrderNRecord record(std::vector<float>(taps, taps + 6));
    ASSERT_EQ(record.status(), EngineOk);
    EXPECT_EQ(IirFilterInPlace(data, 4, nullptr), EngineNullPointer);
    EXPECT_EQ(IirFilterInPlace(nullptr, 4, record.state()), EngineNullPointer);
    // A null state outranks the zero length.
    EXPECT_EQ(IirFilterInPlace(data, 0, nullptr), EngineNullPointer);
    EXPECT_EQ(IirFilterInPlace(data, 0, record.state()), EngineBadLength);
    EXPECT_EQ(IirFilterInPlace(data, -1, record.state()), EngineBadLength);
    // Flipping one tag bit is enough for the filter to refuse the record and leave the data alone.
    record.state()->tag ^= 0x100;
    EXPECT_EQ(IirFilterInPlace(data, 4, record.state()), EngineBadTag);
    EXPECT_EQ(data[0], 1.0f);
    EXPECT_EQ(data[3], 4.0f);
  });
}

// With a0 = 0 or -0, initialisation returns EngineDivisionByZero yet sets the state pointer. That
// record is refused by its tag on filtering.
TEST(IirState, ZeroLeadingFeedbackTapLeavesARecordNoFilterAccepts)
{
  ForEachSlot([](int) {
    for (float a0 : { 0.0f, -0.0f }) {
      OrderNRecord record({ 1.0f, 0.5f, a0, 0.25f });
      EXPECT_EQ(record.status(), EngineDivisionByZero);
      ASSERT_NE(record.state(), nullptr);
      float data[3] = { 1.0f, 2.0f, 3.0f };
      EXPECT_EQ(Checked([&] { return IirFilterInPlace(data, 3, record.state()); }), EngineBadTag);
      EXPECT_EQ(data[1], 2.0f);
    }
  });
}

TEST(IirState, RecordIsLaidOutInsideTheReportedSize)
{
  // a0 = 2, so normalising halves every other tap.
  const std::vector<float> taps = { 2.0f, -1.0f, 3.0f, 2.0f, 1.0f, -0.5f };
  const float delays[2] = { 0.125f, -4.0f };
  ForEachSlot([&](int slot) {
    // The buffer start is moved off a 32-byte boundary; the record must still start on one, within
    // the first 32 bytes.
    for (size_t offset : { 0, 1, 4, 17, 31 }) {
      SCOPED_TRACE(testing::Message() << "buffer offset " << offset);
      int32_t size = 0;
      ASSERT_EQ(IirGetStateSize(2, &size), EngineOk);
      GuardedBytes buffer(size, offset);
      IirState * state = nullptr;
      ASSERT_EQ(Checked([&] { return IirInit(&state, taps.data(), 2, delays, buffer.data()); }), EngineOk);
      EXPECT_TRUE(buffer.CanariesIntact());
      const uintptr_t start = reinterpret_cast<uintptr_t>(buffer.data());
      const uintptr_t record = reinterpret_cast<uintptr_t>(state);
      EXPECT_EQ(record % 32, 0u);
      EXPECT_LT(record - start, 32u);
      EXPECT_EQ(state->tag, uint32_t(IirTagOrderN));
      // The tag's bytes in memory read "10II".
      EXPECT_TRUE(SameBytes(state, "10II", 4));
      EXPECT_EQ(state->order, 2);
      EXPECT_EQ(state->sectionCount, 0);
      EXPECT_EQ(state->reserved, 0);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(state->taps), record + IIR_HEADER_BYTES);
      // Halved by a0 = 2: b0 .. b2, a1, a2.
      const float normalised[5] = { 1.0f, -0.5f, 1.5f, 0.5f, -0.25f };
      EXPECT_TRUE(SameBytes(state->taps, normalised, sizeof normalised));
      // The given delays are copied, and the entry after the two delays reads zero.
      EXPECT_EQ(state->delayLine[0], 0.125f);
      EXPECT_EQ(state->delayLine[1], -4.0f);
      EXPECT_EQ(state->delayLine[2], 0.0f);
      // Only SIMD slots have broadcast tables and a work area.
      if (slot == 0)
        continue;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(state->tapsBroadcast) % 16, 0u);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(state->work) % 16, 0u);
      EXPECT_EQ(state->work2, nullptr);
      // The work chunk of IIR_CHUNK floats ends inside the reported size.
      EXPECT_LE(reinterpret_cast<uintptr_t>(state->work + IIR_CHUNK), start + size);
      // Each of b0 .. b2 is repeated across four lanes.
      for (int i = 0; i < 3; ++i)
        for (int lane = 0; lane < 4; ++lane)
          EXPECT_EQ(state->tapsBroadcast[4 * i + lane], normalised[i]);
    }
  });
}

TEST(IirState, BlockFeedbackMatrixOfOrderOneAndTwo)
{
  ForEachSlot({ 1, 2, 3, 4, 5 }, [](int slot) {
    // On the diagonal of the feed-forward rows, slots 1 and 2 expect 1 and slots 3 to 5 expect 0.
    const float d = slot <= 2 ? 1.0f : 0.0f;
    // Order 1, c1 = 0.5: powers of c1, then the feed-forward rows.
    OrderNRecord one({ 1.0f, 0.0f, 1.0f, -0.5f });
    // a1 = -0.5 gives c1 = 0.5. The first row holds c1 to c1^4, and the later rows shift the
    // powers right, with d on the diagonal.
    const float expectedOne[16] = { 0.5f, 0.25f, 0.125f, 0.0625f, d,    0.5f, 0.25f, 0.125f,
                                    0.0f, d,     0.5f,   0.25f,   0.0f, 0.0f, d,     0.5f };
    EXPECT_TRUE(SameBytes(one.state()->blockFeedback, expectedOne, sizeof expectedOne));
    // Order 2, c1 = 0.5, c2 = -0.25: h2 = c1^2 + c2 = 0, h3 = c1 h2 + c2 c1.
    OrderNRecord two({ 1.0f, 0.0f, 0.0f, 1.0f, -0.5f, 0.25f });
    // Second row, y[k-2] into y[k] .. y[k+3]: c2 = -0.25, c1 c2 = -0.125, c1(-0.125) + c2 c2 = 0,
    // c1 * 0 + c2(-0.125) = 0.03125.
    const float expectedTwo[20] = { 0.5f,  0.0f, -0.125f, -0.0625f, -0.25f, -0.125f, 0.0f, 0.03125f,
                                    d,     0.5f, 0.0f,    -0.125f,  0.0f,   d,       0.5f,     0.0f,
                                    0.0f,  0.0f, d,       0.5f };
    EXPECT_TRUE(SameBytes(two.state()->blockFeedback, expectedTwo, sizeof expectedTwo));
  });
}

TEST(IirOrderN, GeometricImpulseIsExactAndContinuesAcrossCalls)
{
  ForEachSlot([](int) {
    for (int32_t len : { 1, 3, 4, 5, 9, 24 }) {
      // y[k] = x[k] + 0.5 y[k-1], so an impulse gives 2^-k exactly on every path.
      OrderNRecord record({ 1.0f, 0.0f, 1.0f, -0.5f });
      std::vector<float> data(len, 0.0f);
      data[0] = 1.0f;
      ASSERT_EQ(Checked([&] { return IirFilterInPlace(data.data(), len, record.state()); }), EngineOk);
      std::vector<float> next(6, 0.0f);
      // A second call on zeros must continue the powers, proving the delays carried over.
      ASSERT_EQ(IirFilterInPlace(next.data(), 6, record.state()), EngineOk);
      data.insert(data.end(), next.begin(), next.end());
      for (size_t k = 0; k < data.size(); ++k)
        ASSERT_EQ(data[k], ldexpf(1.0f, -static_cast<int>(k))) << "len " << len << ", output " << k;
    }
  });
}

TEST(IirOrderN, ImpulseAndStepResponsesAtChunkAndBlockEdges)
{
  for (const std::vector<float> & taps : stableFilters) {
    const int32_t n = OrderOf(taps);
    SCOPED_TRACE(testing::Message() << "order " << n);
    // Lengths around multiples of the order times four and around 1024, plus odd lengths.
    for (int32_t len : { 1, n, 4 * n, 4 * n + 1, 4 * n + 4, 80, 1024, 1025, 2500 }) {
      for (bool step : { false, true }) {
        std::vector<float> input(len, step ? 1.0f : 0.0f);
        // Both signals start with 1: the impulse stays 0 after it, the step stays 1.
        input[0] = 1.0f;
        const std::vector<double> reference = OrderNReference(taps, input);
        SlotOutputs outputs;
        ForEachSlot([&](int slot) {
          OrderNRecord record(taps);
          std::vector<float> data = input;
          ASSERT_EQ(Checked([&] { return IirFilterInPlace(data.data(), len, record.state()); }), EngineOk);
          EXPECT_TRUE(CloseToReference(data, reference)) << "len " << len << (step ? " step" : " impulse");
          outputs.Record(slot, data.data(), data.size() * sizeof(float));
        });
        // Slots 1 and 2 must agree bit for bit, as must slots 3 to 5.
        EXPECT_TRUE(outputs.Identical({ 1, 2 }));
        EXPECT_TRUE(outputs.Identical({ 3, 4, 5 }));
      }
    }
  }
}

TEST(IirOrderN, ManyCallsAgreeWithOneAndKeepTheState)
{
  const std::vector<float> signal = Noise(2500, 30);
  for (const std::vector<float> & taps : stableFilters) {
    SCOPED_TRACE(testing::Message() << "order " << OrderOf(taps));
    const std::vector<double> reference = OrderNReference(taps, signal);
    ForEachSlot([&](int) {
      OrderNRecord whole(taps);
      std::vector<float> once = signal;
      ASSERT_EQ(IirFilterInPlace(once.data(), 2500, whole.state()), EngineOk);
      EXPECT_TRUE(CloseToReference(once, reference));

      // The second record sits 4 bytes past a boundary and is fed pieces of 1 to 90 samples from a
      // fixed seed.
      OrderNRecord pieces(taps, 4);
      std::vector<float> cut = signal;
      std::mt19937 generator(7);
      for (int32_t done = 0; done < 2500;) {
        const int32_t len = std::min<int32_t>(2500 - done, std::uniform_int_distribution<int32_t>(1, 90)(generator));
        ASSERT_EQ(IirFilterInPlace(cut.data() + done, len, pieces.state()), EngineOk);
        done += len;
      }
      EXPECT_TRUE(CloseToReference(cut, reference));
    });
  }
}

TEST(IirOrderN, InitialDelaysAreTheTransposedState)
{
  // With delays d, the first output is b0 x + d0 and a zero input lets the
  // delays run out: d0, then d1 - a1 d0 ...
  const std::vector<float> taps = { 1.0f, 0.5f, 0.25f, 1.0f, -0.5f, 0.25f };
  // With zero input, y0 = d0 = 1 and y1 = d1 - a1 y0 = 2 + 0.5 = 2.5.
  const float delays[2] = { 1.0f, 2.0f };
  ForEachSlot([&](int) {
    for (int32_t len : { 2, 9 }) {
      OrderNRecord record(taps, 0, delays);
      std::vector<float> data(len, 0.0f);
      ASSERT_EQ(IirFilterInPlace(data.data(), len, record.state()), EngineOk);
      EXPECT_EQ(data[0], 1.0f);
      EXPECT_EQ(data[1], 2.0f + 0.5f * 1.0f);
    }
  });
}

// A running sum of exactly representable values is exact on every path,
// per-sample and block, whatever the order of its additions.
TEST(IirOrderN, RunningSumIsExactOnEveryPath)
{
  // y[k] = x[k] + y[k-1]: the outputs run 4096 four times, then 0, then 1, all exact in float.
  const std::vector<float> taps = { 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f };
  std::vector<float> input(12, 0.0f);
  input[0] = 4096.0f;
  input[4] = -4096.0f;
  input[5] = 1.0f;
  std::vector<double> reference = OrderNReference(taps, input);
  ForEachSlot([&](int) {
    OrderNRecord record(taps);
    std::vector<float> data = input;
    ASSERT_EQ(IirFilterInPlace(data.data(), 12, record.state()), EngineOk);
    for (size_t k = 0; k < data.size(); ++k)
      EXPECT_EQ(data[k], static_cast<float>(reference[k])) << k;
  });
}

TEST(IirOrderN, OrderZeroScalesByTheLeadingTap)
{
  // No initialisation builds order 0; the filter still takes such a record
  // as a plain gain. An order-1 record with its order cleared stands in.
  const std::vector<float> input = Noise(1500, 3);
  ForEachSlot([&](int) {
    OrderNRecord record({ 0.75f, 0.5f, 1.0f, -0.5f });
    // Clearing the order leaves output b0 x, with b0 = 0.75, compared exactly.
    record.state()->order = 0;
    std::vector<float> data = input;
    ASSERT_EQ(Checked([&] { return IirFilterInPlace(data.data(), 1500, record.state()); }), EngineOk);
    for (size_t k = 0; k < data.size(); ++k)
      ASSERT_EQ(data[k], input[k] * 0.75f) << k;
  });
}

TEST(IirBiquad, SectionImpulseResponseAndCascades)
{
  const std::vector<std::vector<Section>> cascades = {
    { { 0.5f, 0.25f, 0.125f, -0.5f, 0.25f } },
    { { 1.0f, -0.5f, 0.25f, 0.25f, 0.125f }, { 0.3f, 0.2f, 0.1f, -0.4f, 0.2f } },
    { { 1.0f, 0.0f, -1.0f, -0.9f, 0.5f }, { 0.5f, 0.5f, 0.0f, 0.1f, 0.0f }, { 0.2f, -0.1f, 0.3f, 0.3f, 0.2f } },
  };
  const std::vector<float> noise = Noise(2500, 5);
  for (uint32_t tag : { uint32_t(IirTagBiquad), uint32_t(IirTagBiquadDf1) }) {
    for (const std::vector<Section> & sections : cascades) {
      const int32_t m = static_cast<int32_t>(sections.size());
      for (int32_t len : { 1, 2, 3, 4 * m, 4 * m + 1, 80, 1025, 2500 }) {
        SCOPED_TRACE(testing::Message() << "tag " << std::hex << tag << std::dec << ", " << m << " sections, len "
                                        << len);
        std::vector<float> input(noise.begin(), noise.begin() + len);
        const std::vector<double> reference = CascadeReference(sections, input);
        SlotOutputs outputs;
        ForEachSlot([&](int slot) {
          // Each data offset from a vector boundary gets a fresh record.
          for (size_t offset : VectorOffsets(sizeof(float))) {
            CascadeRecord record(tag, sections);
            GuardedArray<float> data(len, offset);
            data.Assign(input);
            ASSERT_EQ(Checked([&] { return IirFilterInPlace(data.data(), len, record.state()); }), EngineOk);
            EXPECT_TRUE(data.CanariesIntact());
            EXPECT_TRUE(CloseToReference(data.Values(), reference, 4e-6)) << "offset " << offset;
            if (offset == 0)
              outputs.Record(slot, data.data(), len * sizeof(float));
            // A second call continues from the delays.
            std::vector<float> rest(noise.begin() + len, noise.begin() + std::min(2500, 2 * len));
            if (rest.empty())
              continue;
            std::vector<float> both = input;
            both.insert(both.end(), rest.begin(), rest.end());
            const std::vector<double> continued = CascadeReference(sections, both);
            ASSERT_EQ(IirFilterInPlace(rest.data(), static_cast<int32_t>(rest.size()), record.state()), EngineOk);
            std::vector<float> all = data.Values();
            all.insert(all.end(), rest.begin(), rest.end());
            EXPECT_TRUE(CloseToReference(all, continued, 4e-6)) << "offset " << offset;
          }
        });
        EXPECT_TRUE(outputs.Identical({ 1, 2 }));
        EXPECT_TRUE(outputs.Identical({ 3, 4, 5 }));
        // DF1 cascades must be identical across all five SIMD slots.
        if (tag == IirTagBiquadDf1) {
          EXPECT_TRUE(outputs.Identical({ 1, 2, 3, 4, 5 }));
        }
      }
    }
  }
}

TEST(IirBiquad, DirectFormCascadeReadsSourceIntoDestination)
{
  // The second section is y = x[k] + x[k-1].
  const std::vector<Section> sections = { { 0.5f, 0.25f, 0.125f, -0.5f, 0.25f }, { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f } };
  const std::vector<float> input = Noise(37, 9);
  const std::vector<double> one = CascadeReference({ sections[0] }, input);
  const std::vector<double> both = CascadeReference(sections, input);
  ForEachSlot([&](int slot) {
    for (int32_t m : { 1, 2 }) {
      CascadeRecord record(IirTagBiquadDf1, std::vector<Section>(sections.begin(), sections.begin() + m));
      std::vector<float> src = input;
      GuardedArray<float> dst(37, 4);
      // The DF1 cores are called directly with separate source and destination: generic on slot 0,
      // the SSE2 core on any other slot.
      const int32_t status = slot == 0 ? IirBiquadDf1Cascade_Generic(src.data(), dst.data(), 37, record.state())
                                       : IirBiquadDf1Cascade_Sse2(src.data(), dst.data(), 37, record.state());
      EXPECT_EQ(status, EngineOk);
      // The source must come back unchanged.
      EXPECT_EQ(src, input);
      EXPECT_TRUE(dst.CanariesIntact());
      EXPECT_TRUE(CloseToReference(dst.Values(), m == 1 ? one : both, 4e-6));
    }
  });
}

TEST(IirBiquad, SectionOrderOfAdditionsPinned)
{
  // y[k] = x[k] + y[k-1] from y[-1] = 1e8, where the float spacing is 8:
  // one sample at a time 1e8 + 4 ties to 1e8 every time, while four at once
  // first add the inputs, (y1 + (x0 + x1)) + (x2 + x3), and carry 8 and 16.
  const std::vector<float> block = CoefficientBlock({ 1.0f, 0.0f, 0.0f, -1.0f, 0.0f });
  const float src[6] = { 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f };
  alignas(16) float dst[8] = {};
  float history[4] = { 0.0f, 0.0f, 0.0f, 1.0e8f };
  // Aligned dst: one group of four, then two singles. In the group, 1e8 + 4 ties to even 1e8, 1e8
  // + 8 is exact, and 1e8 + 12 ties up to 1e8 + 16. The singles add 4 and tie back to 1e8 + 16.
  IirBiquadSection_Sse2(src, dst, 6, block.data(), history);
  const float grouped[6] = { 1.0e8f, 1.0e8f + 8, 1.0e8f + 16, 1.0e8f + 16, 1.0e8f + 16, 1.0e8f + 16 };
  EXPECT_TRUE(SameBytes(dst, grouped, sizeof grouped));
  // Afterwards the history holds the last output and the last input.
  EXPECT_EQ(history[3], 1.0e8f + 16);
  EXPECT_EQ(history[1], 4.0f);
  // Four bytes past a boundary: three single samples, and the rest too few
  // for a group.
  float single[4] = { 0.0f, 0.0f, 0.0f, 1.0e8f };
  // dst + 1 is 4 bytes past a boundary: three singles reach it and leave three, too few for a
  // group, so every output stays 1e8.
  IirBiquadSection_Sse2(src, dst + 1, 6, block.data(), single);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(dst[1 + k], 1.0e8f) << k;
}

TEST(IirOrderN, FeedForwardOfSlotsOneAndTwoGroupsTheOldestTapsFirst)
{
  // Four products p1 .. p4 of a group (p1 the oldest tap, b'n against the
  // oldest sample): (p1 + p2) + (p4 + p3) into the running sum; a last group
  // of three adds p3 first, then (p1 + p2). Single outputs at the end: the
  // same for orders up to 3, a plain running sum above.
  const std::vector<float> x = WideValues(64, 8);
  for (int32_t n : { 1, 2, 3, 4, 5, 6, 7, 10 }) {
    const std::vector<float> b = WideValues(n + 1, 100 + n);
    // Room for b0 .. b10, four lanes each, for orders up to 10.
    alignas(16) float broadcast[4 * 11];   // as in a record: whole lanes
    for (int32_t j = 0; j <= n; ++j)
      std::fill(broadcast + 4 * j, broadcast + 4 * j + 4, b[j]);
    // count = 63 - n, so work[k] is the feed-forward sum for x[k+n].
    const int32_t count = 64 - n - 1;   // a tail of 1 to 3 singles for some orders
    alignas(16) float work[64];
    IirOrderNFeedForward_Sse2(x.data(), work, count, broadcast, n);
    for (int32_t k = 0; k < count; ++k) {
      // p(t) is the product of b[n-t] with x[k+t], t = 0 being the oldest sample.
      auto p = [&](int32_t t) { return b[n - t] * x[k + t]; };   // t-th oldest
      float sum = 0.0f;
      // Outputs past the last multiple of four of count are single outputs.
      const bool single = k >= count / 4 * 4;
      if (single && n > 3) {
        for (int32_t t = 0; t <= n; ++t)
          sum = sum + p(t);
      } else {
        int32_t t = 0;
        for (; n + 1 - t >= 4; t += 4)
          sum = sum + ((p(t) + p(t + 1)) + (p(t + 3) + p(t + 2)));
        const int32_t rest = n + 1 - t;
        if (rest == 3)
          sum = (sum + p(t + 2)) + (p(t) + p(t + 1));
        else if (rest == 2)
          sum = sum + (p(t) + p(t + 1));
        else if (rest == 1)
          sum = sum + p(t);
      }
      // memcmp compares bits, so even the sign of a zero must match.
      ASSERT_EQ(memcmp(&work[k], &sum, 4), 0) << "order " << n << ", output " << k;
    }
  }
}

TEST(IirOrderN, FeedBackTailIsARunningSumOfTheEarlierOutputsOldestFirst)
{
  // The count mod 4 last outputs: c(n) y[k-n] + ... + c1 y[k-1], then v[k].
  for (int32_t n : { 1, 2, 5, 6 }) {
    ForEachSlot({ 1, 3 }, [&](int slot) {
      std::vector<float> taps = WideValues(2 * n + 2, 300 + n);
      // a0 = 1, so the wide taps are used as they stand.
      taps[n + 1] = 1.0f;
      OrderNRecord record(taps);
      const std::vector<float> v = WideValues(7, 9);
      // n earlier outputs, then seven to be written.
      std::vector<float> y = WideValues(n + 7, 10);
      (slot == 1 ? IirOrderNFeedBack_Sse2 : IirOrderNFeedBack_Ssse3)(v.data(), y.data(), 7,
                                                                       record.state()->blockFeedback, n);
      // Outputs n+4 .. n+6 form the tail; feed it the block's own outputs.
      const float * m = record.state()->blockFeedback;
      // Seven outputs are one block of four and a tail of three.
      for (int32_t k = 4; k < 7; ++k) {
        // m[4 * (j - 1)] starts row j - 1 of the block-feedback table, which is c_j; in the
        // order-2 table above, m[0] = 0.5 and m[4] = -0.25.
        float sum = m[4 * (n - 1)] * y[k];
        for (int32_t j = n - 1; j >= 1; --j)
          sum = sum + m[4 * (j - 1)] * y[n + k - j];
        sum = sum + v[k];
        ASSERT_EQ(memcmp(&y[n + k], &sum, 4), 0) << "order " << n << ", output " << k;
      }
    });
  }
}

TEST(IirBiquad, ShortBlocksOfTransposedSectionsFollowTheClosedForms)
{
  // One "20II" section with delays d0, d1: slots 3 to 5 take one or two
  // samples by their closed formulas, slots 1 and 2 through the step with
  // the negated feedback taps.
  const Section t = { 0.7f, -0.3f, 0.45f, -0.6f, 0.2f };
  const float x0 = 1.3f, x1 = -2.7f, d0 = 0.9f, d1 = -0.35f;
  ForEachSlot({ 1, 2, 3, 4, 5 }, [&](int slot) {
    for (int32_t len : { 1, 2 }) {
      CascadeRecord record(IirTagBiquad, { t });
      float * d = record.state()->delayLine;
      d[0] = d0;
      d[1] = d1;
      float data[2] = { x0, x1 };
      ASSERT_EQ(IirFilterInPlace(data, len, record.state()), EngineOk);
      float y0, y1 = 0.0f, e0, e1;
      // Slots 3 and up use the closed forms; their second delay has no earlier term to add.
      if (slot >= 3) {
        y0 = t.b0 * x0 + d0;
        if (len == 1) {
          e0 = (t.b1 * x0 + d1) - t.a1 * y0;
          e1 = t.b2 * x0 - t.a2 * y0;
        } else {
          y1 = ((t.b0 * x1 + t.b1 * x0) + d1) - t.a1 * y0;
          e0 = ((t.b1 * x1 + t.b2 * x0) - t.a1 * y1) - t.a2 * y0;
          e1 = t.b2 * x1 - t.a2 * y1;
        }
      } else {
        // Slots 1 and 2 step once per sample with the feedback taps negated first and + 0.0f kept,
        // to rebuild their rounding exactly.
        float s0 = d0, s1 = d1;
        auto step = [&](float x) {
          const float y = t.b0 * x + s0;
          s0 = (t.b1 * x + s1) + -t.a1 * y;
          s1 = (t.b2 * x + 0.0f) + -t.a2 * y;
          return y;
        };
        y0 = step(x0);
        if (len == 2)
          y1 = step(x1);
        e0 = s0;
        e1 = s1;
      }
      EXPECT_EQ(data[0], y0) << "len " << len;
      if (len == 2) {
        EXPECT_EQ(data[1], y1);
      }
      // The delays left behind must match bit for bit too.
      EXPECT_EQ(d[0], e0) << "len " << len;
      EXPECT_EQ(d[1], e1) << "len " << len;
    }
  });
}
