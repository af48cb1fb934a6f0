/*
 * Tests the property sheet layer with a modal TestSheet of three TestPage pages built from
 * in-memory templates. Pages and sheet append to one shared log, so each test can compare the
 * order of init, activation, apply and reset. onInit hooks queue actions with ActionQueue that
 * edit fields, switch pages and press the sheet's buttons while DoModal runs. The tests check that
 * only opened pages are created and applied, that Apply follows modification, that title and tab
 * texts can be changed, and that keys pass through pre-translation.
 */
#include "winframe/dialog_template.h"
#include "winframe/window_test_support.h"

#include "winframe/app.h"
#include "winframe/data_exchange.h"
#include "winframe/property_sheet.h"
#include "winframe/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const WORD ValueEdit = 1001;
const UINT RetranslateMessage = WM_USER + 1381;

// Each call adds one template to a static vector that is never cleared. Each page therefore keeps
// its own template for the rest of the run.
const DLGTEMPLATE * PageTemplate(const wchar_t * caption)
{
  static std::vector<DialogTemplate> templates;
  // WS_CHILD with DS_CONTROL makes the page a child control inside the sheet rather than a
  // top-level dialog.
  templates.emplace_back(WS_CHILD | WS_CAPTION | DS_CONTROL, 200, 120, caption);
  templates.back().Control(ValueEdit, L"EDIT", L"", WS_BORDER | WS_TABSTOP, 10, 10, 100, 14);
  return templates.back().Get();
}

// A page that records its life and marks itself modified on edits.
class TestPage : public CPropertyPage
{
  public:
    TestPage(const wchar_t * caption, std::vector<std::string> & log)
      : CPropertyPage(PageTemplate(caption)), name(caption), log(log)
    {
    }

    std::wstring value;
    bool attachedAtInit = false;
    bool attachedBeforeInit = false;

    bool OnInitDialog() override
    {
      // This is true when the permanent map already ties the page's handle to this object at
      // WM_INITDIALOG.
      attachedAtInit = CWnd::FromHandlePermanent(m_hWnd) == this;
      log.push_back(Name() + " init");
      return CPropertyPage::OnInitDialog();
    }
    bool OnSetActive() override
    {
      log.push_back(Name() + " active");
      return CPropertyPage::OnSetActive();
    }
    bool OnApply() override
    {
      // value already holds the control's text when this runs ("First apply one"), so the exchange
      // has happened before OnApply.
      log.push_back(Name() + " apply " + winframe::ToUtf8(value));
      return CPropertyPage::OnApply();
    }
    void OnReset() override { log.push_back(Name() + " reset"); }
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
      // EN_CHANGE arrives in the high word of WM_COMMAND's wParam. Marking the page modified is
      // what enables the sheet's Apply button.
      if (HIWORD(wParam) == EN_CHANGE)
        SetModified(true);
      return CPropertyPage::OnCommand(wParam, lParam);
    }

  protected:
    void DoDataExchange(CDataExchange * exchange) override { DDX_Text(exchange, ValueEdit, value); }
    // The dialog manager sets the font before the initialisation.
    LRESULT OnSetFont(WPARAM, LPARAM)
    {
      // This is set only if WM_SETFONT reached this object's message map, which needs the window
      // attached before initialisation.
      attachedBeforeInit = true;
      return Default();
    }
    DECLARE_MESSAGE_MAP()

  private:
    std::string Name() const { return winframe::ToUtf8(name); }
    std::wstring name;
    std::vector<std::string> & log;
};

BEGIN_MESSAGE_MAP(TestPage, CPropertyPage)
  ON_MESSAGE(WM_SETFONT, OnSetFont)
END_MESSAGE_MAP()

class TestSheet : public CPropertySheet
{
  public:
    explicit TestSheet(std::vector<std::string> & log)
      : CPropertySheet(L"Settings"), first(L"First", log), second(L"Second", log), third(L"Third", log), log(log)
    {
      // The pages are added in the order first, third, second. Index 1 is therefore Third, and
      // index 2 is Second.
      AddPage(&first);
      AddPage(&third);
      AddPage(&second);
    }

