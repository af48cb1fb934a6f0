// Client transactions on a clock moved by hand: each step runs the timers and
// lets the queued timer jobs finish, then the test looks at what was written
// and which hooks the endpoint saw.
#include "pbase/core/thread/thread.h"
#include "pbase/services/manual_clock.h"
#include "pbaseex/Job/jobthreadspool.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/sip/fake_transport.h"
#include "tel/sip/own_manager.h"
#include "tel/transports/udp/TransportUDP.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Endpoint that only counts the transaction hooks it sees. It keeps each response's status code in
// order of arrival.
class RecordingEndPoint : public SIPEndPoint
{
  public:
    RecordingEndPoint(TelManager & manager, ServiceClock & clock) : SIPEndPoint(manager, clock) { }

    void OnStartTransaction(SIPTransaction &) override { ++started; }
    void OnReceivedResponse(SIPTransaction &, SIP_PDU & response) override { responses.push_back(response.GetStatusCode()); }
    void OnTransactionCompleted(SIPTransaction &) override { ++succeeded; }
    void OnTransactionFailed(SIPTransaction &) override { ++failed; }

    int started = 0;
    int succeeded = 0;
    int failed = 0;
    std::vector<int> responses;
};


// Fixture of one hand-moved clock, an endpoint with its own manager, and a fake transport that
// keeps each written message as text.
class TransactionTest : public ::testing::Test
{
  protected:
    // Whatever a test left waiting for the clock ends while the endpoint goes.
    void TearDown() override { clock.RunOnItsOwn(); }

    TransactionTest() : endpoint(clock), transport(endpoint)
    {
      // The list's first pass takes its first time sample; a tick of zero
      // would count as none.
      clock.Forward(1);
      clock.RunTimers();
    }

    // A request as the request kinds build it, deleted with its last reference.
    PSafePtr<SIPTransaction> NewRequest(SIP_PDU::Methods method)
    {
      SIPTransaction * transaction = new SIPTransaction(endpoint, transport);
      transaction->SetAutoDelete();
      // CSeq number 7 is what the CANCEL test expects in "7 CANCEL", and what the other-method
      // test changes to "7 INVITE".
      transaction->Construct(method, SIPURL("sip:1000@127.0.0.1"), "<sip:1000@127.0.0.1>",
                             "<sip:me@127.0.0.1>;tag=1", "call-1@127.0.0.1", 7, transport.GetLocalAddress());
      return transaction;
    }

    // The same, started.
    PSafePtr<SIPTransaction> StartRequest(SIP_PDU::Methods method, const char * expires = nullptr)
    {
      PSafePtr<SIPTransaction> transaction = NewRequest(method);
      // Only the ringing test sets Expires. It decides how long a ringing INVITE waits.
      if (expires != nullptr)
        transaction->GetMIME().SetField("Expires", expires);
      // Reported as a test failure but not fatal, so the caller still gets the transaction to
      // inspect.
      EXPECT_TRUE(transaction->Start());
      clock.RunTimers();   // the timers' counts start
      return transaction;
    }

    // One step of the clock: the timers that ran out fire, their jobs
    // finish, and the timers those jobs armed start counting.
    void Step(PInt64 milliseconds)
    {
      clock.Forward(milliseconds);
      // now counts only the time moved by Step. The 1 ms of the constructor is left out, so
      // recorded times start at 0.
      now += milliseconds;
      clock.RunTimers();
      DrainJobs();
      clock.RunTimers();
    }

    // Moves the clock on in steps of 100 ms, noting when each message was
    // written and when the transaction ended.
    void Run(SIPTransaction & transaction, PInt64 milliseconds)
    {
      // The clock moves in whole steps of 100 ms, so every recorded time is a multiple of 100. A
      // run's length is rounded up to the next step.
      for (PInt64 step = 0; step < milliseconds; step += 100) {
        Step(100);
        // sendTimes starts as {0} for the write made by Start. Each message written during a step
        // is stamped with the time at the end of that step, so two writes in one step share a
        // time.
        while (sendTimes.size() < transport.written.size())
          sendTimes.push_back(now);
        // Only the first step that finds the transaction ended sets endTime.
        if (endTime < 0 && transaction.IsTerminated())
          endTime = now;
      }
    }

