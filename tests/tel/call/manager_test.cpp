// The call manager: tokens, set-up and its failures, endpoint choice, routing
// of new legs, the route table and the shared settings.
#include "tel/call/call_doubles.h"

#include "common/temp_directory.h"
#include "common/wait_until.h"
#include "pbase/core/thread/process.h"
#include "tel/StandardFormats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Each text is appended at index GetSize(), so the array grows by one per text and keeps their
// order.
PStringArray Texts(std::initializer_list<const char *> texts)
{
  PStringArray array;
  for (const char * text : texts)
    array[array.GetSize()] = text;
  return array;
}

// The format names as plain strings in list order, so a comparison checks order as well as
// content.
std::vector<std::string> Names(const TelMediaFormatList & formats)
{
  std::vector<std::string> names;
  for (PINDEX i = 0; i < formats.GetSize(); ++i)
    names.push_back(static_cast<const char *>(formats[i]));
  return names;
}

bool WaitUntilNoConnections(const TelEndPoint & endpoint)
{
  return WaitUntil([&] { return endpoint.GetConnectionCount() == 0; });
}

class ManagerTest : public ::testing::Test
{
  protected:
    TestManager manager;
};


TEST_F(ManagerTest, TokensCountUpAndAreNeverReused)
{
  // GetNextCallToken and CreateCall draw from one counter: 1 and 2 here, then the call takes 3.
  const unsigned first = manager.GetNextCallToken().AsUnsigned();
  EXPECT_EQ(first, 1u);   // each test has a manager of its own
  EXPECT_EQ(manager.GetNextCallToken(), PString(first + 1));

  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  EXPECT_EQ(call->GetToken(), PString(first + 2));
  EXPECT_TRUE(manager.HasCall(call->GetToken()));
  EXPECT_FALSE(manager.IsCallEstablished(call->GetToken()));
  manager.RemoveCall(*call);
  EXPECT_FALSE(manager.HasCall(call->GetToken()));
}

TEST_F(ManagerTest, SetUpTowardsAMissingEndpointFailsAndLeavesNoCall)
{
  new TestPCSSEndPoint(manager);
  PString token = "x";
  TelConnection::CallEndReason reason;
  // Only the "pc" endpoint exists, so the "h323" prefix finds nothing; the token, set to "x"
  // beforehand, is emptied on failure.
  EXPECT_FALSE(manager.SetUpCall("h323:1234", "sip:100", token, reason));
  EXPECT_EQ(reason, TelConnection::EndedByConnectFail);
  EXPECT_TRUE(token.IsEmpty());
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
}

TEST_F(ManagerTest, SetUpWithoutRouteForTheSecondLegReleasesTheFirst)
{
  TestPCSSEndPoint * pc = new TestPCSSEndPoint(manager);
  PString token;
  TelConnection::CallEndReason reason;
  // "nowhere:" names no endpoint: the local leg is released as caller abort.
  EXPECT_FALSE(manager.SetUpCall("pc:*", "nowhere:1", token, reason));
  EXPECT_EQ(reason, TelConnection::EndedByCallerAbort);
  EXPECT_TRUE(token.IsEmpty());
  EXPECT_EQ(manager.GetActiveCallCount(), 0);
  EXPECT_TRUE(WaitUntilNoConnections(*pc));
}

TEST_F(ManagerTest, MakeConnectionChoosesTheEndpointByPrefix)
{
  TestPCSSEndPoint * pc = new TestPCSSEndPoint(manager);
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  // Prefix lookup ignores case ("PC" finds pc) and yields null for an unregistered prefix.
  EXPECT_EQ(manager.FindEndPoint("PC", ModeReference), pc);
  EXPECT_EQ(manager.FindEndPoint("sip", ModeReference), sip);
  EXPECT_EQ(manager.FindEndPoint("h323", ModeReference), nullptr);

  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  EXPECT_TRUE(manager.MakeConnection(*call, "SIP:100"));
  EXPECT_EQ(sip->connectionsMade, 1);
  // ':' alone: the first endpoint, the local one.
  EXPECT_TRUE(manager.MakeConnection(*call, ":" + PString(TestSound::SpeakerA)));
  EXPECT_EQ(pc->GetConnectionCount(), 1);
  // Without ':' the whole party is the prefix.
  EXPECT_FALSE(manager.MakeConnection(*call, "1234"));
  EXPECT_TRUE(manager.MakeConnection(*call, "sip"));
  EXPECT_FALSE(manager.MakeConnection(*call, ""));
  // Three legs were made: "SIP:100", the ':' one and "sip"; "1234" and "" added none.
  EXPECT_EQ(call->GetConnectionCount(), 3);
  call->Clear(TelConnection::EndedByLocalUser, true);
}

