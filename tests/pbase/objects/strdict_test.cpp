/*
 * Tests for the string-keyed and number-keyed dictionaries. Entries are parsed from name=value
 * text read off a stream, then checked through key lookups, index access, removal with and without
 * ownership, cloning and the reported class names. ReadDictionary is the shared helper; each test
 * otherwise builds its own dictionary, so no state passes between tests.
 * PStringDictionary<PCaselessString> and POrdinalToString get the same kind of checks for key
 * folding, entry order, stream output and clone type.
 */
#include "pbase/core/collections/strdict.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// Runs the stream extraction operator on the given text, so each case goes through the same path
// as reading a dictionary from a stream.
PStringToString ReadDictionary(const char * text)
{
  PStringToString dict;
  std::istringstream in(text);
  in >> dict;
  return dict;
}

} // namespace


TEST(StringToStringTest, ReadsNameValueLines)
{
  // A null value means the name must be absent; otherwise name and value pick one entry to check.
  // The cases expect these rules: the split is at the first '=', a line without '=' gives an empty
  // value, and a CR before LF is dropped. Spaces stay in both name and value, and a repeated name
  // keeps the later value. A blank line adds an entry with empty name and value, while empty input
  // adds nothing.
  struct Case { const char * text; PINDEX count; const char * name; const char * value; };
  const Case cases[] = {
    { "a=1\nb\nc=x=y\n", 3, "c", "x=y" },
    { "a=1\nb\nc=x=y", 3, "b", "" },
    { "a=1\r\nb=2\r\n", 2, "b", "2" },
    { "a = 1\n", 1, "a ", " 1" },
    { "a=1\na=2\n", 1, "a", "2" },
    { "=v\n", 1, "", "v" },
    { "a=1\n\nb=2\n", 3, "", "" },
    { "", 0, "a", nullptr },
    { "\n", 1, "", "" },
  };
  for (const Case & c : cases) {
    const PStringToString dict = ReadDictionary(c.text);
    EXPECT_EQ(c.count, dict.GetSize()) << c.text;
    if (c.value != nullptr) {
      ASSERT_TRUE(dict.Contains(c.name)) << c.text;
      EXPECT_EQ(c.value, *dict.GetAt(c.name)) << c.text;
    }
    else
      EXPECT_FALSE(dict.Contains(c.name)) << c.text;
  }

  // GetValueOr returns the default only for a missing key: b exists with an empty value, so it
  // yields "" and not "none".
  const PStringToString dict = ReadDictionary("a=1\nb\nc=x=y\n");
  EXPECT_EQ("1", dict.GetValueOr("a"));
  EXPECT_EQ("", dict.GetValueOr("b", "none"));
  EXPECT_EQ("none", dict.GetValueOr("z", "none"));
}

TEST(StringToStringTest, ReadingAddsToWhatIsThere)
{
  PStringToString dict;
  dict.SetAt("keep", "1");
  dict.SetAt("a", "old");
  std::istringstream in("a=new\n");
  // ReadFrom merges into the existing entries: keep survives and the read key a replaces its old
  // value, leaving 2 entries.
  dict.ReadFrom(in);
  EXPECT_EQ(2, dict.GetSize());
  EXPECT_EQ("new", dict.GetValueOr("a"));
  EXPECT_EQ("1", dict.GetValueOr("keep"));
}

TEST(StringToStringTest, StoresItsOwnCopyOfEachValue)
{
  PStringToString dict;
  PString value = "first";
  dict.SetAt("k", value);
  // Changing the caller's string after SetAt must not reach the stored value.
  value = "changed";
  EXPECT_EQ("first", *dict.GetAt("k"));

  EXPECT_TRUE(dict.SetDataAt(0, "second"));
  EXPECT_EQ("second", dict.GetDataAt(0));
  EXPECT_EQ("k", dict.GetKeyAt(0));
  // Index access is bounded: SetDataAt fails for an index equal to the size or negative, and the
  // getters return an empty string there without adding entries.
  EXPECT_FALSE(dict.SetDataAt(1, "nowhere"));
  EXPECT_FALSE(dict.SetDataAt(-1, "nowhere"));
  EXPECT_EQ("", dict.GetDataAt(1));
  EXPECT_EQ("", dict.GetKeyAt(-1));
  EXPECT_EQ(1, dict.GetSize());
}

