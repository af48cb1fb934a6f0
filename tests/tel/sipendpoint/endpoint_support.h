// What the SIP endpoint tests share: an endpoint that records its reports,
// a raw UDP peer, free ports, sipp runs and the registrars on loopback.
#pragma once

#include "common/temp_directory.h"
#include "common/wait_until.h"
#include "pbase/network/sockets/udpsock.h"
#include "pbase/services/manual_clock.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/own_manager.h"

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace endpoint_test {

// A UDP port of 127.0.0.1 that nothing was bound to a moment ago.
WORD FreeUdpPort();
// Waits until something holds the UDP port of 127.0.0.1 (a peer started).
bool WaitForUdpPort(WORD port);

// "udp$127.0.0.1:<port>".
TelTransportAddress Loopback(WORD port);

// The registrar of the test run ("127.0.0.1:port" from the environment
// variable), or an empty text when the run has none.
std::string Registrar(const char * variable = "PBASE_TEST_SIP");

// The endpoint with its reports (registrations, failures, MWI, messages,
// connections made) kept as texts in arrival order.
class RecordingEndPoint : public SIPEndPoint
{
  public:
    RecordingEndPoint(TelManager & manager, ServiceClock & clock) : SIPEndPoint(manager, clock) { }

    using SIPEndPoint::IsNATBindingRefreshRunning;

    SIPConnection * CreateConnection(TelCall & call, const PString & token, void * userData,
                                     const SIPURL & destination, TelTransport * transport, SIP_PDU * invite) override;
    void OnRegistered(const PString & host, const PString & user, bool registering) override;
    void OnRegistrationFailed(const PString & host, const PString & user, int reason, bool registering) override;
    void OnMWIReceived(const PString & host, const PString & user, int messageClass, const PString & counts) override;
    void OnMessageReceived(const SIPURL & from, const PString & body) override;
    // With recordResponses, also records each response as
    // "response <code> <method>".
    bool OnReceivedPDU(TelTransport & transport, SIP_PDU & pdu) override;

    std::vector<std::string> Events() const;
    // Waits (a few seconds at most) for an event that is the text.
    bool WaitForEvent(const std::string & event) const;
    // How often the event was recorded.
    size_t CountEvent(const std::string & event) const;
    void ClearEvents();

    // A listener on a free port of 127.0.0.1; its port.
    WORD Listen();

    bool refuseConnections = false;
    std::atomic<bool> recordResponses{false};

  private:
    void Record(const std::string & event);

    mutable std::mutex mutex;
    std::vector<std::string> events;
};

// The recording endpoint with a call manager of its own.
typedef WithOwnManager<RecordingEndPoint> TestEndPoint;

// A UDP socket of its own on 127.0.0.1: raw datagrams out, answers in.
class UdpPeer
{
  public:
    UdpPeer();
    WORD Port() const { return port; }
    bool Send(const std::string & datagram, WORD toPort);
    // The next datagram, or an empty text after the time-out.
    std::string Receive(unsigned timeoutMs = WaitLimitMs);
    // The datagrams that arrive: the number expected each within the
    // generous limit, then any others until none came for the quiet time.
    std::vector<std::string> ReceiveAll(size_t expected, unsigned quietMs = 500);

  private:
    PUDPSocket socket;
    WORD port;
};

// A request text from the peer's port to the listener's, with the headers
// given (each ending in CR LF) after the start line.
std::string Request(const std::string & method, WORD peerPort, WORD listenerPort, const std::string & extraHeaders = "");

// The status code of a response text (0 for anything else) and the value of
// its first header of that name.
int StatusCode(const std::string & message);
std::string Header(const std::string & message, const std::string & name);

// A response with the code to the request text, with its dialog headers
// (and a tag of the peer's) and the extra headers (each ending in CR LF).
std::string Response(const std::string & request, int code, const std::string & extraHeaders = "");
// The port of the request's top Via, where its answers go.
WORD ViaPort(const std::string & request);

// sipp with the arguments (kept on 127.0.0.1) in the background, killed
// after 30 s at the latest.
class Sipp
{
  public:
    explicit Sipp(const std::string & arguments);
    ~Sipp() { Wait(); }
    Sipp(const Sipp &) = delete;
    Sipp & operator=(const Sipp &) = delete;

    // sipp's exit status (0: every step as the scenario expects).
    int Wait();
    std::string Output() const;
    // A file sipp wrote in its working folder (a log), or an empty text.
    std::string File(const std::string & name) const;

    // The project's scenario file of that name.
    static std::string Scenario(const char * name);

  private:
    TempDirectory folder;
    std::future<int> exitStatus;
    int exitCode = -1;
};

} // namespace endpoint_test
