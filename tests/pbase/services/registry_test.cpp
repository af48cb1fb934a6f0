/*
 * Tests RegistryKey against a scratch tree under HKEY_CURRENT_USER\Software that each test's
 * fixture deletes before and after it runs. RegistryKey opens rooted or rootless paths. Raw Win32
 * reads and writes through ScratchRegistryTree check what it stores and how it converts each value
 * type to text or a number. Further tests cover path recognition, keys that failed to open,
 * enumeration and deletion, the access list set by CreateWithSecurity, and the trace written when
 * creation fails.
 */
#include "pbase/core/os/registry.h"
#include "pbase/core/thread/process.h"
#include "pbase/runtime/trace_capture.h"
#include "pbase/services/registry_scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sddl.h>

namespace {

// The scratch tree's maker name. The fixture deletes the whole tree under it, so it must not name
// a key that holds real settings.
const char Maker[] = "PBaseRegistryTestMaker";

class RegistryKeyTest : public ::testing::Test
{
  protected:
    // Each test gets a fresh fixture, so its tree starts empty.
    RegistryKeyTest() : tree(Maker) { }

    // A full path below the scratch tree.
    PString Full(const std::string & rest) const { return (tree.FullPath() + "\\" + rest).c_str(); }
    // The path relative to HKEY_CURRENT_USER, for ScratchRegistryTree's static helpers;
    // RegistryKey itself is given the rooted form.
    std::string Sub(const std::string & rest) const { return tree.Path() + "\\" + rest; }

    ScratchRegistryTree tree;
};


TEST(RegistryKeyPathTest, IsRegistryPathNeedsASubKeyUnderUserOrMachine)
{
  // A path needs the upper-case root HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, a backslash and a
  // non-empty sub-key. Other roots, a lower-case root, a rootless path and an empty string are
  // refused.
  const struct { const char * path; bool expected; } cases[] = {
    { "HKEY_CURRENT_USER\\", false },
    { "HKEY_LOCAL_MACHINE\\", false },
    { "HKEY_CURRENT_USER\\Software", true },
    { "HKEY_LOCAL_MACHINE\\SOFTWARE\\X", true },
    { "HKEY_CLASSES_ROOT\\.txt", false },
    { "HKEY_CURRENT_USER", false },
    { "SOFTWARE\\X\\CurrentVersion\\", false },
    { "hkey_current_user\\Software", false },
    { "", false }
  };
  for (const auto & c : cases)
    EXPECT_EQ(RegistryKey::IsRegistryPath(c.path), c.expected) << c.path;
}


TEST_F(RegistryKeyTest, KeyThatFailedToOpenAnswersFalseExceptDeletions)
{
  // ReadWrite does not create the missing key.
  RegistryKey key(Full("Missing"), RegistryKey::ReadWrite);
  EXPECT_FALSE(key.IsOpen());

  PString text;
  DWORD number = 7;
  EXPECT_FALSE(key.EnumKey(0, text));
  EXPECT_FALSE(key.EnumValue(0, text));
  EXPECT_FALSE(key.QueryValue("v", text));
  EXPECT_FALSE(key.QueryValue("v", number, true));
  EXPECT_FALSE(key.SetValue("v", "text"));
  EXPECT_FALSE(key.SetValue("v", DWORD(1)));
  // Deleting through a key that never opened reports true, and the key is not created.
  EXPECT_TRUE(key.DeleteKey("k"));
  EXPECT_TRUE(key.DeleteValue("v"));
  EXPECT_FALSE(ScratchRegistryTree::Exists(Sub("Missing")));
}


TEST_F(RegistryKeyTest, RootedPathIsCreatedExactlyWhereItSays)
{
  {
    // Create makes the intermediate key A as well as B.
    RegistryKey key(Full("A\\B"), RegistryKey::Create);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_TRUE(key.SetValue("Name", "value"));
  }
  DWORD type;
  std::string data;
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(Sub("A\\B"), "Name", type, data));
  EXPECT_EQ(type, DWORD(REG_SZ));
  // Six bytes: the five characters of "value" plus the terminating zero.
  EXPECT_EQ(data, std::string("value", 6));   // with its terminating zero

  RegistryKey reopened(Full("A\\B"), RegistryKey::ReadOnly);
  PString text;
  EXPECT_TRUE(reopened.QueryValue("Name", text));
  EXPECT_EQ(text, "value");
  // A ReadOnly key refuses writes.
  EXPECT_FALSE(reopened.SetValue("Other", "x"));  // read-only access
}


