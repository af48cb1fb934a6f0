// The quick-dial window and its editor over the store's "SpeedDial"
// section: buttons filled from the store, clicks that dial, and the
// editor's add, replace and delete with their questions.
#include "setup/setup_test_support.h"

#include "gui/DialogTexts.h"
#include "gui/QuickDialDialog.h"
#include "gui/QuickDialEditDialog.h"
#include "gui/SetupIds.h"

#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Every test in this file writes and reads entries in this store section, where each key is a
// title and its value the number to dial.
const char Section[] = "SpeedDial";

// The editor with the test answering its message boxes.
class TestEditor : public CQuickDialEditDialog
{
  public:
    // Returned for every message box the editor raises; it stays IDYES unless a test sets IDNO to
    // decline a question.
    int answer = IDYES;
    // The text of each box in the order it was asked; tests clear it between steps so each
    // expectation sees only its own boxes.
    std::vector<std::wstring> boxes;

  protected:
    // Records the question and answers it at once, so the editor's add, replace and delete run
    // without a visible box; the style argument is ignored.
    int Ask(const std::wstring & text, UINT) override
    {
      boxes.push_back(text);
      return answer;
    }
};

// The window whose editor is the test's step.
class TestQuickDial : public CQuickDialDialog
{
  public:
    using CQuickDialDialog::CQuickDialDialog;
    // Runs in place of the editor and must be set before Edit is clicked, since RunEditor calls it
    // unconditionally.
    std::function<void()> edit;

  protected:
    void RunEditor() override { edit(); }
};

class QuickDialTest : public SettingsTest
{
  protected:
    // The main window gets no engine here; these tests only look at the actions it records.
    QuickDialTest() : mainWindow(nullptr) { }

    void Store(const char * title, const char * number) { SettingsTest::Store().SetString(Section, title, number); }
    // Reads the whole section back into a sorted map, so tests can compare against map literals
    // whatever order the store keeps its keys in.
    std::map<std::string, std::string> Entries() const
    {
      PConfig store = SettingsTest::Store();
      std::map<std::string, std::string> entries;
      const PStringList keys = store.GetKeys(Section);
      for (PINDEX i = 0; i < keys.GetSize(); ++i)
        entries[std::string(keys[i])] = std::string(store.GetString(Section, keys[i], PString()));
      return entries;
    }

    // Collects what the dialogs ask of the main window, such as "call:1001" for a dial or
    // "contacts" for a reload.
    RecordingPhoneWindow mainWindow;
};

class QuickDialEditorTest : public QuickDialTest
{
  protected:
    // A failed Create stops this helper only; the calling test goes on and fails on its own
    // checks.
    void OpenEditor()
    {
      ASSERT_TRUE(editor.Create(IDD_QUICK_DIAL_EDIT));
      editor.ShowWindow(SW_SHOW);
    }
    // Destroys whatever editor window a test left open, so none outlives the fixture.
    ~QuickDialEditorTest() override { editor.DestroyWindow(); }

    // CB_SETCURSEL changes the selection without notifying the owner, so the CBN_SELCHANGE the
    // editor reacts to is sent by hand; an unknown title makes the lookup return CB_ERR and clears
    // the selection.
    void Select(const wchar_t * title)
    {
      HWND list = GetDlgItem(editor, IDC_QUICK_LIST);
      SendMessageW(list, CB_SETCURSEL, WPARAM(SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(title))), 0);
      SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDC_QUICK_LIST, CBN_SELCHANGE), LPARAM(list));
    }
    void Type(const wchar_t * title, const wchar_t * number)
    {
      editor.SetDlgItemText(IDC_QUICK_TITLE, title);
      editor.SetDlgItemText(IDC_QUICK_NUMBER, number);
    }
    // BM_CLICK makes the button send its BN_CLICKED to the editor before this returns.
    void Press(int id) { SendMessageW(GetDlgItem(editor, id), BM_CLICK, 0, 0); }
    std::vector<std::wstring> Listed() const
    {
      HWND list = GetDlgItem(editor, IDC_QUICK_LIST);
      std::vector<std::wstring> titles;
      for (int i = 0; i < int(SendMessageW(list, CB_GETCOUNT, 0, 0)); ++i) {
        wchar_t text[256] = {};
        SendMessageW(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        titles.push_back(text);
      }
      return titles;
    }

    TestEditor editor;
};

} // namespace

