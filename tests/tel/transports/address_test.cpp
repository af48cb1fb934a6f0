#include "tel/transports/TransportAddress.h"

#include "tel/transports/ip/InternalIPTransport.h"
#include "tel/transports/tcp/ListenerTCP.h"
#include "tel/transports/tcp/TransportTCP.h"
#include "tel/transports/transport_test_support.h"
#include "tel/transports/udp/ListenerUDP.h"
#include "tel/transports/udp/TransportUDP.h"

#include "pbase/core/factory.h"
#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace transport_test;

namespace {

typedef TelTransportAddress TA;

// One case: the input text, the default port and prefix given to the constructor, the completed
// text expected, and whether a worker is found.
struct Completion
{
  const char * text;
  WORD defaultPort;
  const char * defaultPrefix;
  const char * result;
  bool hasWorker;
};

TEST(TransportAddressTest, CompletesTextAndFindsWorkerByPrefix)
{
  // A port is added only when a worker exists and the text has none. A plain host gets the default
  // prefix, or tcp$ without one, and a prefix lacking '$' gets one. An empty text becomes tcp$*
  // whatever the default prefix, and prefix case is kept yet still finds the worker.
  const Completion cases[] = {
    { "10.0.0.7", 5060, "udp$", "udp$10.0.0.7:5060", true },
    { "10.0.0.7", 0, nullptr, "tcp$10.0.0.7", true },
    { "udp$*", 5060, nullptr, "udp$*:5060", true },
    { "udp$10.0.0.7:5070", 5060, nullptr, "udp$10.0.0.7:5070", true },
    { "", 5060, "udp$", "tcp$*:5060", true },
    { "", 0, "udp$", "tcp$*", true },
    { "abc$10.0.0.7", 5060, nullptr, "abc$10.0.0.7", false },
    { "10.0.0.7", 5060, "udp", "udp$10.0.0.7:5060", true },
    { "10.0.0.7", 5060, "abc", "abc$10.0.0.7", false },
    { "UDP$10.0.0.7", 5060, nullptr, "UDP$10.0.0.7:5060", true },
    { "ip$10.0.0.7", 5060, nullptr, "ip$10.0.0.7:5060", true },
    { "tcp$[10.0.0.7]", 5061, nullptr, "tcp$[10.0.0.7]:5061", true },
    { "udp$10.0.0.7:5070+", 5060, nullptr, "udp$10.0.0.7:5070+", true },
    { "$", 5060, nullptr, "$", false },
    { "udp$", 5060, nullptr, "udp$:5060", true },
  };
  for (const Completion & c : cases) {
    const TA address(c.text, c.defaultPort, c.defaultPrefix);
    EXPECT_EQ(c.result, address) << '"' << c.text << "\" " << c.defaultPort;
    EXPECT_EQ(c.hasWorker, address.GetInternalTransport() != nullptr) << c.text;
  }

  // Every form takes the same path.
  EXPECT_EQ("udp$127.0.0.1:5060", TA(Loopback(), 5060, "udp$"));
  EXPECT_EQ("udp$127.0.0.1:5060", TA(PString("127.0.0.1"), 5060, "udp$"));
  EXPECT_EQ("", TA());
  EXPECT_EQ(nullptr, TA().GetInternalTransport());
}

TEST(TransportAddressTest, CopiesShareTheWorkerOfTheirPrefix)
{
  const TA tcp("tcp$10.0.0.7:1"), ip("ip$10.0.0.7:1"), udp("udp$10.0.0.7:1");
  const TA copy = udp;
  TA assigned;
  assigned = tcp;
  // Copies and assignments keep the worker of their prefix, and any address with that prefix finds
  // the same worker.
  EXPECT_EQ(udp.GetInternalTransport(), copy.GetInternalTransport());
  EXPECT_EQ(tcp.GetInternalTransport(), assigned.GetInternalTransport());
  EXPECT_EQ(tcp.GetInternalTransport(), TA("tcp$*").GetInternalTransport());
  // One worker per key, "ip$" its own instance of the TCP worker.
  EXPECT_NE(tcp.GetInternalTransport(), ip.GetInternalTransport());
  EXPECT_NE(tcp.GetInternalTransport(), udp.GetInternalTransport());
  EXPECT_STREQ(tcp.GetInternalTransport()->GetClassName(), ip.GetInternalTransport()->GetClassName());

  // Three keys are registered with the factory.
  const PFactory<TelInternalTransport, PString>::KeyList_T keys =
    PFactory<TelInternalTransport, PString>::GetKeyList();
  EXPECT_EQ(3u, keys.size());
}

struct Parse
{
  const char * text;
  WORD defaultPort;
  bool ok;
  const char * ip;
  WORD port;
};

TEST(TransportAddressTest, ParsesHostAndPort)
{
  const Parse cases[] = {
    { "udp$10.0.0.7:5070", 0, true, "10.0.0.7", 5070 },
    { "udp$10.0.0.7", 5060, true, "10.0.0.7", 5060 },
    { "udp$10.0.0.7", 0, false, nullptr, 0 },
    { "udp$*:5060", 0, true, "0.0.0.0", 5060 },
    { "udp$0.0.0.0:5060", 0, true, "0.0.0.0", 5060 },
    { "udp$10.0.0.7:*", 5060, true, "10.0.0.7", 0 },
    { "tcp$[10.0.0.7]:5061", 0, true, "10.0.0.7", 5061 },
    { "tcp$10.0.0.7:5061+", 0, true, "10.0.0.7", 5061 },
    { "tcp$10.0.0.7+", 5060, true, "10.0.0.7", 5060 },
    { "udp$phone.test:5062", 0, true, "127.0.0.9", 5062 },
    { "udp$nowhere.test:5062", 0, false, nullptr, 0 },
    { "udp$:5060", 0, false, nullptr, 0 },
    { "udp$10.0.0.7:99999", 5060, false, nullptr, 0 },
    // Service names are looked up for the prefix's protocol, "ip" as "tcp".
    { "ip$10.0.0.7:telnet", 0, true, "10.0.0.7", 23 },
    { "tcp$10.0.0.7:telnet", 0, true, "10.0.0.7", 23 },
    { "udp$10.0.0.7:telnet", 0, false, nullptr, 0 },
    { "udp$10.0.0.7:tftp", 0, true, "10.0.0.7", 69 },
    { "ip$10.0.0.7:tftp", 0, false, nullptr, 0 },
    // Texts that are no addresses fail without harm.
    { "udp$", 5060, false, nullptr, 0 },
    { "udp$+", 5060, false, nullptr, 0 },
    { "udp$:", 5060, false, nullptr, 0 },
    { "udp$[10.0.0.7", 5060, false, nullptr, 0 },
    { "udp$]:5060", 5060, false, nullptr, 0 },
  };
  for (const Parse & c : cases) {
    const TA address(c.text);
    Address ip;
    WORD port = c.defaultPort;
    // ASSERT stops at the first wrong outcome, since ip and port mean nothing after a failed
    // parse.
    ASSERT_EQ(c.ok, address.GetIpAndPort(ip, port)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.ip, ip.AsString()) << c.text;
      EXPECT_EQ(c.port, port) << c.text;
    }
  }
}

