// The answers kamailio will not give, from sipp as registrar: 423s the
// endpoint cannot use, challenges to the limit and repeated, the expiry a 200
// grants, the unregistration's 200, and a message-waiting subscription.
#include "tel/sipendpoint/endpoint_support.h"

#include <gtest/gtest.h>

using namespace endpoint_test;

namespace {

class SippRegistrarTest : public ::testing::Test
{
  protected:
    // Each test fails at once if the endpoint cannot listen, since Listen returns port 0 then.
    void SetUp() override { ASSERT_NE(endpoint.Listen(), 0); }

    // sipp as the registrar on a port of its own, running the scenario.
    std::unique_ptr<Sipp> StartRegistrar(const char * scenario)
    {
      // Each call takes a fresh free port and overwrites port, which Host and Registration read,
      // so each case of a loop talks to its own sipp.
      port = FreeUdpPort();
      // -m 1 ends sipp after one run of the scenario; -timeout 20 with -timeout_error turns a
      // stalled scenario into an error exit before the 30 s kill.
      std::unique_ptr<Sipp> sipp(new Sipp("-sf " + Sipp::Scenario(scenario) + " -p " + std::to_string(port) +
                                          " -m 1 -timeout 20 -timeout_error"));
      // The REGISTER sent next would find nobody if sipp had not bound the port yet.
      EXPECT_TRUE(WaitForUdpPort(port));
      return sipp;
    }

    PString Host() const { return PString(("127.0.0.1:" + std::to_string(port)).c_str()); }

    PSafePtr<SIPInfo> Registration()
    {
      // Looks the handler up by user and the current sipp port; null once the handler has gone.
      return endpoint.GetHandlers().FindSIPInfoByUrl(PString(("1000@127.0.0.1:" + std::to_string(port)).c_str()),
                                                     SIP_PDU::Method_REGISTER, true);
    }

    ManualClock clock;
    TestEndPoint endpoint{clock};
    WORD port = 0;
};

TEST_F(SippRegistrarTest, UnusableAnswersFailTheRegistrationWithoutAnotherRequest)
{
  // Each scenario is paired with the reason its one failure report must carry.
  const struct
  {
    const char * scenario;
    int reason;
  } cases[] = {
    {"register_423_without_minimum.xml", 423},
    {"register_423_smaller.xml", 423},
    {"register_401_new_nonces.xml", 401},
    {"register_401_same_nonce.xml", 401},
  };
  for (const auto & c : cases) {
    // Clearing first means the comparison below sees only this case's reports: exactly one failed
    // event, nothing else.
    endpoint.ClearEvents();
    std::unique_ptr<Sipp> registrar = StartRegistrar(c.scenario);
    EXPECT_FALSE(endpoint.Register(Host(), "1000", "1000", "pw", PString(), 0, true)) << c.scenario;
    EXPECT_EQ(endpoint.Events(), std::vector<std::string>{"failed 127.0.0.1 1000 " + std::to_string(c.reason) + " 1"})
      << c.scenario;
    EXPECT_EQ(endpoint.CountRegistrations(), 0u);
    // The sipp exit status is what tells whether the exchange went as the scenario expects.
    EXPECT_EQ(registrar->Wait(), 0) << c.scenario << registrar->Output();
  }
}

TEST_F(SippRegistrarTest, TheGrantedExpiryIsKeptAndTheUnregistrationRemovesTheHandler)
{
  const struct
  {
    const char * scenario;
    int expiry;
  } cases[] = {
    {"register_200_contact_expires.xml", 120},
    {"register_200_expires_header.xml", 90},
    {"register_200_default.xml", 3600},
  };
  // The expiry kept must match each case's number, e.g. 3600 when the 200 carries none of its own.
  for (const auto & c : cases) {
    endpoint.ClearEvents();
    std::unique_ptr<Sipp> registrar = StartRegistrar(c.scenario);
    ASSERT_TRUE(endpoint.Register(Host(), "1000", "1000", "pw", PString(), 0, true)) << c.scenario;
    PSafePtr<SIPInfo> handler = Registration();
    ASSERT_NE(handler, nullptr) << c.scenario;
    EXPECT_EQ(handler->GetExpire(), c.expiry) << c.scenario;
    EXPECT_EQ(endpoint.CountRegistrations(), 1u);
    // Dropping the pointer leaves the test holding no reference to the handler while the
    // unregistration removes it.
    handler = nullptr;

    ASSERT_TRUE(endpoint.Unregister(Host(), "1000", true)) << c.scenario;
    // Both reports in order: registering (1), then unregistering (0).
    const std::vector<std::string> expected{"registered 127.0.0.1 1000 1", "registered 127.0.0.1 1000 0"};
    EXPECT_EQ(endpoint.Events(), expected) << c.scenario;
    EXPECT_EQ(endpoint.GetHandlers().GetSize(), 0) << c.scenario;
    EXPECT_EQ(registrar->Wait(), 0) << c.scenario << registrar->Output();
  }
}

TEST_F(SippRegistrarTest, MessageWaitingSubscriptionIsNotifiedAndEnded)
{
  std::unique_ptr<Sipp> notifier = StartRegistrar("subscribe_notify.xml");
  ASSERT_TRUE(endpoint.MWISubscribe(Host(), "1000", 120));
  // The event reads host, user, message class 0 and the counts 2/4.
  EXPECT_TRUE(endpoint.WaitForEvent("mwi 127.0.0.1 1000 0 2/4"));
  // The final NOTIFY ends the subscription.
  EXPECT_TRUE(WaitUntil([&] { return endpoint.GetHandlers().GetSize() == 0; }));
  EXPECT_EQ(notifier->Wait(), 0) << notifier->Output();
}

}  // namespace
