/*
 * Tests the Windows interface table and what stands behind it: the SNMP agent library that reads
 * the address table, the helpers for SNMP object identifiers and values, and the packet driver's
 * adapter search. The table tests call PIPSocket::GetInterfaceTable and check several things:
 * loopback inclusion, agreement between threads, reloading after the loader shuts down, and the
 * single fallback entry used when the agent does not load. The SNMP tests query the agent's MIB-II
 * rows for the loopback address while holding the loader's mutex and then the library's. The
 * packet-driver tests check pure helpers, plus FakeDriver, which records each adapter name that
 * FindAdapterName tries to open.
 */
#include "pbase/core/guid.h"
#include "pbase/core/string/sstream.h"
#include "pbase/network/sockets/win32/interfacetable.h"
#include "pbase/network/sockets/win32/packetdriver.h"
#include "pbase/network/sockets/win32/snmplibrary.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

typedef PIPSocket::Address Address;

// A linear scan of the table, true on the first entry whose address equals the given one.
bool HasAddress(const PIPSocket::InterfaceTable & table, const Address & address)
{
  for (PINDEX i = 0; i < table.GetSize(); ++i) {
    if (table[i].GetAddress() == address)
      return true;
  }
  return false;
}

// Formats through the PObject stream operator, so each entry type's own print form is tested.
std::string Printed(const PObject & object)
{
  PStringStream text;
  text << object;
  return static_cast<const char *>(text);
}


TEST(InterfaceTableTest, ListsLoopbackOnlyWhenAsked)
{
  PIPSocket::InterfaceTable withLoopback;
  // The arguments false and true ask for loopback to be included. Every entry must have a trimmed,
  // non-empty name, a valid address and mask, and a MAC that is empty or survives a round trip
  // through PEthernetAddress formatting.
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(withLoopback, false, true));
  EXPECT_TRUE(HasAddress(withLoopback, Address::GetLoopback()));
  for (PINDEX i = 0; i < withLoopback.GetSize(); ++i) {
    const PIPSocket::InterfaceEntry & entry = withLoopback[i];
    EXPECT_FALSE(entry.GetName().IsEmpty()) << Printed(entry);
    EXPECT_EQ(entry.GetName(), entry.GetName().Trim());
    EXPECT_TRUE(entry.GetAddress().IsValid()) << Printed(entry);
    EXPECT_TRUE(entry.GetNetMask().IsValid()) << Printed(entry);
    const PString mac = entry.GetMACAddress();
    EXPECT_TRUE(mac.IsEmpty() || PEthernetAddress(mac).AsString() == mac) << Printed(entry);
  }

  PIPSocket::InterfaceTable configured;
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(configured));
  EXPECT_FALSE(HasAddress(configured, Address::GetLoopback()));
  // The default call leaves loopback out, and exactly one entry differs between the two tables.
  EXPECT_EQ(configured.GetSize(), withLoopback.GetSize() - 1);
}

TEST(InterfaceTableTest, RequestsFromSeveralThreadsAgree)
{
  const int threads = 4;
  // Sizes start at -1, so a thread whose call failed shows up as a mismatch rather than passing
  // silently.
  std::vector<PINDEX> sizes(threads, -1);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&sizes, t] {
      PIPSocket::InterfaceTable table;
      if (PIPSocket::GetInterfaceTable(table, false, true))
        sizes[t] = table.GetSize();
    });
  }
  for (std::thread & worker : workers)
    worker.join();
  for (int t = 1; t < threads; ++t)
    EXPECT_EQ(sizes[t], sizes[0]);
  // All four concurrent calls must agree, and on a table that is not empty.
  EXPECT_GT(sizes[0], 0);
}