    // Waits in real time until the pool has no busy and no pending job. Timer work runs there, so
    // checks made before it finishes would see stale state.
    static void DrainJobs()
    {
      JobThreadsPool & pool = *JobThreadsPool::Instance();
      while (pool.GetBusyCount() != 0 || pool.GetPendingCount() != 0)
        PThread::Sleep(1);
    }

    SIP_PDU Response(const SIP_PDU & request, int code)
    {
      // The transaction itself is passed as the request the response answers.
      return SIP_PDU(request, code);
    }

    // Declared first, because members are built in declaration order: the endpoint is built from
    // the clock and the transport from the endpoint.
    ManualClock clock;
    WithOwnManager<RecordingEndPoint> endpoint;
    FakeTransport transport;
    PInt64 now = 0;
    // -1 means the transaction has not been seen to end.
    PInt64 endTime = -1;
    std::vector<PInt64> sendTimes{0};
};


// One retransmission case: the endpoint's retry settings, the method, the expected send times, the
// final state and when it is reached.
struct Schedule
{
  const char * name;
  PInt64 retryMin, retryMax;
  // Counts every send, the first included: 1 gives only {0}, 3 gives three sends and 5 gives five.
  unsigned maxRetries;
  SIP_PDU::Methods method;
  std::vector<PInt64> sends;
  SIPTransaction::States end;
  PInt64 endTime;
};

class TransactionScheduleTest : public TransactionTest, public ::testing::WithParamInterface<Schedule> { };

TEST_P(TransactionScheduleTest, RetransmitsWithBackOffUntilItGivesUp)
{
  const Schedule & s = GetParam();
  endpoint.SetRetryTimeoutMin(s.retryMin);
  endpoint.SetRetryTimeoutMax(s.retryMax);
  endpoint.SetMaxRetries(s.maxRetries);
  PSafePtr<SIPTransaction> transaction = StartRequest(s.method);
  // 20000 ms is past every row's end time, the latest being 17000.
  Run(*transaction, 20000);

  EXPECT_EQ(sendTimes, s.sends);
  EXPECT_EQ(transaction->GetState(), s.end);
  EXPECT_EQ(endTime, s.endTime);
  EXPECT_EQ(endpoint.started, 1);
  EXPECT_EQ(endpoint.failed, 1);
  EXPECT_EQ(endpoint.succeeded, 0);
  // Each retransmission must be byte for byte the first message.
  for (const std::string & text : transport.written)
    EXPECT_EQ(text, transport.written.front());
}

// With 500/4000 the interval doubles, 500, 1000, 2000, 4000, then stays at 4000: sends fall at 0,
// 500, 1500, 3500 and 7500, and the limit ends it 4000 later at 11500. With 3000/8000 the sends
// are 0, 3000 and 9000. OPTIONS is ended at 16000 by the timeout, before the next interval is up.
// INVITE is not cut there and ends at 9000 + 8000 = 17000.
INSTANTIATE_TEST_SUITE_P(
    Schedules, TransactionScheduleTest,
    ::testing::Values(
        Schedule{"EndpointDefaults", 500, 4000, 5, SIP_PDU::Method_OPTIONS, {0, 500, 1500, 3500, 7500},
                 SIPTransaction::Terminated_RetriesExceeded, 11500},
        Schedule{"EngineNonInvite", 3000, 8000, 3, SIP_PDU::Method_OPTIONS, {0, 3000, 9000},
                 SIPTransaction::Terminated_Timeout, 16000},
        Schedule{"EngineInvite", 3000, 8000, 3, SIP_PDU::Method_INVITE, {0, 3000, 9000},
                 SIPTransaction::Terminated_RetriesExceeded, 17000},
        Schedule{"OneRetry", 500, 4000, 1, SIP_PDU::Method_OPTIONS, {0},
                 SIPTransaction::Terminated_RetriesExceeded, 500},
        // A huge retry limit from the settings: the interval stays at the cap
        // and the completion timer ends the request.
        Schedule{"HugeMaxRetries", 500, 4000, 0xFFFFFFFFu, SIP_PDU::Method_OPTIONS,
                 {0, 500, 1500, 3500, 7500, 11500, 15500}, SIPTransaction::Terminated_Timeout, 16000}),
    [](const ::testing::TestParamInfo<Schedule> & info) { return std::string(info.param.name); });