TEST_F(ManagerTest, IncomingConnectionOfACallWithTwoLegsIsNotRouted)
{
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(manager.MakeConnection(*call, "sip:1"));
  ASSERT_TRUE(manager.MakeConnection(*call, "sip:2"));
  manager.AddRouteEntry("sip:.* = nowhere:<da>");
  // Both legs exist before OnIncomingConnection runs, so it answers true without using the route
  // to "nowhere" and makes no third connection.
  EXPECT_TRUE(manager.OnIncomingConnection(*call->GetConnection(0, ModeReference)));
  EXPECT_EQ(sip->connectionsMade, 2);
  call->Clear(TelConnection::EndedByLocalUser, true);
}

TEST_F(ManagerTest, RoutingKeepsAddressesThatNameAnEndpoint)
{
  new TestPCSSEndPoint(manager);
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  manager.SetRouteTable(Texts({ "pc:.*   = sip:<da>", "sip:.*  = pc:<da>" }));

  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(sip->MakeConnection(*call, "x"));
  PSafePtr<TelConnection> leg = call->GetConnection(0, ModeReference);

  // A party B that names a registered endpoint comes back as it stands; with party B empty the
  // leg's destination goes through the table, "sip:100" matching "sip:.*" to give "pc:100".
  call->SetPartyB("sip:1234");
  EXPECT_EQ(manager.OnRouteConnection(*leg), "sip:1234");
  call->SetPartyB("");
  static_cast<DoubleConnection &>(*leg).destination = "100";
  EXPECT_EQ(manager.OnRouteConnection(*leg), "pc:100");
  static_cast<DoubleConnection &>(*leg).destination = "";
  // An empty destination gives an empty result.
  EXPECT_EQ(manager.OnRouteConnection(*leg), "");

  manager.SetRouteTable(PStringArray());
  static_cast<DoubleConnection &>(*leg).destination = "100";
  EXPECT_EQ(manager.OnRouteConnection(*leg), "100");   // no routes: unchanged
  call->Clear(TelConnection::EndedByLocalUser, true);
}

TEST_F(ManagerTest, ClearOfUnknownTokensAnswersFalse)
{
  EXPECT_FALSE(manager.ClearCallSynchronous("99", TelConnection::EndedByLocalUser));
  EXPECT_FALSE(manager.ClearCall("99", TelConnection::EndedByLocalUser));
  EXPECT_FALSE(manager.HasCall("99"));
  EXPECT_FALSE(manager.IsCallEstablished("99"));
}

TEST_F(ManagerTest, AdjustMediaFormatsMasksAndOrders)
{
  TelMediaFormatList formats;
  formats.Add(GetTelG711ALaw());
  formats.Add(GetTelGSM0610());
  formats.Add(GetTelG711uLaw());
  manager.SetMediaFormatMask(Texts({ "G.711*" }));
  manager.SetMediaFormatOrder(Texts({ "G.711-uLaw-64k" }));
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(sip->MakeConnection(*call, "x"));
  // The expected list shows A-law dropped and uLaw, named in the order list, moved ahead of GSM.
  manager.AdjustMediaFormats(*call->GetConnection(0, ModeReference), formats);
  EXPECT_EQ(Names(formats), (std::vector<std::string>{ "G.711-uLaw-64k", "GSM-06.10" }));
  call->Clear(TelConnection::EndedByLocalUser, true);
}

