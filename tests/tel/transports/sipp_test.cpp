// The transports against sipp, a SIP tool of other makers, on loopback.

#include "tel/transports/sipp_peer.h"
#include "tel/transports/tcp/ListenerTCP.h"
#include "tel/transports/transport_test_support.h"
#include "tel/transports/udp/ListenerUDP.h"
#include "tel/transports/udp/TransportUDP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

using namespace transport_test;

namespace {

typedef TelTransportAddress TA;

std::string Port(WORD port)
{
  return std::to_string(port);
}

WORD FreeUdpPort()
{
  // The port is released at once so sipp can bind it; only its number is kept.
  PortBlock port(PortBlock::Udp, 1);
  port.Release();
  return port.First();
}

// The value of the first header of that name, or an empty text.
std::string Header(const std::string & message, const std::string & name)
{
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) {
    // getline splits on LF only, so the CR of a SIP line end is dropped here before the value is
    // taken.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // The name must start the line and be followed directly by a colon, compared case-sensitively;
    // spaces after the colon are skipped, so "CSeq: 1 INVITE" gives "1 INVITE".
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      const size_t value = line.find_first_not_of(' ', name.size() + 1);
      return value != std::string::npos ? line.substr(value) : std::string();
    }
  }
  return std::string();
}

int StatusCode(const std::string & message)
{
  // "SIP/2.0 200 OK" gives 200; a request, which does not start with that text, gives 0.
  return message.compare(0, 8, "SIP/2.0 ") == 0 ? std::atoi(message.c_str() + 8) : 0;
}

// 200 for an OPTIONS request.
std::string OptionsAnswer(const std::string & request)
{
  // Any other method gets an empty text.
  if (request.compare(0, 8, "OPTIONS ") != 0)
    return std::string();
  // The answer copies the request's Via, From, Call-ID and CSeq and adds a tag to To.
  return "SIP/2.0 200 OK\r\n"
         "Via: " + Header(request, "Via") + "\r\n"
         "From: " + Header(request, "From") + "\r\n"
         "To: " + Header(request, "To") + ";tag=listener\r\n"
         "Call-ID: " + Header(request, "Call-ID") + "\r\n"
         "CSeq: " + Header(request, "CSeq") + "\r\n"
         "Content-Length: 0\r\n\r\n";
}

// The local addresses of the transports that answered.
std::set<std::string> AnsweredOn(const Answerer & answerer)
{
  std::set<std::string> addresses;
  for (const Answerer::Exchange & exchange : answerer.GetExchanges())
    addresses.insert(exchange.second);
  return addresses;
}

std::string OptionsClient(const std::string & transport, const std::string & target)
{
  return "-sf " + SippPeer::Scenario("options.xml") + " -i 127.0.0.1 -mi 127.0.0.1 -p " + Port(FreeUdpPort()) +
         " -m 1 -t " + transport + " " + target;
}

class SippTest : public ::testing::Test
{
  protected:
    TestManager manager;
};

TEST_F(SippTest, OptionsToTheUDPListenerIsAnswered)
{
  Answerer responder(&OptionsAnswer);
  TelListenerUDP listener(manager);
  ASSERT_TRUE(listener.Open(responder.GetNotifier()));
  const std::string local = static_cast<const char *>(listener.GetLocalAddress());
  const std::string port = local.substr(local.rfind(':') + 1);

  SippPeer sipp(OptionsClient("u1", "127.0.0.1:" + port));
  EXPECT_EQ(0, sipp.WaitForExit()) << sipp.Output();
  EXPECT_EQ((std::set<std::string>{ "udp$127.0.0.1:" + port }), AnsweredOn(responder));
}

