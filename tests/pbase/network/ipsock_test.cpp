/*
 * Tests the IPv4 address type, the host-name caches built on it, and a few socket address queries
 * over loopback. The address tests build values from text, bytes, in_addr and DWORD, then check
 * validity, printing and ordering against the socket library. The host-cache tests install
 * FakeResolver through PIPCacheServices::Install, so every lookup and every timestamp comes from
 * its tables and its movable clock. Its counters show when a cache asked again. The caches outlive
 * each test, so the fixture moves the clock a further day forward for every test and restores the
 * previous services afterwards.
 */
#include "pbase/network/sockets/ipsock.h"

#include "pbase/network/socket_test_support.h"

#include "pbase/core/string/sstream.h"
#include "pbase/network/sockets/win32/interfacetable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace socket_test;

namespace {

typedef PIPSocket::Address Address;

// --- Addresses

struct ParseCase
{
  const char * text;
  bool valid;
  BYTE bytes[4];
  const char * printed;
};

TEST(IPAddress, ParsesAndPrintsDottedText)
{
  const ParseCase cases[] = {
    { "10.0.0.1", true, { 10, 0, 0, 1 }, "10.0.0.1" },
    { "192.168.254.3", true, { 192, 168, 254, 3 }, "192.168.254.3" },
    { "127.0.0.1", true, { 127, 0, 0, 1 }, "127.0.0.1" },
    { "1.2.3", true, { 1, 2, 0, 3 }, "1.2.0.3" },         // inet_addr's short form
    { "255.255.255.255", false, { 255, 255, 255, 255 }, "0.0.0.0" },  // INADDR_NONE
    { "0.0.0.0", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "1.2.3.256", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "host.example", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "[10.0.0.1]", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { " 10.0.0.1", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "10.0.0.1%", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    // inet_addr's other forms: octal parts, one number; hexadecimal is no
    // address text.
    { "010.0.0.1", true, { 8, 0, 0, 1 }, "8.0.0.1" },
    { "1.2.3.0255", true, { 1, 2, 3, 173 }, "1.2.3.173" },
    { "167772161", true, { 10, 0, 0, 1 }, "10.0.0.1" },
    { "0x0a.0.0.1", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "1.2.3.4.", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "1.2.3.4.5", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "1..3.4", false, { 0, 0, 0, 0 }, "0.0.0.0" },
    { "0.0.0.1", true, { 0, 0, 0, 1 }, "0.0.0.1" },
    { "249.250.251.254", true, { 249, 250, 251, 254 }, "249.250.251.254" },
  };
  for (const ParseCase & c : cases) {
    const Address addr{ PString(c.text) };
    EXPECT_EQ(c.valid, addr.IsValid()) << c.text;
    EXPECT_EQ(c.printed, addr.AsString()) << c.text;
    if (c.valid) {
      // Only valid rows are compared byte by byte, because every failed parse collapses to the
      // unset address.
      EXPECT_EQ(Address(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]), addr) << c.text;
      EXPECT_EQ(c.bytes[0], addr.Byte1()) << c.text;
      EXPECT_EQ(c.bytes[1], addr.Byte2()) << c.text;
    }

    // FromString must agree with the constructor: same success flag, and on failure an output
    // equal to the failed constructed address.
    Address viaStatic;
    EXPECT_EQ(c.valid, Address::FromString(c.text, viaStatic)) << c.text;
    EXPECT_EQ(addr, viaStatic) << c.text;
  }
}

TEST(IPAddress, StreamsAndConvertsToItsDottedText)
{
  const Address addr(172, 16, 5, 4);
  PStringStream text;
  // The cast sends the address through the PObject stream operator, which must print the same
  // dotted text as the direct one.
  text << addr << '|' << static_cast<const PObject &>(addr);
  EXPECT_EQ("172.16.5.4|172.16.5.4", text);
  EXPECT_EQ("172.16.5.4", PString(addr));
}

TEST(IPAddress, InterfaceNameOrItsFirstCharactersGiveItsAddress)
{
  // The expected values are read from whatever interfaces the machine reports, never fixed.
  PIPSocket::InterfaceTable table;
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(table, false, true));
  for (PINDEX i = 0; i < table.GetSize(); ++i) {
    const PString name = table[i].GetName();
    // The first interface whose name begins with the text wins.
    PIPSocket::Address expected;
    // The loop stops at the first interface whose name starts with the same character as interface
    // i, which may be an earlier one than i itself.
    for (PINDEX j = 0; j < table.GetSize() && !expected.IsValid(); ++j) {
      if (table[j].GetName().Left(1) == name.Left(1))
        expected = table[j].GetAddress();
    }
    // "%" plus a full name selects that interface's address. In the next check, text before the
    // "%" is ignored and a one-character prefix selects the first match computed above.
    EXPECT_EQ(table[i].GetAddress(), Address("%" + name)) << name;
    EXPECT_EQ(expected, Address("ignored%" + name.Left(1))) << name;
  }
}

TEST(IPAddress, UnknownInterfaceNameGivesNoAddress)
{
  // A name after "%" that matches no interface leaves the address invalid, even when a dotted
  // address comes before it.
  EXPECT_FALSE(Address(PString("%no-such-interface")).IsValid());
  EXPECT_FALSE(Address(PString("10.0.0.1%no-such-interface")).IsValid());
}

TEST(IPAddress, AnyAddressAndAddressNeverSetBehaveAlike)
{
  const Address cases[] = { Address(), Address(static_cast<DWORD>(0)), Address(PString("0.0.0.0")),
                            PIPSocket::GetDefaultIpAny(), Address(3, reinterpret_cast<const BYTE *>("abc")) };
  for (const Address & addr : cases) {
    EXPECT_FALSE(addr.IsValid()) << addr;
    EXPECT_TRUE(addr.IsAny()) << addr;
    EXPECT_TRUE(addr == 0) << addr;
    EXPECT_EQ(0u, addr.GetValue());
    EXPECT_EQ(0u, static_cast<in_addr>(addr).s_addr);
  }
  // An in_addr of 0 is set (version 4) but still not valid.
  in_addr zero;
  zero.s_addr = 0;
  // This differs from the DWORD 0 assignment below, which leaves version 0.
  EXPECT_EQ(4u, Address(zero).GetVersion());
  EXPECT_FALSE(Address(zero).IsValid());
}

TEST(IPAddress, TextIsTheSocketLibrarysAndReadsBack)
{
  const BYTE values[] = { 0, 1, 9, 10, 99, 100, 109, 199, 200, 255 };
  for (BYTE a : values) {
    for (BYTE b : values) {
      const Address addr(a, b, static_cast<BYTE>(255 - a), static_cast<BYTE>(b ^ 0x5a));
      const in_addr raw = addr;
      // AsString must match inet_ntoa's text exactly.
      EXPECT_EQ(inet_ntoa(raw), addr.AsString());
      Address back;
      // The text must read back. For any address that reports invalid, FromString must fail and
      // leave the unset address.
      EXPECT_EQ(addr.IsValid(), Address::FromString(addr.AsString(), back)) << addr;
      EXPECT_EQ(addr.IsValid() ? addr : Address(), back) << addr;
    }
  }
}

TEST(IPAddress, BuildsFromBytesValuesAndInAddr)
{
  const BYTE bytes[4] = { 192, 0, 2, 7 };
  // A length of 4 with four bytes makes a version-4 address.
  const Address fromBytes(4, bytes);
  EXPECT_EQ("192.0.2.7", fromBytes.AsString());
  EXPECT_EQ(4u, fromBytes.GetVersion());

  in_addr raw;
  // The DWORD constructor and the DWORD comparison take the value as stored in s_addr, that is, in
  // inet_addr's byte order.
  raw.s_addr = inet_addr("192.0.2.7");
  EXPECT_EQ(fromBytes, Address(raw));
  EXPECT_TRUE(fromBytes == raw);
  EXPECT_EQ(fromBytes, Address(static_cast<DWORD>(raw.s_addr)));
  EXPECT_TRUE(fromBytes == static_cast<DWORD>(raw.s_addr));

  Address assigned;
  assigned = raw;
  EXPECT_EQ(fromBytes, assigned);
  assigned = static_cast<DWORD>(0);
  EXPECT_EQ(0u, assigned.GetVersion());

  // The hash is the stored s_addr value itself.
  EXPECT_EQ(static_cast<PINDEX>(raw.s_addr), fromBytes.HashValue());
  // Clone returns a new PObject, owned here and compared through the base type.
  std::unique_ptr<PObject> clone(fromBytes.Clone());
  EXPECT_EQ(fromBytes, *clone);
}

TEST(IPAddress, Classification)
{
  const struct { const char * text; bool loopback, rfc1918; } cases[] = {
    { "127.0.0.1", true, false },
    { "127.0.0.2", false, false },
    { "10.255.0.1", false, true },
    { "172.15.255.255", false, false },
    { "172.16.0.0", false, true },
    { "172.31.255.255", false, true },
    { "172.32.0.1", false, false },
    { "192.168.0.1", false, true },
    { "192.169.0.1", false, false },
    { "8.8.8.8", false, false },
  };
  for (const auto & c : cases) {
    const Address addr{ PString(c.text) };
    EXPECT_EQ(c.loopback, addr.IsLoopback()) << c.text;
    EXPECT_EQ(c.rfc1918, addr.IsRFC1918()) << c.text;
    EXPECT_FALSE(addr.IsBroadcast()) << c.text;
  }
  EXPECT_TRUE(PIPSocket::Address::GetBroadcast().IsBroadcast());
  EXPECT_TRUE(PIPSocket::Address::GetBroadcast().IsValid());
  EXPECT_EQ("255.255.255.255", PIPSocket::Address::GetBroadcast().AsString());
}

TEST(IPAddress, OrdersByVersionThenByTheValueAsStored)
{
  // The value is read as a little-endian integer: the last byte weighs most.
  EXPECT_EQ(GreaterThan, Address(1, 0, 0, 2).Compare(Address(2, 0, 0, 1)));
  // Worked case: the last bytes, 1 against 2, decide, even though the first bytes are 9 against 1.
  EXPECT_EQ(LessThan, Address(9, 9, 9, 1).Compare(Address(1, 1, 1, 2)));
  EXPECT_EQ(EqualTo, Address(10, 0, 0, 1).Compare(Address(PString("10.0.0.1"))));
  // The unset address (version 0) sorts before every version-4 address, even 0.0.0.1.
  EXPECT_EQ(LessThan, Address().Compare(Address(0, 0, 0, 1)));
}


// --- Host names through the caches, with a resolver and clock of the test's own

// Answers names and addresses from tables and counts its calls; its clock
// only moves when told to.
class FakeResolver : public PIPCacheServices
{
  public:
    // One table row: the canonical name, the aliases, and the dotted addresses to answer with.
    struct Host
    {
      std::string name;
      std::vector<std::string> aliases;
      std::vector<std::string> addresses;
    };