// Fourteen entries are stored but only thirteen titles appear on buttons.
TEST_F(QuickDialTest, ButtonsShowTheFirstThirteenTitlesAndClicksDialTheirNumbers)
{
  // The number is "10" plus the two-digit index, e.g. Entry 02 gets 1002.
  for (int i = 1; i <= 14; ++i)
    Store(psprintf("Entry %02d", i), psprintf("10%02d", i));
  // Overwrites the third entry's number with an empty one, so its button has a title but nothing
  // to dial.
  Store("Entry 03", "");
  TestQuickDial quickDial(mainWindow);
  ASSERT_TRUE(quickDial.Create(IDD_QUICK_DIAL));
  quickDial.ShowWindow(SW_SHOW);
  EXPECT_EQ(L"Quick Dial", quickDial.GetWindowText());
  EXPECT_EQ(L"Edit", quickDial.GetDlgItemText(IDC_QUICK_EDIT));

  // Button order follows the store's key order, so the expected titles are read from the store
  // rather than assumed sorted.
  const PStringList keys = SettingsTest::Store().GetKeys(Section);
  ASSERT_EQ(14, keys.GetSize());
  for (size_t n = 0; n < 13; ++n)
    EXPECT_EQ(ToWide(keys[PINDEX(n)]), quickDial.GetDlgItemText(CQuickDialDialog::EntryButtons[n])) << n;
  EXPECT_EQ(L"Entry 13", quickDial.GetDlgItemText(1048));

  // A real click on an entry dials its number; one without a number dials
  // nothing.
  ClickControl(GetDlgItem(quickDial, 1036));
  ClickControl(GetDlgItem(quickDial, 1035));
  ClickControl(GetDlgItem(quickDial, 1034));
  // Only two calls are recorded for three clicks: the click on the button showing the entry with
  // the empty number adds nothing.
  EXPECT_EQ((std::vector<std::string>{ "call:1002", "call:1001" }), mainWindow.calls);
  quickDial.DestroyWindow();
}

TEST_F(QuickDialTest, EditRefillsTheButtonsAndReloadsTheContacts)
{
  Store("Alice", "201");
  Store("Bob", "202");
  TestQuickDial quickDial(mainWindow);
  ASSERT_TRUE(quickDial.Create(IDD_QUICK_DIAL));
  // Stands in for the editor by deleting Alice, so the refill after the click must drop her from
  // the buttons.
  quickDial.edit = [this] { SettingsTest::Store().DeleteKey(Section, "Alice"); };
  SendMessageW(GetDlgItem(quickDial, IDC_QUICK_EDIT), BM_CLICK, 0, 0);
  // Bob moves up to the first button once Alice is gone.
  EXPECT_EQ(L"Bob", quickDial.GetDlgItemText(1034));
  // The deleted entry leaves no caption behind, and its button dials nothing.
  EXPECT_EQ(L"", quickDial.GetDlgItemText(1035));
  SendMessageW(GetDlgItem(quickDial, 1035), BM_CLICK, 0, 0);
  // The only action recorded is the contacts reload after editing; the click on the now empty
  // button adds nothing.
  EXPECT_EQ((std::vector<std::string>{ "contacts" }), mainWindow.calls);
  quickDial.DestroyWindow();
}

TEST_F(QuickDialTest, EditRunsTheEditorModallyAndEscapeClosesIt)
{
  Store("Alice", "201");
  // The real window class is used here so its real editor runs its own modal loop.
  CQuickDialDialog quickDial(mainWindow);
  ASSERT_TRUE(quickDial.Create(IDD_QUICK_DIAL));
  std::wstring caption;
  std::wstring listed;
  // The step must be queued before the click, because the click does not return until the editor
  // closes; the step reads the active editor's caption and first listed title, then cancels it to
  // end the modal loop.
  ActionQueue steps;
  steps.PostAfterInput([&] {
    HWND editor = GetActiveWindow();
    ASSERT_NE(nullptr, editor);
    wchar_t text[64] = {};
    GetWindowTextW(editor, text, 64);
    caption = text;
    SendDlgItemMessageW(editor, IDC_QUICK_LIST, CB_GETLBTEXT, 0, LPARAM(text));
    listed = text;
    SendMessageW(editor, WM_COMMAND, IDCANCEL, 0);
  });
  SendMessageW(GetDlgItem(quickDial, IDC_QUICK_EDIT), BM_CLICK, 0, 0);
  EXPECT_EQ(L"Quick Dial Edit", caption);
  EXPECT_EQ(L"Alice", listed);
  EXPECT_EQ((std::vector<std::string>{ "contacts" }), mainWindow.calls);
  quickDial.DestroyWindow();
}