TEST_F(SippTest, TwoClientsReachTheListenersTwoSockets)
{
  Answerer responder(&OptionsAnswer);
  OpenUDPListener listener(manager);
  listener.AddSocket(BoundUdpSocket(Loopback(2)).release());
  ASSERT_TRUE(listener.Open(responder.GetNotifier()));
  ASSERT_EQ(2, listener.GetSocketCount());
  // The added socket (on 127.0.0.2) comes first, Open's (on 127.0.0.1) after.
  const std::string onePort = Port(listener.GetSocket(1)->GetPort());
  const std::string twoPort = Port(listener.GetSocket(0)->GetPort());

  SippPeer one(OptionsClient("u1", "127.0.0.1:" + onePort));
  SippPeer two(OptionsClient("u1", "127.0.0.2:" + twoPort));
  EXPECT_EQ(0, one.WaitForExit()) << one.Output();
  EXPECT_EQ(0, two.WaitForExit()) << two.Output();
  // Each client is answered on the socket it was sent to, so both addresses appear.
  EXPECT_EQ((std::set<std::string>{ "udp$127.0.0.1:" + onePort, "udp$127.0.0.2:" + twoPort }),
            AnsweredOn(responder));
}

// A call to sipp's own answering scenario through a connecting transport.
class CallingTransport
{
  public:
    CallingTransport(TestManager & manager, WORD sippPort)
      : transport(manager), sippPort(sippPort)
    {
      // A 500 ms read timeout bounds each attempt in Invite and each read in FinalAnswer.
      transport.SetReadTimeout(500);
      EXPECT_TRUE(transport.SetRemoteAddress(TA(Loopback(), sippPort, "udp$")));
    }

    // Sends the request, the same text on every interface, until an answer
    // comes.
    std::string Invite()
    {
      EXPECT_TRUE(transport.Connect());
      invite = Request("INVITE", 1, std::string());
      // Up to 20 rounds of sending on every interface and one read each; the first non-empty read
      // is returned.
      for (int attempt = 0; attempt < 20; ++attempt) {
        EXPECT_TRUE(transport.WriteOnEachInterface(&WriteInvite, this));
        const std::string answer = Read();
        if (!answer.empty())
          return answer;
      }
      return std::string();
    }

    std::string Read()
    {
      PBYTEArray pdu;
      return transport.ReadPDU(pdu) ? Text(pdu) : std::string();
    }

    // The final answer of the request with the method, skipping others.
    std::string FinalAnswer(const std::string & method, std::string first = std::string())
    {
      // An answer already read can be passed in as first and is checked before any new read;
      // provisional answers and answers for other methods are skipped, for at most 20 answers in
      // all.
      for (int i = 0; i < 20; ++i) {
        const std::string answer = first.empty() ? Read() : first;
        first.clear();
        if (StatusCode(answer) >= 200 && Header(answer, "CSeq").find(method) != std::string::npos)
          return answer;
      }
      return std::string();
    }

    void Send(const std::string & method, int sequence, const std::string & toTag)
    {
      EXPECT_TRUE(transport.WritePDU(Pdu(Request(method, sequence, toTag))));
    }

    TelTransportUDP transport;

  private:
    static bool WriteInvite(TelTransport & transport, void * self)
    {
      // The write callback gets the CallingTransport back through self and sends the stored INVITE
      // text.
      return transport.WritePDU(Pdu(static_cast<CallingTransport *>(self)->invite));
    }

    std::string Request(const std::string & method, int sequence, const std::string & toTag) const
    {
      const std::string target = "sip:service@127.0.0.1:" + Port(sippPort);
      // Mid(4) drops the four characters of the "udp$" prefix, leaving the host and port used in
      // Via and Contact.
      const std::string local = static_cast<const char *>(transport.GetLocalWriteAddress().Mid(4));
      // The ACK's branch gets an "a" appended, so it differs from the INVITE's branch with the
      // same sequence number.
      std::string branch = "z9hG4bK-tel-" + std::to_string(sequence) + (method == "ACK" ? "a" : "");
      return method + " " + target + " SIP/2.0\r\n"
             "Via: SIP/2.0/UDP " + local + ";branch=" + branch + "\r\n"
             "From: <sip:tel@127.0.0.1>;tag=tel-caller\r\n"
             "To: <" + target + ">" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\n"
             "Call-ID: tel-transport-call@127.0.0.1\r\n"
             "CSeq: " + std::to_string(sequence) + " " + method + "\r\n"
             "Contact: <sip:tel@" + local + ">\r\n"
             "Max-Forwards: 70\r\n"
             "Content-Length: 0\r\n\r\n";
    }

