/*
 * Builds the settings sheet and keeps its titles and tab texts translated. All nine pages are
 * members built with the main window, but only three are added as pages, so only those get tabs,
 * windows and retranslated tab texts. OnInitDialog and the re-translation message both reset the
 * title and tabs through one table, and UpdateLogonStatus reaches only pages whose windows exist
 * while the sheet is shown.
 */
#include "gui/SetupSheet.h"

#include "gui/DialogTexts.h"
#include "gui/resource.h"
#include "phone/Translator.h"

namespace {

const wchar_t Section[] = L"Windows::Settings";

} // namespace

BEGIN_MESSAGE_MAP(CSetupSheet, CPropertySheet)
  ON_MESSAGE(CSetupPage::RetranslateMessage, OnRetranslate)
END_MESSAGE_MAP()

CSetupSheet::CSetupSheet(PhoneWindow * mainWindow)
  : CPropertySheet(IDS_SETTINGS, nullptr, 0)
  , m_lightPage(mainWindow)
  , m_audioPage(mainWindow)
  , m_sipPage(mainWindow)
  , m_tracePage(mainWindow)
  , m_networkPage(mainWindow)
  , m_skinPage(mainWindow)
  , m_aboutPage(mainWindow)
  , m_languagePage(mainWindow)
  , m_otherPage(mainWindow)
  , mainWindow(mainWindow)
{
  // The order of AddPage is the tab order: Settings, Other, About.
  AddPage(&m_lightPage);
  AddPage(&m_otherPage);
  AddPage(&m_aboutPage);
}


void CSetupSheet::Open()
{
  // The check keeps a second call from starting another modal loop over the same sheet.
  if (!IsOpen())
    DoModal();
}


bool CSetupSheet::IsOpen() const
{
  // Both a window and its visibility are needed; the window may exist while hidden.
  return m_hWnd != nullptr && IsWindowVisible();
}


void CSetupSheet::UpdateLogonStatus()
{
  if (!IsOpen())
    return;
  // A page's window exists only after the page has been shown, so unvisited pages are skipped.
  if (m_sipPage.GetSafeHwnd() != nullptr)
    m_sipPage.UpdateLogonStatus();
  if (m_lightPage.GetSafeHwnd() != nullptr)
    m_lightPage.UpdateLogonStatus();
}


bool CSetupSheet::OnInitDialog()
{
  // The base creates the tab control, which SetTabText needs below.
  const bool result = CPropertySheet::OnInitDialog();
  Translator::Instance()->PrepareWindow(m_hWnd, 0);
  OnRetranslate(0, 0);
  return result;
}


LRESULT CSetupSheet::OnRetranslate(WPARAM, LPARAM)
{
  SetTitle(Translate(Section, L"Settings").c_str(), 0);
  // The table names every page, including those not added; their lookups fail and are skipped.
  const struct
  {
    const CPropertyPage * page;
    const wchar_t * text;
  } tabs[] = { { &m_aboutPage, L"About" },     { &m_lightPage, L"Settings" }, { &m_sipPage, L"SIP" },
               { &m_tracePage, L"Trace" },     { &m_networkPage, L"Network" }, { &m_skinPage, L"Skin" },
               { &m_languagePage, L"Language" }, { &m_audioPage, L"Audio" },  { &m_otherPage, L"Other" } };
  for (const auto & tab : tabs) {
    // GetPageIndex is negative for a page not in the sheet.
    const int index = GetPageIndex(tab.page);
    if (index >= 0)
      SetTabText(index, Translate(Section, tab.text).c_str());
  }
  return 0;
}


bool CSetupSheet::SetTabText(int index, const wchar_t * text)
{
  CWnd * tabs = GetTabControl();
  // Before the sheet's window is made there is no tab control, so nothing is set.
  if (tabs == nullptr || tabs->GetSafeHwnd() == nullptr)
    return false;
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // TCM_SETITEMW only reads the text, so the const_cast does not let it be written.
  item.pszText = const_cast<wchar_t *>(text);
  tabs->SendMessage(TCM_SETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return true;
}


void CSetupSheet::WinHelp(DWORD_PTR, UINT)
{
  // Help does nothing when the sheet has no main window.
  if (mainWindow != nullptr)
    mainWindow->RunHelp();
}