TEST_F(QuickDialEditorTest, ListsTheTitlesAndASelectionShowsItsNumber)
{
  Store("Alice", "201");
  // An entry with an empty number is still listed, and selecting it clears the number field.
  Store("Bob", "");
  OpenEditor();
  EXPECT_EQ(L"Quick Dial Edit", editor.GetWindowText());
  EXPECT_EQ(L"Cancel", editor.GetDlgItemText(IDCANCEL));
  EXPECT_EQ(L"Available:", editor.GetDlgItemText(IDC_QUICK_LIST_LABEL));
  EXPECT_EQ((std::vector<std::wstring>{ L"Alice", L"Bob" }), Listed());
  Select(L"Alice");
  EXPECT_EQ(L"Alice", editor.GetDlgItemText(IDC_QUICK_TITLE));
  EXPECT_EQ(L"201", editor.GetDlgItemText(IDC_QUICK_NUMBER));
  Select(L"Bob");
  EXPECT_EQ(L"", editor.GetDlgItemText(IDC_QUICK_NUMBER));
}

TEST_F(QuickDialEditorTest, AddAsksBeforeReplacingAStoredNumber)
{
  Store("Alice", "201");
  Store("Bob", "");
  OpenEditor();

  Type(L"Carol", L"203");
  Press(IDC_QUICK_ADD);
  EXPECT_EQ((std::vector<std::wstring>{ L"Successfully added user 'Carol' with number '203'" }), editor.boxes);
  // Carol joins Alice and Bob in the list after a successful add.
  EXPECT_EQ(3u, Listed().size());
  // A successful add empties the title field.
  EXPECT_EQ(L"", editor.GetDlgItemText(IDC_QUICK_TITLE));

  editor.boxes.clear();
  editor.answer = IDNO;
  Type(L"Alice", L"299");
  Press(IDC_QUICK_ADD);
  EXPECT_EQ((std::vector<std::wstring>{ L"User 'Alice' already exist with number '201'.\nReplace it with number '299'?" }),
            editor.boxes);
  // Declining the question leaves the stored number as it was.
  EXPECT_EQ("201", Entries()["Alice"]);

  editor.boxes.clear();
  editor.answer = IDYES;
  // Nothing is retyped here: the fields still hold Alice and 299 from the declined attempt.
  Press(IDC_QUICK_ADD);
  // Two boxes: the replace question, then the success message once it is accepted.
  EXPECT_EQ(2u, editor.boxes.size());
  EXPECT_EQ("299", Entries()["Alice"]);

  // An entry with an empty number is overwritten without a question.
  editor.boxes.clear();
  Type(L"Bob", L"202");
  Press(IDC_QUICK_ADD);
  EXPECT_EQ((std::vector<std::wstring>{ L"Successfully added user 'Bob' with number '202'" }), editor.boxes);
  EXPECT_EQ("202", Entries()["Bob"]);

  // No title, no entry; a number may be empty.
  editor.boxes.clear();
  Type(L"", L"204");
  Press(IDC_QUICK_ADD);
  Type(L"Dave", L"");
  Press(IDC_QUICK_ADD);
  // The empty title is rejected without any box, so the single box is the success message for
  // Dave.
  EXPECT_EQ(1u, editor.boxes.size());
  EXPECT_EQ((std::map<std::string, std::string>{ { "Alice", "299" }, { "Bob", "202" }, { "Carol", "203" }, { "Dave", "" } }),
            Entries());
}

