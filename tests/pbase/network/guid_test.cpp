/*
 * Tests PGloballyUniqueID identifiers and PEthernetAddress. The identifier tests cover the 16-byte
 * layout with version and variant bits, a process-wide node in bytes 10 to 15, and clock-sequence
 * stepping when timestamps repeat. They also cover uniqueness across threads, the dashed text
 * form, stream reading and printing, and hashing and cloning. The address tests cover how the node
 * is chosen from hardware addresses and how text is parsed and compared. Bytes turns an identifier
 * into a string so byte ranges can be compared with substr, and Read wraps the stream extractor so
 * both the failure flag and the unread text can be checked.
 */
#include "pbase/core/guid.h"
#include "pbase/core/string/sstream.h"
#include "pbase/network/sockets/win32/interfacetable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Bytes(const PGloballyUniqueID & id)
{
  // Copies exactly GetSize() raw bytes, embedded zeros included, so equal strings mean equal
  // identifiers.
  return std::string(reinterpret_cast<const char *>(static_cast<const BYTE *>(id)), size_t(id.GetSize()));
}

PGloballyUniqueID Read(const std::string & text, bool & failed, std::string & rest)
{
  std::istringstream strm(text);
  PGloballyUniqueID id;
  // clear() is needed before getline: after a failed extraction the stream would otherwise read
  // nothing. getline with a '\0' delimiter then collects everything left, giving the text the
  // extractor did not consume.
  strm >> id;
  failed = strm.fail();
  strm.clear();
  std::getline(strm, rest, '\0');
  return id;
}

bool IsAllZero(const PGloballyUniqueID & id)
{
  return Bytes(id) == std::string(16, '\0');
}


TEST(GloballyUniqueIDTest, LayoutMarksVersionAndVariant)
{
  const PGloballyUniqueID first;
  for (int i = 0; i < 1000; ++i) {
    const PGloballyUniqueID id;
    ASSERT_EQ(id.GetSize(), 16);
    // The high nibble of byte 7 must be 1. The top three bits of byte 8 must be 100, which leaves
    // five bits of byte 8 for the clock sequence.
    EXPECT_EQ(id[7] & 0xF0, 0x10);
    EXPECT_EQ(id[8] & 0xE0, 0x80);
    // The node is the same for every identifier of the process.
    EXPECT_EQ(Bytes(id).substr(10), Bytes(first).substr(10));
  }
  EXPECT_STREQ(first.GetClassName(), "PGloballyUniqueID");
  // GetClassName(1) names the parent class, one step up the chain.
  EXPECT_STREQ(first.GetClassName(1), "PBYTEArray");
  EXPECT_TRUE(first.IsDescendantOf("PBaseArray"));
}

TEST(GloballyUniqueIDTest, SameTimestampMovesTheClockSequenceOn)
{
  PGloballyUniqueID previous;
  int sameTimestamp = 0;
  for (int i = 0; i < 5000; ++i) {
    const PGloballyUniqueID id;
    const std::string before = Bytes(previous);
    const std::string now = Bytes(id);
    ASSERT_NE(now, before);
    // The first 8 bytes hold the timestamp fields, so equal prefixes mean two identifiers were
    // made in the same tick.
    if (now.substr(0, 8) == before.substr(0, 8)) {
      ++sameTimestamp;
      // The sequence has 13 bits: the low 5 bits of byte 8, then byte 9. For example, byte 8 =
      // 0x9F and byte 9 = 0xFF give 0x1FFF, so the next value must wrap to 0.
      const unsigned oldSequence = (unsigned(previous[8] & 0x1F) << 8) | previous[9];
      const unsigned newSequence = (unsigned(id[8] & 0x1F) << 8) | id[9];
      EXPECT_EQ(newSequence, (oldSequence + 1) & 0x1FFF);
    }
    previous = id;
  }
  // Identifiers are made far faster than the timestamp's 10 microseconds.
  EXPECT_GT(sameTimestamp, 0);
}

TEST(GloballyUniqueIDTest, ThreadsNeverMakeTheSameIdentifier)
{
  const int threads = 8;
  const int perThread = 20000;
  std::vector<std::vector<std::string>> made(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&made, t] {
      made[t].reserve(perThread);
      for (int i = 0; i < perThread; ++i)
        made[t].push_back(Bytes(PGloballyUniqueID()));
    });
  }
  for (std::thread & worker : workers)
    worker.join();

  std::set<std::string> unique;
  for (const std::vector<std::string> & list : made)
    unique.insert(list.begin(), list.end());
  // 8 threads times 20000 identifiers must give 160000 distinct byte strings.
  EXPECT_EQ(unique.size(), size_t(threads * perThread));
}

