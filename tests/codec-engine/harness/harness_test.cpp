/*
 * Checks the harness itself, using deliberate overruns, a deliberate control-word change and tiny
 * hand-built inputs. Guarded buffers must detect a one-byte write on either side, and page-edge
 * buffers must end or start on a 4096-byte boundary. Checked must report a call that leaves the
 * x87 control word changed, ulps are counted at the reference, and SlotOutputs compares recorded
 * bytes slot by slot.
 */
#include "codec-engine/harness/harness.h"
#include "codec-engine/core/fp_control.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace engine_test;

TEST(Harness, CanariesCatchWritesJustOutsideTheVector)
{
  for (size_t offset : VectorOffsets(1)) {
    GuardedBytes bytes(10, offset);
    // Each offset from VectorOffsets is the data pointer's distance past a 32-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 32, offset);
    bytes.data()[9] = 1;
    EXPECT_TRUE(bytes.CanariesIntact());
    // Index 10 is one past the ten bytes, so the rear canary must now read as broken.
    bytes.data()[10] = 1;
    EXPECT_FALSE(bytes.CanariesIntact());
  }
  GuardedBytes bytes(10, 0);
  // Index -1 reaches the front canary instead.
  bytes.data()[-1] = 0;
  EXPECT_FALSE(bytes.CanariesIntact());
}

TEST(Harness, PageEdgesSitFlushAgainstTheGuardPages)
{
  PageEdgeBytes after(100, PageEdge::After);
  EXPECT_EQ((reinterpret_cast<uintptr_t>(after.data()) + 100) % 4096, 0u);
  PageEdgeBytes before(100, PageEdge::Before);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(before.data()) % 4096, 0u);
  // Touches the last byte of one buffer and the first byte of the other, both inside their
  // buffers, so neither write may fault.
  after.data()[99] = before.data()[0] = 1;
}

TEST(Harness, ACallThatLeavesTheControlWordChangedIsReported)
{
  const uint16_t word = GetX87ControlWord();
  EXPECT_NONFATAL_FAILURE(Checked([] { SetX87ControlBits(0x0C00, 0x0C00); }), "x87 control word");
  // Mask 0xFFFF writes the whole saved word back, so later tests start from the original control
  // word.
  SetX87ControlBits(word, 0xFFFF);
}

TEST(Harness, UlpsAreCountedAtTheReference)
{
  EXPECT_EQ(UlpsFromReference(1.0f, 1.0), 0.0);
  EXPECT_EQ(UlpsFromReference(std::nextafter(1.0f, 2.0f), 1.0), 1.0);
  // 0x1p-23 is the float ulp at 1.0, so half of it measures as 0.5.
  EXPECT_DOUBLE_EQ(UlpsFromReference(1.0f, 1.0 + 0.5 * 0x1p-23), 0.5);
}

TEST(Harness, SlotOutputsCompareWithinGroups)
{
  SlotOutputs outputs;
  outputs.Record(1, "abc", 3);
  outputs.Record(2, "abc", 3);
  outputs.Record(3, "abd", 3);
  EXPECT_TRUE(outputs.Identical({ 1, 2 }));
  EXPECT_FALSE(outputs.Identical({ 1, 3 }));
  EXPECT_FALSE(outputs.AllIdentical());
}