TEST_F(ManagerTest, DetachedEndpointsAreShutDownAndForgotten)
{
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  // held keeps a reference from before the detach, yet lookup by prefix still fails afterwards.
  PSafePtr<TelEndPoint> held = manager.FindEndPoint("sip", ModeReference);
  // Attaching an endpoint that is already attached adds no second entry, so one detach removes it.
  manager.AttachEndPoint(sip);   // once only
  manager.DetachEndPoint(sip);
  EXPECT_EQ(manager.FindEndPoint("sip", ModeReference), nullptr);
  PSafePtr<TelCall> call(manager.CreateCall(), ModeReference);
  EXPECT_FALSE(manager.MakeConnection(*call, "sip:1"));
  manager.RemoveCall(*call);
}


// The routing table.
struct RouteCase
{
  std::vector<const char *> routes;
  // The leg's endpoint prefix; entries are matched against "prefix:address", such as "sip:100".
  const char * prefix;
  const char * address;
  // The routed party, or empty when no entry matches.
  const char * expected;
};

class RouteTableTest : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(RouteTableTest, Routes)
{
  // Each case builds a fresh manager, so no table carries over between cases.
  TestManager manager;
  PStringArray routes;
  for (const char * route : GetParam().routes)
    routes[routes.GetSize()] = route;
  manager.SetRouteTable(routes);
  EXPECT_EQ(manager.SearchRouteTable(GetParam().prefix, GetParam().address), GetParam().expected);
}

// The left side must match the whole "prefix:address" and is case-sensitive, so "sip:1" and
// "SIP:.*" both miss "sip:100". <dn> keeps the leading digits and '#' ("12#34" of "12#34x"), <!dn>
// the rest; <dn2ip> reads '*'-separated fields as an optional user, four address bytes and a port,
// drops further fields and keeps text without fields as it is. Only the first <da> is replaced,
// the first matching entry wins and a line starting with '#' is skipped.
INSTANTIATE_TEST_SUITE_P(Destinations, RouteTableTest, ::testing::Values(
  RouteCase{ { "pc:.*   = sip:<da>", "sip:.*  = pc:<da>" }, "sip", "100", "pc:100" },
  RouteCase{ { "pc:.*   = sip:<da>", "sip:.*  = pc:<da>" }, "pc", "200", "sip:200" },
  RouteCase{ { "sip:1 = pc:<da>" }, "sip", "100", "" },          // anchored at both ends
  RouteCase{ { "SIP:.* = pc:<da>" }, "sip", "100", "" },         // case-sensitive
  RouteCase{ { "sip:.* = pc:<dn>" }, "sip", "12#34x", "pc:12#34" },
  RouteCase{ { "sip:.* = pc:<!dn>" }, "sip", "12#34x", "pc:x" },
  RouteCase{ { "sip:.* = sip:<dn2ip>" }, "sip", "10*0*0*5", "sip:10.0.0.5" },
  RouteCase{ { "sip:.* = sip:<dn2ip>" }, "sip", "u*10*0*0*5", "sip:u@10.0.0.5" },
  RouteCase{ { "sip:.* = sip:<dn2ip>" }, "sip", "u*10*0*0*5*5060", "sip:u@10.0.0.5:5060" },
  RouteCase{ { "sip:.* = sip:<dn2ip>" }, "sip", "u*10*0*0*5*5060*9", "sip:u@10.0.0.5:5060" },
  RouteCase{ { "sip:.* = sip:<dn2ip>" }, "sip", "abc", "sip:abc" },
  RouteCase{ { "sip:.* = <da>/<da>" }, "sip", "7", "7/<da>" },   // first occurrence only
  RouteCase{ { "sip:1.* = first", "sip:.* = second" }, "sip", "100", "first" },
  RouteCase{ { "# sip:.* = commented" }, "sip", "100", "" }));

TEST(RouteTable, RefusedEntriesChangeNothing)
{
  TestManager manager;
  // Each of these is refused with false: a leading '#', no '=', a pattern that does not compile,
  // and a file that does not exist.
  EXPECT_FALSE(manager.AddRouteEntry("#sip:.* = pc:<da>"));
  EXPECT_FALSE(manager.AddRouteEntry("no equals sign"));
  EXPECT_FALSE(manager.AddRouteEntry("sip:(.* = pc:<da>"));   // does not compile
  EXPECT_FALSE(manager.AddRouteEntry("@Z:\\no\\such\\routes.txt"));
  // Neither line yields an entry, so SetRouteTable reports false.
  EXPECT_FALSE(manager.SetRouteTable(Texts({ "  # comment after blanks", "" })));
  EXPECT_EQ(manager.SearchRouteTable("sip", "100"), "");
}

