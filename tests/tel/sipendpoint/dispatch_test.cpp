// What arrives at a listener outside any call: the fixed answers, where they
// go, bad and incomplete messages, NOTIFY and MESSAGE.
#include "tel/sipendpoint/endpoint_support.h"

#include <gtest/gtest.h>

using namespace endpoint_test;

namespace {

class DispatchTest : public ::testing::Test
{
  protected:
    // Whatever a test left waiting for the clock ends while the endpoint goes.
    void TearDown() override { clock.RunOnItsOwn(); }

    void SetUp() override
    {
      listenerPort = endpoint.Listen();
      ASSERT_NE(listenerPort, 0);
    }

    // The answer to a request from the peer, or an empty text; where none
    // is owed, a short wait shows that none comes.
    std::string Ask(const std::string & request, unsigned timeoutMs = 3000)
    {
      EXPECT_TRUE(peer.Send(request, listenerPort));
      return peer.Receive(timeoutMs);
    }

    ManualClock clock;
    TestEndPoint endpoint{clock};
    WORD listenerPort = 0;
    UdpPeer peer;
};

TEST_F(DispatchTest, EveryMethodOutsideACallGetsItsFixedAnswerFromSipp)
{
  Sipp sipp("-sf " + Sipp::Scenario("out_of_dialog_uac.xml") + " 127.0.0.1:" + std::to_string(listenerPort) +
            " -p " + std::to_string(FreeUdpPort()) + " -m 1 -timeout 20 -timeout_error");
  EXPECT_EQ(sipp.Wait(), 0) << sipp.Output();
}

TEST_F(DispatchTest, AnswersGoToTheViaAddressAndAPeerThatWentAwayEndsNothing)
{
  UdpPeer viaPeer;
  std::string request = Request("OPTIONS", viaPeer.Port(), listenerPort);
  ASSERT_TRUE(peer.Send(request, listenerPort));
  EXPECT_EQ(StatusCode(viaPeer.Receive()), 200);
  EXPECT_TRUE(peer.Receive(300).empty());

  // The answer to a port nobody listens on draws an ICMP port-unreachable,
  // which fails the listener's next read: the listener goes on reading.
  const WORD gone = FreeUdpPort();
  ASSERT_TRUE(peer.Send(Request("OPTIONS", gone, listenerPort), listenerPort));
  ASSERT_TRUE(peer.Send(Request("OPTIONS", gone, listenerPort), listenerPort));
  EXPECT_EQ(StatusCode(Ask(Request("OPTIONS", peer.Port(), listenerPort))), 200);
}

TEST_F(DispatchTest, IncompleteRequestsAreRefusedNamingTheHeaderAndResponsesDropped)
{
  for (const char * header : {"From", "To", "Call-ID", "CSeq"}) {
    std::string request = Request("OPTIONS", peer.Port(), listenerPort);
    const size_t start = request.find(std::string("\r\n") + header + ":") + 2;
    request.erase(start, request.find("\r\n", start) + 2 - start);
    const std::string answer = Ask(request);
    EXPECT_EQ(StatusCode(answer), 400) << header;
    EXPECT_NE(answer.find(std::string("Missing ") + header + " header"), std::string::npos) << answer;
  }

  std::string withoutVia = Request("OPTIONS", peer.Port(), listenerPort);
  const size_t via = withoutVia.find("Via:");
  withoutVia.erase(via, withoutVia.find("\r\n", via) + 2 - via);
  EXPECT_TRUE(Ask(withoutVia, 300).empty());

  // A response to nothing of the endpoint's.
  EXPECT_TRUE(Ask("SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(listenerPort) +
                  ";branch=z9hG4bKnothing\r\nFrom: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:b@127.0.0.1>\r\n"
                  "Call-ID: nothing\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n", 300).empty());
  EXPECT_EQ(StatusCode(Ask(Request("OPTIONS", peer.Port(), listenerPort))), 200);
}

TEST_F(DispatchTest, GarbageIsRefusedOnlyWhenItStartsAsARequest)
{
  EXPECT_TRUE(Ask("\x01\x02 not SIP at all", 300).empty());
  const std::string truncated = "OPTIONS sip:1000@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" +
                                std::to_string(peer.Port()) + ";branch=z9hG4bKcut\r\nCSeq: 1 OPT";
  EXPECT_EQ(StatusCode(Ask(truncated)), 400);
  EXPECT_EQ(StatusCode(Ask(Request("OPTIONS", peer.Port(), listenerPort))), 200);
}

TEST_F(DispatchTest, RepeatedSingleHeadersAreRefusedNamingTheHeaderWithTheFirstValue)
{
  for (const char * header : {"Call-ID", "CSeq", "From", "To", "Content-Length"}) {
    std::string request = Request("OPTIONS", peer.Port(), listenerPort);
    const size_t start = request.find(std::string("\r\n") + header + ":") + 2;
    const std::string line = request.substr(start, request.find("\r\n", start) + 2 - start);
    request.insert(start, line);
    const std::string answer = Ask(request);
    EXPECT_EQ(StatusCode(answer), 400) << header;
    EXPECT_NE(answer.find(std::string("Repeated ") + header + " header"), std::string::npos) << answer;
    if (std::string(header) != "Content-Length") {
      EXPECT_EQ(Header(answer, header) + "\r\n", line.substr(line.find(':') + 2)) << answer;
    }
  }
  // A compact name repeats its full one; an empty repeat counts too.
  std::string compact = Request("OPTIONS", peer.Port(), listenerPort, "i:\r\n");
  EXPECT_EQ(StatusCode(Ask(compact)), 400);
  EXPECT_EQ(StatusCode(Ask(Request("OPTIONS", peer.Port(), listenerPort))), 200);
}

TEST_F(DispatchTest, RequestsThatDoNotReadBackAreRefusedAndBrokenResponsesDropped)
{
  const struct
  {
    const char * from;   // replaced in the request line
    const char * to;
    int code;
  } cases[] = {
    {"SIP/2.0\r\n", "SIP/7\r\n", 505},
    {"SIP/2.0\r\n", "SIPx2\r\n", 505},
    {"SIP/2.0\r\n", "SIP/2.1\r\n", 505},
    {"SIP/2.0\r\n", "SIP/1.0\r\n", 505},
    {"sip:1000@", "tel:+1000@", 400},
    {"Max-Forwards: 70\r\n", "Subject: a\x0b" "b\r\n", 400},
  };
  for (const auto & c : cases) {
    std::string request = Request("OPTIONS", peer.Port(), listenerPort);
    request.replace(request.find(c.from), strlen(c.from), c.to);
    const std::string answer = Ask(request);
    EXPECT_EQ(StatusCode(answer), c.code) << request;
    EXPECT_EQ(answer.rfind("SIP/2.0 ", 0), 0u) << answer;
    EXPECT_EQ(Header(answer, "Call-ID"), Header(request, "Call-ID")) << answer;
    if (c.code == 505) {
      EXPECT_NE(answer.find("Version Not Supported"), std::string::npos) << answer;
    }
  }

  for (const char * statusLine : {"SIP/2 ", "SIP/2.0 20 OK", "SIP/2.0 2000 OK", "SIP/2.0 OK"}) {
    EXPECT_TRUE(Ask(std::string(statusLine) + "\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(listenerPort) +
                    ";branch=z9hG4bKnothing\r\nFrom: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:b@127.0.0.1>\r\n"
                    "Call-ID: nothing\r\nCSeq: 1 OPTIONS\r\n\r\n", 300).empty()) << statusLine;
  }
  EXPECT_EQ(StatusCode(Ask(Request("OPTIONS", peer.Port(), listenerPort))), 200);
}

// Ten thousand bytes of short header lines: every use of the header list
// is linear, so the answer comes as quickly as for any datagram.
TEST_F(DispatchTest, ALongListOfShortHeaderLinesIsAnsweredAtOnce)
{
  for (const char * line : {"v:x\r\n", "Via: SIP/2.0/UDP h;rport\r\n", "X-A:1\r\n"}) {
    std::string request = Request("OPTIONS", peer.Port(), listenerPort);
    std::string lines;
    while (request.size() + lines.size() + strlen(line) <= 10000)
      lines += line;
    // Behind the request's own Via: the answer still goes to the peer.
    request.insert(request.find("\r\nFrom:") + 2, lines);
    const DWORD start = GetTickCount();
    const std::string answer = Ask(request);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(StatusCode(answer), 200) << line;
    EXPECT_LT(elapsed, 1000u) << line;
  }
}

// A datagram is read whole up to the largest that UDP carries: a request
// with a body of tens of kilobytes is answered, and so is the next one.
TEST_F(DispatchTest, RequestsUpToTheLargestDatagramAreAnswered)
{
  for (const size_t size : {size_t(30000), size_t(65507)}) {
    std::string request = Request("OPTIONS", peer.Port(), listenerPort, "Content-Type: text/plain\r\n");
    const size_t zero = request.find("Content-Length: 0") + 16;
    // The body's length has five digits in place of the one "0".
    const size_t bodyLength = size - (request.size() + 4);
    request.replace(zero, 1, std::to_string(bodyLength));
    request += std::string(bodyLength, 'x');
    ASSERT_EQ(size, request.size());
    EXPECT_EQ(StatusCode(Ask(request)), 200) << size;
    EXPECT_EQ(StatusCode(Ask(Request("OPTIONS", peer.Port(), listenerPort))), 200) << size;
  }
}

// A Via whose quote or "<" never closes must not hide where the request came
// from: the answer goes to the sender, not to the host the Via names.
TEST_F(DispatchTest, AnUnclosedQuoteOrBracketInTheViaStillAnswersTheSender)
{
  for (const char * parameters : {";branch=\"z9hG4bKvia2;rport", ";branch=<z9hG4bKvia3;rport"}) {
    std::string request = Request("OPTIONS", peer.Port(), listenerPort);
    const size_t via = request.find("Via: ");
    request.replace(via, request.find("\r\n", via) - via,
                    "Via: SIP/2.0/UDP 127.0.0.2:" + std::to_string(FreeUdpPort()) + parameters);
    EXPECT_EQ(StatusCode(Ask(request)), 200) << request;
  }
}

TEST_F(DispatchTest, MessageIsReportedAndAnsweredWithAContact)
{
  std::string message = Request("MESSAGE", peer.Port(), listenerPort, "Content-Type: text/plain\r\n");
  message.replace(message.find("Content-Length: 0"), 17, "Content-Length: 5");
  message += "hello";
  const std::string answer = Ask(message);
  EXPECT_EQ(StatusCode(answer), 200);
  EXPECT_EQ(Header(answer, "Contact"), "<sip:1000@127.0.0.1:" + std::to_string(listenerPort) + ";transport=udp>");
  EXPECT_TRUE(endpoint.WaitForEvent("message sip:peer@127.0.0.1:" + std::to_string(peer.Port()) + " hello"));
}

TEST_F(DispatchTest, MessageSummaryNotifyWithoutASubscriptionIsAnsweredAndReported)
{
  const struct
  {
    const char * body;
    const char * event;   // null: no report
  } cases[] = {
    {"Messages-Waiting: yes\r\nVOICE-Message: 3/5\r\n", "mwi 127.0.0.1 1000 0 3/5"},
    {"Messages-Waiting: yes\r\nfax-message: 1/2 (0/1)\r\n", "mwi 127.0.0.1 1000 1 1/2 (0/1)"},
    {"Messages-Waiting: yes\r\n", "mwi 127.0.0.1 1000 0 1/0"},
    {"", nullptr},
  };
  for (const auto & c : cases) {
    endpoint.ClearEvents();
    std::string notify = Request("NOTIFY", peer.Port(), listenerPort,
                                 "Event: message-summary\r\nSubscription-State: active\r\n");
    notify.replace(notify.find("Content-Length: 0"), 17, "Content-Length: " + std::to_string(strlen(c.body)));
    notify += c.body;
    EXPECT_EQ(StatusCode(Ask(notify)), 200) << c.body;
    if (c.event != nullptr) {
      EXPECT_TRUE(endpoint.WaitForEvent(c.event)) << c.body;
    }
  }
  EXPECT_TRUE(endpoint.Events().empty());
}

// A call leg that keeps what the endpoint queues to it.
class QueueingConnection : public SIPConnection
{
  public:
    using SIPConnection::SIPConnection;
    void QueuePDU(SIP_PDU & pdu) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      queued.push_back(std::string(pdu.GetMIME().GetCSeq()));
    }
    std::vector<std::string> Queued() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return queued;
    }

  private:
    mutable std::mutex mutex;
    std::vector<std::string> queued;
};

