/*
 * Exercises the GUI's web refresh code in two layers. First come the pure helpers that parse
 * server entries and URLs, split server lists, encode Base64 and dial numbers, and pick balances,
 * rates and nonces out of answer text. Then come the balance, rate and nonce threads, run against
 * a separate HTTP test server. For those, FakeSettings supplies keys from a map, RecordingSink
 * collects posted messages as strings, and ManualClock lets a test end each timed wait by moving
 * virtual time. Each thread test starts one thread over a RefreshShared, steps it with events and
 * clock advances, then checks the posts and the requests the server recorded under the test's
 * token.
 */
#include "gui/BalanceRefresh.h"
#include "gui/NonceRefresh.h"
#include "gui/RateRefresh.h"
#include "gui/SettingsRefreshSource.h"
#include "gui/WebAnswer.h"

#include "common/wait_until.h"
#include "pbase/core/ptime.h"
#include "pbase/core/thread/process.h"
#include "phone/Settings.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <thread>

namespace {

// Addresses -----------------------------------------------------------------

TEST(WebAddressTest, ServerEntriesGiveHostPortAndSecurity)
{
  struct Case
  {
    const char * entry;
    const char * host;
    INTERNET_PORT port;
    bool secure;
  };
  // A secure scheme or port 443 alone makes an entry secure, and http with 443 stays secure too.
  // Spaces are trimmed, the scheme matches in any case, and an empty or missing port gives 80.
  // Port 99999 wraps to 16 bits: 99999 − 65536 = 34463.
  for (const Case c : {Case{"https://host", "host", 443, true}, Case{"host:443", "host", 443, true},
                       Case{"http://host:443", "host", 443, true}, Case{"http://host:8080", "host", 8080, false},
                       Case{" host ", "host", 80, false}, Case{"https://host:8443", "host", 8443, true},
                       Case{"host:99999", "host", 34463, false}, Case{"HTTPS://host", "host", 443, true},
                       Case{"host:", "host", 80, false}, Case{"", "", 80, false}}) {
    const WebAddress address = ParseServerEntry(c.entry);
    EXPECT_EQ(address.host, c.host) << c.entry;
    EXPECT_EQ(address.port, c.port) << c.entry;
    EXPECT_EQ(address.secure, c.secure) << c.entry;
  }
}

TEST(WebAddressTest, FullAddressesGiveHostPortPathAndSecurity)
{
  struct Case
  {
    const char * url;
    const char * host;
    INTERNET_PORT port;
    bool secure;
    const char * path;
  };
  // Unlike a server entry, an http URL on port 443 stays plain. An ftp URL with port 0 comes back
  // plain on 80, a missing scheme is taken as plain, and a URL with no path yields an all-empty
  // address.
  for (const Case c : {Case{"https://host/rate?n=123", "host", 443, true, "/rate?n=123"},
                       Case{"http://host:8080/r/1", "host", 8080, false, "/r/1"},
                       Case{"http://host:443/x", "host", 443, false, "/x"},
                       Case{"HTTPS://host/x", "host", 443, true, "/x"}, Case{"host/x", "host", 80, false, "/x"},
                       Case{"ftp://host:0/x?a=b", "host", 80, false, "/x?a=b"},
                       Case{"http://host", "", 80, false, ""}}) {
    const WebAddress address = ParseUrl(c.url);
    EXPECT_EQ(address.host, c.host) << c.url;
    EXPECT_EQ(address.port, c.port) << c.url;
    EXPECT_EQ(address.secure, c.secure) << c.url;
    EXPECT_EQ(address.path, c.path) << c.url;
  }
}

TEST(WebAddressTest, ServerListsSplitAtSemicolons)
{
  using List = std::vector<std::string>;
  // Empty pieces are dropped between and before entries, but one after a final semicolon survives
  // as an empty entry, and an empty list gives no entries at all.
  EXPECT_EQ(SplitServerList("a;;b"), (List{"a", "b"}));
  EXPECT_EQ(SplitServerList(";a"), (List{"a"}));
  EXPECT_EQ(SplitServerList("a;"), (List{"a", ""}));
  EXPECT_EQ(SplitServerList(";"), (List{""}));
  EXPECT_EQ(SplitServerList(""), List{});
}

TEST(WebAddressTest, Base64MatchesTheStandardEncoding)
{
  EXPECT_EQ(Base64Encode(L""), L"");
  // One input character gives two padding signs, two give one, three give none. The nine-character
  // text with an umlaut yields twelve characters, so each wide character is taken as one byte; ten
  // bytes would have given sixteen.
  EXPECT_EQ(Base64Encode(L"f"), L"Zg==");
  EXPECT_EQ(Base64Encode(L"fo"), L"Zm8=");
  EXPECT_EQ(Base64Encode(L"foo"), L"Zm9v");
  EXPECT_EQ(Base64Encode(L"user:p\x00e4ss"), L"dXNlcjpw5HNz");
  EXPECT_EQ(Base64Encode(L"Aladdin:open sesame"), L"QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(WebAddressTest, OnlyDialCharactersMakeANumber)
{
  EXPECT_EQ(EncodeDialNumber("0123456789"), "0123456789");
  // Digits pass unchanged, plus, star and hash are percent-encoded in upper-case hex, and any
  // other character empties the whole result rather than being dropped or encoded.
  EXPECT_EQ(EncodeDialNumber("+49*1#"), "%2B49%2A1%23");
  for (const char * bad : {"12a", "1 2", "1/../x", "1&pw=x", "1%20", "sip:1@host"})
    EXPECT_EQ(EncodeDialNumber(bad), "") << bad;
}

TEST(WebAddressTest, PasswordPlaceholdersAreRecognised)
{
  for (const char * text : {"/b?p={PASSWORD}", "/b?h={PASSWORD_MD5}", "/b?p={PROXY_PASSWORD}",
                            "/b?p={PROXY_PASSWORD_MD5}", "/b?p={WEB_PASSWORD}"})
    EXPECT_TRUE(HasPasswordPlaceholder(text)) << text;
  // Matching is on whole braced names: {PASSWORD_MD5_NONCE} starts like a password placeholder yet
  // does not count, and {LOGIN} is no secret.
  for (const char * text : {"/b?d={PASSWORD_MD5_NONCE}", "/b?u={LOGIN}", ""})
    EXPECT_FALSE(HasPasswordPlaceholder(text)) << text;
}

// Answers -------------------------------------------------------------------

TEST(WebAnswerTest, BalanceIsTakenAfterThePattern)
{
  struct Case
  {
    const char * answer;
    const char * pattern;
    bool found;
    double value;
    const char * prefix;
  };
  // The pattern is found regardless of case, tags are skipped, commas act as thousands separators,
  // and a currency word between pattern and number becomes the prefix. Overflowing, NaN and
  // infinite values are refused, an unclosed tag hides what follows, 0x1A reads only its leading
  // zero, and a bare trailing e is ignored.
  for (const Case c : {Case{"Balance= <b>EUR 1,234.50</b>", "balance=", true, 1234.5, "EUR"},
                       Case{"12.5 USD", "", true, 12.5, ""}, Case{"EUR 5", "", false, 0.0, ""},
                       Case{"-3.75", "", true, -3.75, ""}, Case{"nothing here", "credit:", false, 0.0, ""},
                       Case{"", "", false, 0.0, ""}, Case{"<p><b>42</b></p>", "", true, 42.0, ""},
                       Case{"<unclosed 7", "", false, 0.0, ""}, Case{":1e999", ":", false, 0.0, ""},
                       Case{"B: nan", "b:", false, 0.0, ""}, Case{"inf", "", false, 0.0, ""},
                       Case{"B", "", false, 0.0, ""}, Case{"Balance: EUR", "balance:", false, 0.0, ""},
                       Case{"0x1A", "", true, 0.0, ""}, Case{"2.5e2", "", true, 250.0, ""},
                       Case{"-.5", "", true, -0.5, ""}, Case{"7e", "", true, 7.0, ""}}) {
    const BalanceAnswer balance = TakeBalance(c.answer, c.pattern);
    EXPECT_EQ(balance.found, c.found) << c.answer;
    EXPECT_DOUBLE_EQ(balance.value, c.value) << c.answer;
    EXPECT_EQ(balance.prefix, c.prefix) << c.answer;
  }
}

TEST(WebAnswerTest, RateIsTakenAfterThePattern)
{
  struct Case
  {
    const char * answer;
    const char * pattern;
    bool found;
    double value;
  };
  // Rates follow the balance rules except that a comma ends the number, so 1,25 reads as 1, and a
  // lone point is no number.
  for (const Case c : {Case{"Rate: <span>0.021</span>", "rate:", true, 0.021}, Case{"0.5", "missing", false, 0.0},
                       Case{"", "", false, 0.0}, Case{"1,25", "", true, 1.0}, Case{":1e999", ":", false, 0.0},
                       Case{"Rate: NaN", "rate:", false, 0.0}, Case{"-INF", "", false, 0.0},
                       Case{"Rate: n/a", "rate:", false, 0.0}, Case{"Rate: .", "rate:", false, 0.0}}) {
    const RateAnswer rate = TakeRate(c.answer, c.pattern);
    EXPECT_EQ(rate.found, c.found) << c.answer;
    EXPECT_DOUBLE_EQ(rate.value, c.value) << c.answer;
  }
}

TEST(WebAnswerTest, NonceIsTheHexadecimalRunAfterThePattern)
{
  struct Case
  {
    const char * answer;
    const char * pattern;
    bool posted;
    const char * nonce;
  };
  // Whenever the pattern is found the call reports a post, and the nonce is the first run of hex
  // digits after it, past tags and other characters. So 12abXYZ9 stops at X, "the 77" gives e from
  // the word, and "only prism" has no hex digit at all.
  for (const Case c : {Case{"NONCE: <b> <i>a1B2c3</i></b>", "nonce:", true, "a1B2c3"},
                       Case{"nonce: 12abXYZ9", "nonce:", true, "12ab"}, Case{"x nonce:", "nonce:", true, ""},
                       Case{"nonce: only prism", "nonce:", true, ""},
                       Case{"nonce: the 77", "nonce:", true, "e"}, Case{"other", "nonce:", false, ""},
                       Case{"", "nonce:", false, ""}}) {
    // Starts non-empty so that the posted cases expecting an empty nonce show the call cleared it.
    std::string nonce = "unchanged";
    EXPECT_EQ(TakeNonce(c.answer, c.pattern, nonce), c.posted) << c.answer;
    if (c.posted) {
      EXPECT_EQ(nonce, c.nonce) << c.answer;
    }
  }
}

TEST(SettingsRefreshSourceTest, TemplatesAreReadAsStoredAndValuesThroughTheStore)
{
  // The store is the INI file named after the test program, beside it.
  const PFilePath & exe = PProcess::Current().GetFile();
  const std::string ini = std::string(exe.GetDirectory() + exe.GetTitle() + ".INI");
  FILE * file = std::fopen(ini.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // Only four keys are written; every other key read below must come back as its default or the
  // registrar fallback.
  std::fputs("[Main]\nRateUrl=https://host/r?p={PASSWORD}&n={NUMBER}\nRatePattern=Rate:\n"
             "BalanceRefreshTimeLong=7200\nBalanceBasicAuthorization=1\n",
             file);
  std::fclose(file);
  {
    SettingsRefreshSource source(*Settings::Instance());
    // The placeholders stay in the text, since GetStored returns templates unexpanded.
    EXPECT_EQ(std::string(source.GetStored("RateUrl", "")), "https://host/r?p={PASSWORD}&n={NUMBER}");
    EXPECT_EQ(std::string(source.GetStored("RatePattern", "")), "Rate:");
    EXPECT_EQ(std::string(source.GetStored("NonceUrl", "none")), "none");
    EXPECT_EQ(std::string(source.GetStored("BalanceFormat", "Balance: {BALANCE}")), "Balance: {BALANCE}");
    // Without balance servers of its own the registrar serves the balance.
    EXPECT_EQ(source.GetStored("BalanceServer", ""), Settings::Instance()->GetSipRegistrarAddress());
    EXPECT_EQ(source.GetInteger("BalanceRefreshTimeLong", 3600), 7200);
    EXPECT_EQ(source.GetInteger("BalanceRefreshTimeShort", 30), 30);
    EXPECT_TRUE(source.GetBoolean("BalanceBasicAuthorization", false));
  }
  // The singleton built from this INI file is deleted before the file itself is removed.
  delete Settings::Instance();
  std::remove(ini.c_str());
}

// Threads against the tests' HTTP server -----------------------------------

class FakeSettings : public RefreshSettings
{
  public:
    // Keys absent from this map fall back to the caller's default in every getter.
    std::map<std::string, std::string> values;

    PString GetStored(const char * key, const PString & dflt) override
    {
      const auto found = values.find(key);
      return found != values.end() ? PString(found->second.c_str()) : dflt;
    }
    // Only the placeholders the tests use; the password stands for any secret.
    PString ExpandUrlTemplate(const PString & urlTemplate) override
    {
      // Every occurrence of each placeholder is replaced, scanning from the start each time;
      // others such as {NUMBER} are left for the code under test.
      std::string text = static_cast<const char *>(urlTemplate);
      for (const auto & [placeholder, value] :
           {std::pair<std::string, std::string>{"{PASSWORD}", "s3cret"}, {"{LOGIN}", "alice"}})
        for (size_t at; (at = text.find(placeholder)) != std::string::npos;)
          text.replace(at, placeholder.size(), value);
      return text.c_str();
    }
    int GetInteger(const char * key, int dflt) override
    {
      const auto found = values.find(key);
      // Values are parsed with atoi, so text that is not a number reads as 0.
      return found != values.end() ? std::atoi(found->second.c_str()) : dflt;
    }
    // A boolean is any non-zero integer; the default travels through GetInteger as 1 or 0.
    bool GetBoolean(const char * key, bool dflt) override { return GetInteger(key, dflt ? 1 : 0) != 0; }
    PString GetAccount() override { return "alice"; }
    PString GetAccountPassword() override { return "s3cret"; }
};

// What the threads post, in order.
class RecordingSink : public RefreshSink
{
  public:
    bool HasWindow() const override { return true; }
    void PostBalance(double balance, const PString & currency) override
    {
      // The currency is appended after a space even when empty, which gives "balance -3.75 " with
      // a trailing space.
      Add("balance " + Number(balance) + " " + static_cast<const char *>(currency));
    }
    void PostRate(double rate, bool found) override { Add("rate " + Number(rate) + (found ? " found" : " none")); }
    void PostNonce(const PString & nonce) override { Add("nonce " + std::string(nonce)); }

    // Waits (at most 10 s) until n messages arrived; all of them.
    std::vector<std::string> WaitFor(size_t n)
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Returns on time-out too, so callers compare the list they get rather than assume n
      // entries; WaitFor(0) returns at once.
      changed.wait_for(lock, WaitLimit, [&] { return posted.size() >= n; });
      return posted;
    }

  private:
    static std::string Number(double value)
    {
      char text[32];
      // %g drops trailing zeros: 12.50 prints as 12.5 and 0 as 0.
      snprintf(text, sizeof(text), "%g", value);
      return text;
    }
    void Add(const std::string & message)
    {
      std::lock_guard<std::mutex> lock(mutex);
      posted.push_back(message);
      // notify_all wakes every waiting WaitFor, each of which rechecks its own count.
      changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> posted;
};

// A clock the test moves: each wait ends by a signal or when the test has
// moved the clock past its time-out.
class ManualClock : public RefreshClock
{
  public:
    bool Wait(PSyncPoint & event, unsigned ms) override
    {
      // The deadline is fixed against virtual time when the wait begins, so an Advance made before
      // the thread reaches Wait does not shorten it. That is why tests call WaitForWait before
      // each Advance.
      unsigned long long deadline;
      {
        std::lock_guard<std::mutex> lock(mutex);
        deadline = now + ms;
        waits.push_back(ms);
        changed.notify_all();
      }
      // Polls the event in 5 ms real slices. A signal wins over a passed deadline, and false means
      // a time-out.
      for (;;) {
        if (event.Wait(PTimeInterval(5)))
          return true;
        std::lock_guard<std::mutex> lock(mutex);
        if (now >= deadline)
          return false;
      }
    }

    // Waits (at most 10 s) until the thread has begun its n-th wait; the
    // time-outs of all waits so far.
    std::vector<unsigned> WaitForWait(size_t n)
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, WaitLimit, [&] { return waits.size() >= n; });
      return waits;
    }

    void Advance(unsigned ms)
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Moving time wakes nobody directly; a waiting thread notices on its next 5 ms poll.
      now += ms;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    unsigned long long now = 0;
    std::vector<unsigned> waits;
};

class WebRefreshTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      // The server runs outside the test, and without its address every thread test is skipped.
      const char * peer = std::getenv("PBASE_TEST_HTTP");
      if (peer == nullptr || *peer == '\0')
        GTEST_SKIP() << "PBASE_TEST_HTTP is not set: start tests/peers/http_server.py --port N "
                        "and set PBASE_TEST_HTTP=127.0.0.1:N";
      server = peer;
      // The process id and a static counter make the token unique per test, so requests recorded
      // on the shared server are told apart. For example, the second test in process 4711 gets
      // t4711-2.
      static int tests = 0;
      token = "t" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++tests);
      settings = std::make_shared<FakeSettings>();
      sink = std::make_shared<RecordingSink>();
      // Settings and sink are shared with the refresh state, so the test can change settings and
      // read posts while a thread runs.
      shared = std::make_shared<RefreshShared>(sink, settings);
    }

    void TearDown() override
    {
      // Close comes before join so a running thread can leave its loop; a test skipped in SetUp
      // has no shared state to close.
      if (shared)
        shared->Close();
      if (worker.joinable())
        worker.join();
    }

    template <class Thread, class... Args> void Start(Args &&... args)
    {
      // The lambda owns the thread object through a shared_ptr, so the object lives until Run
      // returns and the lambda is destroyed.
      worker = std::thread([thread = std::make_shared<Thread>(shared, std::forward<Args>(args)...)] { thread->Run(); });
    }

    // A page that answers the text and records the request under this test.
    std::string Page(const std::string & answer, const std::string & name = "p") const
    {
      // Every byte except letters and digits is percent-encoded, so EUR 12.50 becomes
      // EUR%2012%2E50 and survives as a query string.
      std::string encoded;
      for (const unsigned char c : answer) {
        char hex[4];
        snprintf(hex, sizeof(hex), "%%%02X", c);
        encoded += isalnum(c) ? std::string(1, char(c)) : std::string(hex);
      }
      // The token in the path files the request under this test, and name tells pages apart.
      return "/say/" + token + "/" + name + "?" + encoded;
    }

    // The requests the server recorded for this test.
    std::string Recorded() const
    {
      // The record is fetched from the same server by a fresh RefreshShared with no sink, no
      // settings and no credentials.
      WebAddress address = ParseServerEntry(server);
      address.path = "/recorded/" + token;
      std::string body;
      RefreshShared reader(nullptr, nullptr);
      EXPECT_TRUE(reader.Fetch(address, std::wstring(), body));
      return body;
    }

    static size_t Count(const std::string & text, const std::string & what)
    {
      size_t count = 0;
      // Counts non-overlapping occurrences by resuming after each match.
      for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++count;
      return count;
    }

    std::string server;
    std::string token;
    std::shared_ptr<FakeSettings> settings;
    std::shared_ptr<RecordingSink> sink;
    std::shared_ptr<RefreshShared> shared;
    ManualClock clock;
    std::thread worker;
};

