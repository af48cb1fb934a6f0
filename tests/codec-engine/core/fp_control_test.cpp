/*
 * Tests floating-point control: the x87 control and status words, MXCSR, the abstract control form
 * that FpControl translates to and from x87 fields, NaN and finite checks, truncation to int32,
 * and the guard that flushes denormals in the SIMD slots. The fixture reads both control registers
 * on construction. On destruction it writes them back under full masks and clears the x87 status,
 * so exceptions left unmasked or flags raised by one test do not carry into the next.
 */
#include "codec-engine/core/cpu_queries.h"
#include "codec-engine/core/denormals.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/primitives/arithmetic.h"
#include "codec-engine/core/fp_control.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace engine_test;

namespace {

// Puts the x87 control word and MXCSR back as the test found them.
class FpControlTest : public ::testing::Test
{
  protected:
    ~FpControlTest() override
    {
      // Full masks replace every bit, undoing any change a test made.
      SetX87ControlBits(x87, 0xFFFF);
      SetMxcsrBits(mxcsr, 0xFFFFFFFF);
      // Clears flags so that a pending exception is not raised later under control bits a test
      // left unmasked.
      ReadAndClearX87Status();
    }

    const uint16_t x87 = GetX87ControlWord();
    const uint32_t mxcsr = GetMxcsr();
};

} // namespace

TEST_F(FpControlTest, X87ControlBitsAreReplacedUnderTheMask)
{
  // SetX87ControlBits returns the word before the change. 0x0C00 sets both rounding-control bits,
  // which is rounding toward zero.
  EXPECT_EQ(SetX87ControlBits(0x0C00, 0x0C00), x87);
  EXPECT_EQ(GetX87ControlWord(), (x87 & ~0x0C00) | 0x0C00);
  // Zero value and zero mask only read the control state.
  EXPECT_EQ(FpControl(0, 0) & FpRoundChop, static_cast<uint32_t>(FpRoundChop));
}

TEST_F(FpControlTest, TheAbstractFormTranslatesEveryField)
{
  struct Case
  {
    uint16_t word;
    uint32_t control;
  } const cases[] = {
    { 0x027F, FpMaskInexact | FpMaskUnderflow | FpMaskOverflow | FpMaskZeroDivide |
              FpMaskInvalid | FpMaskDenormal | FpRoundNear | FpPrecision53 },
    { 0x037F, FpMaskInexact | FpMaskUnderflow | FpMaskOverflow | FpMaskZeroDivide |
              FpMaskInvalid | FpMaskDenormal | FpPrecision64 },
    { 0x107F, FpMaskInexact | FpMaskUnderflow | FpMaskOverflow | FpMaskZeroDivide |
              FpMaskInvalid | FpMaskDenormal | FpPrecision24 | FpInfinityAffine },
    { 0x0A71, FpMaskInexact | FpMaskUnderflow | FpMaskInvalid | FpRoundUp | FpPrecision53 },
    { 0x067F, FpMaskInexact | FpMaskUnderflow | FpMaskOverflow | FpMaskZeroDivide |
              FpMaskInvalid | FpMaskDenormal | FpRoundDown | FpPrecision53 },
  };
  // No exception is pending while some are unmasked.
  ReadAndClearX87Status();
  for (const Case & c : cases) {
    SCOPED_TRACE(c.word);
    // 0x1F3F covers the exception masks, precision, rounding and infinity fields, so only those
    // bits come from the case.
    SetX87ControlBits(c.word, 0x1F3F);
    EXPECT_EQ(FpControl(0, 0), c.control);
    // Resetting to the default word first shows that the abstract form written back sets each
    // field itself.
    SetX87ControlBits(0x027F, 0x1F3F);
    EXPECT_EQ(FpControl(c.control, FpControlAll), c.control);
    EXPECT_EQ(GetX87ControlWord() & 0x1F3F, c.word & 0x1F3F);
  }
}

TEST_F(FpControlTest, StatusFlagsAreReadAndCleared)
{
  ReadAndClearX87Status();
  // Volatile operands keep the division at run time, and long double routes it through the x87
  // unit, whose zero-divide flag FpStatus reads.
  volatile double zero = 0.0;
  volatile long double quotient = 1.0L / static_cast<long double>(zero);
  static_cast<void>(quotient);
  EXPECT_EQ(FpStatus() & FpMaskZeroDivide, static_cast<uint32_t>(FpMaskZeroDivide));
  // FpClearStatus returns the flags as they were before clearing.
  EXPECT_EQ(FpClearStatus() & FpMaskZeroDivide, static_cast<uint32_t>(FpMaskZeroDivide));
  EXPECT_EQ(FpStatus(), 0u);
  EXPECT_EQ(GetX87StatusWord() & 0x3F, 0);
}