TEST(TransportAddressTest, ParseFailuresAreTraced)
{
  // Each kind of failure is traced at level 2: no port, no host, and a host that does not resolve.
  TraceCapture trace(2);
  Address ip;
  WORD port = 0;
  EXPECT_FALSE(TA("udp$10.0.0.7").GetIpAndPort(ip, port));
  EXPECT_FALSE(TA("udp$:5060").GetIpAndPort(ip, port));
  EXPECT_FALSE(TA("udp$nowhere.test:5060").GetIpAndPort(ip, port));
  const std::string text = trace.Text();
  EXPECT_NE(std::string::npos, text.find("Tel\tIllegal IP transport port/service: \"udp$10.0.0.7\""));
  EXPECT_NE(std::string::npos, text.find("Tel\tIllegal IP transport address: \"udp$:5060\""));
  EXPECT_NE(std::string::npos, text.find("Tel\tCould not find host : \"nowhere.test\""));
}

TEST(TransportAddressTest, IpAddressParsesWithoutPort)
{
  Address ip;
  // GetIpAddress needs no port and ignores one that is there.
  EXPECT_TRUE(TA("udp$10.0.0.7").GetIpAddress(ip));
  EXPECT_EQ("10.0.0.7", ip.AsString());
  EXPECT_TRUE(TA("udp$10.0.0.8:5060").GetIpAddress(ip));
  EXPECT_EQ("10.0.0.8", ip.AsString());

  // Without a worker nothing parses.
  WORD port = 5060;
  // An unknown prefix, or the empty address, has no worker and fails both calls.
  EXPECT_FALSE(TA("abc$10.0.0.7:5060").GetIpAddress(ip));
  EXPECT_FALSE(TA("abc$10.0.0.7:5060").GetIpAndPort(ip, port));
  EXPECT_FALSE(TA().GetIpAddress(ip));
}