TEST_F(DispatchTest, MessagesOfACallGoToItsConnectionWhateverTheirHostPart)
{
  QueueingConnection * connection =
    &NewConnection<QueueingConnection>(endpoint, "call-of-test@10.0.0.1", "sip:b@127.0.0.1");
  PSafePtr<QueueingConnection> holder(connection);
  endpoint.AddConnection(*connection);

  std::string bye = Request("BYE", peer.Port(), listenerPort);
  const size_t callID = bye.find("Call-ID: ") + 9;
  bye.replace(callID, bye.find("\r\n", callID) - callID, "call-of-test@127.0.0.1");
  EXPECT_TRUE(Ask(bye, 300).empty());   // the call answers, not the endpoint
  std::string response = "SIP/2.0 180 Ringing\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(listenerPort) +
                         ";branch=z9hG4bKcall\r\nFrom: <sip:a@127.0.0.1>;tag=1\r\nTo: <sip:b@127.0.0.1>;tag=2\r\n"
                         "Call-ID: call-of-test@10.0.0.1\r\nCSeq: 7 INVITE\r\nContent-Length: 0\r\n\r\n";
  ASSERT_TRUE(peer.Send(response, listenerPort));
  EXPECT_TRUE(WaitUntil([&] { return connection->Queued().size() == 2; }));
  EXPECT_EQ(connection->Queued(), (std::vector<std::string>{"1 BYE", "7 INVITE"}));
  holder = nullptr;
}

}  // namespace