TEST_F(FpControlTest, MxcsrRoundingAndReset)
{
  // 0x6000 is MXCSR's rounding field set to toward zero; the call returns the previous MXCSR.
  EXPECT_EQ(SetMxcsrRounding(0x6000), mxcsr);
  EXPECT_EQ(GetMxcsr(), (mxcsr & ~0x6000u) | 0x6000u);
  EXPECT_EQ(ResetMxcsr() & 0x6000u, 0x6000u);
  // After the reset, MXCSR holds all exceptions masked and round to nearest, 0x1F80.
  EXPECT_EQ(GetMxcsr(), 0x1F80u);
  if (CpuSupportsDenormalsAreZero()) {
    // Bit 0x0040 is denormals-are-zero; it is written only when the processor supports it.
    SetMxcsrBits(0x0040, 0x0040);
    EXPECT_EQ(GetMxcsr(), 0x1FC0u);
  }
}

TEST(FpClassification, NansAndFiniteValues)
{
  const double signalling = std::numeric_limits<double>::signaling_NaN();
  EXPECT_TRUE(IsNanF64(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(IsNanF64(signalling));
  EXPECT_FALSE(IsNanF64(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsNanF64(-0.0));
  EXPECT_TRUE(IsFiniteF64(std::numeric_limits<double>::max()));
  // The smallest denormal still counts as finite.
  EXPECT_TRUE(IsFiniteF64(std::numeric_limits<double>::denorm_min()));
  EXPECT_FALSE(IsFiniteF64(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsFiniteF64(signalling));
}

TEST(TruncateToInt32, TowardZeroAndTheIndefiniteValueOutOfRange)
{
  struct Case
  {
    double value;
    int32_t result;
  } const cases[] = {
    { 0.0, 0 }, { -0.0, 0 }, { 2.9, 2 }, { -2.9, -2 }, { 0.5, 0 }, { -0.5, 0 },
    { 2147483647.0, INT32_MAX }, { 2147483647.99, INT32_MAX }, { 2147483648.0, INT32_MIN },
    { -2147483648.0, INT32_MIN }, { -2147483648.99, INT32_MIN }, { -2147483649.0, INT32_MIN },
    { 1e300, INT32_MIN }, { -1e300, INT32_MIN },
    { std::numeric_limits<double>::infinity(), INT32_MIN },
    { std::numeric_limits<double>::quiet_NaN(), INT32_MIN },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Checked([&] { return TruncateToInt32(c.value); }), c.result);
  }
}

TEST(DenormalsAreZero, ProcessorsWithSse3HaveIt)
{
  if (!HostRunsSlot(CpuSlotSse3))
    GTEST_SKIP() << "only some processors without SSE3 keep denormals-are-zero";
  EXPECT_TRUE(CpuSupportsDenormalsAreZero());
}

// A frame call flushes denormals in the SIMD slots and gives the caller its
// own MXCSR back, whichever way the caller had the two bits; slot 0 leaves
// the unit alone.
TEST_F(FpControlTest, DenormalsFlushedWhileTheGuardLives)
{
  // MXCSR flush-to-zero and denormals-are-zero bits.
  const uint32_t flushToZero = 0x8000, denormalsAreZero = 0x0040;
  // Denormals-are-zero is included only where supported, so the comparisons never expect a bit the
  // processor lacks.
  const uint32_t flushed = flushToZero | (CpuSupportsDenormalsAreZero() ? denormalsAreZero : 0);
  ForEachSlot([&](int slot) {
    // Each slot is tried with both bits clear and both set, to show the guard restores either
    // state.
    for (uint32_t before : { 0u, flushed }) {
      SetMxcsrBits(before, flushed);
      {
        const engine::DenormalsFlushed guard;
        EXPECT_EQ(GetMxcsr() & flushed, slot == CpuSlotGeneric ? before : flushed) << slot;
        // The slot's own multiply: a denormal product flushed to zero.
        const float tiny[4] = { 1e-30f, 1e-30f, 1e-30f, 1e-30f }, scale[4] = { 1e-10f, 1e-10f, 1e-10f, 1e-10f };
        float product[4];
        ASSERT_EQ(MulF32(tiny, scale, product, 4), EngineOk);
        if (slot != CpuSlotGeneric) {
          EXPECT_EQ(product[0], 0.0f) << slot;
        }
      }
      // Once the guard is destroyed, MXCSR is back to the caller's bits in every slot, the generic
      // one included.
      EXPECT_EQ(GetMxcsr() & flushed, before) << slot;
    }
  });
}