TEST(InterfaceTableTest, LibraryIsBuiltAgainAfterShutdown)
{
  WinSNMPLoader & loader = PWin32SnmpLibrary::GetLoader();
  PIPSocket::InterfaceTable table;
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(table, false, true));
  EXPECT_TRUE(PWin32SnmpLibrary::Current().IsLoaded());

  // After OnShutdown, the loader holds no library, as checked under its mutex. The next table
  // request must load the library again and give a table of the same size.
  loader.OnShutdown();
  {
    PScopedLock lock(loader.GetMutex());
    EXPECT_EQ(loader.GetLibrary(), nullptr);
  }

  PIPSocket::InterfaceTable again;
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(again, false, true));
  EXPECT_EQ(again.GetSize(), table.GetSize());
}

TEST(InterfaceTableTest, MissingAgentFallsBackToTheHostAddress)
{
  // TraceCapture(1) collects level 1 trace, where the "Invalid DLL" line for a library that fails
  // to load appears.
  TraceCapture trace(1);
  PWin32SnmpLibrary missing("no-such-agent.dll");
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_NE(trace.Text().find("PBase\tInvalid DLL: no-such-agent.dll"), std::string::npos) << trace.Text();

  PIPSocket::InterfaceTable table;
  PScopedLock lock(missing.GetMutex());
  Address host;
  // The fallback depends on the host address. If GetHostAddress fails, ReadInterfaceTable must
  // fail with an empty table; otherwise it gives one "FailSafe Interface" entry with the host
  // address, an all-ones mask and no MAC.
  if (!PIPSocket::GetHostAddress(host)) {
    EXPECT_FALSE(missing.ReadInterfaceTable(table, false, false));
    EXPECT_EQ(table.GetSize(), 0);
    return;
  }
  ASSERT_TRUE(missing.ReadInterfaceTable(table, false, false));
  ASSERT_EQ(table.GetSize(), 1);
  EXPECT_EQ(table[0].GetName(), "FailSafe Interface");
  EXPECT_EQ(table[0].GetAddress(), host);
  EXPECT_EQ(table[0].GetNetMask(), Address(255, 255, 255, 255));
  EXPECT_TRUE(table[0].GetMACAddress().IsEmpty());
}

TEST(InterfaceTableTest, LibraryWithoutTheAgentEntriesIsInvalid)
{
  // A real library that is not an SNMP agent.
  TraceCapture trace(1);
  // The library loads from the system, but it lacks the agent's entry points, so it is refused
  // with the same trace line as a missing file.
  PWin32SnmpLibrary notAgent("version.dll");
  EXPECT_FALSE(notAgent.IsLoaded());
  EXPECT_NE(trace.Text().find("PBase\tInvalid DLL: version.dll"), std::string::npos) << trace.Text();
}

TEST(InterfaceTableTest, EntryPrintsPresentFieldsOnly)
{
  const Address address(192, 168, 1, 20);
  const Address mask(255, 255, 255, 0);
  const struct { const char * name; const char * mac; const char * printed; } cases[] = {
    { "  eth0 \t", "00-0C-29-AB-CD-EF", "192.168.1.20 <00-0C-29-AB-CD-EF> (eth0)" },
    { "eth0", "", "192.168.1.20 (eth0)" },
    { "", "00-0C-29-AB-CD-EF", "192.168.1.20 <00-0C-29-AB-CD-EF>" },
    { "", "", "192.168.1.20" },
  };
  // The printed form is the address, then "<mac>" if one is set, then "(name)" if one is set. The
  // name is trimmed on construction, so "  eth0 \t" prints as "eth0".
  for (const auto & c : cases)
    EXPECT_EQ(Printed(PIPSocket::InterfaceEntry(c.name, address, mask, c.mac)), c.printed);

  const PIPSocket::InterfaceEntry entry(" lo ", Address::GetLoopback(), Address(255, 0, 0, 0), "");
  EXPECT_EQ(entry.GetName(), "lo");
  EXPECT_STREQ(entry.GetClassName(), "InterfaceEntry");
}

