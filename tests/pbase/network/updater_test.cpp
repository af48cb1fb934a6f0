#include "pbaseex/utils/updater.h"

#include "common/wait_until.h"
#include "pbase/network/http_test_support.h"
#include "pbase/network/socket_test_support.h"
#include "pbase/runtime/trace_capture.h"

#include "pbase/core/thread/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Text(const PString & str)
{
  return std::string(static_cast<const char *>(str), static_cast<size_t>(str.GetLength()));
}

/////////////////////////////////////////////////////////////////////////////
// Reading and comparing versions

struct CompareCase
{
  const char * local;
  const char * announced;
  bool later;
};

class VersionComparison : public ::testing::TestWithParam<CompareCase> { };

TEST_P(VersionComparison, TellsWhetherTheAnnouncedIsLater)
{
  EXPECT_EQ(GetParam().later, PUpdater::CompareVersions(GetParam().local, GetParam().announced))
    << GetParam().announced << " against " << GetParam().local;
}

INSTANTIATE_TEST_SUITE_P(Table, VersionComparison, ::testing::Values(
  CompareCase{ "2.4.517", "2.4.517", false },
  CompareCase{ "2.4.517", "2.4.518", true },
  CompareCase{ "2.4.517", "2.5", true },
  CompareCase{ "2.4.517", "2.4", false },
  CompareCase{ "2.4.517", "2.4.517.0", false },
  CompareCase{ "2.4.517", "2.4.517.1", true },
  CompareCase{ "2.9", "3_0", true },
  CompareCase{ "2,10", "2.9", false },
  CompareCase{ "", "0.0", false },
  CompareCase{ "", "0.1", true },
  CompareCase{ "1.0", "", false }));

TEST(UpdaterVersions, SplitIntoDecimalParts)
{
  EXPECT_EQ((std::vector<long>{ 2, 4, 517 }), PUpdater::VersionToArray(" 2.4.517 "));
  EXPECT_EQ((std::vector<long>{ 1, 0, 3 }), PUpdater::VersionToArray("1,x_ 3"));
  EXPECT_EQ((std::vector<long>{ 7 }), PUpdater::VersionToArray("7."));
  EXPECT_EQ((std::vector<long>{ 0, 5 }), PUpdater::VersionToArray(".5"));
  EXPECT_TRUE(PUpdater::VersionToArray("").empty());
}

TEST(UpdaterVersions, StripsTags)
{
  EXPECT_EQ("text", PUpdater::StripTags("<b>te</b>xt"));
  EXPECT_EQ("ac<d", PUpdater::StripTags("a<b>c<d"));
  EXPECT_EQ("y", PUpdater::StripTags("<<x>y"));
  EXPECT_EQ("a>b", PUpdater::StripTags("a>b"));
  EXPECT_EQ("", PUpdater::StripTags("<only>"));
}

struct PageCase
{
  const char * name;
  const char * document;
  bool found;
  const char * version;
  const char * address;
  const char * message;
};

class VersionPages : public ::testing::TestWithParam<PageCase> { };

TEST_P(VersionPages, FindTheAnnouncingLine)
{
  const PageCase & c = GetParam();
  PString version = "old", address = "old", message = "old";
  EXPECT_EQ(c.found, PUpdater::ParseVersionPage(c.document, version, address, message)) << c.name;
  EXPECT_EQ(c.version, version) << c.name;
  EXPECT_EQ(c.address, address) << c.name;
  EXPECT_EQ(c.message, message) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, VersionPages, ::testing::Values(
  PageCase{ "SingleLine", "2.4.517|addr|text", true, "2.4.517", "addr", "text" },
  PageCase{ "WrappedInHtml", "<html><body>2.5|addr</body></html>", true, "2.5", "addr", "" },
  PageCase{ "SkipsOtherLines", "no bars here\r\nv2.6|letter first\n 2_7 | a | b | c \rlater|x", true, "2_7", "a",
            "b" },
  PageCase{ "EmptyFirstFieldPasses", "|addr|", true, "", "addr", "" },
  PageCase{ "NothingAnnounced", "<p>1.0</p>\nv1|x", false, "old", "old", "old" }),
  [](const ::testing::TestParamInfo<PageCase> & info) { return info.param.name; });


/////////////////////////////////////////////////////////////////////////////
// Checks

// Records the completion call.
class CompletionTarget : public PObject
{
  PCLASSINFO(CompletionTarget, PObject)

  public:
    PNotifier Notifier() { return PCREATE_NOTIFIER(OnComplete); }

    // Waits (bounded, as a safety net only) for the completion.
    bool WaitForCompletion() { return done.Wait(PTimeInterval(0, 60)); }

    PDECLARE_NOTIFIER(PUpdater, CompletionTarget, OnComplete)
    {
      available = notifier.IsUpdateAvailable();
      version = Text(notifier.GetNewVersion());
      address = Text(notifier.GetDownloadAddress());
      message = Text(notifier.GetMessage());
      extraSeen = extra;
      ++calls;
      done.Signal();
    }

    PSyncPoint done;
    std::atomic<int> calls{ 0 };
    bool available = false;
    std::string version, address, message;
    int extraSeen = 0;
};

// Starts a check, retrying while the previous one's thread is still ending.
bool StartCheck(PUpdater & updater, const std::string & address, const char * version, CompletionTarget & target)
{
  return WaitUntil([&] {
    if (updater.CheckForUpdate(address.c_str(), "Nubico", version, target.Notifier(), 7))
      return true;
    PThread::Sleep(10);
    return false;
  });
}