// The interval is min doubled once per retry and capped at max. For example 500 * 2 = 1000, 500 *
// 8 = 4000, and 3000 * 4 = 12000, which is capped to 8000. Retry counts of 31, 32, 2^32 - 1 and 64
// must still give the cap rather than an overflowed value.
TEST(TransactionRetryInterval, DoublesAndCapsWithoutOverflow)
{
  struct { PInt64 min, max; unsigned retry; PInt64 expected; } cases[] = {
    {500, 4000, 0, 500},     {500, 4000, 1, 1000},   {500, 4000, 3, 4000},
    {500, 4000, 31, 4000},   {500, 4000, 32, 4000},  {500, 4000, 0xFFFFFFFFu, 4000},
    {3000, 8000, 1, 6000},   {3000, 8000, 2, 8000},  {0x7FFFFFFF, 0x7FFFFFFFFFFF, 64, 0x7FFFFFFFFFFF},
  };
  for (const auto & c : cases)
    EXPECT_EQ(SIPTransaction::RetryInterval(c.min, c.max, c.retry).GetMilliSeconds(), c.expected)
        << c.min << " " << c.max << " " << c.retry;
}


TEST_F(TransactionTest, TryingForNonInviteRestartsTheBackOffFromTheCap)
{
  PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_OPTIONS);
  Run(*transaction, 1000);
  // The 100 arrives at 1000 ms, after the sends at 0 and 500.
  SIP_PDU trying = Response(*transaction, 100);
  EXPECT_TRUE(transaction->OnReceivedResponse(trying));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Proceeding);
  // Lets timers armed by the response start counting before the clock moves, as StartRequest does
  // after Start.
  clock.RunTimers();
  Run(*transaction, 17000);

  // After the 100 the next send comes a full 4000 later, at 5000. The gaps then run 1000, 2000 and
  // 4000, and the transaction ends 4000 after the last send, at 16000.
  const std::vector<PInt64> expected{0, 500, 5000, 6000, 8000, 12000};
  EXPECT_EQ(sendTimes, expected);
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_RetriesExceeded);
  EXPECT_EQ(endTime, 16000);
  EXPECT_EQ(endpoint.responses, std::vector<int>{100});
}

TEST_F(TransactionTest, RingingStopsInviteRetransmissionsForTheInvitesExpires)
{
  struct { const char * requestExpires; PInt64 end; } cases[] = { {nullptr, 180000}, {"30", 30000} };
  for (const auto & c : cases) {
    // The fixture's records are reset for each case but the clock is not. Times are therefore
    // counted from this case's start.
    transport.written.clear();
    sendTimes = {0};
    now = 0;
    endTime = -1;
    PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_INVITE, c.requestExpires);
    SIP_PDU ringing = Response(*transaction, 180);
    ringing.GetMIME().SetField("Expires", "5");   // the response's own plays no part
    EXPECT_TRUE(transaction->OnReceivedResponse(ringing));
    clock.RunTimers();
    // Runs 1000 ms past the expected end, to show it ends at exactly that time and not later.
    Run(*transaction, c.end + 1000);
    EXPECT_EQ(transport.written.size(), 1u);
    EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Timeout);
    EXPECT_EQ(endTime, c.end);
  }
}

// A 200 to REGISTER goes straight to Terminated_Success, while OPTIONS first waits in Completed.
// Nothing is written again afterwards and no failure is reported.
TEST_F(TransactionTest, OkForRegisterEndsAtOnce)
{
  PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_REGISTER);
  SIP_PDU ok = Response(*transaction, 200);
  EXPECT_TRUE(transaction->OnReceivedResponse(ok));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Success);
  EXPECT_EQ(endpoint.succeeded, 1);
  EXPECT_EQ(endpoint.responses, std::vector<int>{200});
  Run(*transaction, 40000);
  EXPECT_EQ(transport.written.size(), 1u);
  EXPECT_EQ(endpoint.failed, 0);
}

