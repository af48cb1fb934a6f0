// Registration, subscription, message and ping handlers: expiry on a clock
// moved by hand, outcomes, transports and result waiting.
#include "pbase/services/manual_clock.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/fake_transport.h"
#include "tel/sip/own_manager.h"
#include "tel/sip/handlers/SIPInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class HandlerEndPoint : public SIPEndPoint
{
  public:
    HandlerEndPoint(TelManager & manager, ServiceClock & clock) : SIPEndPoint(manager, clock) { }

    PSafePtr<TelTransport> CreateTransport(const TelTransportAddress & address, bool) override
    {
      created.push_back(static_cast<const char *>(address));
      if (refuseTransports)
        return PSafePtr<TelTransport>();
      FakeTransport * transport = new FakeTransport(*this);
      transport->SetAutoDelete();
      return PSafePtr<TelTransport>(transport);
    }
    void OnRegistered(const PString & host, const PString & user, bool registering) override
    {
      events.push_back("registered " + std::string(host) + " " + std::string(user) + (registering ? " 1" : " 0"));
    }
    void OnRegistrationFailed(const PString & host, const PString & user, int reason, bool registering) override
    {
      events.push_back("failed " + std::string(host) + " " + std::string(user) + " " + std::to_string(reason) +
                       (registering ? " 1" : " 0"));
    }
    void OnMessageFailed(const SIPURL &, int reason) override { events.push_back("message " + std::to_string(reason)); }

    bool refuseTransports = false;
    std::vector<std::string> created;
    std::vector<std::string> events;
};


class HandlerTest : public ::testing::Test
{
  protected:
    // Whatever a test left waiting for the clock ends while the endpoint goes.
    void TearDown() override { clock.RunOnItsOwn(); }

    HandlerTest() : endpoint(clock) { endpoint.SetRegistrarTimeToLive(360000); }

    template <class T, class... Args>
    PSafePtr<T> Make(Args &&... args)
    {
      T * handler = new T(endpoint, std::forward<Args>(args)...);
      handler->SetAutoDelete();
      return handler;
    }

    // Moves the clock by whole seconds and answers whether it expired.
    bool ExpiredAfter(SIPInfo & handler, PInt64 seconds)
    {
      clock.Forward(seconds * 1000);
      return handler.HasExpired();
    }

    ManualClock clock;
    WithOwnManager<HandlerEndPoint> endpoint;
};

TEST_F(HandlerTest, ExpiryIsNineTenthsWhileRegisteredAndWholeOtherwise)
{
  PSafePtr<SIPRegisterInfo> reg = Make<SIPRegisterInfo>("sip:1000@sip.test", "1000", "secret", 0);
  EXPECT_EQ(reg->GetExpire(), 360);
  reg->OnSuccess();
  EXPECT_TRUE(reg->IsRegistered());
  EXPECT_FALSE(ExpiredAfter(*reg, 323));
  EXPECT_TRUE(ExpiredAfter(*reg, 1));

  PSafePtr<SIPMessageInfo> message = Make<SIPMessageInfo>("sip:1001@sip.test", "hi");
  EXPECT_TRUE(message->IsRegistered());
  EXPECT_FALSE(ExpiredAfter(*message, 449));
  EXPECT_TRUE(ExpiredAfter(*message, 1));

  PSafePtr<SIPPingInfo> ping = Make<SIPPingInfo>("sip:1001@sip.test", 100);
  ping->OnSuccess();
  EXPECT_FALSE(ping->IsRegistered());
  EXPECT_FALSE(ExpiredAfter(*ping, 99));
  EXPECT_TRUE(ExpiredAfter(*ping, 1));

  PSafePtr<SIPMWISubscribeInfo> mwi = Make<SIPMWISubscribeInfo>("sip:1000@sip.test", 0);
  EXPECT_EQ(mwi->GetExpire(), 3600);
}

TEST_F(HandlerTest, UnregistrationOutcomesAndFailedRegistrationReleasesTheTransport)
{
  PSafePtr<SIPRegisterInfo> reg = Make<SIPRegisterInfo>("sip:1000@sip.test", "1000", "secret", 60);
  ASSERT_TRUE(reg->CreateTransport("udp$127.0.0.1:15070"));
  reg->OnSuccess();
  reg->SetExpire(0);
  reg->OnFailed(408);   // a failed un-registration leaves it registered
  EXPECT_TRUE(reg->IsRegistered());
  EXPECT_EQ(reg->GetTransport(), nullptr);
  reg->OnSuccess();
  EXPECT_FALSE(reg->IsRegistered());
  const std::vector<std::string> expected{"registered sip.test 1000 1", "failed sip.test 1000 408 0",
                                          "registered sip.test 1000 0"};
  EXPECT_EQ(endpoint.events, expected);

  PSafePtr<SIPMWISubscribeInfo> mwi = Make<SIPMWISubscribeInfo>("sip:1000@sip.test", 60);
  mwi->OnFailed(404);
  EXPECT_FALSE(mwi->IsRegistered());
  PSafePtr<SIPMessageInfo> message = Make<SIPMessageInfo>("sip:1001@sip.test", "hi");
  message->OnFailed(404);
  EXPECT_EQ(endpoint.events.back(), "message 404");
}

