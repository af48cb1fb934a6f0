/*
 * Tests the NAT method base class and PNatStrategy. Fake methods report a type, availability and
 * name that each test sets, and two STUN clients run against local responders. Methods are passed
 * to the strategy as raw pointers, which it then owns and deletes. GetMethod walks them in the
 * order added, traces each one it checks, and returns the first available one in a PSafePtr that
 * keeps it alive after removal. The port-range cases check the base class's defaults, pair
 * rounding, clamping and 16-bit wrap.
 */
#include "pbase/network/stun/natstrategy.h"
#include "pbase/network/stun/stunclient.h"
#include "pbase/runtime/trace_capture.h"
#include "stun_test_responder.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A method whose NAT type and availability the test sets.
class FakeNatMethod : public PNatMethod
{
  PCLASSINFO(FakeNatMethod, PNatMethod)

  public:
    // destroyed is an optional counter raised by the destructor, so tests can see when the
    // strategy deletes a method.
    FakeNatMethod(const char * name, int natType, bool available,
                  std::atomic<int> * destroyed = nullptr)
      : name(name), natType(natType), available(available), destroyed(destroyed) { }

    ~FakeNatMethod() override
    {
      if (destroyed != nullptr)
        ++*destroyed;
    }

    // The type is held as an int so that a test can pass 9, which lies beyond the named types.
    NatTypes GetNatType(bool) override { return static_cast<NatTypes>(natType); }
    bool GetExternalAddress(PIPSocket::Address &, const PTimeInterval &) override { return false; }
    bool CreateSocket(PUDPSocket * &, const PIPSocket::Address &, WORD) override { return false; }
    bool CreateSocketPair(PUDPSocket * &, PUDPSocket * &, const PIPSocket::Address &) override
      { return false; }
    bool IsAvailable() override { return available; }
    PString GetName() const override { return name; }

  private:
    const char * name;
    int natType;
    bool available;
    std::atomic<int> * destroyed;
  };

// Only the operations a method must have: availability and name stay the
// base class's.
class BareNatMethod : public PNatMethod
{
  public:
    NatTypes GetNatType(bool) override { return ConeNat; }
    bool GetExternalAddress(PIPSocket::Address &, const PTimeInterval &) override { return false; }
    bool CreateSocket(PUDPSocket * &, const PIPSocket::Address &, WORD) override { return false; }
    bool CreateSocketPair(PUDPSocket * &, PUDPSocket * &, const PIPSocket::Address &) override
      { return false; }
};

// The first four fields are the SetPortRanges inputs, and the last four are the expected single
// and pair ranges.
struct RangeCase
{
  WORD portBase, portMax, pairBase, pairMax;
  WORD singleBase, singleMax, pairRangeBase, pairRangeMax;
};

class NatMethodPortRanges : public ::testing::TestWithParam<RangeCase> { };

TEST_P(NatMethodPortRanges, DefaultsRoundingAndClamping)
{
  const RangeCase & c = GetParam();
  BareNatMethod method;
  method.SetPortRanges(c.portBase, c.portMax, c.pairBase, c.pairMax);

  WORD base = 1, max = 1;
  method.GetSinglePortRange(base, max);
  EXPECT_EQ(c.singleBase, base);
  EXPECT_EQ(c.singleMax, max);
  method.GetPairPortRange(base, max);
  EXPECT_EQ(c.pairRangeBase, base);
  EXPECT_EQ(c.pairRangeMax, max);
}

// Traced rows: a base of 0 gives 0,0 whatever the max. A max of 0 gives base+99, so 4100 gives
// 4199. An odd pair base of 6001 rounds up to 6002. A max below its base gives 4100 for single and
// 6001 for pair. In the last row, 65500+99 = 65599 wraps to 63.
INSTANTIATE_TEST_SUITE_P(Table, NatMethodPortRanges, ::testing::Values(
  RangeCase{ 0, 5000, 0, 7000,         0, 0,        0, 0 },
  RangeCase{ 4100, 0, 6000, 0,         4100, 4199,  6000, 6099 },
  RangeCase{ 4100, 5099, 6001, 6999,   4100, 5099,  6002, 6999 },
  RangeCase{ 4100, 4000, 6001, 5000,   4100, 4100,  6002, 6001 },
  // An odd pair base of 65535 rounds to 0; the default span still applies.
  RangeCase{ 0, 0, 65535, 0,           0, 0,        0, 99 },
  // 16-bit sums wrap.
  RangeCase{ 65500, 0, 0, 0,           65500, 63,   0, 0 }
));