// The repeated 200 at 1000 ms is taken, returning true, but not passed to the endpoint a second
// time. The wait counts from that second final, so 1000 + 5000 gives the end at 6000.
TEST_F(TransactionTest, CompletedStateSwallowsRetransmittedFinals)
{
  PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_OPTIONS);
  SIP_PDU ok = Response(*transaction, 200);
  EXPECT_TRUE(transaction->OnReceivedResponse(ok));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Completed);
  clock.RunTimers();
  Run(*transaction, 1000);
  EXPECT_TRUE(transaction->OnReceivedResponse(ok));
  EXPECT_EQ(endpoint.responses, std::vector<int>{200});
  clock.RunTimers();
  Run(*transaction, 6000);   // the clean-up time restarts with each final
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Success);
  EXPECT_EQ(endTime, 6000);
  EXPECT_EQ(transport.written.size(), 1u);
  EXPECT_EQ(endpoint.succeeded, 1);
}

TEST_F(TransactionTest, CancelSendsCancelWithTheRequestsViaAndEndsOnItsResponse)
{
  PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_INVITE);
  SIP_PDU ringing = Response(*transaction, 180);
  transaction->OnReceivedResponse(ringing);
  // Cancel writes the CANCEL at once as the second message. It carries the INVITE's CSeq number,
  // top Via, Call-ID and transaction key.
  ASSERT_TRUE(transaction->Cancel());
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Cancelling);
  ASSERT_EQ(transport.written.size(), 2u);

  SIP_PDU cancel;
  ASSERT_TRUE(cancel.Parse(transport.written[1].data(), static_cast<PINDEX>(transport.written[1].size())));
  EXPECT_EQ(cancel.GetMethod(), SIP_PDU::Method_CANCEL);
  EXPECT_EQ(cancel.GetMIME().GetCSeq(), "7 CANCEL");
  EXPECT_EQ(cancel.GetMIME().GetViaList()[0], transaction->GetMIME().GetViaList()[0]);
  EXPECT_EQ(cancel.GetMIME().GetCallID(), transaction->GetMIME().GetCallID());
  EXPECT_EQ(cancel.GetTransactionKey(), transaction->GetTransactionKey());

  clock.RunTimers();
  // Within 600 ms the CANCEL is sent once more, and the copy is identical.
  Run(*transaction, 600);   // the CANCEL is retransmitted on the schedule
  ASSERT_EQ(transport.written.size(), 3u);
  EXPECT_EQ(transport.written[2], transport.written[1]);

  SIP_PDU cancelled = Response(*transaction, 487);   // the late final goes back to Completed
  EXPECT_TRUE(transaction->OnReceivedResponse(cancelled));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Completed);
  SIP_PDU cancelOk = Response(cancel, 200);
  // The 200 to the CANCEL is not taken as this transaction's response, yet it ends it as
  // Terminated_Cancelled. Only 180 and 487 reach the endpoint, and the failure hook fires once.
  EXPECT_FALSE(transaction->OnReceivedResponse(cancelOk));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Cancelled);
  EXPECT_EQ(endpoint.responses, (std::vector<int>{180, 487}));
  EXPECT_EQ(endpoint.failed, 1);
}

// Cancel is refused before Start, after termination and in Completed after a final 486. A refused
// Cancel writes nothing.
TEST_F(TransactionTest, CancelRefusedOutsideTryingAndProceeding)
{
  PSafePtr<SIPTransaction> idle = NewRequest(SIP_PDU::Method_INVITE);
  EXPECT_FALSE(idle->Cancel());
  idle->SetTerminated(SIPTransaction::Terminated_Timeout);
  EXPECT_FALSE(idle->Cancel());

  PSafePtr<SIPTransaction> done = StartRequest(SIP_PDU::Method_INVITE);
  SIP_PDU busy = Response(*done, 486);
  done->OnReceivedResponse(busy);
  EXPECT_FALSE(done->Cancel());
  EXPECT_EQ(transport.written.size(), 1u);
  done->SetTerminated(SIPTransaction::Terminated_Success);
}