TEST_F(QuickDialEditorTest, ReplaceAndDeleteWorkOnTheSelectedEntry)
{
  // One row per action: what is selected and typed, which button is pressed, how the question is
  // answered, and the section expected afterwards.
  struct Case
  {
    const char * name;
    const wchar_t * selected; // null: no selection
    const wchar_t * title;
    const wchar_t * number;
    int button;
    int answer;
    const wchar_t * question; // null: none asked
    std::map<std::string, std::string> after;
  };
  // The delete rows show that delete works on the selected entry whatever title is typed, while
  // replace asks nothing and changes nothing for an entry with an empty number, without a
  // selection or without a title.
  const Case cases[] = {
    { "replace under the same title", L"Alice", L"Alice", L"299", IDC_QUICK_REPLACE, IDYES,
      L"Replace user 'Alice'[201] with 'Alice'[299]?", { { "Alice", "299" }, { "Bob", "" } } },
    { "replace under a new title", L"Alice", L"Ann", L"298", IDC_QUICK_REPLACE, IDYES,
      L"Replace user 'Alice'[201] with 'Ann'[298]?", { { "Ann", "298" }, { "Bob", "" } } },
    { "replace declined", L"Alice", L"Ann", L"298", IDC_QUICK_REPLACE, IDNO,
      L"Replace user 'Alice'[201] with 'Ann'[298]?", { { "Alice", "201" }, { "Bob", "" } } },
    { "replace without a selection", nullptr, L"Ann", L"298", IDC_QUICK_REPLACE, IDYES, nullptr,
      { { "Alice", "201" }, { "Bob", "" } } },
    { "replace of an entry without number", L"Bob", L"Bo", L"1", IDC_QUICK_REPLACE, IDYES, nullptr,
      { { "Alice", "201" }, { "Bob", "" } } },
    { "replace without a title", L"Alice", L"", L"1", IDC_QUICK_REPLACE, IDYES, nullptr,
      { { "Alice", "201" }, { "Bob", "" } } },
    { "delete names the selected entry", L"Alice", L"Bob", L"", IDC_QUICK_DELETE, IDYES,
      L"Delete user 'Alice' with number '201'?", { { "Bob", "" } } },
    { "delete of an entry without number", L"Bob", L"Bob", L"", IDC_QUICK_DELETE, IDYES,
      L"Delete user 'Bob' with number ''?", { { "Alice", "201" } } },
    { "delete declined", L"Alice", L"Alice", L"201", IDC_QUICK_DELETE, IDNO,
      L"Delete user 'Alice' with number '201'?", { { "Alice", "201" }, { "Bob", "" } } },
    { "delete without a selection", nullptr, L"Alice", L"", IDC_QUICK_DELETE, IDYES, nullptr,
      { { "Alice", "201" }, { "Bob", "" } } },
    { "delete without a title", L"Alice", L"", L"", IDC_QUICK_DELETE, IDYES, nullptr,
      { { "Alice", "201" }, { "Bob", "" } } },
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same two entries and a freshly opened editor, so no case sees what
    // an earlier one changed.
    SettingsTest::Store().DeleteSection(Section);
    Store("Alice", "201");
    Store("Bob", "");
    OpenEditor();
    editor.answer = c.answer;
    if (c.selected != nullptr)
      Select(c.selected);
    Type(c.title, c.number);
    Press(c.button);
    EXPECT_EQ(c.question != nullptr ? std::vector<std::wstring>{ c.question } : std::vector<std::wstring>{ },
              editor.boxes);
    EXPECT_EQ(c.after, Entries());
    // The list is refilled after each action, so its length follows the store.
    EXPECT_EQ(c.after.size(), Listed().size());
    // The window must be gone before the next case's OpenEditor can create it again.
    editor.DestroyWindow();
    editor.boxes.clear();
  }
}

TEST_F(QuickDialEditorTest, PlaceholdersInTypedTextsStayAsTyped)
{
  OpenEditor();
  // Each field holds a braced name, and the message must show both exactly as typed rather than
  // swap them or replace them with something else.
  Type(L"{NEW-NUMBER}", L"{TITLE}");
  Press(IDC_QUICK_ADD);
  EXPECT_EQ((std::vector<std::wstring>{ L"Successfully added user '{NEW-NUMBER}' with number '{TITLE}'" }),
            editor.boxes);
}