TEST(InterfaceTableTest, AddressTextNamesAnInterface)
{
  PIPSocket::InterfaceTable table;
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(table, false, true));
  ASSERT_GT(table.GetSize(), 0);

  // The first entry is the first whose name begins with its own name, or
  // with any start of it.
  const PString name = table[0].GetName();
  // Text before '%' is ignored, and a name given after it matches the first entry whose name
  // starts with that text, so even a one-letter start finds table[0].
  EXPECT_EQ(Address("%" + name), table[0].GetAddress());
  EXPECT_EQ(Address("ignored%" + name), table[0].GetAddress());
  EXPECT_EQ(Address("%" + name.Left(1)), table[0].GetAddress());

  // The loopback interface is found by name even though it is left out of
  // the configured interfaces.
  for (PINDEX i = 0; i < table.GetSize(); ++i) {
    if (table[i].GetAddress() == Address::GetLoopback()) {
      Address address;
      // Only the default table leaves loopback out; lookup by name still finds it.
      EXPECT_TRUE(Address::FromString("%" + table[i].GetName(), address));
    }
  }

  EXPECT_FALSE(Address("%no-such-interface-name").IsValid());
  // An unknown name or a bare "%" gives an address that is not valid.
  EXPECT_FALSE(Address("%").IsValid());
}


// The SNMP helpers

TEST(SnmpLibraryTest, ObjectIdentifierFromDottedText)
{
  PSnmpUtilities utilities;
  ASSERT_TRUE(utilities.IsLoaded());

  // An identifier needs at least two components ("1" gives none). Each component may use the full
  // unsigned 32-bit range, and any other character, including a trailing space, leaves the
  // identifier empty.
  const struct { const char * text; std::vector<UINT> numbers; } cases[] = {
    { "1.3.6.1.2.1.4.20.1", { 1, 3, 6, 1, 2, 1, 4, 20, 1 } },
    { "1.3", { 1, 3 } },
    { "0.4294967295", { 0, 4294967295u } },
    { "1", { } },
    { "", { } },
    { "1.3.x", { } },
    { "1.3 ", { } },
  };
  for (const auto & c : cases) {
    PSnmpObjectId oid(utilities, c.text);
    std::vector<UINT> numbers;
    for (UINT i = 0; i < oid.GetLength(); ++i)
      numbers.push_back(oid[i]);
    EXPECT_EQ(numbers, c.numbers) << c.text;
  }

  PSnmpObjectId entry(utilities, "1.3.6.1.2.1.4.20.1");
  // StartsWith counts an equal identifier as a match. Diverging identifiers do not match, and
  // neither does one shorter than the prefix.
  EXPECT_TRUE(PSnmpObjectId(utilities, "1.3.6.1.2.1.4.20.1.1.127.0.0.1").StartsWith(entry));
  EXPECT_TRUE(PSnmpObjectId(utilities, "1.3.6.1.2.1.4.20.1").StartsWith(entry));
  EXPECT_FALSE(PSnmpObjectId(utilities, "1.3.6.1.2.1.4.21.1.1").StartsWith(entry));
  EXPECT_FALSE(PSnmpObjectId(utilities, "1.3.6.1").StartsWith(entry));
}

