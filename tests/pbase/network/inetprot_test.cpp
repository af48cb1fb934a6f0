/*
 * Tests the line-oriented internet protocol base and the MIME header dictionary built on it. Most
 * tests wrap a MemoryChannel in a LineProtocol through MemoryProtocol, feed it fixed input, and
 * check the lines, commands, responses and error codes read back, or the bytes collected in
 * channel.output. A few tests use the TCP pair and listener from the socket test support to check
 * connect, accept and stale-input handling over real sockets. The MIME tests read header blocks
 * three ways: from the protocol, from raw text and from a std::istream. They check how repeated
 * fields join, the size limits and the printed form.
 */
#include "pbase/network/inetprot.h"
#include "pbase/network/mime.h"

#include "pbase/network/http_test_support.h"
#include "pbase/network/socket_test_support.h"

#include "pbase/core/string/sstream.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>

using http_test::MemoryChannel;

namespace {

// Command table for LineProtocol. WriteCommand and ReadCommand map indexes 0 to 2 to these words.
// Indexes outside that range write nothing and return false, and an unknown word reads back as
// PMaxIndex.
const char * const CommandWords[] = { "HELO", "MAIL", "QUIT" };

class LineProtocol : public PInternetProtocol
{
  PCLASSINFO(LineProtocol, PInternetProtocol)

  public:
    // The count 3 passed here must match the number of entries in CommandWords.
    LineProtocol() : PInternetProtocol("smtp 25", 3, CommandWords) { }
};

// A protocol reading the given input from memory.
struct MemoryProtocol
{
  // Members are built in declaration order, so channel exists before Open is called in the body.
  // protocol is destroyed before channel.
  explicit MemoryProtocol(const std::string & input) : channel(input)
  {
    // Open only attaches the memory channel, so failure here would mean the protocol refused a
    // channel that reports itself open (os_handle 1).
    EXPECT_TRUE(protocol.Open(channel));
  }