TEST(NatMethod, TypeNamesAndUnknownValues)
{
  const char * const names[] = { "Unknown NAT", "Open NAT", "Cone NAT", "Restricted NAT",
                                 "Port Restricted NAT", "Symmetric NAT", "Symmetric Firewall",
                                 "Blocked", "Partially Blocked" };
  // The nine names follow the numeric order of the types.
  for (int type = 0; type < 9; ++type)
    EXPECT_EQ(PString(names[type]), PNatMethod::GetNatTypeName(type)) << type;

  // Values outside the types print as "<NATType n>", and -1 prints as its unsigned value.
  EXPECT_EQ(PString("<NATType 9>"), PNatMethod::GetNatTypeName(9));
  EXPECT_EQ(PString("<NATType 4294967295>"), PNatMethod::GetNatTypeName(-1));
}

TEST(NatMethod, RTPSupportOfEveryType)
{
  const PNatMethod::RTPSupportTypes expected[] = {
    PNatMethod::RTPUnknown,       // Unknown
    PNatMethod::RTPSupported,     // Open
    PNatMethod::RTPSupported,     // Cone
    PNatMethod::RTPIfSendMedia,   // Restricted
    PNatMethod::RTPIfSendMedia,   // Port restricted
    PNatMethod::RTPUnsupported,   // Symmetric
    PNatMethod::RTPIfSendMedia,   // Symmetric firewall
    PNatMethod::RTPUnsupported,   // Blocked
    PNatMethod::RTPUnknown,       // Partially blocked
    PNatMethod::RTPUnknown        // 9: not a type
  };
  // Each type is reported through a fake. 9 is not a type and gives RTPUnknown.
  for (int type = 0; type < 10; ++type) {
    FakeNatMethod method("fake", type, true);
    EXPECT_EQ(expected[type], method.GetRTPSupport(false)) << type;
  }
}

TEST(NatMethod, BaseClassIsNeverChosen)
{
  BareNatMethod method;
  // The base class reports unavailable and an empty name, so the strategy passes over it.
  EXPECT_FALSE(method.IsAvailable());
  EXPECT_TRUE(method.GetName().IsEmpty());

  PNatStrategy strategy;
  strategy.AddMethod(new BareNatMethod);
  EXPECT_TRUE(strategy.GetMethod() == nullptr);
}

TEST(NatStrategy, EmptyStrategyHasNoMethod)
{
  // The trace is captured at level 6, where the strategy's messages appear.
  TraceCapture trace(6);
  PNatStrategy strategy;
  EXPECT_TRUE(strategy.GetMethod() == nullptr);
  EXPECT_NE(std::string::npos, trace.Text().find("No NAT Methods!"));
}

TEST(NatStrategy, FirstAvailableMethodWinsAndEachIsTraced)
{
  PNatStrategy strategy;
  FakeNatMethod * first = new FakeNatMethod("first", PNatMethod::OpenNat, false);
  FakeNatMethod * second = new FakeNatMethod("second", PNatMethod::ConeNat, true);
  FakeNatMethod * third = new FakeNatMethod("third", PNatMethod::ConeNat, true);
  strategy.AddMethod(first);
  strategy.AddMethod(second);
  strategy.AddMethod(third);

  TraceCapture trace(6);
  // The walk stops at the first available method, so "third" is never traced.
  PSafePtr<PNatMethod> method = strategy.GetMethod();
  EXPECT_EQ(second, method.GetObject());

  const std::string text = trace.Text();
  EXPECT_NE(std::string::npos, text.find("Nat Method 0 first Ready: 0"));
  EXPECT_NE(std::string::npos, text.find("Nat Method 1 second Ready: 1"));
  EXPECT_EQ(std::string::npos, text.find("third"));
  EXPECT_EQ(std::string::npos, text.find("No NAT Methods!"));
}