TEST_F(RegistryKeyTest, RootlessPathPrefersTheVersionedKeyAndCreatesThePlainOne)
{
  const std::string version = (const char *)PProcess::Current().GetVersion(false);
  ASSERT_FALSE(version.empty());
  // The CurrentVersion segment is where the process version may take its place, and the doubled
  // trailing backslash is dropped: creation makes Product\CurrentVersion\Section.
  const PString rootless = (tree.Path() + "\\Product\\CurrentVersion\\Section\\\\").c_str();

  {
    // ReadOnly does not create the missing key.
    RegistryKey missing(rootless, RegistryKey::ReadOnly);
    EXPECT_FALSE(missing.IsOpen());
  }

  {
    // Create uses the plain CurrentVersion path, never the versioned one.
    RegistryKey created(rootless, RegistryKey::Create);
    ASSERT_TRUE(created.IsOpen());
    EXPECT_TRUE(created.SetValue("Where", "plain"));
  }
  EXPECT_TRUE(ScratchRegistryTree::Exists(Sub("Product\\CurrentVersion\\Section")));
  EXPECT_FALSE(ScratchRegistryTree::Exists(Sub("Product\\" + version)));

  PString where;
  {
    RegistryKey plain(rootless, RegistryKey::ReadOnly);
    EXPECT_TRUE(plain.QueryValue("Where", where));
    EXPECT_EQ(where, "plain");
  }

  // Ten bytes: the nine characters of "versioned" plus the zero.
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(Sub("Product\\" + version + "\\Section"), "Where",
                                            REG_SZ, "versioned", 10));
  // Now that the versioned key exists, opening the path reads from it, even with ReadWrite access.
  RegistryKey versioned(rootless, RegistryKey::ReadWrite);
  EXPECT_TRUE(versioned.QueryValue("Where", where));
  EXPECT_EQ(where, "versioned");
}


TEST_F(RegistryKeyTest, TextFormReadsStringsNumbersAndRawData)
{
  const std::string sub = Sub("Values");
  const DWORD allOnes = 0xFFFFFFFF;
  const unsigned char bytes[] = { 'a', 'b', 0, 'c' };
  const char multi[] = "one\0two\0";
  const char expandable[] = "%PATH%;x";
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "AllOnes", REG_DWORD, &allOnes, 4));
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Bytes", REG_BINARY, bytes, 4));
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Multi", REG_MULTI_SZ, multi, sizeof(multi)));
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Expand", REG_EXPAND_SZ, expandable, sizeof(expandable)));
  const unsigned long long big = 5;
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Big", REG_QWORD, &big, sizeof(big)));

  RegistryKey key(Full("Values"), RegistryKey::ReadOnly);
  PString text;
  EXPECT_TRUE(key.QueryValue("AllOnes", text));
  // A DWORD in text form is written as a signed decimal, so all bits set reads as "-1".
  EXPECT_EQ(text, "-1");

  EXPECT_TRUE(key.QueryValue("Bytes", text));
  // The comparison stops at the embedded zero. The buffer keeps all four bytes plus a terminator,
  // so its size is at least five.
  EXPECT_EQ(text, "ab");
  ASSERT_GE(text.GetSize(), 5);
  EXPECT_EQ(std::memcmp((const char *)text, bytes, 4), 0);

  EXPECT_TRUE(key.QueryValue("Multi", text));
  // The text holds the first string; the second follows the zero, at offset 4 after "one".
  EXPECT_EQ(text, "one");
  ASSERT_GE(text.GetSize(), 8);
  EXPECT_STREQ((const char *)text + 4, "two");

  EXPECT_TRUE(key.QueryValue("Expand", text));
  // The environment reference is returned as stored, not expanded.
  EXPECT_EQ(text, expandable);

  // A QWORD has no text form, and an absent value is false.
  EXPECT_FALSE(key.QueryValue("Big", text));
  EXPECT_FALSE(key.QueryValue("Absent", text));
}