    // The caches read time only through Now, so only Advance moves their clock.
    PTime Now() const override { return now; }

    // The key is lower-cased, so byName keys must be lower case. Every call is counted, found or
    // not.
    const hostent * GetHostByName(const char * name, int & error) const override
    {
      ++byNameCalls;
      return Answer(byName.find(PCaselessString(name).ToLower().operator const char *()), byName, error);
    }

    const hostent * GetHostByAddr(const Address & addr, int & error) const override
    {
      ++byAddrCalls;
      // The address is looked up by its dotted text.
      return Answer(byAddr.find(addr.AsString().operator const char *()), byAddr, error);
    }

    void Advance(PInt64 milliseconds) { now = now + PTimeInterval(milliseconds); }

    // Far ahead of the system clock, so entries it stamped count as aged.
    PTime now = PTime() + PTimeInterval(0, 0, 0, 0, 7300);
    std::map<std::string, Host> byName;  // lower-case names
    std::map<std::string, Host> byAddr;  // dotted texts
    // This is the error reported for anything missing from a table.
    int failure = WSAHOST_NOT_FOUND;
    // The counters are mutable so that the const overrides can count.
    mutable int byNameCalls = 0;
    mutable int byAddrCalls = 0;

  private:
    // Builds the hostent in members reused on every call, so the returned pointer and its lists
    // stay good only until the next lookup. Name and alias pointers point into the Host strings
    // held in the table, so those must not change meanwhile. Both lists end with a null pointer,
    // as hostent requires.
    const hostent * Answer(std::map<std::string, Host>::const_iterator found,
                           const std::map<std::string, Host> & table, int & error) const
    {
      if (found == table.end()) {
        error = failure;
        return nullptr;
      }
      error = 0;
      const Host & host = found->second;
      storage.clear();
      aliasPointers.clear();
      addressPointers.clear();
      for (const std::string & alias : host.aliases)
        aliasPointers.push_back(const_cast<char *>(alias.c_str()));
      aliasPointers.push_back(nullptr);
      // Storage is sized before any pointer into it is taken. Growing it afterwards could move the
      // elements and leave addressPointers pointing at freed memory.
      storage.resize(host.addresses.size());
      for (size_t i = 0; i < host.addresses.size(); ++i) {
        storage[i].s_addr = inet_addr(host.addresses[i].c_str());
        addressPointers.push_back(reinterpret_cast<char *>(&storage[i]));
      }
      addressPointers.push_back(nullptr);
      answer.h_name = const_cast<char *>(host.name.c_str());
      answer.h_aliases = aliasPointers.data();
      answer.h_addrtype = AF_INET;
      answer.h_length = 4;
      answer.h_addr_list = addressPointers.data();
      return &answer;
    }