TEST(SnmpLibraryTest, QueriesTheAgent)
{
  // The loader's mutex is taken before Current() is asked for the library, and the library's own
  // mutex after that.
  PScopedLock lifetime(PWin32SnmpLibrary::GetLoader().GetMutex());
  PWin32SnmpLibrary & library = PWin32SnmpLibrary::Current();
  PScopedLock lock(library.GetMutex());
  ASSERT_TRUE(library.IsLoaded());

  // The loopback row of the MIB's address table.
  PSnmpObjectId mask(library.GetUtilities(), "1.3.6.1.2.1.4.20.1.3.127.0.0.1");
  Address netMask;
  ASSERT_TRUE(library.GetIpAddress(mask, netMask));
  EXPECT_TRUE(netMask.IsValid());

  PSnmpObjectId index(library.GetUtilities(), "1.3.6.1.2.1.4.20.1.2.127.0.0.1");
  int interfaceIndex = -1;
  ASSERT_TRUE(library.GetInteger(index, interfaceIndex));
  EXPECT_GE(interfaceIndex, 0);

  // Asked with the wrong type, the value is refused.
  int notInteger = 0;
  // The mask's value is an IP address, so asking for it as an integer fails.
  EXPECT_FALSE(library.GetInteger(mask, notInteger));

  // 1.3.6.1.2.1.2.2.1.2.N is the MIB-II description of interface N, here the interface found for
  // loopback above.
  PSnmpObjectId description(library.GetUtilities(), psprintf("1.3.6.1.2.1.2.2.1.2.%d", interfaceIndex));
  PString text;
  ASSERT_TRUE(library.GetString(description, text));
  EXPECT_FALSE(text.IsEmpty());

  // A buffer too small for the text takes nothing but learns the length.
  PSnmpObjectId again(library.GetUtilities(), psprintf("1.3.6.1.2.1.2.2.1.2.%d", interfaceIndex));
  char small[1];
  UINT length = 0;
  // With a zero-size buffer the call fails but reports the text's length.
  EXPECT_FALSE(library.GetOctets(again, small, 0, length));
  EXPECT_EQ(length, UINT(text.GetLength()));
  std::vector<char> large(length + 1, 'x');
  EXPECT_TRUE(library.GetOctets(again, large.data(), UINT(large.size()), length));
  // The buffer was filled with 'x', so comparing it as a C string only works if GetOctets wrote a
  // terminating NUL within length + 1 bytes.
  EXPECT_EQ(std::string(large.data()), std::string(static_cast<const char *>(text)));

  // GET-NEXT moves the identifier on to the first row's address.
  PSnmpObjectId entry(library.GetUtilities(), "1.3.6.1.2.1.4.20.1");
  PSnmpObjectId next(library.GetUtilities(), "1.3.6.1.2.1.4.20.1");
  PSnmpValue value(library.GetUtilities());
  // GET-NEXT replaces next with the following identifier. Its 14 components are the 9-part prefix,
  // the column, and the 4 address bytes; column 1 holds the row's address, hence an ASN_IPADDRESS
  // value.
  ASSERT_TRUE(library.Query(SNMP_PDU_GETNEXT, next, value));
  EXPECT_TRUE(next.StartsWith(entry));
  EXPECT_EQ(next.GetLength(), 14u);
  EXPECT_EQ(next[9], 1u);
  EXPECT_EQ(value.value.asnType, ASN_IPADDRESS);

  // Releasing the value frees the agent's buffer and leaves an integer 0.
  value.Release();
  EXPECT_EQ(value.value.asnType, ASN_INTEGER);
  EXPECT_EQ(value.value.asnValue.number, 0);
}


// Packet-capture drivers