TEST_F(HandlerTest, CreateTransportKeepsAnOpenOneAndReplacesAClosedOne)
{
  PSafePtr<SIPRegisterInfo> reg = Make<SIPRegisterInfo>("sip:1000@sip.test", "1000", "secret", 60);
  ASSERT_TRUE(reg->CreateTransport("udp$127.0.0.1:15070"));
  const PSafePtr<TelTransport> first = reg->GetTransport();
  ASSERT_TRUE(reg->CreateTransport("udp$127.0.0.1:15070"));
  EXPECT_EQ(&*reg->GetTransport(), &*first);

  static_cast<FakeTransport &>(*first).open = false;
  ASSERT_TRUE(reg->CreateTransport("udp$127.0.0.1:15070"));
  EXPECT_NE(&*reg->GetTransport(), &*first);
  EXPECT_EQ(endpoint.created.size(), 2u);

  PSafePtr<SIPRegisterInfo> refused = Make<SIPRegisterInfo>("sip:1001@sip.test", "1001", "x", 60);
  endpoint.refuseTransports = true;
  EXPECT_FALSE(refused->CreateTransport("udp$127.0.0.1:15070"));
  EXPECT_EQ(endpoint.events.back(), "failed sip.test 1001 502 1");
  EXPECT_FALSE(refused->WaitForResult());
}

TEST_F(HandlerTest, RegisterRequestsShareTheCallIDAndCarryTheTimeToLive)
{
  PSafePtr<SIPRegisterInfo> reg = Make<SIPRegisterInfo>("sip:1000@sip.test", "1000", "secret", 60);
  reg->SetAuthRealm("sip.test");
  ASSERT_TRUE(reg->CreateTransport("udp$127.0.0.1:15070"));
  TelTransport & transport = *reg->GetTransport();
  PSafePtr<SIPTransaction> first = reg->CreateTransaction(transport);
  PSafePtr<SIPTransaction> second = reg->CreateTransaction(transport);
  EXPECT_EQ(first->GetMIME().GetCallID(), reg->GetCallID());
  EXPECT_EQ(second->GetMIME().GetCallID(), reg->GetCallID());
  EXPECT_EQ(first->GetMIME().GetExpires(0), 360u);
  EXPECT_EQ(reg->GetAuthentication().GetUserName(), "1000");
  EXPECT_EQ(reg->GetAuthentication().GetRealm(), "sip.test");
  reg->SetExpire(0);
  PSafePtr<SIPTransaction> removal = reg->CreateTransaction(transport);
  EXPECT_EQ(removal->GetMIME().GetExpires(99), 0u);
  for (SIPTransaction * t : {static_cast<SIPTransaction *>(first), static_cast<SIPTransaction *>(second),
                             static_cast<SIPTransaction *>(removal)})
    t->SetTerminated(SIPTransaction::Terminated_Success);
}

TEST_F(HandlerTest, OnlyTheAnsweredInterfacesTransactionGoesOn)
{
  PSafePtr<SIPRegisterInfo> reg = Make<SIPRegisterInfo>("sip:1000@sip.test", "1000", "secret", 60);
  ASSERT_TRUE(reg->CreateTransport("udp$127.0.0.1:15070"));
  TelTransport & transport = *reg->GetTransport();
  PSafePtr<SIPTransaction> a = reg->CreateTransaction(transport);
  PSafePtr<SIPTransaction> b = reg->CreateTransaction(transport);
  a->SetInterfaceAddress("udp$127.0.0.1:5060");
  b->SetInterfaceAddress("udp$127.0.0.2:5060");
  reg->AppendTransaction(a);
  reg->AppendTransaction(b);
  EXPECT_TRUE(reg->TerminateOtherTransactions("udp$127.0.0.1:5060"));
  EXPECT_EQ(b->GetState(), SIPTransaction::Terminated_Success);
  EXPECT_EQ(a->GetState(), SIPTransaction::NotStarted);
  EXPECT_FALSE(reg->TerminateOtherTransactions("udp$127.0.0.1:5060"));
  a->SetTerminated(SIPTransaction::Terminated_Success);
}

TEST_F(HandlerTest, WaitForResultTakesOneResultEach)
{
  PSafePtr<SIPPingInfo> ping = Make<SIPPingInfo>("sip:1001@sip.test", 60);
  ping->OnSuccess();
  EXPECT_TRUE(ping->WaitForResult());   // signalled before: at once

  ping->OnFailed(408);
  ping->ResetResult();                   // nobody waited: discarded
  bool waited = false;
  std::thread waiter([&] { waited = ping->WaitForResult(); });
  ping->OnSuccess();
  waiter.join();
  EXPECT_TRUE(waited);
}

}  // namespace
