/*
 * Checks HostOptions::Parse against a table of command lines. Each case's arguments follow a
 * program name. Valid cases check all four parsed fields. Invalid cases check only that parsing
 * fails with a non-empty error, so their field values in the table are never read. The cases show
 * the defaults (no number, 10 s, no answering, not loopback only), a length accepted up to 86400
 * but not 86401, a negative or suffixed length refused, a value required after --call, positional
 * words refused and option names matched case-sensitively.
 */
#include "headless/HostOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct OptionsCase
{
  std::vector<const char *> arguments;
  bool valid;
  std::string number;
  unsigned callSeconds;
  bool answer;
  bool loopbackOnly;
};

TEST(HostOptionsTest, CommandLines)
{
  const OptionsCase cases[] = {
    { {}, true, "", 10, false, false },
    { { "--call", "1001" }, true, "1001", 10, false, false },
    { { "--call", "sip:1001@127.0.0.1", "--length", "0", "--answer", "--loopback" }, true, "sip:1001@127.0.0.1", 0,
      true, true },
    { { "--length", "86400" }, true, "", 86400, false, false },
    { { "--answer", "--answer" }, true, "", 10, true, false },
    { { "--length", "86401" }, false, "", 0, false, false },
    { { "--length", "-1" }, false, "", 0, false, false },
    { { "--length", "5s" }, false, "", 0, false, false },
    { { "--length", "" }, false, "", 0, false, false },
    { { "--call" }, false, "", 0, false, false },
    { { "--call", "" }, false, "", 0, false, false },
    { { "1001" }, false, "", 0, false, false },
    { { "--Call", "1001" }, false, "", 0, false, false },
  };
  for (const OptionsCase & c : cases) {
    // Parse takes argc/argv as main receives them, so argv[0] is the program name and the case's
    // arguments come after it.
    std::vector<const char *> argv{ "VarnelHeadless" };
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    HostOptions options;
    std::string error;
    const bool parsed = options.Parse(int(argv.size()), argv.data(), error);
    // Only the first argument labels a failure, so cases that begin alike, such as the --length
    // ones, share a label.
    const std::string line = ::testing::PrintToString(c.arguments.empty() ? std::string() : c.arguments[0]);
    EXPECT_EQ(parsed, c.valid) << line << ": " << error;
    if (!c.valid) {
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(options.number, c.number) << line;
    EXPECT_EQ(options.callSeconds, c.callSeconds) << line;
    EXPECT_EQ(options.answer, c.answer) << line;
    EXPECT_EQ(options.loopbackOnly, c.loopbackOnly) << line;
  }
}

} // namespace