TEST(TransportAddressTest, SplitsAtTheColonAfterTheLastBracket)
{
  struct Split { const char * text; bool ok; const char * host; const char * service; };
  // The text splits at the colon after the last ']', so colons inside brackets stay with the host,
  // and a trailing '+' is dropped. Without a port the service keeps the caller's value. Without a
  // '$' the split fails and the host stays empty.
  const Split cases[] = {
    { "udp$10.0.0.7:5060", true, "10.0.0.7", "5060" },
    { "udp$10.0.0.7", true, "10.0.0.7", "kept" },
    { "tcp$[fe80::1]:5061", true, "[fe80::1]", "5061" },
    { "tcp$[fe80::1]", true, "[fe80::1]", "kept" },
    { "tcp$host:5061+", true, "host", "5061" },
    { "tcp$host+", true, "host", "kept" },
    { "udp$:5060", true, "", "5060" },
    { "10.0.0.7:5060", false, "", "kept" },
  };
  for (const Split & c : cases) {
    PString host, service = "kept";
    ASSERT_EQ(c.ok, TelInternalIPTransport::SplitHostAndService(c.text, host, service)) << c.text;
    EXPECT_EQ(c.host, host) << c.text;
    EXPECT_EQ(c.service, service) << c.text;
  }
}

TEST(TransportAddressTest, HostNameIsTheResolvedAddressOrTheHostAsWritten)
{
  // A resolvable name gives its address and one that does not resolve is returned as written.
  // Brackets are dropped, '*' stays, and with no worker the result is empty.
  EXPECT_EQ("127.0.0.9", TA("udp$phone.test:5060").GetHostName());
  EXPECT_EQ("nowhere.test", TA("udp$nowhere.test:5060").GetHostName());
  EXPECT_EQ("10.0.0.7", TA("udp$[10.0.0.7]:5060").GetHostName());
  EXPECT_EQ("*", TA("udp$*:5060").GetHostName());
  EXPECT_EQ("", TA("abc$10.0.0.7").GetHostName());
}

TEST(TransportAddressTest, ProtoPrefix)
{
  struct Case { const char * text; const char * prefixIn; const char * prefixOut; };
  const Case cases[] = {
    { "udp$10.0.0.7:5060", "tcp$", "udp$" },
    { "abc$10.0.0.7", "", "abc$" },
  };
  for (const Case & c : cases) {
    // The caller's prefix is replaced by the text's own, up to and including '$', even for an
    // unknown prefix.
    PString prefix = c.prefixIn;
    EXPECT_TRUE(TA(c.text).GetProtoPrefix(prefix));
    EXPECT_EQ(c.prefixOut, prefix) << c.text;
  }

  // An empty address leaves the caller's prefix alone.
  PString prefix = "sctp";
  EXPECT_TRUE(TA().GetProtoPrefix(prefix));
  EXPECT_EQ("sctp", prefix);
}

// A completed address always has "$": GetProtoPrefix's own defaults only
// show on a text that did not go through completion.
class RawAddress : public TA
{
  public:
    // Assigns the text straight to the string base, skipping the completion that TA's constructors
    // do.
    explicit RawAddress(const char * text) { PString::operator=(text); }
};

TEST(TransportAddressTest, ProtoPrefixOfATextWithoutDollar)
{
  PString prefix;
  // Without '$' the caller's prefix is used, gaining a '$' if it lacks one, and an empty prefix
  // becomes tcp$.
  EXPECT_TRUE(RawAddress("10.0.0.7").GetProtoPrefix(prefix));
  EXPECT_EQ("tcp$", prefix);
  prefix = "udp";
  EXPECT_TRUE(RawAddress("10.0.0.7").GetProtoPrefix(prefix));
  EXPECT_EQ("udp$", prefix);
  prefix = "udp$";
  EXPECT_TRUE(RawAddress("10.0.0.7").GetProtoPrefix(prefix));
  EXPECT_EQ("udp$", prefix);
}


