/*
 * Tests the call-history and contacts models, each held through a PSafePtr with SetAutoDelete so
 * the model is deleted with its last reference. CountedRecord adjusts liveRecords in its
 * constructor and destructor, which lets a test see when the records a model held are actually
 * released. Numbers and Names flatten a group's list into strings in list order, so the tests can
 * compare order directly.
 */
#include "phone/CallHistory.h"
#include "phone/ContactsList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts the records that are still alive, to see that the models release
// what they hold.
int liveRecords = 0;

// The number serves as both of the first two fields. The time is the given seconds, and the
// duration is zero, so records differ only in number and time.
class CountedRecord : public CCallRecord
{
  public:
    CountedRecord(const char * number, PInt64 seconds)
      : CCallRecord(number, number, PTime(seconds), PTimeInterval(0))
    {
      ++liveRecords;
    }
    ~CountedRecord() override { --liveRecords; }
};

// Takes each element by reference only, without a lock, and reads them in the list's own order.
std::vector<std::string> Numbers(const PSafeSortedList<CCallRecord> & records)
{
  std::vector<std::string> numbers;
  for (PINDEX i = 0; i < records.GetSize(); ++i)
    numbers.push_back(std::string(records.GetAt(i, ModeReference)->GetNumber()));
  return numbers;
}

std::vector<std::string> Names(const PSafeList<CContact> & contacts)
{
  std::vector<std::string> names;
  for (PINDEX i = 0; i < contacts.GetSize(); ++i) {
    PSafePtr<CContact> contact = contacts.GetAt(i, ModeReference);
    names.push_back(std::string(contact->GetName()) + "=" + std::string(contact->GetNumber()));
  }
  return names;
}

TEST(CallHistoryTest, RecordsSortNewestFirstWhateverTheOrderOfAdding)
{
  PSafePtr<CCallHistory> history(new CCallHistory);
  history->SetAutoDelete();
  EXPECT_TRUE(history->AddRecord("Dialed", new CountedRecord("200", 200)));
  EXPECT_TRUE(history->AddRecord("Dialed", new CountedRecord("300", 300)));
  EXPECT_TRUE(history->AddRecord("Dialed", new CountedRecord("100", 100)));
  EXPECT_TRUE(history->AddRecord("Dialed", new CountedRecord("200b", 200)));

  PSafePtr<CCallHistoryGroup> group = history->FindGroup("Dialed");
  ASSERT_NE(group, nullptr);
  const std::vector<std::string> numbers = Numbers(group->records);
  ASSERT_EQ(numbers.size(), 4u);
  // The two records at 200 s may come in either order, so only the ends are checked: 300 comes
  // first and 100 comes last, wherever they were added.
  EXPECT_EQ(numbers.front(), "300");
  EXPECT_EQ(numbers.back(), "100");
}

TEST(CallHistoryTest, GroupsAreMadeOnFirstUseByExactName)
{
  PSafePtr<CCallHistory> history(new CCallHistory);
  history->SetAutoDelete();
  EXPECT_EQ(history->FindGroup("Dialed"), nullptr);
  // A null record is refused and does not create the group as a side effect.
  EXPECT_FALSE(history->AddRecord("Dialed", nullptr));
  EXPECT_EQ(history->FindGroup("Dialed"), nullptr);

  history->AddRecord("Dialed", new CountedRecord("1", 1));
  history->AddRecord("Dialed", new CountedRecord("2", 2));
  // Group names compare case-sensitively, so "dialed" makes a second group.
  history->AddRecord("dialed", new CountedRecord("3", 3));
  EXPECT_EQ(history->FindGroup("Dialed")->records.GetSize(), 2);
  EXPECT_EQ(history->FindGroup("dialed")->records.GetSize(), 1);
}

TEST(CallHistoryTest, RemoveAllReleasesGroupsAndRecordsOnceUnreferenced)
{
  // Records from earlier tests may still be counted, so the count starts again here.
  liveRecords = 0;
  PSafePtr<CCallHistory> history(new CCallHistory);
  history->SetAutoDelete();
  history->AddRecord("Dialed", new CountedRecord("1", 1));
  history->AddRecord("Dialed", new CountedRecord("2", 2));
  EXPECT_EQ(liveRecords, 2);

  {
    // A group still referred to outlives the clearing.
    PSafePtr<CCallHistoryGroup> held = history->FindGroup("Dialed");
    // RemoveAll takes the group out of the history, but held keeps it alive with both records.
    // When held goes out of scope, both records are released and the count drops to 0.
    EXPECT_TRUE(history->RemoveAll());
    EXPECT_EQ(history->FindGroup("Dialed"), nullptr);
    EXPECT_EQ(held->records.GetSize(), 2);
  }
  EXPECT_EQ(liveRecords, 0);

  EXPECT_TRUE(history->AddRecord("Dialed", new CountedRecord("3", 3)));
  EXPECT_EQ(Numbers(history->FindGroup("Dialed")->records), std::vector<std::string>{"3"});
}

TEST(ContactsListTest, ContactsKeepTheOrderOfAddingDuplicatesIncluded)
{
  PSafePtr<CContactsList> contacts(new CContactsList);
  contacts->SetAutoDelete();
  EXPECT_FALSE(contacts->AddContact("Contacts", nullptr));
  EXPECT_EQ(contacts->FindGroup("Contacts"), nullptr);

  // Each number is the first letter of the name. The second Alice is kept as a separate entry.
  for (const char * name : {"Carol", "Alice", "Bob", "Alice"})
    EXPECT_TRUE(contacts->AddContact("Contacts", new CContact(name, std::string(name).substr(0, 1).c_str())));
  EXPECT_EQ(Names(contacts->FindGroup("Contacts")->contacts),
            (std::vector<std::string>{"Carol=C", "Alice=A", "Bob=B", "Alice=A"}));

  // Reloading after RemoveAll gives the same contents as loading once.
  EXPECT_TRUE(contacts->RemoveAll());
  EXPECT_EQ(contacts->FindGroup("Contacts"), nullptr);
  // After RemoveAll the group is made anew, empty, so only the new contact is in it.
  contacts->AddContact("Contacts", new CContact("Carol", "C"));
  EXPECT_EQ(Names(contacts->FindGroup("Contacts")->contacts), std::vector<std::string>{"Carol=C"});
}

} // namespace