TEST(NatStrategy, NoAvailableMethodAnswersNothing)
{
  PNatStrategy strategy;
  strategy.AddMethod(new FakeNatMethod("blocked", PNatMethod::BlockedNat, false));
  TraceCapture trace(6);
  EXPECT_TRUE(strategy.GetMethod() == nullptr);
  EXPECT_NE(std::string::npos, trace.Text().find("Nat Method 0 blocked Ready: 0"));
  EXPECT_NE(std::string::npos, trace.Text().find("No NAT Methods!"));
}

TEST(NatStrategy, PortRangesReachEveryMethod)
{
  PNatStrategy strategy;
  FakeNatMethod * first = new FakeNatMethod("first", PNatMethod::ConeNat, true);
  FakeNatMethod * second = new FakeNatMethod("second", PNatMethod::ConeNat, true);
  strategy.AddMethod(first);
  strategy.AddMethod(second);

  strategy.SetPortRanges(5000, 5010, 7001, 7100);

  for (FakeNatMethod * method : { first, second }) {
    WORD base, max;
    method->GetSinglePortRange(base, max);
    EXPECT_EQ(5000, base);
    EXPECT_EQ(5010, max);
    method->GetPairPortRange(base, max);
    EXPECT_EQ(7002, base);
    EXPECT_EQ(7100, max);
  }
}

TEST(NatStrategy, RemovedMethodLivesWhileAPointerHoldsIt)
{
  std::atomic<int> destroyed{0};
  PNatStrategy strategy;
  strategy.AddMethod(new FakeNatMethod("kept", PNatMethod::ConeNat, true, &destroyed));
  strategy.AddMethod(new FakeNatMethod("dropped", PNatMethod::ConeNat, false, &destroyed));

  PSafePtr<PNatMethod> held = strategy.GetMethod();
  ASSERT_TRUE(held != nullptr);

  // RemoveAllMethods deletes unheld methods at once. The held one lives on until its PSafePtr lets
  // go.
  strategy.RemoveAllMethods();
  EXPECT_EQ(1, destroyed);                 // the one nobody held
  EXPECT_TRUE(strategy.GetMethod() == nullptr);
  EXPECT_EQ(PString("kept"), held->GetName());

  // Dropping the last reference deletes the method.
  held = PSafePtr<PNatMethod>();
  EXPECT_EQ(2, destroyed);
}

TEST(NatStrategy, DestroyingTheStrategyDeletesItsMethods)
{
  std::atomic<int> destroyed{0};
  {
    PNatStrategy strategy;
    strategy.AddMethod(new FakeNatMethod("a", PNatMethod::ConeNat, true, &destroyed));
    strategy.AddMethod(new FakeNatMethod("b", PNatMethod::ConeNat, true, &destroyed));
  }
  // Destroying the strategy deletes both methods it owned.
  EXPECT_EQ(2, destroyed);
}

// Two STUN clients: the first sees an open path, the second a cone NAT.
TEST(NatStrategy, ChoosesTheSTUNClientBehindAConeNat)
{
  using namespace stun_test;
  const PIPSocket::Address loopback = PIPSocket::Address::GetLoopback();

  // Answers every request from where it came: no NAT in the way.
  Responder open([&](const Request & request) {
    // Answers with the request's own source address and port, so the mapping equals the source.
    return std::vector<PSTUNMessage>{ MappedResponse(request, request.from, request.fromPort, loopback, 1) };
  });
  // Maps every port elsewhere, and answers changed requests too.
  Responder cone([&](const Request & request) {
    // The mapped port never equals the source port: 40000 maps to 40001 and every other port maps
    // to 40000.
    const WORD mappedPort = static_cast<WORD>(request.fromPort == 40000 ? 40001 : 40000);
    return std::vector<PSTUNMessage>{ MappedResponse(request, loopback, mappedPort, loopback, 1) };
  });

  PNatStrategy strategy;
  PSTUNClient * openClient = new PSTUNClient(open.GetServer());
  PSTUNClient * coneClient = new PSTUNClient(cone.GetServer());
  strategy.AddMethod(openClient);
  strategy.AddMethod(coneClient);

  // The open client is passed over even though it was added first, and the cone client is chosen.
  // Each client's reported type is checked below.
  PSafePtr<PNatMethod> method = strategy.GetMethod();
  EXPECT_EQ(coneClient, method.GetObject());
  EXPECT_EQ(PNatMethod::OpenNat, openClient->GetNatType(false));
  EXPECT_EQ(PNatMethod::ConeNat, coneClient->GetNatType(false));
}

} // namespace