// The workers' choices of class, interface and port.
class TransportWorkerTest : public ::testing::Test
{
  protected:
    // True when object is a T or derives from it.
    template <class T>
    static bool Is(const PObject * object) { return dynamic_cast<const T *>(object) != nullptr; }

    TestManager manager;
};

TEST_F(TransportWorkerTest, ListenerClassFollowsThePrefixOnly)
{
  struct Case { const char * text; TA::BindingOption option; bool udp; const char * local; };
  const Case cases[] = {
    { "udp$127.0.0.1:5999", TA::BindInterfaceAndPort, true, "udp$127.0.0.1:5999" },
    { "udp$127.0.0.1:5999", TA::BindAsStream, true, "udp$127.0.0.1:5999" },
    { "tcp$127.0.0.1:5999", TA::BindAsDatagram, false, "tcp$127.0.0.1:5999" },
    { "ip$127.0.0.1:5999", TA::BindInterfaceAndPort, false, "tcp$127.0.0.1:5999" },
    { "udp$127.0.0.1:5999", TA::BindInterfaceOnly, true, "udp$127.0.0.1:0" },
    { "udp$127.0.0.1:5999", TA::BindInterfaceAny, true, "udp$*:0" },
  };
  for (const Case & c : cases) {
    // The listener's class depends on the prefix alone, with ip$ giving TCP and a tcp$ local
    // address, whatever BindAsStream or BindAsDatagram ask. BindInterfaceOnly drops the port, and
    // BindInterfaceAny drops the interface too.
    std::unique_ptr<TelListener> listener(TA(c.text).CreateListener(manager, c.option));
    ASSERT_NE(nullptr, listener) << c.text;
    EXPECT_EQ(c.udp, Is<TelListenerUDP>(listener.get())) << c.text << ' ' << c.option;
    EXPECT_EQ(c.udp, !Is<TelListenerTCP>(listener.get())) << c.text << ' ' << c.option;
    EXPECT_EQ(c.local, listener->GetLocalAddress()) << c.text << ' ' << c.option;
  }
}

TEST_F(TransportWorkerTest, AlternativeOptionSwapsTheTransportClass)
{
  struct Case { const char * text; TA::BindingOption option; bool udp; };
  const Case cases[] = {
    { "udp$127.0.0.1:5999", TA::BindInterfaceOnly, true },
    { "udp$127.0.0.1:5999", TA::BindAsStream, false },
    { "udp$127.0.0.1:5999", TA::BindAsDatagram, true },
    { "tcp$127.0.0.1:5999", TA::BindInterfaceOnly, false },
    { "tcp$127.0.0.1:5999", TA::BindAsDatagram, true },
    { "tcp$127.0.0.1:5999", TA::BindAsStream, false },
    { "ip$127.0.0.1:5999", TA::BindInterfaceAndPort, false },
    { "ip$127.0.0.1:5999", TA::BindAsDatagram, true },
  };
  for (const Case & c : cases) {
    // For transports, BindAsStream always gives TCP and BindAsDatagram UDP, while the other
    // options follow the prefix, with ip$ as TCP.
    std::unique_ptr<TelTransport> transport(TA(c.text).CreateTransport(manager, c.option));
    ASSERT_NE(nullptr, transport) << c.text;
    EXPECT_EQ(c.udp, Is<TelTransportUDP>(transport.get())) << c.text << ' ' << c.option;
    EXPECT_EQ(c.udp, !Is<TelTransportTCP>(transport.get())) << c.text << ' ' << c.option;
  }
}