TEST(GloballyUniqueIDTest, TextFormAndReadingBack)
{
  const PGloballyUniqueID id;
  const PString text = id.AsString();
  ASSERT_EQ(text.GetLength(), 36);
  for (PINDEX i = 0; i < 36; ++i) {
    // Dashes at 8, 13, 18 and 23 give the 8-4-4-4-12 grouping. Every other character must be a
    // lowercase hex digit.
    if (i == 8 || i == 13 || i == 18 || i == 23)
      EXPECT_EQ(text[i], '-');
    else
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i])) && !std::isupper(static_cast<unsigned char>(text[i])))
          << text;
  }

  bool failed = true;
  std::string rest;
  EXPECT_EQ(Bytes(Read(static_cast<const char *>(text), failed, rest)), Bytes(id));
  EXPECT_FALSE(failed);
  // Reading is case-insensitive, so the upper-case text gives the same bytes.
  EXPECT_EQ(Bytes(Read(static_cast<const char *>(text.ToUpper()), failed, rest)), Bytes(id));
  EXPECT_FALSE(failed);
}

TEST(GloballyUniqueIDTest, ReadingAcceptsOnlyTheDashesInTheirPlaces)
{
  const std::string canonical = "0123abcd-4567-89ef-0123-456789abcdef";
  // Leading blanks are skipped, and blanks or a missing dash between groups are accepted. A dash
  // at a non-group position fails, with the rest starting at that dash. Reading stops at the first
  // character that cannot continue the identifier, which stays in the stream. A failed read leaves
  // all 16 bytes zero.
  const struct { const char * text; bool valid; const char * rest; } cases[] = {
    { "0123abcd-4567-89ef-0123-456789abcdef", true, "" },
    { "  \t0123abcd-4567-89ef-0123-456789abcdef", true, "" },
    { "0123ABCD4567-89EF-0123-456789ABCDEF", true, "" },
    { "0123 abcd-4567 89ef-0123-4567 89ab cdef", true, "" },
    { "0123abcd-4567-89ef-0123-456789abcdef}", true, "}" },
    { "0123abcd-4567-89ef-0123-456789abcdef-", true, "-" },
    { "0123ab-cd-4567-89ef-0123-456789abcdef", false, "-cd-4567-89ef-0123-456789abcdef" },
    { "0123abcd-4567-89ef-0123-456789abcde", false, "" },
    { "{0123abcd-4567-89ef-0123-456789abcdef}", false, "{0123abcd-4567-89ef-0123-456789abcdef}" },
    { "0123abcd-4567-89eg-0123-456789abcdef", false, "g-0123-456789abcdef" },
    { "", false, "" },
  };
  for (const auto & c : cases) {
    bool failed = false;
    std::string rest;
    const PGloballyUniqueID id = Read(c.text, failed, rest);
    EXPECT_EQ(failed, !c.valid) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
    if (c.valid)
      EXPECT_EQ(static_cast<const char *>(id.AsString()), canonical) << c.text;
    else
      EXPECT_TRUE(IsAllZero(id)) << c.text;
  }
}

TEST(GloballyUniqueIDTest, PrintingKeepsTheFillAndLeavesDecimal)
{
  bool failed = true;
  std::string rest;
  const PGloballyUniqueID id = Read("00000001-0000-0000-0000-00000000000a", failed, rest);
  ASSERT_FALSE(failed);

  std::ostringstream strm;
  strm.fill('*');
  // Although std::hex is set, 255 comes out in decimal and the '*' fill survives, so the inserter
  // restores the stream's format state.
  strm << std::hex << id << ' ' << 255;
  EXPECT_EQ(strm.str(), "00000001-0000-0000-0000-00000000000a 255");
  EXPECT_EQ(strm.fill(), '*');
}

TEST(GloballyUniqueIDTest, HashAndCloneFollowTheBytes)
{
  bool failed = true;
  std::string rest;
  const PGloballyUniqueID id = Read("01000000-0200-0000-0300-000004000000", failed, rest);
  ASSERT_FALSE(failed);
  // The words, least significant byte first, are 1, 2, 3 and 4.
  const DWORD sum = 10;
  // The hash adds the four 32-bit words read least significant byte first, then adds the sum
  // shifted right by 25 and by 15. Here the words are 1, 2, 3 and 4, so the sum is 10 and both
  // shifts add 0.
  EXPECT_EQ(id.HashValue(), PINDEX(sum + (sum >> 25) + (sum >> 15)));

  const PGloballyUniqueID large = Read("ffffffff-ffff-ffff-ffff-ffffffffffff", failed, rest);
  const DWORD wrapped = 0xFFFFFFFCu;   // four times 0xFFFFFFFF, modulo 2^32
  // The additions wrap in DWORD as well: 0xFFFFFFFC + 0x7F + 0x1FFFF comes to 0x2007A.
  EXPECT_EQ(large.HashValue(), PINDEX(wrapped + (wrapped >> 25) + (wrapped >> 15)));

  PObject * clone = id.Clone();
  PGloballyUniqueID * copy = dynamic_cast<PGloballyUniqueID *>(clone);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Bytes(*copy), Bytes(id));
  delete clone;
}