TEST(BalancePeriodsTest, SettingsAreClamped)
{
  struct Case
  {
    int shortSetting, longSetting, repeatSetting;
    int shortPeriod, longPeriod, repeat;
  };
  // A short period of 2 is raised to 5 and a long one of 60 to 120. A repeat of 25 is capped at 10
  // and -4 becomes 0, and a short period of 500 is cut to the long one of 200.
  for (const Case c : {Case{2, 60, 25, 5, 120, 10}, Case{500, 200, 3, 200, 200, 3}, Case{30, 3600, -4, 30, 3600, 0}}) {
    FakeSettings settings;
    settings.values = {{"BalanceRefreshTimeShort", std::to_string(c.shortSetting)},
                       {"BalanceRefreshTimeLong", std::to_string(c.longSetting)},
                       {"BalanceRefreshTimeShortRepeat", std::to_string(c.repeatSetting)}};
    const BalancePeriods periods = BalancePeriods::Read(settings);
    EXPECT_EQ(periods.shortPeriod, c.shortPeriod);
    EXPECT_EQ(periods.longPeriod, c.longPeriod);
    EXPECT_EQ(periods.repeat, c.repeat);
  }
  FakeSettings settings;
  // The nonce period defaults to 3600000 ms; 60000 comes back as that same hour while 7200000 is
  // kept.
  EXPECT_EQ(NonceRefresh::ReadPeriod(settings), 3600000u);
  settings.values["NonceRefreshTime"] = "60000";
  EXPECT_EQ(NonceRefresh::ReadPeriod(settings), 3600000u);
  settings.values["NonceRefreshTime"] = "7200000";
  EXPECT_EQ(NonceRefresh::ReadPeriod(settings), 7200000u);
}