  MemoryChannel channel;
  LineProtocol protocol;
};

// Copies by the PString's length rather than up to the first NUL, so the comparison sees every
// character the string holds.
std::string Text(const PString & str)
{
  return std::string(static_cast<const char *>(str), static_cast<size_t>(str.GetLength()));
}

// A protocol that was never opened has no socket. GetClassName(n) walks n steps up the PCLASSINFO
// chain from LineProtocol.
TEST(InternetProtocol, StartsWithItsTimeoutsAndClassChain)
{
  LineProtocol protocol;
  EXPECT_EQ(PTimeInterval(0, 0, 10), protocol.GetReadTimeout());
  EXPECT_EQ(PTimeInterval(0, 10), protocol.GetReadLineTimeout());
  EXPECT_STREQ("PInternetProtocol", protocol.GetClassName(1));
  EXPECT_STREQ("PIndirectChannel", protocol.GetClassName(2));
  EXPECT_EQ(nullptr, protocol.GetSocket());
}

// Each input gives the lines read until the input ends; "!" marks a line
// whose end was not seen (ReadLine answered false).
struct LineCase
{
  const char * name;
  std::string input;
  std::vector<std::string> lines;
  bool continuation;
};

class ReadLineCases : public ::testing::TestWithParam<LineCase> { };

TEST_P(ReadLineCases, SplitsTheInputIntoLines)
{
  const LineCase & c = GetParam();
  // Each case runs twice. With chunk 1, every channel read yields one byte, so line ends are split
  // across reads. With the unlimited chunk, the whole input arrives at once. Both runs must give
  // the same lines.
  for (size_t chunk : { static_cast<size_t>(1), static_cast<size_t>(-1) }) {
    MemoryProtocol memory(c.input);
    memory.channel.chunk = chunk;
    std::vector<std::string> lines;
    PString line;
    for (;;) {
      // For "abc\r\ndef", the first call returns true with "abc". The second returns false with
      // "def", which is recorded as "def!". The third call is never made.
      const bool ended = memory.protocol.ReadLine(line, c.continuation);
      // False with an empty line means the input ended with nothing pending, so no entry is
      // recorded.
      if (!ended && line.IsEmpty())
        break;
      lines.push_back(Text(line) + (ended ? "" : "!"));
      if (!ended)
        break;
    }
    EXPECT_EQ(c.lines, lines) << c.name << ", chunk " << chunk;
  }
}

// In BackspaceAndDelete, "\b" and "\x7f" each erase one character. "abx\b" becomes "ab", "c" makes
// "abc", four erasures empty it (the last has nothing to erase), and "z" remains. In
// ContinuationJoined, the CRLF before a space or tab line is dropped but the space or tab itself
// is kept.
INSTANTIATE_TEST_SUITE_P(Table, ReadLineCases, ::testing::Values(
  LineCase{ "CrLfThenCutOff", "abc\r\ndef", { "abc", "def!" }, false },
  LineCase{ "BareCrEndsLine", "abc\rdef\r\n", { "abc", "def" }, false },
  LineCase{ "CrCrLfIsOneEnd", "abc\r\r\n", { "abc" }, false },
  LineCase{ "CrCrOtherStartsAnew", "abc\r\rX\n", { "abc", "", "X" }, false },
  LineCase{ "LfAlone", "a\n\nb\n", { "a", "", "b" }, false },
  LineCase{ "BackspaceAndDelete", "abx\bc\x7f\x7f\b\bz\n", { "z" }, false },
  LineCase{ "ContinuationJoined", "Subject: a\r\n b\r\n\tc\r\n\r\n", { "Subject: a b\tc", "" }, true },
  LineCase{ "NoContinuationWithout", "Subject: a\r\n b\r\n", { "Subject: a", " b" }, false },
  LineCase{ "ContinuationAtEnd", "x\r\n", { "x" }, true }),
  [](const ::testing::TestParamInfo<LineCase> & info) { return info.param.name; });

// Each UnRead goes in front of earlier pushbacks, while a pushed string keeps its own order. So
// "c" comes first, then "ab", then the channel's "xyz", and -1 marks the end.
TEST(InternetProtocol, PushedBackTextIsReadFirstInItsOrder)
{
  MemoryProtocol memory("xyz");
  memory.protocol.UnRead(PString("ab"));
  memory.protocol.UnRead('c');
  std::string read;
  for (int i = 0; i < 6; ++i)
    read += static_cast<char>(memory.protocol.ReadChar());
  EXPECT_EQ("cabxyz", read);
  EXPECT_EQ(-1, memory.protocol.ReadChar());
}

TEST(InternetProtocol, ReadMixesPushedBackAndChannelBytes)
{
  MemoryProtocol memory("tail");
  const std::string pushed(3000, 'p');  // more than one block of the buffer
  // The 3000 pushed bytes exceed one buffer block, so ReadBlock(3004) must drain the whole
  // pushback and then take exactly 4 bytes from the channel.
  memory.protocol.UnRead(pushed.data(), static_cast<PINDEX>(pushed.size()));
  char buffer[4000];
  ASSERT_TRUE(memory.protocol.ReadBlock(buffer, 3004));
  EXPECT_EQ(pushed + "tail", std::string(buffer, 3004));
}

TEST(InternetProtocol, WritesLinesWithCrLf)
{
  MemoryProtocol memory("");
  EXPECT_TRUE(memory.protocol.WriteLine("one"));
  // Every "\n" or "\r\n" inside the text becomes CRLF, and one CRLF ends the whole call.
  EXPECT_TRUE(memory.protocol.WriteLine("two\nthree\r\nfour"));
  EXPECT_EQ("one\r\ntwo\r\nthree\r\nfour\r\n", memory.channel.output);
}

TEST(InternetProtocol, WritesCommandsFromItsTable)
{
  MemoryProtocol memory("");
  // Arguments follow the command word after one space; without arguments only the word and CRLF
  // are written.
  EXPECT_TRUE(memory.protocol.WriteCommand(0, "example.org"));
  EXPECT_TRUE(memory.protocol.WriteCommand(2));
  // Index 3 is one past the table and -1 is below it. Both fail and add nothing to output.
  EXPECT_FALSE(memory.protocol.WriteCommand(3, "nothing"));
  EXPECT_FALSE(memory.protocol.WriteCommand(-1));
  EXPECT_EQ("HELO example.org\r\nQUIT\r\n", memory.channel.output);
}

TEST(InternetProtocol, ReadsCommandsIgnoringCaseAndEmptyLines)
{
  // Leading empty lines are skipped and the word "mail" matches "MAIL" ignoring case. For the
  // unknown word, the whole line, "NOOP now", comes back as args.
  MemoryProtocol memory("\r\n\r\nmail FROM:<a@b>\r\nquit\r\nNOOP now\r\n");
  PINDEX number;
  PString args;
  ASSERT_TRUE(memory.protocol.ReadCommand(number, args));
  EXPECT_EQ(1, number);
  EXPECT_EQ("FROM:<a@b>", args);
  ASSERT_TRUE(memory.protocol.ReadCommand(number, args));
  EXPECT_EQ(2, number);
  EXPECT_TRUE(args.IsEmpty());
  ASSERT_TRUE(memory.protocol.ReadCommand(number, args));
  EXPECT_EQ(PMaxIndex, number);
  EXPECT_EQ("NOOP now", args);
  // With the input used up, ReadCommand answers false.
  EXPECT_FALSE(memory.protocol.ReadCommand(number, args));
}

TEST(InternetProtocol, WritesSingleAndMultiLineResponses)
{
  MemoryProtocol memory("");
  EXPECT_TRUE(memory.protocol.WriteResponse(250, "ok"));
  // Every line but the last is prefixed with "220-", and the last with "220 ".
  EXPECT_TRUE(memory.protocol.WriteResponse("220", "first\nsecond\nlast"));
  // The code is padded to three digits (5 gives "005"). An empty info still writes the space after
  // the code.
  EXPECT_TRUE(memory.protocol.WriteResponse(5, ""));
  EXPECT_EQ("250 ok\r\n220-first\r\n220-second\r\n220 last\r\n005 \r\n", memory.channel.output);
}

TEST(InternetProtocol, ReadsMultiLineResponses)
{
  // Lines with "250-" keep the response open until the "250 " line. The info texts are joined with
  // "\n", and the second response is read separately.
  MemoryProtocol memory("250-first\r\n250-second\r\n250 last\r\n354 go on\r\n");
  int code;
  PString info;
  ASSERT_TRUE(memory.protocol.ReadResponse(code, info));
  EXPECT_EQ(250, code);
  EXPECT_EQ("first\nsecond\nlast", info);
  // The overload without arguments stores the code and info for GetLastResponseCode and
  // GetLastResponseInfo.
  ASSERT_TRUE(memory.protocol.ReadResponse());
  EXPECT_EQ(354, memory.protocol.GetLastResponseCode());
  EXPECT_EQ("go on", memory.protocol.GetLastResponseInfo());
}

TEST(InternetProtocol, ResponseLinesWithoutDigitsContinueTheInfo)
{
  // A line without leading digits inside a multi-line response is added whole to the info, leading
  // spaces included.
  MemoryProtocol memory("214-help\r\n  more text\r\n214 end\r\n");
  ASSERT_TRUE(memory.protocol.ReadResponse());
  EXPECT_EQ(214, memory.protocol.GetLastResponseCode());
  EXPECT_EQ("help\n  more text\nend", memory.protocol.GetLastResponseInfo());
}

TEST(InternetProtocol, ParsesResponseWithoutSeparatorAsNoCode)
{
  LineProtocol protocol;
  // With no code and separator, ParseResponse returns 0, sets the code to -1 and keeps the whole
  // line as the info. For "421-busy" it returns 3, the index of the '-' after the code.
  EXPECT_EQ(0, protocol.ParseResponse("garbage"));
  EXPECT_EQ(-1, protocol.GetLastResponseCode());
  EXPECT_EQ("garbage", protocol.GetLastResponseInfo());
  EXPECT_EQ(3, protocol.ParseResponse("421-busy"));
  EXPECT_EQ(421, protocol.GetLastResponseCode());
}

TEST(InternetProtocol, ClosedPeerGivesRemoteShutdown)
{
  // An empty input reads as a closed peer: code -1, the fixed info "Remote shutdown", and
  // ErrProtocolFailure in the general group.
  MemoryProtocol memory("");
  EXPECT_FALSE(memory.protocol.ReadResponse());
  EXPECT_EQ(-1, memory.protocol.GetLastResponseCode());
  EXPECT_EQ("Remote shutdown", memory.protocol.GetLastResponseInfo());
  EXPECT_EQ(PChannel::ErrProtocolFailure, memory.protocol.GetErrorCode(PChannel::GeneralGroup));
}

TEST(InternetProtocol, ResponseCutOffKeepsTheFirstCode)
{
  // The input ends before the closing "250 " line. The read fails, but the code from the first
  // line is kept.
  MemoryProtocol memory("250-first\r\n");
  EXPECT_FALSE(memory.protocol.ReadResponse());
  EXPECT_EQ(250, memory.protocol.GetLastResponseCode());
  EXPECT_EQ(PChannel::ErrProtocolFailure, memory.protocol.GetErrorCode(PChannel::GeneralGroup));
}

TEST(InternetProtocol, ExecuteCommandDropsStaleInputFirst)
{
  socket_test::TcpPair pair;
  LineProtocol protocol;
  ASSERT_TRUE(protocol.Open(pair.client));

  // The stale reply is sent before any command. ReadChar blocks until it arrives and the character
  // is pushed back, so the stale bytes are sure to be waiting in the protocol when ExecuteCommand
  // starts.
  ASSERT_TRUE(pair.server.WriteString("stale reply\r\n"));
  const int first = protocol.ReadChar();  // waits until the stale bytes are here
  ASSERT_EQ('s', first);
  protocol.UnRead(first);

  std::string received;
  // The peer thread plays the server: it reads one command line and answers "250 hello".
  std::thread peer([&] {
    LineProtocol server;
    server.Open(pair.server);
    PString line;
    if (server.ReadLine(line))
      received = Text(line);
    server.WriteResponse(250, "hello");
  });
  // The result is 250 with info "hello" rather than a parse of "stale reply", which shows
  // ExecuteCommand discarded the waiting input before sending HELO.
  EXPECT_EQ(250, protocol.ExecuteCommand(0, "me"));
  peer.join();
  EXPECT_EQ("HELO me", received);
  EXPECT_EQ("hello", protocol.GetLastResponseInfo());
}

TEST(InternetProtocol, ConnectsAndAcceptsOverTcp)
{
  std::unique_ptr<PTCPSocket> listener = socket_test::MakeListener();

  LineProtocol client;
  // Connect takes a numeric host and the listener's port, and must leave a socket attached.
  ASSERT_TRUE(client.Connect("127.0.0.1", listener->GetPort())) << client.GetErrorText();
  ASSERT_NE(nullptr, client.GetSocket());

  LineProtocol server;
  // Accept on the listener receives the client's connection. The line then checks the two sides
  // are joined.
  ASSERT_TRUE(server.Accept(*listener)) << server.GetErrorText();
  ASSERT_NE(nullptr, server.GetSocket());

  ASSERT_TRUE(client.WriteLine("ping"));
  PString line;
  ASSERT_TRUE(server.ReadLine(line));
  EXPECT_EQ("ping", line);
}

TEST(InternetProtocol, FailedConnectReportsTheSocketError)
{
  LineProtocol protocol;
  // No one listens on UnusedTcpPort, so the connect fails, the protocol stays closed, and a
  // general error code is left set.
  EXPECT_FALSE(protocol.Connect("127.0.0.1", socket_test::UnusedTcpPort()));
  EXPECT_FALSE(protocol.IsOpen());
  EXPECT_NE(PChannel::ErrNone, protocol.GetErrorCode(PChannel::GeneralGroup));
}

TEST(InternetProtocol, AttachingAClosedSocketFails)
{
  LineProtocol protocol;
  // A newly built, unopened socket cannot be attached, and the protocol stays closed.
  EXPECT_FALSE(protocol.AttachSocket(new PTCPSocket));
  EXPECT_FALSE(protocol.IsOpen());
}


/////////////////////////////////////////////////////////////////////////////
// PMIMEInfo

std::string Printed(const PMIMEInfo & mime, char fill)
{
  // The stream's fill character picks the line end used by operator<<. Per the tests below, '\r'
  // gives CRLF and other fills give LF.
  std::ostringstream strm;
  strm.fill(fill);
  strm << mime;
  return strm.str();
}

TEST(MIMEInfo, ReadsHeaderBlockWithContinuationsFromProtocol)
{
  // A continuation line joins with one space ("a b"), a line without a colon is dropped, and an
  // empty value still creates its key. Reading stops after the empty line, leaving "body" unread.
  MemoryProtocol memory("Subject: a\r\n b\r\nNoColonHere\r\nX-Empty:\r\n\r\nbody");
  PMIMEInfo mime;
  // This entry is gone after the read, showing that ReadFromChannel clears the dictionary first.
  mime.SetAt("Stale", "gone");
  ASSERT_TRUE(mime.ReadFromChannel(memory.protocol));
  EXPECT_EQ(2, mime.GetSize());
  EXPECT_EQ("a b", mime.GetValueOr("subject"));
  EXPECT_TRUE(mime.Contains("x-empty"));
  EXPECT_FALSE(mime.Contains("Stale"));
  EXPECT_EQ('b', memory.protocol.ReadChar());
}

// The limit counts characters as they arrive, including ones erased later and joined
// continuations. "ab\b\bcd" is 6 arrivals, and "x" joined with " yzab" is 6, so each exceeds 5 and
// fails with ErrBufferTooSmall in the read group.
TEST(InternetProtocol, LinesLongerThanTheLimitFail)
{
  // Backspaces count: a peer cannot keep one line going for ever.
  for (const char * input : { "abcdef\n", "ab\b\bcd\n", "x\r\n yzab\n" }) {
    MemoryProtocol memory(input);
    memory.protocol.SetMaxLineLength(5);
    PString line;
    EXPECT_FALSE(memory.protocol.ReadLine(line, true)) << input;
    EXPECT_EQ(PChannel::ErrBufferTooSmall, memory.protocol.GetErrorCode(PChannel::ReadGroup)) << input;
  }

  // A line of exactly 5 characters passes the limit of 5. Raising the limit to PMaxIndex then lets
  // the next, 100000-character line through.
  MemoryProtocol memory("abcde\r\n" + std::string(100000, 'x') + "\n");
  memory.protocol.SetMaxLineLength(5);
  PString line;
  EXPECT_TRUE(memory.protocol.ReadLine(line));
  EXPECT_EQ("abcde", line);
  memory.protocol.SetMaxLineLength(PMaxIndex);
  EXPECT_TRUE(memory.protocol.ReadLine(line));
  EXPECT_EQ(100000, line.GetLength());
}

TEST(MIMEInfo, ReadFromChannelFailsWithoutTheEmptyLine)
{
  // Without the empty line that ends a block, the input ends mid-block and the read fails.
  MemoryProtocol memory("A: 1\r\nB: 2\r\n");
  PMIMEInfo mime;
  EXPECT_FALSE(mime.ReadFromChannel(memory.protocol));
}

TEST(MIMEInfo, ReadFromChannelRefusesBlocksPastTheLimits)
{
  const std::string line = "Set-Cookie: n=v\r\n";
  std::string lines;
  for (PINDEX i = 0; i < PMIMEInfo::MaxBlockLines; ++i)
    lines += line;
  // Two values of MaxBlockSize/2 plus their names exceed the block size, while the same pair with
  // 10 characters fewer fits. The limit falls between the two cases.
  const std::string bigValue(PMIMEInfo::MaxBlockSize / 2, 'v');

  struct Case { const char * name; std::string block; bool ok; };
  const Case cases[] = {
    { "AllowedLines", lines + "\r\n", true },
    { "OneLineTooMany", lines + line + "\r\n", false },
    { "AllowedSize", "A: " + bigValue + "\r\nB: " + bigValue.substr(10) + "\r\n\r\n", true },
    { "TooLarge", "A: " + bigValue + "\r\nB: " + bigValue + "\r\n\r\n", false },
  };
  // A refused block sets ErrBufferTooSmall in the read group, and an accepted one leaves ErrNone.
  for (const Case & c : cases) {
    MemoryProtocol memory(c.block);
    PMIMEInfo mime;
    EXPECT_EQ(c.ok, mime.ReadFromChannel(memory.protocol)) << c.name;
    EXPECT_EQ(c.ok ? PChannel::ErrNone : PChannel::ErrBufferTooSmall,
              memory.protocol.GetErrorCode(PChannel::ReadGroup)) << c.name;
  }
}

TEST(MIMEInfo, ManyRepeatedFieldsJoinInArrivalOrder)
{
  std::string block;
  std::string expected;
  for (int i = 0; i < PMIMEInfo::MaxBlockLines; ++i) {
    // Alternating spellings of the field name must still collect under one key, keeping the first
    // spelling, "Set-Cookie".
    block += (i % 2 == 0 ? "Set-Cookie: c" : "set-cookie: c") + std::to_string(i) + "\r\n";
    expected += (i > 0 ? "\n" : "") + ("c" + std::to_string(i));
  }
  MemoryProtocol memory(block + "\r\n");
  PMIMEInfo mime;
  ASSERT_TRUE(mime.ReadFromChannel(memory.protocol));
  ASSERT_EQ(1, mime.GetSize());
  EXPECT_EQ("Set-Cookie", Text(mime.GetKeyAt(0)));
  EXPECT_EQ(expected, Text(mime.GetDataAt(0)));

  // Text read without a connection has no limit.
  std::string text;
  for (int i = 0; i < 32000; ++i)
    text += "Set-Cookie: x\n";
  // Read works on the text with no connection, so neither block limit applies. It replaces the
  // earlier content, and the 32000 "x" values joined with 31999 newlines give 63999 characters.
  mime.Read(text.c_str(), static_cast<PINDEX>(text.size()));
  EXPECT_EQ(32000 * 2 - 1, mime.GetValueOr("set-cookie").GetLength());
}

TEST(MIMEInfo, RepeatedFieldsJoinAndPrintAsRepeatedLines)
{
  PMIMEInfo mime;
  // AddMIME trims both name and value, so "via:2 " adds "2" under the existing Via key. A line
  // without a colon is refused.
  EXPECT_TRUE(mime.AddMIME("Via: 1"));
  EXPECT_TRUE(mime.AddMIME("via:2 "));
  EXPECT_FALSE(mime.AddMIME("no colon"));
  EXPECT_EQ("1\n2", mime.GetValueOr("VIA"));
  // A joined value prints as one line per part under the first spelling, followed by the empty
  // line that ends the block.
  EXPECT_EQ("Via: 1\r\nVia: 2\r\n\r\n", Printed(mime, '\r'));
  EXPECT_EQ("Via: 1\nVia: 2\n\n", Printed(mime, ' '));
}

TEST(MIMEInfo, PrintingResetsTheFillCharacter)
{
  PMIMEInfo mime;
  std::ostringstream strm;
  strm.fill('\r');
  strm << mime;
  // Printing puts the fill back to ' '. An empty dictionary prints only the ending line.
  EXPECT_EQ(' ', strm.fill());
  EXPECT_EQ("\r\n", strm.str());
}

TEST(MIMEInfo, ReadsTextLinesWithoutJoining)
{
  // Leading empty lines and a line without a colon (" continued") are skipped rather than joined,
  // a bare CR ends a line, and the "\0" stops reading even though the given length goes past it.
  const char text[] = "\r\n  To: a\r\n\r\n continued\nFrom:b\rto: c\0Ignored: yes";
  PMIMEInfo mime;
  mime.SetAt("Old", "x");
  mime.Read(text, sizeof(text) - 1);
  // "Old" was cleared by Read. "  To" and "to" land under one trimmed key.
  EXPECT_EQ(2, mime.GetSize());
  EXPECT_EQ("a\nc", mime.GetValueOr("To"));
  EXPECT_EQ("b", mime.GetValueOr("from"));
  EXPECT_FALSE(mime.Contains("Ignored"));
}

TEST(MIMEInfo, ReadsTextOnlyWithinTheLength)
{
  const char text[] = "A: 1\nB: 2";
  PMIMEInfo mime;
  // With length 6, the text ends at "B". That has no colon, so only A is added.
  mime.Read(text, 6);  // "A: 1\nB"
  EXPECT_EQ(1, mime.GetSize());
  // A null text with a nonzero length clears the dictionary and adds nothing.
  mime.Read(nullptr, 10);
  EXPECT_EQ(0, mime.GetSize());
}

TEST(MIMEInfo, ReadsFromStreamJoiningOnlySpaceContinuations)
{
  // From a stream, only a line starting with a space continues the previous value. Reading stops
  // at the empty line, so D is never read.
  std::istringstream strm("A: 1\r\n 2\r\n\tB: tab\r\nC: 3\r\n\r\nD: after");
  PMIMEInfo mime;
  strm >> mime;
  EXPECT_EQ("1 2", mime.GetValueOr("A"));
  EXPECT_EQ("3", mime.GetValueOr("C"));
  EXPECT_FALSE(mime.Contains("D"));
  // A tab does not continue: "\tB" is a field of its own (trimmed name).
  EXPECT_EQ("tab", mime.GetValueOr("B"));
}

TEST(MIMEInfo, ReadsLastStreamLineWithoutEnd)
{
  // The stream ends without a line end, and the last line is still taken as a field.
  std::istringstream strm("A: 1\nB: 2");
  PMIMEInfo mime;
  strm >> mime;
  EXPECT_EQ(2, mime.GetSize());
  EXPECT_EQ("2", mime.GetValueOr("b"));
}

TEST(MIMEInfo, IntegersAndKeysIgnoringCase)
{
  PMIMEInfo mime;
  // 4000000000 does not fit a 32-bit signed int, and it is still stored and printed in full.
  EXPECT_TRUE(mime.SetInteger("Content-Length", 4000000000u));
  EXPECT_EQ("4000000000", mime.GetValueOr("content-length"));
  mime.SetAt(PString("Max-Forwards"), "70");
  EXPECT_EQ(70, mime.GetInteger("MAX-FORWARDS", 5));
  EXPECT_EQ(5, mime.GetInteger("Missing", 5));
  mime.SetAt("Bad", "x1");
  // A value that is not a number gives 0, not the default. The default only applies when the key
  // is missing.
  EXPECT_EQ(0, mime.GetInteger("bad", 5));
  // A later spelling replaces the value but the key keeps its first form.
  mime.SetAt("max-forwards", "69");
  // The three keys are Content-Length, Max-Forwards and Bad. Setting "max-forwards" added no
  // fourth key.
  EXPECT_EQ(3, mime.GetSize());
  for (PINDEX i = 0; i < mime.GetSize(); ++i) {
    if (mime.GetDataAt(i) == "69") {
      EXPECT_EQ("Max-Forwards", Text(mime.GetKeyAt(i)));
    }
  }
}

TEST(MIMEInfo, ClonesAreIndependentMIMEInfos)
{
  PMIMEInfo mime;
  mime.SetAt("A", "1");
  // Clone returns an owned PObject. The dynamic_cast checks its real type, and changing the copy
  // must leave the original's "A" at "1".
  std::unique_ptr<PObject> clone(mime.Clone());
  PMIMEInfo * copy = dynamic_cast<PMIMEInfo *>(clone.get());
  ASSERT_NE(nullptr, copy);
  copy->SetAt("A", "2");
  EXPECT_EQ("1", mime.GetValueOr("A"));
  EXPECT_STREQ("PMIMEInfo", copy->GetClassName());
  EXPECT_STREQ("PStringDictionary", copy->GetClassName(1));
}

} // namespace