// Wait starts a not-started transaction and returns once a final response has ended it.
TEST_F(TransactionTest, WaitStartsAndReturnsWithTheFinalResponse)
{
  PSafePtr<SIPTransaction> transaction = NewRequest(SIP_PDU::Method_REGISTER);
  std::thread waiter([&] { transaction->Wait(); });
  // The 200 is only delivered after the waiter has started the request. Otherwise it would arrive
  // at a transaction that has not sent anything.
  while (transaction->GetState() == SIPTransaction::NotStarted)
    PThread::Sleep(1);
  SIP_PDU ok = Response(*transaction, 200);
  EXPECT_TRUE(transaction->OnReceivedResponse(ok));
  waiter.join();
  EXPECT_EQ(transport.written.size(), 1u);
  transaction->Wait();   // already ended: returns at once
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Success);
}

// Only the first terminal state is kept, with one hook call for it. Start is refused once the
// transaction has ended.
TEST_F(TransactionTest, SecondTerminatedStateIsRefused)
{
  PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_OPTIONS);
  transaction->SetTerminated(SIPTransaction::Terminated_Success);
  transaction->SetTerminated(SIPTransaction::Terminated_Timeout);
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Success);
  EXPECT_EQ(endpoint.succeeded, 1);
  EXPECT_EQ(endpoint.failed, 0);
  EXPECT_FALSE(transaction->Start());
}

TEST_F(TransactionTest, FailedWriteAtStartReportsFailure)
{
  // With writes failing, Start returns false, enters Terminated_TransportError and reports
  // failure.
  transport.failWrites = true;
  PSafePtr<SIPTransaction> transaction = NewRequest(SIP_PDU::Method_OPTIONS);
  EXPECT_FALSE(transaction->Start());
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_TransportError);
  EXPECT_EQ(endpoint.failed, 1);
}

TEST_F(TransactionTest, ResponsesOfOtherMethodsOrBranchesAreNotTaken)
{
  PSafePtr<SIPTransaction> transaction = StartRequest(SIP_PDU::Method_OPTIONS);
  SIP_PDU other = Response(*transaction, 200);
  // Same branch and Call-ID, but the CSeq method differs: the response is refused and the state
  // stays Trying.
  other.GetMIME().SetCSeq("7 INVITE");
  EXPECT_FALSE(transaction->OnReceivedResponse(other));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Trying);

  // Same Call-ID and CSeq, another branch: a different transaction's key.
  SIP_PDU foreign = Response(*transaction, 200);
  PString via = foreign.GetMIME().GetViaList()[0];
  via.Replace("branch=z9hG4bK", "branch=z9hG4bKforeign");
  foreign.GetMIME().SetVia(via);
  EXPECT_NE(foreign.GetTransactionKey(), transaction->GetTransactionKey());
  EXPECT_EQ(Response(*transaction, 200).GetTransactionKey(), transaction->GetTransactionKey());
  transaction->SetTerminated(SIPTransaction::Terminated_Success);
}


// The same over a real UDP transport on loopback, to a peer socket of the
// test that answers as each test needs, or stays silent.
class UdpTransactionTest : public TransactionTest
{
  protected:
    // The transport is bound to loopback. The peer listens on port 0, so the system chooses its
    // port; that port is read back and made the transport's remote address.
    UdpTransactionTest() : udp(endpoint, PIPSocket::Address("127.0.0.1"))
    {
      EXPECT_TRUE(peer.Listen(PIPSocket::Address("127.0.0.1"), 0, 0));
      PIPSocket::Address ip;
      WORD port = 0;
      peer.GetLocalAddress(ip, port);
      EXPECT_TRUE(udp.SetRemoteAddress(TelTransportAddress(ip, port, "udp$")));
    }

    PSafePtr<SIPTransaction> StartOnUdp(SIP_PDU::Methods method)
    {
      SIPTransaction * transaction = new SIPTransaction(endpoint, udp);
      transaction->SetAutoDelete();
      transaction->Construct(method, SIPURL("sip:1000@127.0.0.1"), "<sip:1000@127.0.0.1>",
                             "<sip:me@127.0.0.1>;tag=1", "udp-call@127.0.0.1", 9, udp.GetLocalAddress());
      // The holder takes its reference before Start, so the self-deleting transaction is already
      // held while it starts.
      PSafePtr<SIPTransaction> holder(transaction);
      EXPECT_TRUE(transaction->Start());
      clock.RunTimers();
      return holder;
    }