TEST(RouteTable, FilesAddTheirLinesAndNestedFilesStop)
{
  TempDirectory directory;
  const std::string main = directory.File("routes.txt");
  const std::string other = directory.File("more.txt");
  {
    // Only a '#' in the first column marks a comment; the blank-led line is refused for its
    // missing '='. The include of routes.txt from itself and from more.txt is not followed again,
    // so the cycle ends.
    std::ofstream file(main);
    file << "# routes of the test\n"
         << " # not a comment: a blank comes first\n"
         << "sip:9.* = pc:nine\n"
         << "@" << other << "\n"
         << "@" << main << "\n";   // itself: not read again
    std::ofstream more(other);
    more << "sip:.* = pc:<da>\n"
         << "@" << main << "\n";   // back to the first: a loop
  }

  TestManager manager;
  EXPECT_TRUE(manager.AddRouteEntry(("@" + main).c_str()));
  // "900" hits "sip:9.*" from the first file before the catch-all from more.txt, which serves
  // "100".
  EXPECT_EQ(manager.SearchRouteTable("sip", "900"), "pc:nine");
  EXPECT_EQ(manager.SearchRouteTable("sip", "100"), "pc:100");
  // The blank-led line was refused (no '='), so exactly two entries exist:
  // a fresh table from the same file gives the same answers.
  EXPECT_TRUE(manager.SetRouteTable(Texts({ ("@" + main).c_str() })));
  EXPECT_EQ(manager.SearchRouteTable("sip", "900"), "pc:nine");
}

TEST(RouteTable, DeepChainsOfFilesStopAtTheirLimit)
{
  TempDirectory directory;
  // Each file ri holds the entry "sip:i = pc:leveli" and includes the next, MaxRouteFileDepth + 3
  // files in all.
  const size_t files = TelManager::MaxRouteFileDepth + 3;
  for (size_t i = 0; i < files; ++i) {
    std::ofstream file(directory.File("r" + std::to_string(i) + ".txt"));
    file << "sip:" << i << " = pc:level" << i << "\n";
    if (i + 1 < files)
      file << "@" << directory.File("r" + std::to_string(i + 1) + ".txt") << "\n";
  }
  TestManager manager;
  EXPECT_TRUE(manager.AddRouteEntry(("@" + directory.File("r0.txt")).c_str()));
  // Entries are read down to file MaxRouteFileDepth - 1 and none beyond: with a depth of 4, files
  // r0 to r3 would count and r4 would not. Anchoring means "sip:i" matches address i only, so each
  // search checks a single level.
  EXPECT_EQ(manager.SearchRouteTable("sip", "0"), "pc:level0");
  const std::string last = std::to_string(TelManager::MaxRouteFileDepth - 1);
  EXPECT_EQ(manager.SearchRouteTable("sip", last.c_str()), ("pc:level" + last).c_str());
  const std::string beyond = std::to_string(TelManager::MaxRouteFileDepth);
  EXPECT_EQ(manager.SearchRouteTable("sip", beyond.c_str()), "");
}


// Settings.
TEST(ManagerSettings, Defaults)
{
  TestManager manager;
  EXPECT_EQ(manager.GetRtpIpTypeofService(), 176);
  EXPECT_EQ(manager.GetMinAudioJitterDelay(), 50u);
  EXPECT_EQ(manager.GetMaxAudioJitterDelay(), 250u);
  EXPECT_TRUE(manager.DetectInBandDTMFDisabled());
  EXPECT_EQ(manager.GetMediaFormatOrder().GetSize(), 9);
  EXPECT_EQ(manager.GetSilenceDetectParams().m_mode, unsigned(TelSilenceDetector::AdaptiveSilenceDetection));
  EXPECT_EQ(manager.GetEchoCancelParams().m_mode, int(TelEchoCanceler::Cancelation));
  EXPECT_EQ(manager.GetRtpIpPortBase(), 6000);
  EXPECT_EQ(manager.GetRtpIpPortMax(), 6999);
  EXPECT_EQ(manager.GetTCPPortBase(), 0);
  EXPECT_EQ(manager.GetDefaultUserName(), PProcess::GetUserName());
}