TEST_F(WebRefreshTest, ACallsEndStartsAShortSeriesAndRegistrationPollsOnce)
{
  settings->values = {{"BalanceServer", server}, {"BalancePage", Page("Credit: <b>EUR 12.50</b>")},
                      {"BalancePattern", "credit:"}};
  Start<BalanceRefresh>(clock);
  // The first wait uses the default long period of 3600 s, given in milliseconds.
  EXPECT_EQ(clock.WaitForWait(1), (std::vector<unsigned>{3600000}));

  // Not registered: a wake-up polls nothing.
  shared->balanceEvent.Signal();
  // The second wait shows the loop went round without posting.
  clock.WaitForWait(2);
  // The first registration: one poll at once, the long period stays.
  shared->notRegistered = false;
  // With quietWake untouched, the registration wake gives one poll (post 1) and wait 3 keeps the
  // long period.
  shared->balanceEvent.Signal();
  EXPECT_EQ(sink->WaitFor(1), (std::vector<std::string>{"balance 12.5 EUR"}));
  clock.WaitForWait(3);

  // A call's end: a poll at once and two more a short period apart.
  shared->quietWake = false;
  // Clearing quietWake makes the next wake a call's end: post 2 at once, then wait 4 of 30000 ms,
  // the default 30 s short period.
  shared->balanceEvent.Signal();
  sink->WaitFor(2);
  clock.WaitForWait(4);
  // Each 30000 ms advance ends one short wait; after the two repeats, wait 6 returns to the long
  // period.
  clock.Advance(30000);
  sink->WaitFor(3);
  clock.WaitForWait(5);
  clock.Advance(30000);
  EXPECT_EQ(sink->WaitFor(4).size(), 4u);
  EXPECT_EQ(clock.WaitForWait(6), (std::vector<unsigned>{3600000, 3600000, 3600000, 30000, 30000, 3600000}));
  // Four posts match four requests, so nothing was fetched while unregistered.
  EXPECT_EQ(Count(Recorded(), "GET /say/"), 4u);
}