    TestPage first;
    TestPage second;
    TestPage third;
    std::function<void(TestSheet &)> onInit;
    bool tabsAtInit = false;

    bool OnInitDialog() override
    {
      // The base class runs first, which creates the tab control and the first page. That is why
      // "First init" and "First active" come before "sheet init".
      const bool result = CPropertySheet::OnInitDialog();
      CWnd * tabs = GetTabControl();
      // All three tabs exist even though only the first page's window has been created.
      tabsAtInit = tabs != nullptr && tabs->SendMessage(TCM_GETITEMCOUNT) == 3;
      log.push_back("sheet init");
      if (onInit)
        onInit(*this);
      return result;
    }

  protected:
    LRESULT OnRetranslate(WPARAM, LPARAM)
    {
      log.push_back("sheet retranslate");
      return 0;
    }
    DECLARE_MESSAGE_MAP()

  private:
    std::vector<std::string> & log;
};

BEGIN_MESSAGE_MAP(TestSheet, CPropertySheet)
  ON_MESSAGE(RetranslateMessage, OnRetranslate)
END_MESSAGE_MAP()

std::wstring TabText(CPropertySheet & sheet, int index)
{
  wchar_t text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  // The buffer starts zeroed, so a failed query returns an empty string.
  sheet.GetTabControl()->SendMessage(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

class PropertySheetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
      ASSERT_TRUE(main.CreateEx(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
      app.m_pMainWnd = &main;
    }
    void TearDown() override { app.m_pMainWnd = nullptr; }

    CWinApp app{L"Winframe test"};
    CWnd main;
    ActionQueue actions;
    std::vector<std::string> log;
};

// Trace of the log: First is created and activated inside the base init, then "sheet init". The
// posted action types "one" into First and opens index 2, Second, whose preset "two" was shown by
// its exchange. OK then applies First and Second only. Third, at index 1, never appears.
TEST_F(PropertySheetTest, OkAppliesThePagesThatWereOpenedOnly)
{
  TestSheet sheet(log);
  sheet.second.value = L"two";
  bool ownerDisabled = false;
  sheet.onInit = [&](TestSheet & s) {
    ownerDisabled = !main.IsWindowEnabled();
    // Second is at index 2 because of the order of AddPage. A null page gives -1.
    EXPECT_EQ(s.GetPageIndex(&s.second), 2);
    EXPECT_EQ(s.GetPageIndex(nullptr), -1);
    actions.Post([&s] {
      s.first.SetDlgItemText(ValueEdit, L"one");
      s.SetActivePage(2);
    });
    actions.Post([&s] { s.SendMessage(PSM_PRESSBUTTON, PSBTN_OK); });
  };
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(main.IsWindowEnabled());
  EXPECT_TRUE(sheet.tabsAtInit);
  EXPECT_TRUE(sheet.first.attachedAtInit);
  EXPECT_TRUE(sheet.second.attachedAtInit);
  EXPECT_TRUE(sheet.first.attachedBeforeInit);
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  EXPECT_EQ(sheet.first.m_hWnd, nullptr);
  // The third page was never opened: it is neither loaded nor applied.
  EXPECT_EQ(log, (std::vector<std::string>{"First init", "First active", "sheet init", "Second init",
                                           "Second active", "First apply one", "Second apply two"}));
}

TEST_F(PropertySheetTest, CancelResetsTheOpenedPagesAndAppliesNothing)
{
  TestSheet sheet(log);
  sheet.onInit = [&](TestSheet & s) {
    actions.Post([&s] { s.first.SetDlgItemText(ValueEdit, L"changed"); });
    actions.Post([&s] { s.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL); });
  };
  // Only First was opened, so it is the only page reset. Its value stays empty because Cancel
  // reads nothing back.
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(log.back(), "First reset");
  for (const std::string & line : log)
    EXPECT_EQ(line.find("apply"), std::string::npos) << line;
  EXPECT_TRUE(sheet.first.value.empty());
}

TEST_F(PropertySheetTest, ModifiedPagesEnableApplyAndTheSheetStaysOpenAfterIt)
{
  TestSheet sheet(log);
  bool applyEnabledBefore = true;
  bool applyEnabledAfterEdit = false;
  bool applyEnabledAfterApply = true;
  sheet.onInit = [&](TestSheet & s) {
    // 0x3021 is the sheet's Apply button.
    actions.Post([&] {
      applyEnabledBefore = ::IsWindowEnabled(::GetDlgItem(s.m_hWnd, 0x3021)) != FALSE;
      // Setting the text sends EN_CHANGE, and TestPage::OnCommand then marks First modified.
      s.first.SetDlgItemText(ValueEdit, L"edited");
      applyEnabledAfterEdit = ::IsWindowEnabled(::GetDlgItem(s.m_hWnd, 0x3021)) != FALSE;
      // Apply runs the exchange and OnApply, then disables the button again, and the sheet stays
      // open for the next action.
      s.SendMessage(PSM_PRESSBUTTON, PSBTN_APPLYNOW);
    });
    actions.Post([&] {
      applyEnabledAfterApply = ::IsWindowEnabled(::GetDlgItem(s.m_hWnd, 0x3021)) != FALSE;
      s.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    });
  };
  sheet.DoModal();
  EXPECT_FALSE(applyEnabledBefore);
  EXPECT_TRUE(applyEnabledAfterEdit);
  EXPECT_FALSE(applyEnabledAfterApply);
  EXPECT_EQ(sheet.first.value, L"edited");
  EXPECT_NE(std::find(log.begin(), log.end(), "First apply edited"), log.end());
}

TEST_F(PropertySheetTest, TitleTabTextsAndMessagesOfTheSheet)
{
  TestSheet sheet(log);
  std::wstring title;
  std::wstring tab;
  sheet.onInit = [&](TestSheet & s) {
    s.SetTitle(L"Einstellungen");
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // Tab 1 belongs to Third, given the order of AddPage.
    item.pszText = const_cast<wchar_t *>(L"Andere");
    s.GetTabControl()->SendMessage(TCM_SETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    actions.Post([&] {
      title = s.GetWindowText();
      tab = TabText(s, 1);
      // The sheet's message map handles this user message, and the handler logs it.
      s.SendMessage(RetranslateMessage);
      s.SendMessage(PSM_PRESSBUTTON, PSBTN_CANCEL);
    });
  };
  sheet.DoModal();
  EXPECT_EQ(title, L"Einstellungen");
  EXPECT_EQ(tab, L"Andere");
  EXPECT_NE(std::find(log.begin(), log.end(), "sheet retranslate"), log.end());
}

TEST_F(PropertySheetTest, SheetKeysPassThroughPreTranslation)
{
  // The sheet runs in the layer's loop: a page's key reaches the sheet's
  // pre-translation, which hands it to the common-controls sheet.
  TestSheet sheet(log);
  sheet.onInit = [&](TestSheet & s) {
    actions.Post([&s] { s.SetForegroundWindow(); });
    actions.PostAfterInput([&s] {
      ::SetFocus(::GetDlgItem(s.first.m_hWnd, ValueEdit));
      SendKey(VK_ESCAPE);
    });
    // If Escape did not cancel, pressing OK ends the sheet anyway, and DoModal then returns IDOK,
    // which fails the check below.
    actions.PostAfterInput([&s] {
      // Escape went through PSM_ISDIALOGMESSAGE: the sheet was cancelled.
      if (::IsWindow(s.m_hWnd))
        s.SendMessage(PSM_PRESSBUTTON, PSBTN_OK);
    });
  };
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // First is the only opened page, so its reset is the last event logged.
  EXPECT_EQ(log.back(), "First reset");
}

} // namespace
