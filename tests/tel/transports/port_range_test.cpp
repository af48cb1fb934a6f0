/*
 * Tests TelPortRange: how Set derives a base and a maximum from its arguments, how GetNext steps
 * through the range and wraps back to the base, that concurrent GetNext calls never hand out the
 * same port twice within one pass, and the port defaults of TelTransportManager. Draw collects a
 * run of GetNext results for the checks.
 */
#include "tel/transports/TransportManager.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

std::vector<WORD> Draw(TelPortRange & range, unsigned increment, int count)
{
  std::vector<WORD> ports;
  for (int i = 0; i < count; ++i)
    ports.push_back(range.GetNext(increment));
  return ports;
}

TEST(PortRangeTest, SetDefaultsAndClamps)
{
  // Each case gives Set's four arguments and the base and maximum expected. For example, base 80
  // with max 0, size 999 and default 3000 is raised to 1024 and its max becomes 1024 + 999 = 2023,
  // while base 65530 is lowered to 65500 and its max capped at 65535.
  struct Case { unsigned base, max, size, defaultBase; WORD expectedBase, expectedMax; };
  const Case cases[] = {
    { 0, 0, 999, 4100, 4100, 5099 },
    { 0, 0, 49, 0, 0, 0 },
    { 0, 7000, 49, 0, 0, 0 },
    { 80, 0, 999, 3000, 1024, 2023 },
    { 65530, 0, 999, 3000, 65500, 65535 },
    { 5000, 5000, 999, 3000, 5000, 5999 },
    { 5000, 4000, 10, 3000, 5000, 5010 },
    { 5000, 70000, 10, 3000, 5000, 65535 },
    { 5000, 6000, 10, 3000, 5000, 6000 },
    { 0, 0, 999, 65000, 65000, 65535 },
  };
  for (const Case & c : cases) {
    TelPortRange range;
    range.Set(c.base, c.max, c.size, c.defaultBase);
    EXPECT_EQ(c.expectedBase, range.GetBase()) << c.base << ' ' << c.max;
    EXPECT_EQ(c.expectedMax, range.GetMax()) << c.base << ' ' << c.max;
  }
}

TEST(PortRangeTest, HandsOutPortsInTurnAndWraps)
{
  TelPortRange range;
  // The expected values show GetNext handing out a port only while it plus two stays within the
  // maximum: 3000 to 3002 gives only 3000, and 3000 to 3003 gives 3000 and 3001.
  range.Set(3000, 3002, 0, 0);
  EXPECT_EQ((std::vector<WORD>{ 3000, 3000, 3000 }), Draw(range, 1, 3));

  range.Set(3000, 3003, 0, 0);
  EXPECT_EQ((std::vector<WORD>{ 3000, 3001, 3000, 3001 }), Draw(range, 1, 4));

  range.Set(6000, 6999, 0, 0);
  const std::vector<WORD> even = Draw(range, 2, 500);
  for (size_t i = 0; i < 499; ++i)
    EXPECT_EQ(6000 + 2 * i, even[i]);
  // With increment 2 the run is 6000 to 6996, 499 ports, and the 500th wraps to 6000.
  EXPECT_EQ(6000, even[499]);

  // The top of the port space.
  range.Set(65500, 65535, 0, 0);
  const std::vector<WORD> top = Draw(range, 1, 40);
  EXPECT_EQ(65500, top.front());
  EXPECT_EQ(65533, top[33]);
  // 65500 to 65533 makes 34 ports, so the 35th draw wraps instead of running past 65535.
  EXPECT_EQ(65500, top[34]);

  // Set starts again at the base.
  range.Set(3000, 3010, 0, 0);
  range.GetNext(1);
  range.Set(3000, 3010, 0, 0);
  EXPECT_EQ(3000, range.GetNext(1));
}

TEST(PortRangeTest, UnsetRangeAlwaysHandsOutZero)
{
  TelPortRange range;
  EXPECT_EQ(0, range.GetNext(1));
  range.Set(0, 0, 49, 0);
  EXPECT_EQ((std::vector<WORD>{ 0, 0, 0 }), Draw(range, 1, 3));
}

TEST(PortRangeTest, ThreadsNeverGetOnePortTwiceInATurn)
{
  TelPortRange range;
  // 4000 draws from four threads must all differ; a port given twice would leave fewer than 4000
  // in the set.
  range.Set(10000, 14002, 0, 0);   // 4000 ports in a turn
  std::vector<std::vector<WORD>> drawn(4);
  std::vector<std::thread> threads;
  for (auto & ports : drawn)
    threads.emplace_back([&range, &ports] { ports = Draw(range, 1, 1000); });
  for (std::thread & thread : threads)
    thread.join();

  std::set<WORD> all;
  for (const auto & ports : drawn)
    all.insert(ports.begin(), ports.end());
  EXPECT_EQ(4000u, all.size());
}

TEST(TransportManagerTest, DefaultsAndRanges)
{
  TelTransportManager manager;
  EXPECT_EQ(0, manager.GetDefaultPort());
  EXPECT_EQ(3000, manager.GetTCPPortBase());
  EXPECT_EQ(9999, manager.GetTCPPortMax());
  EXPECT_EQ(3000, manager.GetUDPPortBase());
  EXPECT_EQ(9999, manager.GetUDPPortMax());
  EXPECT_EQ(nullptr, manager.GetNatMethod(PIPSocket::Address::GetLoopback()));

  // The two ranges move on their own.
  EXPECT_EQ(3000, manager.GetNextTCPPort());
  EXPECT_EQ(3001, manager.GetNextTCPPort());
  EXPECT_EQ(3000, manager.GetNextUDPPort());
}

} // namespace