TEST(StringToStringTest, RemoveAtTellsWhetherTheKeyWasThere)
{
  PStringToString owning;
  owning.SetAt("a", "1");
  // The owning dictionary's result is only compared with null, never dereferenced.
  EXPECT_EQ(nullptr, owning.RemoveAt("absent"));
  EXPECT_NE(nullptr, owning.RemoveAt("a"));
  EXPECT_FALSE(owning.Contains("a"));
  EXPECT_EQ(0, owning.GetSize());

  PStringToString borrowing;
  // After DisallowDeleteObjects the removed value belongs to the caller, so unique_ptr frees it
  // and its text can still be read.
  borrowing.DisallowDeleteObjects();
  borrowing.SetAt("a", "1");
  EXPECT_EQ(nullptr, borrowing.RemoveAt("absent"));
  std::unique_ptr<PString> removed(borrowing.RemoveAt("a"));
  ASSERT_NE(nullptr, removed);
  EXPECT_EQ("1", *removed);
  EXPECT_EQ(0, borrowing.GetSize());
}

TEST(StringToStringTest, CloneAndClassInformation)
{
  PStringToString dict = ReadDictionary("x=1\ny=2\n");
  std::unique_ptr<PObject> clone(dict.Clone());
  PStringToString * copy = dynamic_cast<PStringToString *>(clone.get());
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(2, copy->GetSize());
  EXPECT_EQ("2", copy->GetValueOr("y"));
  // The clone holds distinct value objects, so the pointers for the same key differ.
  EXPECT_NE(dict.GetAt("y"), copy->GetAt("y"));

  const char * const chain[] = { "PStringToString", "PStringDictionary", "PAbstractDictionary", "PHashTable",
                                 "PCollection", "PContainer", "PObject", "PObject" };
  // Level 7 is past the root, and the chain expects PObject again there.
  for (unsigned level = 0; level < 8; ++level)
    EXPECT_STREQ(chain[level], dict.GetClassName(level));
  EXPECT_TRUE(dict.IsDescendantOf("PStringDictionary"));
  // Both dictionary templates report PStringDictionary at their own level; POrdinalToString has
  // its own name, with PStringDictionary one level up.
  EXPECT_STREQ("PStringDictionary", PStringDictionary<PCaselessString>().GetClassName());
  EXPECT_STREQ("POrdinalToString", POrdinalToString().GetClassName());
  EXPECT_STREQ("PStringDictionary", POrdinalToString().GetClassName(1));
}


TEST(StringDictionaryTest, CaselessKeysFindAnyCase)
{
  PStringDictionary<PCaselessString> headers;
  headers.SetAt("Content-Type", "text/plain");
  EXPECT_TRUE(headers.Contains("content-type"));
  EXPECT_EQ("text/plain", headers.GetValueOr("CONTENT-TYPE"));
  // A second SetAt whose key differs only in case replaces the value but keeps the first key's
  // spelling.
  headers.SetAt("content-TYPE", "text/html");
  EXPECT_EQ(1, headers.GetSize());
  EXPECT_EQ("Content-Type", headers.GetKeyAt(0));
  EXPECT_EQ("text/html", headers.GetDataAt(0));

  std::unique_ptr<PObject> clone(headers.Clone());
  auto * copy = dynamic_cast<PStringDictionary<PCaselessString> *>(clone.get());
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ("text/html", copy->GetValueOr("content-type"));
}


TEST(OrdinalToStringTest, KeysByNumber)
{
  POrdinalToString items;
  items.SetAt(1, "cname");
  items.SetAt(98, "name");  // same bucket as 1, after it
  items.SetAt(1, "CNAME");
  // Setting key 1 again replaces its value in place, so the count stays 2 and key 1 keeps position
  // 0 ahead of 98.
  EXPECT_EQ(2, items.GetSize());
  EXPECT_EQ(1, items.GetKeyAt(0));
  EXPECT_EQ("CNAME", items.GetDataAt(0));
  EXPECT_EQ(98, items.GetKeyAt(1));

  std::ostringstream out;
  out << items;
  // Output is one key=value line per entry, in the same order as index access.
  EXPECT_EQ("1=CNAME\n98=name\n", out.str());

  POrdinalToString read;
  std::istringstream in("2=x\n7=y=z\n");
  read.ReadFrom(in);
  EXPECT_EQ(2, read.GetSize());
  EXPECT_EQ("x", read.GetValueOr(2));
  // Reading ordinal keys also splits at the first '=', keeping the rest as the value.
  EXPECT_EQ("y=z", read.GetValueOr(7));

  std::unique_ptr<PObject> clone(items.Clone());
  ASSERT_NE(nullptr, dynamic_cast<POrdinalToString *>(clone.get()));
}