    mutable hostent answer;
    mutable std::vector<in_addr> storage;
    mutable std::vector<char *> aliasPointers;
    mutable std::vector<char *> addressPointers;
};

class HostCacheTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      // Each test starts a day after the last one: earlier entries have aged.
      static PInt64 day = 0;
      // day is shared by all fixture tests while each gets a fresh resolver. Test n starts n days
      // ahead, for example the third test starts 3 days ahead, so its clock is later than that of
      // every earlier test, and entries those tests left in the shared caches have aged.
      resolver.Advance(++day * 86400000LL);
      // Install returns the services it replaced, which TearDown puts back.
      previous = PIPCacheServices::Install(&resolver);
    }

    void TearDown() override { PIPCacheServices::Install(previous); }

    FakeResolver resolver;
    PIPCacheServices * previous = nullptr;
};

// Bracketed and dotted forms parse directly, and the empty name fails, all without a resolver
// call.
TEST_F(HostCacheTest, BracketedAndDottedHostsNeedNoResolver)
{
  Address addr;
  EXPECT_TRUE(PIPSocket::GetHostAddress("[192.168.1.1]", addr));
  EXPECT_EQ("192.168.1.1", addr.AsString());
  EXPECT_TRUE(PIPSocket::GetHostAddress("10.1.2.3", addr));
  EXPECT_EQ("10.1.2.3", addr.AsString());
  EXPECT_FALSE(PIPSocket::GetHostAddress("", addr));
  EXPECT_EQ(0, resolver.byNameCalls);
}

