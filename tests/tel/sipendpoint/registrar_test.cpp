// Registration with a real registrar (kamailio on loopback): digest, refresh
// on the hand-moved clock, keep-alive, wrong password, unregistration, 423
// and shut-down.
#include "tel/sipendpoint/endpoint_support.h"
#include "tel/transports/Transport.h"

#include <gtest/gtest.h>

using namespace endpoint_test;

namespace {

const char * const User = "1000";

class RegistrarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      registrar = Registrar();
      if (registrar.empty())
        GTEST_SKIP() << "PBASE_TEST_SIP is not set: run the suite through scripts/test.sh";
      registrarPort = static_cast<WORD>(std::stoi(registrar.substr(registrar.find(':') + 1)));
      ASSERT_NE(endpoint.Listen(), 0);
      endpoint.SetRegistrarTimeToLive(PTimeInterval(0, 60));
    }

    // The registrar's answer to an OPTIONS for user 1000, which it relays to
    // the registered contact, if any.
    int AskForUser(WORD port)
    {
      UdpPeer peer;
      std::string request = Request("OPTIONS", peer.Port(), port);
      const std::string uri = "sip:1000@127.0.0.1:" + std::to_string(port);
      request.replace(request.find(uri), uri.size(), "sip:1000@sip.test");
      EXPECT_TRUE(peer.Send(request, port));
      return StatusCode(peer.Receive());
    }

    std::string RegisteredEvent(int registering) const
    {
      return "registered 127.0.0.1 1000 " + std::to_string(registering);
    }

    // The user's handler while it is registered.
    PSafePtr<SIPInfo> Registration()
    {
      return endpoint.GetHandlers().FindSIPInfoByUrl(PString((std::string(User) + "@" + registrar).c_str()),
                                                     SIP_PDU::Method_REGISTER, true);
    }

    bool Register(TestEndPoint & ep, const char * password, bool wait = true)
    {
      return ep.Register(PString(registrar.c_str()), User, "1000", password, PString(), 0, wait);
    }

    // Runs the timers once so that they start counting, then moves the
    // clock on and runs them again.
    void Advance(PInt64 milliseconds)
    {
      clock.RunTimers();
      clock.Forward(milliseconds);
      clock.RunTimers();
    }

    ManualClock clock;
    TestEndPoint endpoint{clock};
    std::string registrar;
    WORD registrarPort = 0;
};

TEST_F(RegistrarTest, RegistersRefreshesKeepsAliveAndUnregisters)
{
  EXPECT_EQ(endpoint.CountRegistrations(), 0u);
  ASSERT_TRUE(Register(endpoint, "pw1000"));
  EXPECT_EQ(endpoint.Events().back(), RegisteredEvent(1));
  EXPECT_EQ(endpoint.CountRegistrations(), 1u);
  EXPECT_EQ(AskForUser(registrarPort), 200);

  PSafePtr<SIPInfo> handler = Registration();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetExpire(), 60);
  // The registrar's transport is the one a call towards it would use.
  PSafePtr<TelTransport> transport = endpoint.CreateTransport(TelTransportAddress(("udp$" + registrar).c_str()));
  EXPECT_EQ(&*transport, &*handler->GetTransport());
  EXPECT_TRUE(transport->IsShared());
  transport = nullptr;

  // Nothing is due before nine tenths of the granted 60 s.
  Advance(50000);
  Advance(3000);
  EXPECT_EQ(endpoint.CountEvent(RegisteredEvent(1)), 1u);
  Advance(2000);
  EXPECT_TRUE(WaitUntil([&] { return endpoint.CountEvent(RegisteredEvent(1)) == 2; }))
      << ::testing::PrintToString(endpoint.Events());
  EXPECT_EQ(endpoint.CountRegistrations(), 1u);

  // Keep-alive: an OPTIONS once per binding period, which the registrar
  // answers; the answer belongs to no transaction.
  endpoint.recordResponses = true;
  endpoint.SetNATBindingMethod(SIPEndPoint::OptionsNATBinding);
  endpoint.SetNATBindingTimeout(PTimeInterval(0, 30));
  Advance(30000);
  EXPECT_TRUE(endpoint.WaitForEvent("response 200 OPTIONS"));
  EXPECT_EQ(endpoint.CountRegistrations(), 1u);

  ASSERT_TRUE(endpoint.Unregister(PString(registrar.c_str()), User, true));
  EXPECT_EQ(endpoint.Events().back(), RegisteredEvent(0));
  EXPECT_EQ(endpoint.CountRegistrations(), 0u);
  EXPECT_EQ(endpoint.GetHandlers().GetSize(), 0);
  EXPECT_EQ(AskForUser(registrarPort), 404);
  // Nothing left to end.
  EXPECT_FALSE(endpoint.Unregister(PString(registrar.c_str()), User, false));
  EXPECT_TRUE(endpoint.Unregister(PString(), PString(), false));
}

TEST_F(RegistrarTest, WrongPasswordFailsAndIsReported)
{
  EXPECT_FALSE(Register(endpoint, "wrong"));
  EXPECT_EQ(endpoint.Events().back(), "failed 127.0.0.1 1000 401 1");
  EXPECT_EQ(endpoint.CountRegistrations(), 0u);
  EXPECT_EQ(AskForUser(registrarPort), 404);
}

TEST_F(RegistrarTest, ShutDownUnregistersAndEnds)
{
  {
    TestEndPoint other(clock);
    ASSERT_NE(other.Listen(), 0);
    ASSERT_TRUE(Register(other, "pw1000"));
    EXPECT_EQ(AskForUser(registrarPort), 200);
    other.ShutDown();
    EXPECT_EQ(other.GetHandlers().GetSize(), 0);
    EXPECT_EQ(other.GetTransactionCount(), 0);
  }
  EXPECT_TRUE(WaitUntil([&] { return AskForUser(registrarPort) == 404; }));
}

TEST_F(RegistrarTest, IntervalTooBriefIsResentWithTheRegistrarsMinimum)
{
  const std::string strict = Registrar("PBASE_TEST_SIP423");
  if (strict.empty())
    GTEST_SKIP() << "PBASE_TEST_SIP423 is not set";
  registrar = strict;
  endpoint.SetRegistrarTimeToLive(PTimeInterval(0, 30));
  ASSERT_TRUE(Register(endpoint, "pw1000"));
  PSafePtr<SIPInfo> handler = Registration();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetExpire(), 60);
  handler = nullptr;
  ASSERT_TRUE(endpoint.Unregister(PString(registrar.c_str()), User, true));
}

}  // namespace