TEST(PacketDriverTest, NoDriverNamesNoInterface)
{
  // This test expects no capture driver to be installed: asking for adapter 0 fails with
  // ERROR_NO_MORE_ITEMS and leaves the driver closed.
  PWin32PacketDriver * driver = PWin32PacketDriver::Create();
  PString name;
  EXPECT_FALSE(driver->GetAdapterName(0, name));
  EXPECT_EQ(driver->GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
  EXPECT_FALSE(driver->IsOpen());
  delete driver;

  PWin32SnmpLibrary missing("no-such-agent.dll");
  // A library that did not load gives an empty interface name.
  EXPECT_TRUE(missing.GetInterfaceName(Address::GetLoopback()).IsEmpty());
}

TEST(PacketDriverTest, ExportEntryLosesItsDevicePrefix)
{
  // The "\Device\Packet_" prefix is removed regardless of case. Other prefixes, such as NPF, are
  // left whole, and the bare prefix gives an empty name.
  const struct { const char * entry; const char * name; } cases[] = {
    { "\\Device\\Packet_{4D36E972-E325}", "{4D36E972-E325}" },
    { "\\DEVICE\\PACKET_El90x1", "El90x1" },
    { "\\Device\\NPF_El90x1", "\\Device\\NPF_El90x1" },
    { "El90x1", "El90x1" },
    { "\\Device\\Packet_", "" },
  };
  for (const auto & c : cases)
    EXPECT_EQ(PWin32PacketSYS::AdapterNameFromExport(c.entry), c.name) << c.entry;
}

TEST(PacketDriverTest, FixedAddressWithoutMaskGetsItsClassMask)
{
  // The mask follows the address class by first byte: below 128 gives /8 (127 included), below 192
  // gives /16, and below 224 gives /24. From 224 up there is no class mask and the result is not
  // valid.
  const struct { Address address; Address mask; } cases[] = {
    { Address(10, 1, 2, 3), Address(255, 0, 0, 0) },
    { Address(127, 255, 0, 1), Address(255, 0, 0, 0) },
    { Address(128, 0, 0, 1), Address(255, 255, 0, 0) },
    { Address(172, 16, 0, 1), Address(255, 255, 0, 0) },
    { Address(192, 168, 0, 1), Address(255, 255, 255, 0) },
    { Address(223, 1, 1, 1), Address(255, 255, 255, 0) },
  };
  for (const auto & c : cases)
    EXPECT_EQ(PWin32PacketVxD::ClassMask(c.address), c.mask) << c.address;
  EXPECT_FALSE(PWin32PacketVxD::ClassMask(Address(224, 0, 0, 1)).IsValid());
}

// Adapters with fixed names and addresses; some refuse to open.
class FakeDriver : public PWin32PacketDriver
{
  public:
    struct Adapter
    {
      const char * name;
      bool opens;
      Address address;
    };

    // open starts at -1, meaning no adapter is open, so GetAdapterAddress fails until an
    // OpenAdapter call succeeds.
    explicit FakeDriver(const std::vector<Adapter> & list) : adapters(list), open(-1) { }

    bool GetAdapterName(PINDEX index, PString & name) override
    {
      if (index >= PINDEX(adapters.size()))
        return false;
      name = adapters[index].name;
      return true;
    }

    bool OpenAdapter(const PString & name) override
    {
      // Every name tried is recorded in opened, whether or not it opens. open becomes the index of
      // the matching adapter only if that adapter opens.
      open = -1;
      for (size_t i = 0; i < adapters.size(); ++i) {
        if (name == adapters[i].name && adapters[i].opens)
          open = int(i);
      }
      opened.push_back(static_cast<const char *>(name));
      return open >= 0;
    }

    bool GetAdapterAddress(PINDEX index, Address & address, Address & netMask) override
    {
      // Only address index 0 of the open adapter exists, and its mask is always /24.
      if (open < 0 || index != 0)
        return false;
      address = adapters[open].address;
      netMask = Address(255, 255, 255, 0);
      return true;
    }

    // No reads or writes are needed by the adapter search, so I/O always fails here.
    bool StartRead(void *, DWORD, DWORD &, PWin32Overlapped &) override { return false; }
    bool StartWrite(const void *, DWORD, PWin32Overlapped &) override { return false; }
    DWORD QueryCommandFor(DWORD) const override { return 0; }

    std::vector<std::string> opened;

  private:
    std::vector<Adapter> adapters;
    int open;
};

TEST(PacketDriverTest, SearchSkipsAdaptersThatDoNotOpen)
{
  // "Broken" has the wanted address but never opens. The search tries adapters in order, stops at
  // the first that opens and matches, and never opens "Third".
  FakeDriver driver({ { "Broken", false, Address(10, 0, 0, 3) },
                      { "First", true, Address(10, 0, 0, 2) },
                      { "Second", true, Address(10, 0, 0, 3) },
                      { "Third", true, Address(10, 0, 0, 3) } });
  EXPECT_EQ(PWin32PacketDriver::FindAdapterName(driver, Address(10, 0, 0, 3)), "Second");
  EXPECT_EQ(driver.opened, (std::vector<std::string>{ "Broken", "First", "Second" }));

  // When no adapter has the address, the search returns an empty name.
  EXPECT_TRUE(PWin32PacketDriver::FindAdapterName(driver, Address(10, 0, 0, 9)).IsEmpty());
}

} // namespace