TEST_F(WebRefreshTest, APollMovesOnFromADeadServerAndKeepsAGoodOne)
{
  const WebAddress live = ParseServerEntry(server);
  // A port of the server's pair that nothing listens on, then the server.
  settings->values = {{"BalanceServer", "127.0.0.1:" + std::to_string(live.port + 1) + ";" + server},
                      {"BalancePage", Page("-3.75")}};
  shared->notRegistered = false;
  Start<BalanceRefresh>(clock);
  clock.WaitForWait(1);
  // The first poll tries only the dead entry and posts nothing. The second reaches the live one
  // and the third stays there, giving two posts and two recorded requests.
  clock.Advance(3600000);
  clock.WaitForWait(2);
  clock.Advance(3600000);
  sink->WaitFor(1);
  clock.WaitForWait(3);
  clock.Advance(3600000);
  // The empty currency leaves RecordingSink's trailing space.
  EXPECT_EQ(sink->WaitFor(2), (std::vector<std::string>{"balance -3.75 ", "balance -3.75 "}));
  clock.WaitForWait(4);
  EXPECT_EQ(Count(Recorded(), "GET /say/"), 2u);
}

TEST_F(WebRefreshTest, CredentialsNeverTravelOverPlainHttp)
{
  // Trace lines are captured so the test can check that refused settings are named and that the
  // password never appears.
  TraceCapture trace;
  // Basic authorization to a plain server, then a password in the page.
  settings->values = {{"BalanceServer", server}, {"BalancePage", Page("5")}, {"BalanceBasicAuthorization", "1"}};
  shared->notRegistered = false;
  Start<BalanceRefresh>(clock);
  clock.WaitForWait(1);
  clock.Advance(3600000);
  clock.WaitForWait(2);
  // Changed between waits, so the second poll sees a password placeholder instead of basic
  // authorization.
  settings->values["BalanceBasicAuthorization"] = "0";
  settings->values["BalancePage"] = Page("5") + "&pw={PASSWORD}";
  clock.Advance(3600000);
  clock.WaitForWait(3);
  // Neither poll reached the server.
  EXPECT_EQ(Recorded(), "");
  EXPECT_TRUE(trace.Contains("BalanceBasicAuthorization"));
  EXPECT_TRUE(trace.Contains("BalancePage"));
  for (const std::string & line : trace.Lines())
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(WebRefreshTest, RateRequestsCarryOnlyDialCharacters)
{
  TraceCapture trace;
  // The spaces around the URL must be trimmed, since the later requests still go out.
  settings->values = {{"RateUrl", " http://" + server + Page("Rate: <span>0.021</span>") + "&n={NUMBER} "},
                      {"RatePattern", "rate:"}};
  RateRefresh rate(shared);
  // No remote number yet, then one with other characters: nothing is sent.
  rate.Request();
  shared->SetRemoteNumber("12ab&x=1");
  rate.Request();
  shared->SetRemoteNumber("+49*1#");
  // Only this number is sent, encoded as %2B49%2A1%23.
  rate.Request();
  // A pattern the answer lacks: posted as not found.
  settings->values["RatePattern"] = "tariff";
  // The request still goes out, and the post reports rate 0 as not found.
  rate.Request();
  EXPECT_EQ(sink->WaitFor(2), (std::vector<std::string>{"rate 0.021 found", "rate 0 none"}));
  const std::string recorded = Recorded();
  EXPECT_EQ(Count(recorded, "GET /say/"), 2u);
  // Both sent requests end their query with the encoded number.
  EXPECT_EQ(Count(recorded, "&n=%2B49%2A1%23 HTTP/1.1"), 2u) << recorded;
  EXPECT_TRUE(trace.Contains("RateUrl"));

  // A password in a plain address: not fetched.
  settings->values["RateUrl"] = "http://" + server + Page("1") + "&p={PASSWORD}&n={NUMBER}";
  rate.Request();
  EXPECT_EQ(Count(Recorded(), "GET /say/"), 2u);
}

TEST_F(WebRefreshTest, ConnectedWakesTheRateThread)
{
  settings->values = {{"RateUrl", "http://" + server + Page("0.5") + "&n={NUMBER}"}};
  shared->SetRemoteNumber("5551234");
  // Started without a clock, since the rate thread only waits on its event.
  Start<RateRefresh>();
  // Signalling the event as a connection would leads to one fetch.
  shared->rateEvent.Signal();
  EXPECT_EQ(sink->WaitFor(1), (std::vector<std::string>{"rate 0.5 found"}));
}

TEST_F(WebRefreshTest, RegistrationChangesFetchTheNonce)
{
  // 3000 filler bytes put the pattern far into the answer. The upper-case HTTP scheme and NONCE
  // marker need case-blind matching.
  std::string body = "<html>" + std::string(3000, 'x') + "NONCE= <b>00ff17</b>z</html>";
  settings->values = {{"NonceUrl", "HTTP://" + server + Page(body)}, {"NoncePattern", "nonce="}};
  Start<NonceRefresh>(clock);
  EXPECT_EQ(clock.WaitForWait(1), (std::vector<unsigned>{3600000}));
  // Not registered: the period passes without a fetch.
  clock.Advance(3600000);
  clock.WaitForWait(2);
  shared->notRegistered = false;
  shared->nonceEvent.Signal();
  // The nonce ends at z, the first character after it that is not hex.
  EXPECT_EQ(sink->WaitFor(1), (std::vector<std::string>{"nonce 00ff17"}));
  clock.WaitForWait(3);
  // Once registered, the next period fetches again.
  clock.Advance(3600000);
  EXPECT_EQ(sink->WaitFor(2).size(), 2u);
  EXPECT_EQ(Count(Recorded(), "GET /say/"), 2u);
}

TEST_F(WebRefreshTest, ClosingDoesNotWaitForAServerThatNeverAnswers)
{
  settings->values = {{"RateUrl", "http://" + server + "/slow?n={NUMBER}"}};
  shared->SetRemoteNumber("123");
  // The thread holds the shared state only; it may outlive the test.
  std::thread([rate = std::make_shared<RateRefresh>(shared)] { rate->Run(); }).detach();
  shared->rateEvent.Signal();
  // Close is timed only once a request is actually in flight.
  ASSERT_TRUE(WaitUntil([&] { return shared->HasOpenRequest(); }));
  // The server would hold the request for a minute.
  const DWORD started = GetTickCount();
  shared->Close();
  // Close returns within WaitLimitMs, long before the server's minute.
  EXPECT_LT(GetTickCount() - started, WaitLimitMs);
  EXPECT_FALSE(shared->HasOpenRequest());
  // WaitFor(0) returns at once; the aborted request posted nothing.
  EXPECT_TRUE(sink->WaitFor(0).empty());
}

} // namespace