TEST_F(TransportWorkerTest, NewTransportNeverTakesTheTextsPort)
{
  // The TCP transport takes only the interface and is not yet open.
  std::unique_ptr<TelTransport> tcp(TA("tcp$127.0.0.1:5999").CreateTransport(manager, TA::BindInterfaceAndPort));
  ASSERT_NE(nullptr, tcp);
  EXPECT_EQ("tcp$127.0.0.1", tcp->GetLocalAddress());
  EXPECT_FALSE(tcp->IsOpen());

  // A UDP transport binds at once, to a port the system picks.
  std::unique_ptr<TelTransport> udp(TA("udp$127.0.0.1:5999").CreateTransport(manager, TA::BindInterfaceAndPort));
  ASSERT_NE(nullptr, udp);
  Address ip;
  WORD port = 0;
  // Its local address is loopback with a port other than 0 and 5999.
  ASSERT_TRUE(udp->GetLocalAddress().GetIpAndPort(ip, port));
  EXPECT_EQ(Loopback(), ip);
  EXPECT_NE(0, port);
  EXPECT_NE(5999, port);
}

TEST_F(TransportWorkerTest, BindingOptionsChooseInterfaceAndPort)
{
  // The udp$ worker computes the binding for every case, tcp$ texts included.
  const TelInternalIPTransport * worker = dynamic_cast<const TelInternalIPTransport *>(
    TA("udp$*").GetInternalTransport());
  ASSERT_NE(nullptr, worker);
  struct Case { const char * text; TA::BindingOption option; WORD defaultPort; bool ok; const char * ip; WORD port; bool reuse; };
  const Case cases[] = {
    { "udp$10.0.0.7:5070", TA::BindInterfaceAny, 0, true, "0.0.0.0", 0, false },
    { "udp$nowhere.test:5070", TA::BindInterfaceAny, 0, true, "0.0.0.0", 0, false },
    { "udp$10.0.0.7:5070", TA::BindInterfaceOnly, 0, true, "10.0.0.7", 0, false },
    { "udp$10.0.0.7", TA::BindInterfaceOnly, 0, true, "10.0.0.7", 0, false },
    { "udp$10.0.0.7:5070", TA::BindInterfaceAndPort, 5060, true, "10.0.0.7", 5070, false },
    { "udp$10.0.0.7", TA::BindInterfaceAndPort, 5060, true, "10.0.0.7", 5060, false },
    { "udp$10.0.0.7", TA::BindInterfaceAndPort, 0, false, nullptr, 0, false },
    { "udp$10.0.0.7", TA::BindAsStream, 5060, true, "10.0.0.7", 5060, false },
    { "tcp$10.0.0.7:5070+", TA::BindAsDatagram, 0, true, "10.0.0.7", 5070, true },
    { "tcp$10.0.0.7:5070+", TA::BindInterfaceAny, 0, true, "0.0.0.0", 0, true },
    { "udp$nowhere.test:5070", TA::BindInterfaceAndPort, 0, false, nullptr, 0, false },
  };
  for (const Case & c : cases) {
    // Each case sets the manager's default port, used when the text has none and the option keeps
    // a port.
    manager.SetDefaultPort(c.defaultPort);
    Address ip;
    // Port and reuse start at values the call must overwrite: port 1, and reuse the opposite of
    // the expected flag.
    WORD port = 1;
    bool reuse = !c.reuse;
    ASSERT_EQ(c.ok, worker->GetAdjustedIpAndPort(TA(c.text), manager, c.option, ip, port, reuse)) << c.text;
    EXPECT_EQ(c.reuse, reuse) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.ip, ip.AsString()) << c.text << ' ' << c.option;
      EXPECT_EQ(c.port, port) << c.text << ' ' << c.option;
    }
  }
}

TEST_F(TransportWorkerTest, UnparsableAddressesMakeNothing)
{
  for (const char * text : { "udp$nowhere.test:5060", "udp$127.0.0.1", "tcp$:5060", "abc$127.0.0.1:5060" }) {
    // An unresolved host, a missing port before any default is set, an empty host and an unknown
    // prefix each yield neither a listener nor a transport.
    const TA address(text);
    EXPECT_EQ(nullptr, address.CreateListener(manager, TA::BindInterfaceAndPort)) << text;
    EXPECT_EQ(nullptr, address.CreateTransport(manager, TA::BindInterfaceAndPort)) << text;
  }

  // The manager's default port stands in for a missing one.
  manager.SetDefaultPort(5999);
  std::unique_ptr<TelListener> listener(TA("udp$127.0.0.1").CreateListener(manager, TA::BindInterfaceAndPort));
  ASSERT_NE(nullptr, listener);
  EXPECT_EQ("udp$127.0.0.1:5999", listener->GetLocalAddress());
}

} // namespace