TEST_F(HostCacheTest, NamesThatCannotBeHostNamesAreNeverResolved)
{
  // Each name fails the host-name syntax check: a trailing or leading hyphen, a leading digit, an
  // underscore, a space, or an unclosed bracket.
  for (const char * name : { "bad-", "1host", "has_underscore", "-dash", "sp ace", "[unclosed" }) {
    Address addr;
    EXPECT_FALSE(PIPSocket::GetHostAddress(name, addr)) << name;
    EXPECT_FALSE(PHostByName::IsResolvableName(name)) << name;
  }
  EXPECT_EQ(0, resolver.byNameCalls);
  // Mixed case, digits and inner hyphens are accepted.
  EXPECT_TRUE(PHostByName::IsResolvableName("Sip-1.Example.COM"));
}

TEST_F(HostCacheTest, ResolvedNameIsAskedAgainOnlyAfterFiveMinutes)
{
  resolver.byName["aging.example"] = { "aging.example", {}, { "10.0.0.7" } };
  Address addr;

  ASSERT_TRUE(PIPSocket::GetHostAddress("aging.example", addr));
  EXPECT_EQ("10.0.0.7", addr.AsString());
  EXPECT_EQ(1, resolver.byNameCalls);

  resolver.Advance(300000);  // exactly the age limit: still fresh
  // Matching is case-insensitive: "AGING.example" hits the entry cached for "aging.example".
  ASSERT_TRUE(PIPSocket::GetHostAddress("AGING.example", addr));
  EXPECT_EQ(1, resolver.byNameCalls);

  resolver.byName["aging.example"].addresses = { "10.0.0.8" };
  // One millisecond past the limit the entry is stale, so the resolver is asked again and the
  // changed address appears.
  resolver.Advance(1);
  ASSERT_TRUE(PIPSocket::GetHostAddress("aging.example", addr));
  EXPECT_EQ(2, resolver.byNameCalls);
  EXPECT_EQ("10.0.0.8", addr.AsString());
}