TEST(GloballyUniqueIDTest, NodeComesFromTheFirstUsableHardwareAddress)
{
  PEthernetAddress node;
  PStringList dialUpOnly;
  dialUpOnly += "44-45-53-54-00-00";
  // This address on its own gives no usable node, so the call returns false.
  EXPECT_FALSE(PGloballyUniqueID::NodeFromHardwareAddresses(dialUpOnly, node));

  PStringList several;
  several += "";
  several += "44-45-53-54-00-00";
  several += "00-00-00-00-00-00";
  several += "00-0c-29-ab-cd-ef";
  several += "00-11-22-33-44-55";
  // The empty entry, the rejected address and the all-zero address are skipped. The first usable
  // entry wins over later ones, and AsString prints it in upper case.
  ASSERT_TRUE(PGloballyUniqueID::NodeFromHardwareAddresses(several, node));
  EXPECT_EQ(node.AsString(), "00-0C-29-AB-CD-EF");

  // A random node always has the top bit of its first byte set. That is the same bit the next test
  // checks in byte 10 when no hardware address is usable.
  for (int i = 0; i < 20; ++i)
    EXPECT_NE(PGloballyUniqueID::MakeRandomNode()[0] & 0x80, 0);
}

TEST(GloballyUniqueIDTest, NodeOfThisMachine)
{
  // Builds the same list from this machine's interface table, so the test holds whichever case the
  // machine falls into.
  PIPSocket::InterfaceTable table;
  ASSERT_TRUE(PIPSocket::GetInterfaceTable(table));
  PStringList addresses;
  for (PINDEX i = 0; i < table.GetSize(); ++i)
    addresses += table[i].GetMACAddress();

  const PGloballyUniqueID id;
  PEthernetAddress expected;
  if (PGloballyUniqueID::NodeFromHardwareAddresses(addresses, expected))
    EXPECT_EQ(Bytes(id).substr(10), std::string(reinterpret_cast<const char *>(expected.GetBytes()), 6));
  else
    EXPECT_NE(id[10] & 0x80, 0);
}


// PEthernetAddress

TEST(EthernetAddressTest, ParsesFromTheEnd)
{
  // Hex digits are taken from the right, with dashes optional anywhere, and short input is padded
  // with leading zeros. An invalid digit, a colon separator or more than six bytes gives all
  // zeros.
  const struct { const char * text; const char * address; } cases[] = {
    { "", "00-00-00-00-00-00" },
    { "00-0c-29-ab-cd-ef", "00-0C-29-AB-CD-EF" },
    { "000C29ABCDEF", "00-0C-29-AB-CD-EF" },
    { "0-0C-29AB--CDEF", "00-0C-29-AB-CD-EF" },
    { "1-23", "00-00-00-00-01-23" },
    { "F", "00-00-00-00-00-0F" },
    { "00-0C-29-AB-CD-EG", "00-00-00-00-00-00" },
    { "00:0C:29:AB:CD:EF", "00-00-00-00-00-00" },
    { "FF-00-0C-29-AB-CD-EF", "00-00-00-00-00-00" },   // more than six bytes
  };
  for (const auto & c : cases)
    EXPECT_EQ(PEthernetAddress(PString(c.text)).AsString(), c.address) << c.text;
}

TEST(EthernetAddressTest, ZeroAndComparison)
{
  // A default address is all 0xFF and counts as non-zero. Only parsed zeros are zero.
  EXPECT_EQ(PEthernetAddress().AsString(), "FF-FF-FF-FF-FF-FF");
  EXPECT_TRUE(PEthernetAddress().IsNonZero());
  EXPECT_FALSE(PEthernetAddress(PString("")).IsNonZero());
  EXPECT_TRUE(PEthernetAddress(PString("1")).IsNonZero());

  const PEthernetAddress a(PString("00-0C-29-AB-CD-EF"));
  EXPECT_TRUE(a == PEthernetAddress(PString("000c29abcdef")));
  EXPECT_TRUE(a != PEthernetAddress(PString("000c29abcdee")));
  // Building from GetBytes gives back an equal address.
  EXPECT_FALSE(a != PEthernetAddress(a.GetBytes()));
}

} // namespace