TEST(UpdaterChecks, FindsANewerVersionOnTheServer)
{
  REQUIRE_HTTP_SERVER(base);
  CompletionTarget target;
  PUpdater updater;
  ASSERT_TRUE(StartCheck(updater, base + "/version?ignored=1", "2.4.517", target));
  ASSERT_TRUE(target.WaitForCompletion());

  EXPECT_TRUE(target.available);
  EXPECT_EQ(7, target.extraSeen);
  EXPECT_EQ("2.4.518", target.version);
  EXPECT_EQ("http://127.0.0.1/download", target.address);
  // The query holds exactly the product and version; the product is the agent.
  EXPECT_EQ("product=Nubico version=2.4.517 agent=Nubico", target.message);
}

TEST(UpdaterChecks, SameVersionIsNoUpdateAndANewCheckCanFollow)
{
  REQUIRE_HTTP_SERVER(base);
  CompletionTarget target;
  PUpdater updater;
  ASSERT_TRUE(StartCheck(updater, base + "/version", "2.4.518", target));
  ASSERT_TRUE(target.WaitForCompletion());
  EXPECT_FALSE(target.available);
  EXPECT_EQ("2.4.518", target.version);

  ASSERT_TRUE(StartCheck(updater, base + "/version", "2.4.1", target));
  ASSERT_TRUE(target.WaitForCompletion());
  EXPECT_TRUE(updater.IsUpdateAvailable());
  EXPECT_EQ(2, target.calls);
}

TEST(UpdaterChecks, PageWithoutAnnouncementKeepsTheTexts)
{
  REQUIRE_HTTP_SERVER(base);
  CompletionTarget target;
  PUpdater updater;
  ASSERT_TRUE(StartCheck(updater, base + "/version", "1.0", target));
  ASSERT_TRUE(target.WaitForCompletion());
  ASSERT_TRUE(StartCheck(updater, base + "/text", "1.0", target));
  ASSERT_TRUE(target.WaitForCompletion());
  EXPECT_FALSE(target.available);
  EXPECT_EQ("2.4.518", target.version);
}

TEST(UpdaterChecks, UnreachableServerTracesAndStillCompletes)
{
  const std::string address = "http://user:secret@127.0.0.1:" + std::to_string(socket_test::UnusedTcpPort()) +
                              "/version";
  TraceCapture trace(3);
  CompletionTarget target;
  {
    PUpdater updater;
    ASSERT_TRUE(StartCheck(updater, address, "1.0", target));
    ASSERT_TRUE(target.WaitForCompletion());
  }
  EXPECT_FALSE(target.available);
  EXPECT_EQ(1, target.calls);

  const std::string text = trace.Text();
  EXPECT_NE(std::string::npos, text.find("PUpdater\tError: Could not get page: http://user:***@127.0.0.1:")) << text;
  EXPECT_EQ(std::string::npos, text.find("secret")) << text;
}

TEST(UpdaterChecks, RefusesASecondCheckWhileOneRuns)
{
  REQUIRE_HTTP_SERVER(base);
  CompletionTarget target;
  {
    PUpdater updater;
    ASSERT_TRUE(updater.CheckForUpdate((base + "/slow").c_str(), "Nubico", "1.0", target.Notifier()));
    EXPECT_FALSE(updater.CheckForUpdate((base + "/version").c_str(), "Other", "2.0", target.Notifier()));
    // Destroyed while the fetch waits: the fetch is stopped and the owner
    // that is going away is not called back.
  }
  EXPECT_EQ(0, target.calls);
}

TEST(UpdaterChecks, DestructionStopsAFetchInProgress)
{
  std::unique_ptr<PTCPSocket> listener = socket_test::MakeListener();
  listener->SetReadTimeout(PTimeInterval(0, 30));

  // A server that takes the request and never answers; it tells when the
  // request is in and whether the client then went away.
  PSyncPoint requestIn;
  bool clientLeft = false;
  std::thread peer([&] {
    PTCPSocket connection;
    if (!connection.Accept(*listener))
      return;
    connection.SetReadTimeout(PTimeInterval(0, 30));
    std::string request;
    char buffer[1000];
    while (request.find("\r\n\r\n") == std::string::npos && connection.Read(buffer, sizeof(buffer)))
      request.append(buffer, static_cast<size_t>(connection.GetLastReadCount()));
    requestIn.Signal();
    clientLeft = !connection.Read(buffer, sizeof(buffer)) &&
                 connection.GetErrorCode(PChannel::ReadGroup) != PChannel::ErrTimeout;
  });

  TraceCapture trace(2);
  CompletionTarget target;
  {
    // No ASSERT here: leaving early with the peer thread still joinable
    // would end the whole test program.
    PUpdater updater;
    EXPECT_TRUE(updater.CheckForUpdate(("http://127.0.0.1:" + std::to_string(listener->GetPort()) + "/v").c_str(),
                                       "Nubico", "1.0", target.Notifier()));
    EXPECT_TRUE(requestIn.Wait(PTimeInterval(0, 30)));
  }
  peer.join();

  EXPECT_TRUE(clientLeft);
  EXPECT_EQ(0, target.calls);
  EXPECT_EQ(std::string::npos, trace.Text().find("left to finish")) << trace.Text();
}

} // namespace