TEST_F(HostCacheTest, FailedResolutionIsNotRemembered)
{
  Address addr;
  // A failed lookup is not cached, so the next call asks the resolver again.
  EXPECT_FALSE(PIPSocket::GetHostAddress("flaky.example", addr));
  EXPECT_EQ(1, resolver.byNameCalls);

  resolver.byName["flaky.example"] = { "flaky.example", {}, { "10.0.0.9" } };
  EXPECT_TRUE(PIPSocket::GetHostAddress("flaky.example", addr));
  EXPECT_EQ(2, resolver.byNameCalls);
}

TEST_F(HostCacheTest, AnswerWithoutAddressIsRememberedAsNone)
{
  // A successful answer with no addresses is cached, so the second call fails without asking.
  resolver.byName["empty.example"] = { "empty.example", {}, {} };
  Address addr;
  EXPECT_FALSE(PIPSocket::GetHostAddress("empty.example", addr));
  EXPECT_FALSE(PIPSocket::GetHostAddress("empty.example", addr));
  EXPECT_EQ(1, resolver.byNameCalls);
}

TEST_F(HostCacheTest, EntryListsEveryNameAndAddressItIsKnownBy)
{
  resolver.byName["www.example"] = { "host.example", { "www.example", "alias.example" },
                                     { "10.1.1.1", "10.1.1.2" } };
  resolver.byName["web.example"] = { "host.example", { "alias.example" }, { "10.1.1.1" } };

  const struct { const char * asked; std::vector<std::string> aliases; } cases[] = {
    { "WWW.example", { "host.example", "www.example", "alias.example", "10.1.1.1", "10.1.1.2" } },
    { "web.example", { "host.example", "alias.example", "10.1.1.1", "web.example" } },
  };
  for (const auto & c : cases) {
    // GetHost hands back the entry with the cache locked, so the entry is only read before the
    // Unlock below.
    PHostByName & cache = PHostByName::Instance();
    const PIPCacheData * entry = cache.GetHost(c.asked);
    ASSERT_NE(nullptr, entry) << c.asked;
    EXPECT_EQ("host.example", entry->GetHostName());
    // The first address in the answer becomes the host address.
    EXPECT_EQ("10.1.1.1", entry->GetHostAddress().AsString());
    // The entry is stamped with the resolver's clock.
    EXPECT_EQ(resolver.now, entry->GetBirthTime());
    std::vector<std::string> aliases;
    for (const PString & alias : entry->GetHostAliases())
      aliases.push_back(static_cast<const char *>(alias));
    cache.Unlock();
    EXPECT_EQ(c.aliases, aliases) << c.asked;
  }
}

TEST_F(HostCacheTest, AddressesAreNamedThroughTheirOwnCache)
{
  resolver.byAddr["10.2.2.2"] = { "named.example", {}, { "10.2.2.2" } };

  EXPECT_EQ("named.example", PIPSocket::GetHostName(Address(10, 2, 2, 2)));
  // The second call is served from the address cache.
  EXPECT_EQ("named.example", PIPSocket::GetHostName(Address(10, 2, 2, 2)));
  EXPECT_EQ(1, resolver.byAddrCalls);

  EXPECT_EQ("10.3.3.3", PIPSocket::GetHostName(Address(10, 3, 3, 3)));
  EXPECT_EQ("0.0.0.0", PIPSocket::GetHostName(Address()));
  EXPECT_EQ(2, resolver.byAddrCalls);
}

TEST_F(HostCacheTest, LocalHostIsKnownByNameLoopbackOrOwnAddress)
{
  FakeResolver::Host self = { "self", {}, { "10.4.4.4", "10.5.5.5" } };
  // The own host name is keyed lower-case, matching how GetHostByName looks names up.
  resolver.byName[PString(PIPSocket::GetHostName()).ToLower().operator const char *()] = self;
  resolver.byName["other.example"] = { "other.example", {}, { "10.6.6.6" } };
  resolver.byName["me.example"] = { "me.example", {}, { "10.5.5.5" } };

  const struct { const char * host; bool local; } cases[] = {
    { "", true },
    { "localhost", true },
    { "LocalHost", true },
    { "127.0.0.1", true },
    { "10.4.4.4", true },
    { "10.5.5.5", true },
    { "me.example", true },
    { "10.6.6.6", false },
    { "other.example", false },
    { "missing.example", false },
    { "bad_name", false },
  };
  for (const auto & c : cases)
    EXPECT_EQ(c.local, PIPSocket::IsLocalHost(c.host)) << c.host;
}