    // The next request the peer received; empty after the wait.
    std::string PeerReceives(PInt64 wait = 2000)
    {
      // The read timeout is in milliseconds. If it runs out, ReadFrom fails and the result is
      // empty. The sender is recorded so that PeerAnswers replies to it.
      peer.SetReadTimeout(wait);
      char buffer[4096];
      if (!peer.ReadFrom(buffer, sizeof(buffer), lastSender, lastSenderPort))
        return std::string();
      return std::string(buffer, static_cast<size_t>(peer.GetLastReadCount()));
    }

    // The peer answers the request text with the code.
    void PeerAnswers(const std::string & requestText, int code)
    {
      SIP_PDU request;
      ASSERT_TRUE(request.Parse(requestText.data(), static_cast<PINDEX>(requestText.size())));
      SIP_PDU response(request, code);
      const PString text = response.Build();
      // Replies go to the address and port the last request came from.
      ASSERT_TRUE(peer.WriteTo(static_cast<const char *>(text), text.GetLength(), lastSender, lastSenderPort));
    }

    // Reads the next response from the transport and hands it over.
    bool Deliver(SIPTransaction & transaction)
    {
      SIP_PDU response;
      // The read blocks on the transport. A response is only handed over if one was read.
      return response.Read(udp) && transaction.OnReceivedResponse(response);
    }

    TelTransportUDP udp;
    PUDPSocket peer;
    PIPSocket::Address lastSender;
    WORD lastSenderPort = 0;
};

// Same settings as the EngineNonInvite row: over 16000 ms the peer gets the first request and two
// identical copies, then nothing, and the transaction ends with a timeout.
TEST_F(UdpTransactionTest, SilentPeerGetsTheEngineScheduleOnTheWire)
{
  endpoint.SetRetryTimeoutMin(3000);
  endpoint.SetRetryTimeoutMax(8000);
  endpoint.SetMaxRetries(3);
  PSafePtr<SIPTransaction> transaction = StartOnUdp(SIP_PDU::Method_OPTIONS);
  const std::string first = PeerReceives();
  ASSERT_FALSE(first.empty());
  for (PInt64 t = 0; t < 16000; t += 500)
    Step(500);
  EXPECT_EQ(PeerReceives(), first);
  EXPECT_EQ(PeerReceives(), first);
  EXPECT_TRUE(PeerReceives(200).empty());
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Timeout);
}

TEST_F(UdpTransactionTest, ProvisionalStopsInviteRetransmissionsAndCancelEndsIt)
{
  PSafePtr<SIPTransaction> transaction = StartOnUdp(SIP_PDU::Method_INVITE);
  const std::string invite = PeerReceives();
  PeerAnswers(invite, 100);
  PeerAnswers(invite, 180);
  ASSERT_TRUE(Deliver(*transaction));
  ASSERT_TRUE(Deliver(*transaction));
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Proceeding);
  // Ten seconds of steps after the 180, during which no INVITE copy may reach the peer.
  for (int i = 0; i < 20; ++i)
    Step(500);
  EXPECT_TRUE(PeerReceives(200).empty());   // no retransmission while ringing

  ASSERT_TRUE(transaction->Cancel());
  const std::string cancel = PeerReceives();
  EXPECT_EQ(cancel.compare(0, 7, "CANCEL "), 0);
  PeerAnswers(invite, 487);
  PeerAnswers(cancel, 200);
  EXPECT_TRUE(Deliver(*transaction));    // the late 487
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Completed);
  // Responses are delivered in the order the peer sent them: the 487, then the 200 to the CANCEL.
  EXPECT_FALSE(Deliver(*transaction));   // the 200 to the CANCEL
  EXPECT_EQ(transaction->GetState(), SIPTransaction::Terminated_Cancelled);
  EXPECT_EQ(endpoint.responses, (std::vector<int>{100, 180, 487}));
}

}  // namespace
