// Registration and OPTIONS against a real registrar (kamailio on loopback,
// see scripts/peers.sh), on the real clock. The test reads the transport and
// hands each response to its transaction, as the endpoint's dispatch will.
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/transports/udp/TransportUDP.h"

#include "tel/sip/own_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class RegistrarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      const char * registrar = std::getenv("PBASE_TEST_SIP");
      if (registrar == nullptr)
        GTEST_SKIP() << "PBASE_TEST_SIP is not set: start kamailio on loopback and set it to host:port";
      registrarAddress = TelTransportAddress(PString("udp$") + registrar);
      transport.reset(new TelTransportUDP(endpoint, PIPSocket::Address("127.0.0.1")));
      ASSERT_TRUE(transport->SetRemoteAddress(registrarAddress));
    }

    void TearDown() override
    {
      if (transport != nullptr)
        transport->Close();
    }

    // Starts the request and hands it every response until a final one;
    // answers that final response's code (0: none arrived).
    int Exchange(SIPTransaction & request, SIP_PDU & final)
    {
      PSafePtr<SIPTransaction> holder(&request);
      request.SetAutoDelete();
      if (!request.Start())
        return 0;
      for (int reads = 0; reads < 10; ++reads) {
        SIP_PDU response;
        if (!response.Read(*transport))
          break;
        if (response.GetTransactionKey() != request.GetTransactionKey() || !request.OnReceivedResponse(response))
          continue;
        if (response.GetStatusCode() >= 200) {
          final = response;
          request.SetTerminated(SIPTransaction::Terminated_Success);
          return response.GetStatusCode();
        }
      }
      request.SetTerminated(SIPTransaction::Terminated_Timeout);
      return 0;
    }

    // A REGISTER of user 1000 answered after the registrar's challenge.
    int Register(unsigned expires, SIP_PDU & final)
    {
      const SIPURL user("sip:1000@sip.test");
      SIP_PDU challenge;
      EXPECT_EQ(Exchange(*new SIPRegister(endpoint, *transport, user, callID, expires), challenge), 401);
      SIPAuthentication auth("1000", "pw1000");
      EXPECT_TRUE(auth.Parse(challenge.GetMIME().GetValueOr("WWW-Authenticate"), false));
      SIPRegister * answer = new SIPRegister(endpoint, *transport, user, callID, expires);
      EXPECT_TRUE(auth.Authorise(*answer));
      return Exchange(*answer, final);
    }

    WithOwnManager<SIPEndPoint> endpoint;
    std::unique_ptr<TelTransportUDP> transport;
    TelTransportAddress registrarAddress;
    const PString callID = endpoint.GenerateCallID();
};

TEST_F(RegistrarTest, RegisterIsChallengedThenAcceptedAndRemoved)
{
  SIP_PDU ok;
  ASSERT_EQ(Register(60, ok), 200);
  EXPECT_NE(ok.GetMIME().GetContact().Find("sip:1000@"), PMaxIndex);

  SIP_PDU removed;
  ASSERT_EQ(Register(0, removed), 200);
  EXPECT_TRUE(removed.GetMIME().GetContact().IsEmpty());
}

TEST_F(RegistrarTest, OptionsToTheRegistrarIsAnswered)
{
  PIPSocket::Address ip;
  WORD port = 0;
  ASSERT_TRUE(registrarAddress.GetIpAndPort(ip, port));
  SIP_PDU ok;
  EXPECT_EQ(Exchange(*new SIPOptions(endpoint, *transport, SIPURL("sip:" + ip.AsString() + ":" + PString(port))), ok),
            200);
}

}  // namespace
