/*
 * Tests PHTTPClient in two ways. The first uses MemoryChannel, an in-memory channel holding a
 * canned reply, to check status-line parsing, header and body reading, chunked coding, size limits
 * and the request bytes the client writes. The second uses the HTTP test server and local listener
 * sockets to check fetching, redirects, connection reuse and retry, and the headers sent. Table
 * cases run through parameterized suites named by their name field. Failures that end a read
 * expect code -1 with an explanatory info text. A status line that cannot be parsed yields 500,
 * and connect failure yields -2.
 */
#include "pbase/network/http.h"

#include "pbase/network/http_test_support.h"
#include "pbase/network/socket_test_support.h"

#include "pbase/network/url.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using http_test::MemoryChannel;

namespace {

std::string Text(const PString & str)
{
  // Uses the length rather than stopping at a NUL, so every received byte is compared.
  return std::string(static_cast<const char *>(str), static_cast<size_t>(str.GetLength()));
}

PURL Url(const std::string & text)
{
  return PURL(PString(text.c_str()));
}

std::string Repeated(const char * text, int times)
{
  std::string result;
  for (int i = 0; i < times; ++i)
    result += text;
  return result;
}

// The value after "name=" in a "a=1 b=2" text.
std::string Field(const std::string & text, const std::string & name)
{
  // For "count=2 port=5000" and name "port", start is 8 and no space follows, so the result is
  // "5000". For "count", end is 7, giving substr(6, 1) = "2".
  const size_t start = text.find(name + "=");
  if (start == std::string::npos)
    return std::string();
  const size_t end = text.find(' ', start);
  return text.substr(start + name.size() + 1, end == std::string::npos ? std::string::npos : end - start - name.size() - 1);
}


/////////////////////////////////////////////////////////////////////////////
// Status lines, replies and bodies, over memory

struct StatusCase
{
  const char * line;
  int code;
  const char * info;
};

class StatusLines : public ::testing::TestWithParam<StatusCase> { };

TEST_P(StatusLines, GiveCodeAndVersionWithReason)
{
  PHTTPClient client;
  // ParseResponse returns 0 in every row. The code is accepted only as three digits from 100 to
  // 999, with 500 used otherwise, and the info is the version joined to the reason text without
  // the code.
  EXPECT_EQ(0, client.ParseResponse(GetParam().line));
  EXPECT_EQ(GetParam().code, client.GetLastResponseCode());
  EXPECT_EQ(GetParam().info, client.GetLastResponseInfo());
}

INSTANTIATE_TEST_SUITE_P(Table, StatusLines, ::testing::Values(
  StatusCase{ "HTTP/1.1 200 OK", 200, "HTTP/1.1 OK" },
  StatusCase{ "HTTP/1.1 404 Not Found", 404, "HTTP/1.1 Not Found" },
  StatusCase{ "HTTP/1.1 204", 204, "HTTP/1.1" },
  StatusCase{ "HTTP/1.0 0 Zero", 500, "HTTP/1.0 Zero" },
  StatusCase{ "HTTP/1.1 abc text", 500, "HTTP/1.1 text" },
  StatusCase{ "Garbage", 500, "Bad response" },
  // Only three digits from 100 to 999 are a status: nothing else may pass
  // for one of the client's own (negative) codes.
  StatusCase{ "HTTP/1.1 100 Continue", 100, "HTTP/1.1 Continue" },
  StatusCase{ "HTTP/1.1 999 Top", 999, "HTTP/1.1 Top" },
  StatusCase{ "HTTP/1.1 -5 Negative", 500, "HTTP/1.1 Negative" },
  StatusCase{ "HTTP/1.1 -1", 500, "HTTP/1.1" },
  StatusCase{ "HTTP/1.1 2147483647 Big", 500, "HTTP/1.1 Big" },
  StatusCase{ "HTTP/1.1 99 Low", 500, "HTTP/1.1 Low" },
  StatusCase{ "HTTP/1.1 1000 High", 500, "HTTP/1.1 High" },
  StatusCase{ "HTTP/1.1 20x Junk", 500, "HTTP/1.1 Junk" }));

struct ReplyCase
{
  const char * name;
  std::string reply;
  bool headersRead;
  int code;
  bool bodyRead;
  std::string body;
  const char * info;  // checked when not null
};

class Replies : public ::testing::TestWithParam<ReplyCase> { };

TEST_P(Replies, ReadAsTheHeadersDescribe)
{
  const ReplyCase & c = GetParam();
  // Each case runs with chunk 1 and with chunk size_t(-1) against the same expectations, so the
  // outcome must not depend on how the channel splits the reply.
  for (size_t chunk : { static_cast<size_t>(1), static_cast<size_t>(-1) }) {
    MemoryChannel channel(c.reply);
    channel.chunk = chunk;
    PHTTPClient client;
    ASSERT_TRUE(client.Open(channel));

    PMIMEInfo reply;
    ASSERT_EQ(c.headersRead, client.ReadResponse(reply)) << c.name;
    if (c.headersRead) {
      PString body;
      EXPECT_EQ(c.bodyRead, client.ReadContentBody(reply, body)) << c.name;
      // A failed read keeps exactly the bytes that arrived.
      EXPECT_EQ(c.body, Text(body)) << c.name;
    }
    // The code is checked even when reading failed, because body errors replace the status with
    // -1.
    EXPECT_EQ(c.code, client.GetLastResponseCode()) << c.name;
    if (c.info != nullptr) {
      EXPECT_EQ(c.info, client.GetLastResponseInfo()) << c.name;
    }
  }
}

// Shared status line that the reply cases append headers and bodies to.
const std::string Ok = "HTTP/1.1 200 OK\r\n";

// Content-Length reads exactly that many bytes, ignoring any extra, and beats a Transfer-Encoding.
// Repeated or listed lengths must agree. The body limit is 16777216 bytes: a length of 16777217
// fails, and so does a chunk of 0x1000000 after one byte already read. More than 200 header or
// trailer lines, or any line of 70000 characters, fails as too large. A first line without a
// version makes the whole input an HTTP/0.9 body. A body that ends too early keeps code 200 but
// fails the read.
INSTANTIATE_TEST_SUITE_P(Table, Replies, ::testing::Values(
  ReplyCase{ "Length", Ok + "Content-Length: 5\r\n\r\nhelloEXTRA", true, 200, true, "hello", "HTTP/1.1 OK" },
  ReplyCase{ "ZeroLength", Ok + "Content-Length: 0\r\n\r\n", true, 200, true, "", nullptr },
  ReplyCase{ "LengthWinsOverCoding", Ok + "Transfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\nhello!", true, 200,
             true, "hello", nullptr },
  ReplyCase{ "ChunkedAnyCase", Ok + "Transfer-Encoding: ChunKED\r\n\r\n5;ext=1\r\nhello\r\n6\r\n world\r\n"
                                    "0\r\nX-Trailer: yes\r\n\r\n", true, 200, true, "hello world", nullptr },
  ReplyCase{ "ChunkSizeNotHex", Ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n\r\n", true, -1, false, "",
             "Invalid chunk size" },
  ReplyCase{ "ChunkSizeWithJunk", Ok + "Transfer-Encoding: chunked\r\n\r\n5zz\r\nhello\r\n0\r\n\r\n", true, -1, false,
             "", "Invalid chunk size" },
  ReplyCase{ "ChunkSizeLineEmpty", Ok + "Transfer-Encoding: chunked\r\n\r\n\r\nhello\r\n0\r\n\r\n", true, -1, false,
             "", "Invalid chunk size" },
  ReplyCase{ "ChunkExtensionAfterBlanks", Ok + "Transfer-Encoding: chunked\r\n\r\n5 ;a=b\r\nhello\r\n0\r\n\r\n", true,
             200, true, "hello", nullptr },
  ReplyCase{ "ChunkDataNotEndedByCrLf", Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXY0\r\n\r\n", true, -1,
             false, "hello", "Invalid chunk end" },
  ReplyCase{ "CutAfterChunks", Ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n1\r\ng\r\n", true, 200,
             false, "abcdefg", nullptr },
  ReplyCase{ "ChunkSizeLineTooLong", Ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n" + std::string(70000, '0') +
             "1\r\ny\r\n0\r\n\r\n", true, -1, false, "x", "Invalid chunk size" },
  ReplyCase{ "ChunkDataEndedByLf", Ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\n1\r\n!\r\n0\r\n\r\n", true,
             200, true, "hello!", nullptr },
  ReplyCase{ "DifferingLengths", Ok + "Content-Length: 5\r\nContent-Length: 7\r\n\r\nhelloXY", true, -1, false, "",
             "Invalid Content-Length" },
  ReplyCase{ "RepeatedEqualLengths", Ok + "Content-Length: 5\r\ncontent-length: 5\r\n\r\nhelloXY", true, 200, true,
             "hello", nullptr },
  ReplyCase{ "LengthList", Ok + "Content-Length: 5, 5\r\n\r\nhelloXY", true, 200, true, "hello", nullptr },
  ReplyCase{ "LengthWithJunk", Ok + "Content-Length: 5abc\r\n\r\nhello", true, -1, false, "", "Invalid Content-Length" },
  ReplyCase{ "NegativeStatus", "HTTP/1.1 -5 Odd\r\nContent-Length: 2\r\n\r\nok", true, 500, true, "ok",
             "HTTP/1.1 Odd" },
  ReplyCase{ "TooManyHeaderLines", Ok + Repeated("Set-Cookie: a=b\r\n", 201) + "\r\n", false, -1, false, "",
             "Reply headers too large" },
  ReplyCase{ "HeaderLineTooLong", Ok + "X-Long: " + std::string(70000, 'x') + "\r\n\r\n", false, -1, false, "",
             "Reply headers too large" },
  ReplyCase{ "StatusLineTooLong", "HTTP/1.1 200 " + std::string(70000, 'x') + "\r\n\r\n", false, -1, false, "",
             "Reply headers too large" },
  ReplyCase{ "TooManyTrailerLines", Ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n" +
             Repeated("X-T: 1\r\n", 201) + "\r\n", true, -1, false, "x", "Reply headers too large" },
  ReplyCase{ "ToTheEnd", Ok + "\r\nall of it", true, 200, true, "all of it", nullptr },
  ReplyCase{ "UnknownCoding", Ok + "Transfer-Encoding: gzip\r\n\r\nxx", true, -1, false, "",
             "Unknown Transfer-Encoding extension" },
  ReplyCase{ "HugeLength", Ok + "Content-Length: 99999999999999999999\r\n\r\nxx", true, -1, false, "",
             "Invalid Content-Length" },
  ReplyCase{ "LengthBeyondLimit", Ok + "Content-Length: 16777217\r\n\r\nxx", true, -1, false, "", nullptr },
  ReplyCase{ "NegativeLength", Ok + "Content-Length: -5\r\n\r\nxx", true, -1, false, "", nullptr },
  ReplyCase{ "OverflowingChunk", Ok + "Transfer-Encoding: chunked\r\n\r\n1FFFFFFFFFFFFFFFF\r\nxx", true, -1, false,
             "", "Reply body too large" },
  ReplyCase{ "ChunksBeyondLimit", Ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n1000000\r\n", true, -1, false,
             "x", "Reply body too large" },
  ReplyCase{ "CutBody", Ok + "Content-Length: 10\r\n\r\nabc", true, 200, false, "abc", nullptr },
  ReplyCase{ "CutChunk", Ok + "Transfer-Encoding: chunked\r\n\r\n10\r\nabc", true, 200, false, "abc", nullptr },
  ReplyCase{ "Http09", "bare body", true, 200, true, "bare body", "HTTP/0.9" },
  ReplyCase{ "ShortHttp09", "ok", true, 200, true, "ok", "HTTP/0.9" },
  ReplyCase{ "Http09WithVersionOnALaterLine", "bare\r\nHTTP/1.1 200 OK\r\n", true, 200, true, "bare\r\nHTTP/1.1 200 OK\r\n",
             "HTTP/0.9" },
  // A first line that names a version is a status line, however garbled:
  // its headers count, conflicting lengths too.
  ReplyCase{ "VersionLateInTheStatusLine", " OKHTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhelloXY",
             true, -1, false, "", "Invalid Content-Length" },
  ReplyCase{ "VersionLateAfterAnEmptyLine", "\r\nJunk junk HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true, 500,
             true, "ok", nullptr },
  ReplyCase{ "LeadingEmptyLine", "\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", true, 201, true, "ok",
             nullptr },
  ReplyCase{ "CutHeaders", Ok + "Content-Le", false, -1, false, "", "Premature shutdown" },
  ReplyCase{ "Nothing", "", false, -1, false, "", "Premature shutdown" }),
  [](const ::testing::TestParamInfo<ReplyCase> & info) { return info.param.name; });

TEST(HTTPClient, CutBodyKeepsOnlyTheBytesThatArrived)
{
  // Both codings promise 10 bytes but only 3 arrive. The read fails while the byte array keeps the
  // 3 bytes.
  for (const char * coding : { "Content-Length: 10\r\n\r\n", "Transfer-Encoding: chunked\r\n\r\n10\r\n" }) {
    MemoryChannel channel(Ok + coding + "abc");
    PHTTPClient client;
    ASSERT_TRUE(client.Open(channel));
    PMIMEInfo reply;
    ASSERT_TRUE(client.ReadResponse(reply));
    PBYTEArray body;
    EXPECT_FALSE(client.ReadContentBody(reply, body)) << coding;
    EXPECT_EQ(3, body.GetSize()) << coding;
  }
}

TEST(HTTPClient, ChunkTrailerGoesToTheReplyHeaders)
{
  MemoryChannel channel(Ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nX-Trailer: yes\r\n\r\n");
  PHTTPClient client;
  ASSERT_TRUE(client.Open(channel));
  PMIMEInfo reply;
  ASSERT_TRUE(client.ReadResponse(reply));
  PBYTEArray body;
  ASSERT_TRUE(client.ReadContentBody(reply, body));
  EXPECT_EQ(1, body.GetSize());
  // Trailer lines after the last chunk are added to the reply headers, and the lookup ignores
  // case.
  EXPECT_EQ("yes", reply.GetValueOr("x-trailer"));
}

TEST(HTTPClient, WritesRequestLineHeadersAndBody)
{
  MemoryChannel channel;
  PHTTPClient client;
  ASSERT_TRUE(client.Open(channel));

  PMIMEInfo headers;
  // An empty command becomes GET and an empty URL becomes "/". Content-Length is written even when
  // it is 0.
  ASSERT_TRUE(client.WriteCommand("", "", headers, PString()));
  EXPECT_EQ("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", channel.output);

  channel.output.clear();
  PMIMEInfo postHeaders;
  ASSERT_TRUE(client.WriteCommand("POST", "/form?a=1", postHeaders, "abc"));
  EXPECT_EQ("POST /form?a=1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", channel.output);
}

TEST(HTTPClient, RefusesSchemesItCannotSpeak)
{
  std::unique_ptr<PTCPSocket> listener = socket_test::MakeListener();
  PHTTPClient client;
  PString document;
  // https and ftp are refused with 400 before any connection is made, and the client is left
  // closed.
  for (const char * scheme : { "https", "ftp" }) {
    const PURL url(psprintf("%s://127.0.0.1:%u/secret", scheme, static_cast<unsigned>(listener->GetPort())));
    EXPECT_FALSE(client.GetTextDocument(url, document));
    EXPECT_EQ(400, client.GetLastResponseCode()) << scheme;
    EXPECT_FALSE(client.IsOpen()) << scheme;
  }
  // Nothing connected to the port either.
  listener->SetReadTimeout(0);
  PTCPSocket connection;
  // With a zero read timeout, Accept fails unless a connection was already waiting, which shows no
  // scheme reached the port.
  EXPECT_FALSE(connection.Accept(*listener));
}

TEST(HTTPClient, NeedsAHostWithoutConnection)
{
  PHTTPClient client;
  PString document;
  EXPECT_FALSE(client.GetTextDocument(PURL("/relative/path"), document));
  EXPECT_EQ(400, client.GetLastResponseCode());
  EXPECT_EQ("No host specified", client.GetLastResponseInfo());
}

TEST(HTTPClient, NeverConnectsToAPortThatWrapsRound)
{
  std::unique_ptr<PTCPSocket> listener = socket_test::MakeListener();
  // Truncated to 16 bits this number equals the listener's port. The client must reject it with
  // 400 instead of connecting there.
  const unsigned wrapped = listener->GetPort() + 65536u;
  PHTTPClient client;
  PString document;
  EXPECT_FALSE(client.GetTextDocument(PURL(psprintf("http://127.0.0.1:%u/", wrapped)), document));
  EXPECT_EQ(400, client.GetLastResponseCode());
  listener->SetReadTimeout(0);
  PTCPSocket connection;
  EXPECT_FALSE(connection.Accept(*listener));
}

TEST(HTTPClient, FailedConnectGivesMinusTwo)
{
  PHTTPClient client;
  PString document;
  const PURL url(psprintf("http://127.0.0.1:%u/", static_cast<unsigned>(socket_test::UnusedTcpPort())));
  EXPECT_FALSE(client.GetTextDocument(url, document));
  // -2 marks a failed connect, separate from -1 for a broken reply. The info text explains it.
  EXPECT_EQ(-2, client.GetLastResponseCode());
  EXPECT_FALSE(client.GetLastResponseInfo().IsEmpty());
}


/////////////////////////////////////////////////////////////////////////////
// Against the HTTP test server

struct FetchCase
{
  const char * name;
  const char * path;
  bool ok;
  int code;
  std::string document;
};

class Fetches : public ::testing::TestWithParam<FetchCase> { };

TEST_P(Fetches, FromTheTestServer)
{
  REQUIRE_HTTP_SERVER(base);
  const FetchCase & c = GetParam();
  PHTTPClient client("TestAgent");
  PString document;
  // base is the server address that each case path is appended to.
  EXPECT_EQ(c.ok, client.GetTextDocument(Url(base + c.path), document)) << c.name;
  EXPECT_EQ(c.code, client.GetLastResponseCode()) << c.name;
  if (c.ok) {
    EXPECT_EQ(c.document, Text(document)) << c.name;
  }
}

// Eleven redirects are followed and a twelfth is not, so that fetch fails with 302. Relative
// redirects and 301 are followed, but 303 is not. Error statuses fail while keeping their code,
// and a body cut short fails with 200.
INSTANTIATE_TEST_SUITE_P(Server, Fetches, ::testing::Values(
  FetchCase{ "Text", "/text", true, 200, "plain text" },
  FetchCase{ "ElevenRedirects", "/redirect/11", true, 200, "arrived" },
  FetchCase{ "TwelveRedirects", "/redirect/12", false, 302, "" },
  FetchCase{ "RelativeRedirects", "/relredirect/3", true, 200, "arrived" },
  FetchCase{ "MovedPermanently", "/moved", true, 200, "plain text" },
  FetchCase{ "SeeOtherNotFollowed", "/see-other", false, 303, "" },
  FetchCase{ "NotFound", "/status/404", false, 404, "" },
  FetchCase{ "ServerError", "/status/503", false, 503, "" },
  FetchCase{ "Chunked", "/chunked", true, 200, "Hello, chunked world!" },
  FetchCase{ "ChunkedUpperCase", "/chunked-upper", true, 200, "Hello, chunked world!" },
  FetchCase{ "LengthAndCoding", "/length-and-coding", true, 200, "five!" },
  FetchCase{ "ToClose", "/to-close", true, 200, Repeated("0123456789", 500) },
  FetchCase{ "Http09", "/http09", true, 200, "bare body" },
  FetchCase{ "CutBody", "/cut", false, 200, "" },
  FetchCase{ "CutHeaders", "/cut-headers", false, -1, "" },
  FetchCase{ "UnknownCoding", "/unknown-coding", false, -1, "" },
  FetchCase{ "HugeLength", "/huge-length", false, -1, "" },
  FetchCase{ "NegativeLength", "/negative-length", false, -1, "" },
  FetchCase{ "HugeChunk", "/huge-chunk", false, -1, "" },
  FetchCase{ "BigChunk", "/big-chunk", false, -1, "" },
  FetchCase{ "BadChunkSize", "/bad-chunk-size", false, -1, "" },
  FetchCase{ "BadChunkEnd", "/bad-chunk-end", false, -1, "" },
  FetchCase{ "TwoLengths", "/two-lengths", false, -1, "" },
  FetchCase{ "NegativeStatus", "/negative-status", false, 500, "" },
  FetchCase{ "ManyHeaders", "/many-headers", false, -1, "" }),
  [](const ::testing::TestParamInfo<FetchCase> & info) { return info.param.name; });

TEST(HTTPClientServer, ReportsTheStatusText)
{
  REQUIRE_HTTP_SERVER(base);
  PHTTPClient client;
  PString document;
  EXPECT_FALSE(client.GetTextDocument(Url(base + "/status/404"), document));
  EXPECT_EQ("HTTP/1.1 Not Found", client.GetLastResponseInfo());
}

TEST(HTTPClientServer, KeepsTheConnectionForTheSameHostAndPort)
{
  REQUIRE_HTTP_SERVER(base);
  PHTTPClient client;
  PString first, second;
  ASSERT_TRUE(client.GetTextDocument(Url(base + "/conn"), first));
  ASSERT_TRUE(client.GetTextDocument(Url(base + "/conn"), second));
  // The /conn reply carries the server's count for the connection and the client port. Counts 1
  // then 2 on an equal port show the socket was reused.
  EXPECT_EQ("1", Field(Text(first), "count"));
  EXPECT_EQ("2", Field(Text(second), "count"));
  EXPECT_EQ(Field(Text(first), "port"), Field(Text(second), "port"));
}

TEST(HTTPClientServer, RetriesOnANewConnectionAfterTheServerClosed)
{
  REQUIRE_HTTP_SERVER(base);
  PHTTPClient client;
  PString document;
  // The server closes after this reply, so the next request must reconnect, and its count starts
  // again at 1.
  ASSERT_TRUE(client.GetTextDocument(Url(base + "/close-after"), document));
  EXPECT_EQ("closing", Text(document));
  ASSERT_TRUE(client.GetTextDocument(Url(base + "/conn"), document));
  EXPECT_EQ("1", Field(Text(document), "count"));
}

TEST(HTTPClientServer, ConnectsAnewForAnotherPort)
{
  REQUIRE_HTTP_SERVER(base);
  std::unique_ptr<PTCPSocket> listener = socket_test::MakeListener();
  listener->SetReadTimeout(PTimeInterval(0, 30));

  std::string request;
  // Plays a minimal server on a second port. It reads until the blank line that ends the headers,
  // then answers with a fixed 5-byte body.
  std::thread peer([&] {
    PTCPSocket connection;
    if (!connection.Accept(*listener))
      return;
    connection.SetReadTimeout(PTimeInterval(0, 30));
    char buffer[1000];
    while (request.find("\r\n\r\n") == std::string::npos && connection.Read(buffer, sizeof(buffer)))
      request.append(buffer, static_cast<size_t>(connection.GetLastReadCount()));
    connection.WriteString("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nlocal");
  });

  // EXPECT only until the join: a joinable thread left behind ends the program.
  PHTTPClient client;
  PString document;
  EXPECT_TRUE(client.GetTextDocument(Url(base + "/text"), document));
  EXPECT_TRUE(client.GetTextDocument(Url("http://127.0.0.1:" + std::to_string(listener->GetPort()) + "/other"),
                                     document));
  peer.join();
  EXPECT_EQ("local", Text(document));
  // The request to the new host and port must start with the path-only request line, which shows a
  // fresh connection was opened instead of reusing the test server's.
  EXPECT_EQ(0u, request.find("GET /other HTTP/1.1\r\n")) << request;
}

TEST(HTTPClientServer, SendsItsHeadersAndKeepsTheCallersOwn)
{
  REQUIRE_HTTP_SERVER(base);
  PHTTPClient client("TestAgent/1.0");
  PMIMEInfo out;
  out.SetAt("X-Custom", "1");
  PMIMEInfo reply;
  ASSERT_TRUE(client.GetDocument(Url(base + "/echo"), out, reply));
  PString echoed;
  ASSERT_TRUE(client.ReadContentBody(reply, echoed));

  const std::string request = Text(echoed);
  EXPECT_EQ(0u, request.find("GET /echo HTTP/1.1\r\n")) << request;
  // The client adds User-Agent, Connection, Content-Length, Host and Date next to the caller's
  // header.
  for (const char * header : { "\nX-Custom: 1", "\nUser-Agent: TestAgent/1.0", "\nConnection: Keep-Alive",
                               "\nContent-Length: 0", "\nHost: 127.0.0.1", "\nDate: " })
    EXPECT_NE(std::string::npos, request.find(header)) << header << " in " << request;

  // The caller's header set is left with only its own entry, so the client adds its headers to a
  // copy.
  EXPECT_EQ(1, out.GetSize());
  EXPECT_EQ("1", out.GetValueOr("X-Custom"));
}

TEST(HTTPClientServer, WithoutPersistenceServesOneRequest)
{
  REQUIRE_HTTP_SERVER(base);
  PHTTPClient client;
  PString document;
  ASSERT_TRUE(client.GetTextDocument(Url(base + "/text"), document, false));
  EXPECT_EQ("plain text", Text(document));
  // With persistence off, the test expects a second call on the same client to fail with -1.
  EXPECT_FALSE(client.GetTextDocument(Url(base + "/text"), document, false));
  EXPECT_EQ(-1, client.GetLastResponseCode());
}

} // namespace
