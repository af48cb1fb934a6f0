/*
 * Runs the HTTP wrappers against a loopback server whose port is given in PBASE_TEST_HTTP, and
 * skips every test when the variable is empty or unset. Each test opens a session, a connection
 * and a GET request the way the refresh threads do. It then checks status, body, sent headers, the
 * error carried by CInternetException, and what the trace records.
 */
#include "winframe/window_test_support.h"

#include "winframe/internet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The tests' HTTP server on loopback (PBASE_TEST_HTTP, host:port).
class InternetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      const char * peer = std::getenv("PBASE_TEST_HTTP");
      if (peer == nullptr || *peer == '\0')
        GTEST_SKIP() << "PBASE_TEST_HTTP is not set: start tests/peers/http_server.py --port N "
                        "and set PBASE_TEST_HTTP=127.0.0.1:N";
      const std::string text(peer);
      port = static_cast<INTERNET_PORT>(std::stoi(text.substr(text.find(':') + 1)));
    }

    // A request as the refresh threads make them.
    std::unique_ptr<CHttpFile> Get(CHttpConnection & connection, const wchar_t * path)
    {
      // Context 1 is what the failure test later finds in m_dwContext. RELOAD and NO_CACHE_WRITE
      // keep the cache out of every request, and EXISTING_CONNECT lets requests share a
      // connection.
      return connection.OpenRequest(CHttpConnection::HTTP_VERB_GET, path, nullptr, 1, nullptr, nullptr,
                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT |
                                      INTERNET_FLAG_NO_CACHE_WRITE);
    }

    static std::string ReadAll(CHttpFile & file)
    {
      std::string body;
      char buffer[1025];
      // Reading continues until Read returns 0. append takes the byte count, so the body needs no
      // terminator.
      for (UINT read; (read = file.Read(buffer, 1024)) > 0;)
        body.append(buffer, read);
      return body;
    }

    INTERNET_PORT port = 0;
};

TEST_F(InternetTest, ARequestReadsStatusAndBody)
{
  CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_DONT_CACHE);
  auto connection = session.GetHttpConnection(L"127.0.0.1", port);
  struct Case
  {
    const wchar_t * path;
    DWORD status;
    const char * body;
  };
  // For the 404 case only the status is checked. The chunked case must come back decoded into one
  // plain body.
  for (const Case c : {Case{L"/text", 200, "plain text"}, Case{L"/status/404", 404, nullptr},
                       Case{L"/chunked", 200, "Hello, chunked world!"}}) {
    auto file = Get(*connection, c.path);
    file->SendRequest();
    DWORD status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(status, c.status);
    const std::string body = ReadAll(*file);
    if (c.body != nullptr) {
      EXPECT_EQ(body, c.body);
    }
    // Each request is closed before the next one on the same connection.
    file->Close();
  }
}

TEST_F(InternetTest, ALongBodyArrivesInPiecesAndHeadersAreSent)
{
  CInternetSession session(L"Varnel test agent", 1, INTERNET_OPEN_TYPE_DIRECT);
  auto connection = session.GetHttpConnection(L"127.0.0.1", port);
  auto file = Get(*connection, L"/echo");
  // The 3000-character header comes back in the echoed body. More than 3000 bytes take at least
  // three reads of 1024.
  const std::wstring padding(3000, L'x');
  ASSERT_TRUE(file->AddRequestHeaders((L"X-Padding: " + padding + L"\r\n").c_str()));
  file->SendRequest();
  const std::string body = ReadAll(*file);
  EXPECT_GT(body.size(), 3000u);
  EXPECT_NE(body.find("GET /echo HTTP/1.1"), std::string::npos);
  EXPECT_NE(body.find("User-Agent: Varnel test agent"), std::string::npos);
  EXPECT_NE(body.find(std::string(3000, 'x')), std::string::npos);
}

TEST_F(InternetTest, FailuresAreThrownWithTheSystemsError)
{
  // A port of the server's pair that nothing listens on.
  CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_DIRECT);
  auto connection = session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(port + 1));
  auto file = Get(*connection, L"/text");
  try {
    file->SendRequest();
    FAIL() << "a refused connection was reported as success";
  }
  catch (const CInternetException & error) {
    // The context 1 given in Get comes back with the error.
    EXPECT_EQ(error.m_dwError, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_EQ(error.m_dwContext, 1u);
    EXPECT_FALSE(error.GetErrorMessage().empty());
  }
  // An unknown verb number throws rather than returning a request.
  EXPECT_THROW(connection->OpenRequest(99, L"/text"), CInternetException);
}

TEST_F(InternetTest, AnUnansweredRequestTimesOut)
{
  TraceCapture trace;
  CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_DIRECT);
  // The 500 ms value is the one the elapsed bounds below expect to end the request.
  session.SetTimeouts(2000, 2000, 500);
  auto connection = session.GetHttpConnection(L"127.0.0.1", port, L"user", L"pw-never-traced");
  auto file = Get(*connection, L"/slow?nonce=abc123");
  const DWORD started = GetTickCount();
  try {
    file->SendRequest();
    FAIL() << "an unanswered request was reported as success";
  }
  catch (const CInternetException & error) {
    // Windows names the time-out; Wine reports the connection it dropped.
    EXPECT_TRUE(error.m_dwError == ERROR_INTERNET_TIMEOUT || error.m_dwError == ERROR_INTERNET_CONNECTION_ABORTED)
      << error.m_dwError;
  }
  // The receive time-out of the session ended it, not the server (60 s).
  const DWORD elapsed = GetTickCount() - started;
  // 400 allows for the coarse resolution of GetTickCount below the 500 ms time-out.
  EXPECT_GE(elapsed, 400u);
  EXPECT_LT(elapsed, 15000u);
  // The request is traced without its query or credentials.
  EXPECT_TRUE(trace.Contains("127.0.0.1:" + std::to_string(port) + "/slow"));
  for (const std::string & line : trace.Lines()) {
    // Neither the query value nor the password may appear in any trace line.
    EXPECT_EQ(line.find("abc123"), std::string::npos) << line;
    EXPECT_EQ(line.find("pw-never"), std::string::npos) << line;
  }
}

} // namespace
