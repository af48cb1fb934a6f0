#include "pbase/network/sockets/socket.h"

#include "pbase/network/socket_test_support.h"

#include "common/wait_until.h"
#include "pbase/core/thread/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace socket_test;

namespace {

// Bit set in error numbers that have no portable equivalent: the table expects such errors as the
// Winsock code OR'd with this mark, and the zero case as the mark alone.
constexpr int Marked = PChannel::Win32ErrorMark;

// One row of the mapping table: the error left as the thread's last error, then the code and
// number the socket must report.
struct ErrorCase
{
  int winsockError;
  PChannel::ErrorCode code;
  int number;
};

class SocketErrorMapping : public ::testing::TestWithParam<ErrorCase> { };

// For each of the read, write and general groups in turn, the error must land in that group alone
// and also show through AnyGroup.
TEST_P(SocketErrorMapping, MapsTheThreadsWinsockErrorIntoTheGroup)
{
  const ErrorCase & c = GetParam();
  PUDPSocket socket;
  for (PChannel::ErrorGroup group : { PChannel::ReadGroup, PChannel::WriteGroup, PChannel::GeneralGroup }) {
    // All three groups are cleared first, so the error set in the previous iteration's group
    // cannot show up in the check of the other groups below.
    socket.ConvertOSError(0, PChannel::ReadGroup);
    socket.ConvertOSError(0, PChannel::WriteGroup);
    socket.ConvertOSError(0, PChannel::GeneralGroup);

    // ConvertOSError takes the failure from the thread's last Winsock error, so it is set right
    // before the call; the result -1 marks the call as failed.
    WSASetLastError(c.winsockError);
    EXPECT_FALSE(socket.ConvertOSError(-1, group));
    EXPECT_EQ(c.code, socket.GetErrorCode(group));
    EXPECT_EQ(c.number, socket.GetErrorNumber(group));
    EXPECT_EQ(c.code, socket.GetErrorCode(PChannel::AnyGroup));
    EXPECT_EQ(c.number, socket.GetErrorNumber(PChannel::AnyGroup));
    for (PChannel::ErrorGroup other : { PChannel::ReadGroup, PChannel::WriteGroup, PChannel::GeneralGroup }) {
      if (other != group) {
        EXPECT_EQ(PChannel::ErrNone, socket.GetErrorCode(other));
      }
    }
  }
}

// Several system errors may share one code and number, as WSAEBADF, WSAENOTSOCK and
// ERROR_INVALID_HANDLE all give ErrNotOpen. Errors without a mapping keep their own value in the
// number with the mark set, and an error of 0 still yields ErrMiscellaneous.
INSTANTIATE_TEST_SUITE_P(Table, SocketErrorMapping, ::testing::Values(
  ErrorCase{ WSAEACCES, PChannel::ErrAccessDenied, 13 },
  ErrorCase{ ERROR_ACCESS_DENIED, PChannel::ErrAccessDenied, 13 },
  ErrorCase{ WSAEBADF, PChannel::ErrNotOpen, 9 },
  ErrorCase{ WSAENOTSOCK, PChannel::ErrNotOpen, 9 },
  ErrorCase{ ERROR_INVALID_HANDLE, PChannel::ErrNotOpen, 9 },
  ErrorCase{ ERROR_NOT_ENOUGH_MEMORY, PChannel::ErrNoMemory, 12 },
  ErrorCase{ WSAEINVAL, PChannel::ErrBadParameter, 22 },
  ErrorCase{ ERROR_INVALID_PARAMETER, PChannel::ErrBadParameter, 22 },
  ErrorCase{ WSAEINTR, PChannel::ErrInterrupted, 4 },
  ErrorCase{ WSAEWOULDBLOCK, PChannel::ErrTimeout, WSAEWOULDBLOCK | Marked },
  ErrorCase{ WSAETIMEDOUT, PChannel::ErrTimeout, WSAETIMEDOUT | Marked },
  ErrorCase{ WSAEMSGSIZE, PChannel::ErrBufferTooSmall, WSAEMSGSIZE | Marked },
  ErrorCase{ WSAECONNREFUSED, PChannel::ErrMiscellaneous, WSAECONNREFUSED | Marked },
  ErrorCase{ 0, PChannel::ErrMiscellaneous, Marked }));

// Any result of zero or more counts as success: 7 clears the error the earlier -1 left in the
// write group, so AnyGroup reports number 0.
TEST(Socket, NonNegativeResultsClearTheGroup)
{
  PUDPSocket socket;
  WSASetLastError(WSAEINVAL);
  socket.ConvertOSError(-1, PChannel::WriteGroup);
  EXPECT_TRUE(socket.ConvertOSError(7, PChannel::WriteGroup));
  EXPECT_EQ(PChannel::ErrNone, socket.GetErrorCode(PChannel::WriteGroup));
  EXPECT_EQ(0, socket.GetErrorNumber(PChannel::AnyGroup));
}

// A read of zero bytes is refused as a bad parameter and leaves the read count at 0.
TEST(Socket, ReadOfNothingIsABadParameter)
{
  TcpPair pair;
  PTCPSocket & socket = pair.client;
  char byte;
  EXPECT_FALSE(socket.Read(&byte, 0));
  EXPECT_EQ(PChannel::ErrBadParameter, socket.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(22, socket.GetErrorNumber(PChannel::ReadGroup));
  EXPECT_EQ(0, socket.GetLastReadCount());
}

// Nothing is sent to this socket, so Read fails with ErrTimeout after 100 ms; the socket stays
// open, so a timeout does not close it.
TEST(Socket, ReadTimesOutWhenNothingArrives)
{
  PUDPSocket socket;
  BindLoopback(socket);
  socket.SetReadTimeout(100);
  char buffer[16];
  EXPECT_FALSE(socket.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(PChannel::ErrTimeout, socket.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(11, socket.GetErrorNumber(PChannel::ReadGroup));
  EXPECT_EQ(0, socket.GetLastReadCount());
  EXPECT_TRUE(socket.IsOpen());
}

// A read asking for 100 bytes returns with the 10 that are waiting instead of holding out for the
// rest until the 5000 ms timeout.
TEST(Socket, TimedReadIsCutToTheBytesWaiting)
{
  TcpPair pair;
  ASSERT_TRUE(pair.client.Write("0123456789", 10));

  pair.server.SetReadTimeout(5000);
  char buffer[100];
  ASSERT_TRUE(pair.server.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(10, pair.server.GetLastReadCount());
  EXPECT_EQ(0, std::memcmp(buffer, "0123456789", 10));
}

// After the client closes, the server's read returns false but leaves the read group without an
// error; this is how a peer close is told apart from a failure.
TEST(Socket, ReadEndedByThePeerAnswersFalseWithoutError)
{
  TcpPair pair;
  pair.client.Close();
  char buffer[8];
  EXPECT_FALSE(pair.server.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(PChannel::ErrNone, pair.server.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(0, pair.server.GetLastReadCount());
}

// Small buffers on both ends fill quickly, and since the server never reads, a write eventually
// cannot finish within 100 ms.
TEST(Socket, WriteTimesOutWhenThePeerStopsReading)
{
  TcpPair pair;
  ASSERT_TRUE(pair.client.SetOption(SO_SNDBUF, 4096));
  ASSERT_TRUE(pair.server.SetOption(SO_RCVBUF, 4096));
  pair.client.SetWriteTimeout(100);

  const std::vector<char> chunk(1024, 'x');
  bool timedOut = false;
  // Capped at 100000 chunks of 1 KB, so a write that never blocks ends the loop instead of hanging
  // the test.
  for (int i = 0; i < 100000 && !timedOut; ++i)
    timedOut = !pair.client.Write(chunk.data(), static_cast<PINDEX>(chunk.size()));

  ASSERT_TRUE(timedOut);
  EXPECT_EQ(PChannel::ErrTimeout, pair.client.GetErrorCode(PChannel::WriteGroup));
  EXPECT_EQ(11, pair.client.GetErrorNumber(PChannel::WriteGroup));
  EXPECT_EQ(0, pair.client.GetLastWriteCount());
}

TEST(Socket, CloseOfAClosedSocketFails)
{
  PUDPSocket socket;
  EXPECT_TRUE(socket.Close());
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_FALSE(socket.Close());
}

// The port given at construction is kept across Close, so OpenSocket binds 5999 again.
TEST(Socket, ClosedSocketCanBeOpenedAgainAndKeepsItsPort)
{
  PUDPSocket socket(5999);
  socket.Close();
  EXPECT_TRUE(socket.OpenSocket());
  EXPECT_TRUE(socket.IsOpen());
  EXPECT_EQ(5999, socket.GetPort());
}


// --- Handle sets and time values

TEST(SocketFdSet, HoldsEachHandleOnceAndAtMostSixtyFour)
{
  // The constructor already adds 7, so adding it again leaves one entry: duplicates are ignored.
  PSocketFdSet set(7);
  set.Add(7);
  EXPECT_EQ(1, set.GetCount());
  // Handle 7 holds one slot and 100 through 162 fill the other 63, reaching FD_SETSIZE; 163 to 199
  // are dropped without error.
  for (SOCKET handle = 100; handle < 200; ++handle)
    set.Add(handle);
  EXPECT_EQ(FD_SETSIZE, set.GetCount());
  EXPECT_TRUE(set.Contains(7));
  EXPECT_TRUE(set.Contains(162));
  EXPECT_FALSE(set.Contains(163));
  set.Clear();
  EXPECT_EQ(0, set.GetCount());
  EXPECT_FALSE(set.Contains(7));
}

TEST(SocketTimeval, SplitsTheIntervalAndMarksTheLargestAsInfinite)
{
  // 2345 ms splits into 2 whole seconds and 345 ms, given as 345000 microseconds.
  const PSocketTimeval split(PTimeInterval(2345));
  EXPECT_FALSE(split.IsInfinite());
  EXPECT_EQ(2, split.GetSeconds());
  EXPECT_EQ(345000, split.GetMicroseconds());

  // MaxTimeout means no limit: the value is infinite and hands out a null timeval, which makes a
  // wait unbounded.
  PSocketTimeval forever(PTimeInterval(PChannel::MaxTimeout));
  EXPECT_TRUE(forever.IsInfinite());
  EXPECT_EQ(nullptr, forever.GetTimeval());

  // A default value is a zero wait, a poll, and still hands out a real timeval.
  PSocketTimeval poll;
  EXPECT_FALSE(poll.IsInfinite());
  ASSERT_NE(nullptr, poll.GetTimeval());
  EXPECT_EQ(0, poll.GetSeconds());
  EXPECT_EQ(0, poll.GetMicroseconds());

  // A negative interval is clamped to zero rather than giving negative fields.
  const PSocketTimeval expired(PTimeInterval(-5));
  EXPECT_EQ(0, expired.GetSeconds());
  EXPECT_EQ(0, expired.GetMicroseconds());
}


// --- Select

// UDP sockets bound on the loopback address, and a sender to reach them.
class SelectTest : public ::testing::Test
{
  protected:
    // Grows the list up to index, binding each new socket on loopback, so a test gets the same
    // socket for an index however it asks.
    PUDPSocket & Bound(PINDEX index)
    {
      while (static_cast<PINDEX>(sockets.size()) <= index) {
        sockets.emplace_back(new PUDPSocket);
        BindLoopback(*sockets.back());
      }
      return *sockets[index];
    }

    void SendTo(PUDPSocket & socket)
    {
      ASSERT_TRUE(sender.WriteTo("ping", 4, Loopback(), socket.GetPort())) << sender.GetErrorText();
    }

    // Looks for the socket object itself, since Select keeps the caller's own objects in the
    // lists.
    static bool Holds(const PSocket::SelectList & list, const PSocket & socket)
    {
      return list.FindObject(&socket, ModeReference) != nullptr;
    }

    PUDPSocket sender;
    // Owned here so the sockets outlive every list that only points at them.
    std::vector<std::unique_ptr<PUDPSocket>> sockets;
};

TEST_F(SelectTest, TimeOutEmptiesEveryList)
{
  PSocket::SelectList read, write, except;
  read.Append(&Bound(0));
  except.Append(&Bound(1));

  // Nothing was sent, so the 100 ms wait ends with no socket ready; that is not an error, and
  // every list is emptied.
  EXPECT_EQ(PChannel::ErrNone, PSocket::Select(read, write, except, 100));
  EXPECT_EQ(0, read.GetSize());
  EXPECT_EQ(0, except.GetSize());
  // The sockets are the caller's: removing them deletes nothing.
  EXPECT_TRUE(Bound(0).IsOpen());
  EXPECT_TRUE(Bound(1).IsOpen());
}

TEST_F(SelectTest, EachListKeepsOnlyItsReadySockets)
{
  PUDPSocket & ready = Bound(0);
  PUDPSocket & idle = Bound(1);
  PUDPSocket & writable = Bound(2);
  SendTo(ready);

  PSocket::SelectList read, write, except;
  read.Append(&idle);
  read.Append(&ready);
  write.Append(&writable);
  except.Append(&idle);

  // Only ready holds a datagram and writable has room to send, so read keeps ready, write keeps
  // writable and except keeps nothing.
  EXPECT_EQ(PChannel::ErrNone, PSocket::Select(read, write, except, 5000));
  EXPECT_EQ(1, read.GetSize());
  EXPECT_TRUE(Holds(read, ready));
  EXPECT_EQ(1, write.GetSize());
  EXPECT_TRUE(Holds(write, writable));
  EXPECT_EQ(0, except.GetSize());
}

TEST_F(SelectTest, ClosedSocketInAnyListAnswersNotOpenAndChangesNothing)
{
  // The closed socket goes into the read, write and except list in turn, so the check covers all
  // three.
  for (int closedIn = 0; closedIn < 3; ++closedIn) {
    PUDPSocket closed;
    closed.Close();
    PSocket::SelectList lists[3];
    for (int i = 0; i < 3; ++i)
      lists[i].Append(&Bound(i));
    lists[closedIn].Append(&closed);

    // Select refuses before waiting, so each list still holds its bound socket, and one of them
    // also holds the closed one.
    EXPECT_EQ(PChannel::ErrNotOpen, PSocket::Select(lists[0], lists[1], lists[2], 100)) << closedIn;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(i == closedIn ? 2 : 1, lists[i].GetSize()) << closedIn;
  }
}

TEST_F(SelectTest, SocketClosedDuringTheWaitIsReportedAsInterrupted)
{
  // The close must come while the wait is on, which nothing shows: a close
  // that came first (the socket is then not open) is tried again, later.
  PChannel::ErrorCode code = PChannel::ErrNotOpen;
  // Each try uses a fresh pair of sockets and doubles the delay, from 50 ms up to 6400 ms, so on a
  // slow machine the close eventually falls inside the wait.
  for (int attempt = 0; attempt < 8 && code == PChannel::ErrNotOpen; ++attempt) {
    PUDPSocket & closing = Bound(2 * attempt);
    PUDPSocket & ready = Bound(2 * attempt + 1);
    PSocket::SelectList read;
    read.Append(&closing);
    read.Append(&ready);

    // The thread closes one watched socket and then makes the other readable, so the wait ends
    // even if the close went unnoticed.
    std::thread other([&, delay = 50 << attempt] {
      PThread::Sleep(delay);
      closing.Close();
      SendTo(ready);
    });
    code = PSocket::Select(read, WaitLimitMs);
    other.join();
  }
  // ErrInterrupted is what the list form reports when a watched socket closes while the wait is
  // on.
  EXPECT_EQ(PChannel::ErrInterrupted, code);
}

TEST_F(SelectTest, TwoSocketFormTellsWhichIsReadable)
{
  PUDPSocket & first = Bound(0);
  PUDPSocket & second = Bound(1);
  char buffer[8];

  // The two-socket form answers 0 on timeout, -1 when only the first is readable, -2 when only the
  // second is, and -3 when both are.
  EXPECT_EQ(0, PSocket::Select(first, second, 50));

  SendTo(first);
  EXPECT_EQ(-1, PSocket::Select(first, second, 5000));
  SendTo(second);
  EXPECT_EQ(-3, PSocket::Select(first, second, 5000));
  ASSERT_TRUE(first.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(-2, PSocket::Select(first, second, 5000));
  // The same socket passed twice counts as both, so it answers -3.
  EXPECT_EQ(-3, PSocket::Select(second, second, 5000));

  PUDPSocket closed;
  closed.Close();
  // A closed socket makes this form answer the ErrNotOpen code, in the same int as its readiness
  // answers.
  EXPECT_EQ(PChannel::ErrNotOpen, PSocket::Select(first, closed, 50));
}

TEST_F(SelectTest, TwoSocketFormWaitEndsWhenASocketCloses)
{
  PChannel::ErrorCode code = PChannel::ErrNotOpen;
  for (int attempt = 0; attempt < 8 && code == PChannel::ErrNotOpen; ++attempt) {
    PUDPSocket & closing = Bound(2 * attempt);
    PUDPSocket & idle = Bound(2 * attempt + 1);
    std::thread other([&, delay = 50 << attempt] {
      PThread::Sleep(delay);
      closing.Close();
    });
    code = static_cast<PChannel::ErrorCode>(PSocket::Select(closing, idle, WaitLimitMs));
    other.join();
  }
  EXPECT_EQ(PChannel::ErrInterrupted, code);
}

// After a two-socket wait, reads on the first socket must still act as on a blocking socket, as
// the cases below show.
TEST_F(SelectTest, SocketsWaitedOnByTwoStillReadAsBlockingOnes)
{
  PUDPSocket & first = Bound(0);
  PUDPSocket & second = Bound(1);
  SendTo(first);
  ASSERT_EQ(-1, PSocket::Select(first, second, WaitLimitMs));
  char buffer[8];
  ASSERT_TRUE(first.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(4, first.GetLastReadCount());

  // Nothing queued: a timed read times out, an untimed one waits for the
  // next datagram, and one longer than the buffer is refused and gone.
  first.SetReadTimeout(100);
  EXPECT_FALSE(first.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(PChannel::ErrTimeout, first.GetErrorCode(PChannel::ReadGroup));
  first.SetReadTimeout(PChannel::MaxTimeout);
  std::thread later([&] {
    PThread::Sleep(100);
    SendTo(first);
  });
  EXPECT_TRUE(first.Read(buffer, sizeof(buffer)));
  later.join();
  EXPECT_EQ(0, std::memcmp(buffer, "ping", 4));

  // A 10-byte datagram is queued ahead of a 4-byte one: reading into 4 bytes fails with
  // ErrBufferTooSmall and loses the 10-byte one, and the next read gets the 4-byte one.
  ASSERT_TRUE(sender.WriteTo("0123456789", 10, Loopback(), first.GetPort()));
  SendTo(first);
  EXPECT_FALSE(first.Read(buffer, 4));
  EXPECT_EQ(PChannel::ErrBufferTooSmall, first.GetErrorCode(PChannel::ReadGroup));
  EXPECT_TRUE(first.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(4, first.GetLastReadCount());

  // Writes are untouched.
  EXPECT_TRUE(first.WriteTo("pong", 4, Loopback(), second.GetPort()));
  EXPECT_TRUE(second.Read(buffer, sizeof(buffer)));
  EXPECT_EQ(0, std::memcmp(buffer, "pong", 4));
}

TEST_F(SelectTest, AnswerForADatagramAlreadyReadEndsTheReadAtOnce)
{
  PUDPSocket & first = Bound(0);
  PUDPSocket & second = Bound(1);
  // A zero wait on two idle sockets polls and answers 0.
  ASSERT_EQ(0, PSocket::Select(first, second, 0));

  // Read without a wait: the system has announced the datagram meanwhile,
  // so the next wait may answer it though it is gone.
  SendTo(first);
  PThread::Sleep(100);
  char buffer[8];
  ASSERT_TRUE(first.Read(buffer, sizeof(buffer)));

  // A read that waited would end only with this late datagram.
  std::promise<void> done;
  // Waits up to 3 seconds for the test to finish and sends only if it has not, so the datagram
  // comes only when the checks below are stuck.
  std::thread late([&, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(3)) == std::future_status::timeout)
      SendTo(first);
  });
  // If Select reports the datagram already read (-1), the read must end with a timeout at once;
  // otherwise the 200 ms wait must time out with 0.
  const int answer = PSocket::Select(first, second, 200);
  if (answer == -1) {
    EXPECT_FALSE(first.Read(buffer, sizeof(buffer)));
    EXPECT_EQ(PChannel::ErrTimeout, first.GetErrorCode(PChannel::ReadGroup));
  }
  else {
    EXPECT_EQ(0, answer);
  }
  // Releasing the guard before the join keeps it from sending and spares the 3-second wait.
  done.set_value();
  late.join();
}

TEST_F(SelectTest, OnlyTheFirstSixtyFourSocketsAreWatched)
{
  PSocket::SelectList read;
  // Each of the 70 sockets gets one datagram and is appended in index order, so indexes 64 to 69
  // lie past the first 64 entries.
  for (PINDEX i = 0; i < 70; ++i) {
    SendTo(Bound(i));
    read.Append(&Bound(i));
  }
  // Every datagram has arrived once the last socket has one.
  ASSERT_EQ(-3, PSocket::Select(Bound(69), Bound(69), 5000));

  EXPECT_EQ(PChannel::ErrNone, PSocket::Select(read, 5000));
  // Only the first 64 entries are watched; the six past them are removed although their datagrams
  // are waiting.
  EXPECT_EQ(64, read.GetSize());
  for (PINDEX i = 0; i < 64; ++i)
    EXPECT_TRUE(Holds(read, Bound(i))) << i;
}


// --- Service look-ups

TEST(SocketService, PortsFromServiceTexts)
{
  // Decimal text gives its number, or 0 above 65535. An unknown name followed by a space or tab
  // and a number falls back to that number, and digits before other text are used as they stand.
  const struct { const char * service; WORD port; } cases[] = {
    { "", 0 },
    { "5060", 5060 },
    { "0", 0 },
    { "65535", 65535 },
    { "70000", 0 },
    { "nosuchservicexyz 123", 123 },
    { "nosuchservicexyz\t8080", 8080 },
    { "nosuchservicexyz 70000", 0 },
    { "nosuchservicexyz", 0 },
    { "12nosuchservice", 12 },
  };
  for (const auto & c : cases)
    EXPECT_EQ(c.port, PSocket::GetPortByService("udp", c.service)) << '"' << c.service << '"';
}

TEST(SocketService, UnknownPortIsItsDecimalText)
{
  // A port with no service name is answered as its decimal text.
  EXPECT_EQ("40000", PSocket::GetServiceByPort("udp", 40000));
}

TEST(SocketService, SocketUsesItsOwnProtocol)
{
  PUDPSocket socket;
  // The service text is looked up under the socket's own protocol, udp, and here falls back to
  // 4321.
  socket.SetPort(PString("nosuchservicexyz 4321"));
  EXPECT_EQ(4321, socket.GetPort());
  EXPECT_STREQ("udp", socket.GetProtocolName());
}

} // namespace
