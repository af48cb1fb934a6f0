// What the call tests of the SIP connection share: a connection that offers
// G.711 on a fixed port, an endpoint whose calls have the SIP leg only, and
// a fixture with its listener and its manual clock.
#pragma once

#include "tel/sipendpoint/endpoint_support.h"
#include "tel/call.h"
#include "tel/sip/pdu/sdp/SDPMediaDescription.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

namespace endpoint_test {

// Offers G.711 on a fixed port: the call's signalling is under test, not
// its media.
class OfferingConnection : public SIPConnection
{
  public:
    using SIPConnection::SIPConnection;

    bool BuildSDP(SDPSessionDescription *& sdp, RTP_SessionDictionary &, unsigned sessionID) override
    {
      if (sessionID != 1)
        return false;
      if (sdp == nullptr)
        sdp = new SDPSessionDescription(GetLocalAddress());
      SDPMediaDescription * audio = new SDPMediaDescription(GetLocalAddress(40000), SDPMediaDescription::Audio);
      audio->AddMediaFormat(new SDPMediaFormat(0, "PCMU"));
      sdp->AddMediaDescription(audio);
      return true;
    }
};

// Takes every incoming call and answers it as told; its calls have the
// SIP leg only.
class CallEndPoint : public RecordingEndPoint
{
  public:
    using RecordingEndPoint::RecordingEndPoint;

    SIPConnection * CreateConnection(TelCall & call, const PString & token, void *, const SIPURL & destination,
                                     TelTransport * transport, SIP_PDU *) override
    {
      return new OfferingConnection(call, *this, token, destination, transport);
    }
    // The call has no other leg to set up or connect.
    bool OnIncomingConnection(TelConnection &) override { return true; }
    bool OnConnected(TelConnection &) override { return true; }
    bool OnEstablished(TelConnection & connection) override
    {
      std::lock_guard<std::mutex> lock(establishedMutex);
      established.insert(static_cast<const char *>(connection.GetToken()));
      return true;
    }
    TelConnection::AnswerCallResponse OnAnswerCall(TelConnection &, const PString &) override { return answer; }

    // Makes the connection a leg of its call kept by this endpoint.
    void AddLeg(TelConnection & connection) { TelEndPoint::AddConnection(connection); }

    // The connection made first among those still here, or null.
    PSafePtr<SIPConnection> FirstConnection()
    {
      return connectionsActive.GetSize() > 0 ? GetSIPConnection(connectionsActive.GetKeyAt(0), ModeReference)
                                             : PSafePtr<SIPConnection>();
    }

    // Whether the connection was established, even if it has ended since.
    bool WasEstablished(const TelConnection & connection) const
    {
      std::lock_guard<std::mutex> lock(establishedMutex);
      return established.count(static_cast<const char *>(connection.GetToken())) != 0;
    }

    TelConnection::AnswerCallResponse answer = TelConnection::AnswerCallNow;

  private:
    mutable std::mutex establishedMutex;
    std::set<std::string> established;
};

// The endpoint listening on a free port of 127.0.0.1, its timers on a
// manual clock.
class CallFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      listenerPort = endpoint.Listen();
      ASSERT_NE(listenerPort, 0);
      clock.Forward(1);
      clock.RunTimers();
    }

    // Whatever a test left waiting for the clock ends while the endpoint goes.
    void TearDown() override { clock.RunOnItsOwn(); }

    // Moves the clock in steps of 100 ms.
    void Advance(PInt64 milliseconds)
    {
      for (PInt64 done = 0; done < milliseconds; done += 100) {
        clock.Forward(100);
        clock.RunTimers();
      }
    }

    // The next datagram whose start is the text, skipping the others.
    static std::string Next(UdpPeer & peer, const std::string & start, unsigned timeoutMs = WaitLimitMs)
    {
      for (;;) {
        const std::string message = peer.Receive(timeoutMs);
        if (message.empty() || message.rfind(start, 0) == 0)
          return message;
      }
    }

    PSafePtr<SIPConnection> Connection(const std::string & message)
    {
      return endpoint.GetSIPConnection(PString(Header(message, "Call-ID").c_str()), ModeReference);
    }

    ManualClock clock;
    WithOwnManager<CallEndPoint> endpoint{clock};
    WORD listenerPort = 0;
};

} // namespace endpoint_test