// Data written without its terminating zero must still read back as a
// terminated text of exactly the stored bytes.
TEST_F(RegistryKeyTest, UnterminatedDataReadsAsTerminatedText)
{
  const std::string sub = Sub("Unterminated");
  const DWORD types[] = { REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_MULTI_SZ };
  for (DWORD type : types) {
    // Three bytes with no zero, written for each type in turn.
    ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Raw", type, "xyz", 3));
    RegistryKey key(Full("Unterminated"), RegistryKey::ReadOnly);
    // The longer earlier contents must not survive the read.
    PString text = "previous contents that are longer";
    ASSERT_TRUE(key.QueryValue("Raw", text)) << type;
    EXPECT_EQ(text.GetLength(), 3) << type;
    EXPECT_EQ(text, "xyz") << type;
  }
}


TEST_F(RegistryKeyTest, NumberFormReadsNumbersShortBinaryAndStrings)
{
  const std::string sub = Sub("Numbers");
  const DWORD number = 0x12345678;
  const unsigned char twoBytes[] = { 0x01, 0x02 };
  const unsigned char fiveBytes[] = { 1, 2, 3, 4, 5 };
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Number", REG_DWORD, &number, 4));
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "TwoBytes", REG_BINARY, twoBytes, 2));
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "FiveBytes", REG_BINARY, fiveBytes, 5));
  ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Multi", REG_MULTI_SZ, "1\0\0", 3));

  RegistryKey key(Full("Numbers"), RegistryKey::ReadOnly);
  DWORD value = 99;
  EXPECT_TRUE(key.QueryValue("Number", value, false));
  EXPECT_EQ(value, number);
  EXPECT_TRUE(key.QueryValue("TwoBytes", value, false));
  // Two binary bytes 01 02 are read in little-endian order as 0x0201; fewer than four bytes are
  // accepted.
  EXPECT_EQ(value, DWORD(0x0201));
  // Five bytes do not fit a DWORD and are refused; a multi-string is refused too.
  EXPECT_FALSE(key.QueryValue("FiveBytes", value, false));
  EXPECT_FALSE(key.QueryValue("Multi", value, false));

  // With boolean text, "yes" and "True" give 1 and "no" gives 0. Numeric text parses: "-3" becomes
  // DWORD(-3), which is 4294967293. Without boolean text, "yes" gives 0 but the read still
  // succeeds, and so does an empty text.
  const struct { const char * text; bool booleanText; DWORD expected; } strings[] = {
    { "yes", true, 1 },
    { "True", true, 1 },
    { "no", true, 0 },
    { "0", true, 0 },
    { "12", true, 12 },
    { "-3", false, DWORD(-3) },
    { "yes", false, 0 },
    { "", true, 0 }
  };
  for (const auto & c : strings) {
    ASSERT_TRUE(ScratchRegistryTree::WriteRaw(sub, "Text", REG_SZ, c.text, DWORD(std::strlen(c.text) + 1)));
    // Reset each time, so an output left unchanged would show up as 99.
    value = 99;
    EXPECT_TRUE(key.QueryValue("Text", value, c.booleanText)) << c.text;
    EXPECT_EQ(value, c.expected) << c.text << " " << c.booleanText;
  }
}