TEST(HostName, OwnNameIsNeverEmpty)
{
  // This uses the system's real name, with no fake resolver installed.
  EXPECT_FALSE(PIPSocket::GetHostName().IsEmpty());
}


// --- Sockets: bind, listen, addresses

TEST(IPSocket, ListenOnPortZeroTakesThePortTheSystemChose)
{
  PUDPSocket socket;
  // Port 0 lets the system pick, and GetPort then reports the port it picked.
  ASSERT_TRUE(socket.Listen(Loopback(), 5, 0));
  EXPECT_NE(0, socket.GetPort());

  Address addr;
  WORD port = 0;
  ASSERT_TRUE(socket.GetLocalAddress(addr, port));
  EXPECT_EQ(Loopback(), addr);
  EXPECT_EQ(socket.GetPort(), port);
  // The text form is "address:port".
  EXPECT_EQ(psprintf("127.0.0.1:%u", socket.GetPort()), socket.GetLocalAddress());
}

TEST(IPSocket, ExclusiveBindOfABoundPortFailsAndCloses)
{
  PUDPSocket first;
  BindLoopback(first);
  PUDPSocket second;
  // Binding a second socket to the same port must fail, leaving that socket closed with an error
  // recorded.
  EXPECT_FALSE(second.Listen(Loopback(), 5, first.GetPort()));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_NE(PChannel::ErrNone, second.GetErrorCode(PChannel::GeneralGroup));
}

TEST(IPSocket, PeerQueriesFailWithoutAPeer)
{
  PUDPSocket socket;
  BindLoopback(socket);
  Address addr;
  // An unconnected UDP socket has no peer, so the numeric query fails and both text forms are
  // empty.
  EXPECT_FALSE(socket.GetPeerAddress(addr));
  EXPECT_NE(PChannel::ErrNone, socket.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ("", socket.GetPeerAddress());
  EXPECT_EQ("", socket.GetName());
}

TEST(IPSocket, NameOfAConnectedSocketIsThePeersHostAndPort)
{
  FakeResolver resolver;
  resolver.Advance(1000 * 86400000LL);  // past every other test's entries
  resolver.byAddr["127.0.0.1"] = { "loopback.example", {}, { "127.0.0.1" } };
  PIPCacheServices * previous = PIPCacheServices::Install(&resolver);

  TcpPair pair;
  Address peer;
  WORD peerPort = 0;
  ASSERT_TRUE(pair.client.GetPeerAddress(peer, peerPort));
  EXPECT_EQ(Loopback(), peer);
  EXPECT_EQ(pair.client.GetPort(), peerPort);
  // GetName pairs the peer's cached host name with its port, while GetPeerAddress keeps the dotted
  // text.
  EXPECT_EQ(psprintf("loopback.example:%u", peerPort), pair.client.GetName());
  EXPECT_EQ(psprintf("127.0.0.1:%u", peerPort), pair.client.GetPeerAddress());
  EXPECT_EQ(pair.server.GetLocalAddress(), pair.client.GetPeerAddress());

  PIPCacheServices::Install(previous);
}

TEST(IPSocket, ConnectBindsTheLocalPortWhenGiven)
{
  std::unique_ptr<PTCPSocket> listener = MakeListener();
  const WORD localPort = UnusedTcpPort();
  // The remote port comes from the constructor. Connect is given the loopback as both interface
  // and destination, plus the chosen local port.
  PTCPSocket client(listener->GetPort());
  ASSERT_TRUE(client.Connect(Loopback(), localPort, Loopback())) << client.GetErrorText();
  Address addr;
  WORD port = 0;
  ASSERT_TRUE(client.GetLocalAddress(addr, port));
  EXPECT_EQ(localPort, port);
}

TEST(IPSocket, ConnectToAnUnresolvableHostFailsWithoutOpening)
{
  PTCPSocket client(80);
  // "bad_name" fails the host-name check, so nothing is opened.
  EXPECT_FALSE(client.Connect(PString("bad_name")));
  EXPECT_FALSE(client.IsOpen());
}

} // namespace