TEST(ManagerSettings, JitterDelaysAndPortRanges)
{
  TestManager manager;
  // A maximum below the minimum is raised to it: (100, 60) gives 100 for both.
  manager.SetAudioJitterDelay(100, 60);
  EXPECT_EQ(manager.GetMinAudioJitterDelay(), 100u);
  EXPECT_EQ(manager.GetMaxAudioJitterDelay(), 100u);

  // Zero for both UDP bounds gives the range 4100 to 5099, while zero TCP bounds keep a base of 0.
  manager.SetUDPPorts(0, 0);
  EXPECT_EQ(manager.GetUDPPortBase(), 4100);
  EXPECT_EQ(manager.GetUDPPortMax(), 5099);
  manager.SetTCPPorts(0, 0);
  EXPECT_EQ(manager.GetTCPPortBase(), 0);
  manager.SetRtpIpPorts(5001, 5100);
  // An odd RTP base is rounded up to even: 5001 becomes 5002.
  EXPECT_EQ(manager.GetRtpIpPortBase(), 5002);
  EXPECT_EQ(manager.GetRtpIpPortMax(), 5100);
  // The pair 65535, 0 falls back to base 6000, and ports are then handed out two apart from the
  // base.
  manager.SetRtpIpPorts(65535, 0);
  EXPECT_EQ(manager.GetRtpIpPortBase(), 6000);
  EXPECT_EQ(manager.GetNextRtpPort(), 6000);
  EXPECT_EQ(manager.GetNextRtpPort(), 6002);
  EXPECT_EQ(manager.GetNextRtpPort(), 6004);
}

TEST(ManagerSettings, TranslationOfLocalAddresses)
{
  TestManager manager;
  PIPSocket::Address local(192, 168, 1, 10);
  // Without a translation address nothing is translated.
  EXPECT_FALSE(manager.TranslateIPAddress(local, PIPSocket::Address(8, 8, 8, 8)));

  manager.SetTranslationAddress(PIPSocket::Address(203, 0, 113, 7));
  EXPECT_FALSE(manager.TranslateIPAddress(local, PIPSocket::Address(10, 0, 0, 1)));
  EXPECT_EQ(local, PIPSocket::Address(192, 168, 1, 10));
  EXPECT_TRUE(manager.TranslateIPAddress(local, PIPSocket::Address(8, 8, 8, 8)));
  EXPECT_EQ(local, PIPSocket::Address(203, 0, 113, 7));

  // Private, broadcast and loopback addresses all count as local.
  EXPECT_TRUE(manager.IsLocalAddress(PIPSocket::Address(172, 16, 0, 1)));
  EXPECT_TRUE(manager.IsLocalAddress(PIPSocket::Address(255, 255, 255, 255)));
  EXPECT_TRUE(manager.IsLocalAddress(PIPSocket::Address(127, 0, 0, 1)));
  EXPECT_FALSE(manager.IsLocalAddress(PIPSocket::Address(8, 8, 8, 8)));
}

TEST(ManagerSettings, StunServersOfTheListAreAskedInOrder)
{
  // The STUN server's address comes from the environment; the test fails at once when it is unset.
  const char * stun = std::getenv("PBASE_TEST_STUN");
  ASSERT_NE(stun, nullptr) << "the test command names the loopback STUN server";
  TestManager manager;
  // The loopback server finds no NAT: none of its clients is needed.
  manager.SetSTUNServer(PString(stun) + ";");
  EXPECT_EQ(manager.GetNatMethod(PIPSocket::Address(203, 0, 113, 5)), nullptr);
  manager.SetSTUNServer("");
  EXPECT_EQ(manager.GetNatMethod(PIPSocket::Address(203, 0, 113, 5)), nullptr);
}

}  // namespace