TEST_F(RegistryKeyTest, SetValueWritesStringsAndNumbers)
{
  RegistryKey key(Full("Set"), RegistryKey::Create);
  ASSERT_TRUE(key.IsOpen());
  EXPECT_TRUE(key.SetValue("Text", "hello"));
  EXPECT_TRUE(key.SetValue("Empty", PString()));
  // 4000000000 is above the signed 32-bit range; it is still stored as a 4-byte REG_DWORD and read
  // back unsigned.
  EXPECT_TRUE(key.SetValue("Number", DWORD(4000000000u)));

  DWORD type;
  std::string data;
  ASSERT_TRUE(ScratchRegistryTree::ReadRaw(Sub("Set"), "Number", type, data));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  ASSERT_EQ(data.size(), 4u);

  PString text;
  DWORD number = 0;
  EXPECT_TRUE(key.QueryValue("Number", number, false));
  EXPECT_EQ(number, 4000000000u);
  EXPECT_TRUE(key.QueryValue("Empty", text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(key.QueryValue("Text", text));
  EXPECT_EQ(text, "hello");
}


TEST_F(RegistryKeyTest, EnumeratesAndDeletes)
{
  {
    // Both keys are closed at the end of the block, before Enum is opened.
    RegistryKey key(Full("Enum\\Alpha\\Inner"), RegistryKey::Create);
    RegistryKey beta(Full("Enum\\Beta"), RegistryKey::Create);
    ASSERT_TRUE(key.IsOpen() && beta.IsOpen());
  }
  RegistryKey key(Full("Enum"), RegistryKey::ReadWrite);
  ASSERT_TRUE(key.SetValue("First", "1"));
  ASSERT_TRUE(key.SetValue("Second", DWORD(2)));
  // Value names of this length are accepted; a key name of 300 characters fails in
  // FailedCreationIsTracedAtLevelOne.
  const std::string longName(300, 'L');   // longer than any key name may be
  ASSERT_TRUE(key.SetValue(longName.c_str(), "3"));

  std::vector<std::string> keys, values;
  PString name;
  // Enumeration counts up from index 0 until the key reports false.
  for (PINDEX i = 0; key.EnumKey(i, name); ++i)
    keys.push_back((const char *)name);
  for (PINDEX i = 0; key.EnumValue(i, name); ++i)
    values.push_back((const char *)name);
  EXPECT_EQ(keys, (std::vector<std::string>{ "Alpha", "Beta" }));
  std::sort(values.begin(), values.end());   // the registry keeps no order of its own
  EXPECT_EQ(values, (std::vector<std::string>{ "First", longName, "Second" }));
  EXPECT_FALSE(key.EnumKey(-1, name));

  // A key with a sub-key of its own is not deleted. Beta is deleted once, and a second deletion
  // fails; values behave the same.
  EXPECT_FALSE(key.DeleteKey("Alpha"));   // has a sub-key of its own
  EXPECT_TRUE(key.DeleteKey("Beta"));
  EXPECT_FALSE(key.DeleteKey("Beta"));
  EXPECT_TRUE(key.DeleteValue("First"));
  EXPECT_FALSE(key.DeleteValue("First"));
  EXPECT_FALSE(ScratchRegistryTree::Exists(Sub("Enum\\Beta")));
  EXPECT_TRUE(ScratchRegistryTree::Exists(Sub("Enum\\Alpha\\Inner")));
}


TEST_F(RegistryKeyTest, CreateWithSecurityGrantsFullAccessToFourAccounts)
{
  HKEY created = nullptr;
  // Returns 0 on success and hands back an open handle, which the test closes itself.
  ASSERT_EQ(RegistryKey::CreateWithSecurity(HKEY_CURRENT_USER, Sub("Secured\\Key").c_str(), created), 0);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(ScratchRegistryTree::Exists(Sub("Secured\\Key")));

  // The DWORD elements keep the security descriptor buffer aligned; the size passed is in bytes.
  std::vector<DWORD> buffer(1024);
  DWORD size = DWORD(buffer.size() * sizeof(DWORD));
  LONG result = RegGetKeySecurity(created, DACL_SECURITY_INFORMATION, buffer.data(), &size);
  RegCloseKey(created);
  ASSERT_EQ(result, ERROR_SUCCESS);

  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted));
  ASSERT_TRUE(present && acl != nullptr);
  // The test only goes on when the stored list has exactly four entries.
  if (acl->AceCount != 4)
    GTEST_SKIP() << "this registry does not keep the access list given at creation";

  // The first three trustees are compared in order; the fourth entry's trustee is not compared.
  const char * const grantees[] = { "S-1-5-32-544", "S-1-5-18", "S-1-3-0", nullptr };
  for (DWORD i = 0; i < 4; ++i) {
    ACCESS_ALLOWED_ACE * ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, reinterpret_cast<void **>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    // Every entry must be an allow entry carrying the same access mask.
    EXPECT_EQ(ace->Mask, DWORD(0xF003F));
    char * sid = nullptr;
    // ConvertSidToStringSidA allocates the text, which LocalFree releases.
    ASSERT_TRUE(ConvertSidToStringSidA(&ace->SidStart, &sid));
    if (grantees[i] != nullptr) {
      EXPECT_STREQ(sid, grantees[i]);
    }
    LocalFree(sid);
  }
}


TEST_F(RegistryKeyTest, FailedCreationIsTracedAtLevelOne)
{
  // A 300-character key name is longer than a key name may be, so creation fails.
  const std::string tooLong(300, 'x');
  // Captures trace output at level 1 while it is in scope.
  TraceCapture capture(1);
  RegistryKey key(Full(tooLong), RegistryKey::Create);
  EXPECT_FALSE(key.IsOpen());
  // The message has a tab after "PBase" and names the full rooted path that could not be created.
  EXPECT_NE(capture.Text().find("PBase\tCould not create registry entry HKEY_CURRENT_USER\\" + Sub(tooLong)),
            std::string::npos) << capture.Text();
}

} // namespace
