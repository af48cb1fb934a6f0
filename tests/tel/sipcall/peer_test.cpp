// The baresip peer and the tests' client of its command module.
#include "tel/sipcall/baresip_client.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(BaresipClientTest, ReadsTopLevelMembersOfItsJson)
{
  // Carries escapes in a string and a nested object whose members reuse top-level names.
  const std::string json =
      "{\"event\":true,\"type\":\"CALL_RTCP\",\"param\":\"a\\\"b\\\\c\\n\\u0041\","
      "\"rtcp_stats\":{\"type\":\"nested\",\"tx\":{\"sent\":0}},\"ok\":false,\"last\":\"x\"}";
  // "type" must give CALL_RTCP rather than the nested value, "sent" exists only inside the nested
  // object and so gives empty, and the escapes come back decoded.
  struct { const char * name; const char * value; } cases[] = {
    { "event", "true" }, { "type", "CALL_RTCP" }, { "param", "a\"b\\c\nA" },
    { "ok", "false" }, { "last", "x" }, { "sent", "" }, { "missing", "" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(BaresipClient::JsonMember(json, c.name), c.value) << c.name;
}

TEST(BaresipPeerTest, RegisteredAndReportsAFailedCall)
{
  // Outside the script that starts the peers there is no baresip to talk to, so the test is
  // skipped.
  const char * control = std::getenv("PBASE_TEST_BARESIP_CTRL");
  if (control == nullptr)
    GTEST_SKIP() << "PBASE_TEST_BARESIP_CTRL is not set: run the suite through scripts/test.sh";
  const char * registrar = std::getenv("PBASE_TEST_SIP");
  ASSERT_NE(registrar, nullptr);

  BaresipClient baresip;
  ASSERT_TRUE(baresip.Connect(control));
  // The reginfo answer must show 1001's binding with an OK status.
  const BaresipClient::Answer registration = baresip.Command("reginfo");
  ASSERT_TRUE(registration.ok);
  EXPECT_NE(registration.data.find("sip:1001@"), std::string::npos) << registration.data;
  EXPECT_NE(registration.data.find("OK"), std::string::npos) << registration.data;

  // Nobody is registered as 9999: the registrar answers 404 and the call ends.
  ASSERT_TRUE(baresip.Command("dial", std::string("sip:9999@") + registrar).ok);
  BaresipClient::Event closed;
  // An ok answer to dial only means baresip took the command; the call's failure comes as
  // CALL_CLOSED, whose parameter names the 404.
  ASSERT_TRUE(baresip.WaitForEvent("CALL_CLOSED", &closed)) << baresip.PendingEvents();
  EXPECT_NE(closed.param.find("404"), std::string::npos) << closed.param;
}

} // namespace