    WORD sippPort;
    std::string invite;
};

TEST_F(SippTest, ConnectingTransportCallsSippOnEveryInterface)
{
  InterfacesScope interfaces({ Loopback(1), Loopback(2) });
  const WORD sippPort = FreeUdpPort();
  // The request goes out once per interface; sipp would end the call on a
  // copy that arrives after it answered the first, unless told to go on.
  SippPeer uas("-sn uas -i 127.0.0.1 -mi 127.0.0.1 -p " + Port(sippPort) +
               " -m 1 -default_behaviors all,-abortunexp");

  CallingTransport call(manager, sippPort);
  const std::string first = call.Invite();
  ASSERT_FALSE(first.empty()) << uas.Output();
  // Before EndConnect there is one connect socket for each of the two interfaces.
  EXPECT_EQ(2, call.transport.GetConnectSocketCount());
  const TA answeredOn = call.transport.GetLocalAddress();

  const std::string ok = call.FinalAnswer("INVITE", first);
  ASSERT_EQ(200, StatusCode(ok)) << ok << uas.Output();
  const std::string to = Header(ok, "To");
  // The To tag sipp added in its 200 is needed for the in-dialog ACK and BYE.
  const std::string toTag = to.substr(to.find("tag=") + 4);

  // EndConnect keeps the socket the answer came in on, so the connect sockets drop to none and
  // later writes leave from that address.
  call.transport.EndConnect(answeredOn);
  EXPECT_EQ(0, call.transport.GetConnectSocketCount());
  EXPECT_EQ(answeredOn, call.transport.GetLocalWriteAddress());

  call.Send("ACK", 1, toTag);
  call.Send("BYE", 2, toTag);
  const std::string byeAnswer = call.FinalAnswer("BYE");
  EXPECT_EQ(200, StatusCode(byeAnswer)) << byeAnswer;
  EXPECT_EQ(0, uas.WaitForExit()) << uas.Output();
}

TEST_F(SippTest, PlainSipOverTcpIsRefusedAtItsFirstByte)
{
  std::atomic<int> readError{-1};
  AcceptRecorder recorder([&](TelTransport & transport) {
    // The 10 s read timeout lets the read end with an error instead of waiting on a peer that
    // never gets an answer.
    transport.SetReadTimeout(10000);
    PBYTEArray pdu;
    if (!transport.ReadPDU(pdu))
      readError = transport.GetErrorCode(PChannel::GeneralGroup);
  });
  TelListenerTCP listener(manager, Loopback());
  ASSERT_TRUE(listener.Open(recorder.GetNotifier(), TelListener::ThreadPerTransport));
  const std::string local = static_cast<const char *>(listener.GetLocalAddress());

  // sipp's own -timeout of 10 s ends it, since nothing answers its request.
  SippPeer sipp(OptionsClient("t1", "127.0.0.1:" + local.substr(local.rfind(':') + 1)) + " -timeout 10s");
  // Up to 20 s for sipp to start and connect.
  std::unique_ptr<TelTransport> transport(recorder.WaitForTransport(20000));
  ASSERT_NE(nullptr, transport) << sipp.Output();
  EXPECT_EQ(PChannel::ErrProtocolFailure, readError) << sipp.Output();

  // Nothing answers it: sipp gives up.
  transport->CleanUpOnTermination();
  EXPECT_NE(0, sipp.WaitForExit());
}

} // namespace
