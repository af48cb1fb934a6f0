/*
 * The quick-dial window's buttons take their captions from the stored entry titles. A click reads
 * a button's caption back as the title, looks its number up in the store and has the main window
 * dial it. Edit runs the modal editor, then reloads the buttons and the main window's contacts,
 * because both read the same section.
 */
#include "gui/QuickDialDialog.h"

#include "gui/DialogTexts.h"
#include "gui/QuickDialEditDialog.h"
#include "gui/QuickDialEntries.h"
#include "gui/SetupIds.h"
#include "phone/Translator.h"

#include <algorithm>
#include <iterator>

namespace {

const wchar_t Section[] = L"Windows::QuickDial";

} // namespace

const int CQuickDialDialog::EntryButtons[13] = { 1034, 1035, 1036, 1037, 1038, 1039, 1040,
                                                 1041, 1042, 1043, 1045, 1047, 1048 };

BEGIN_MESSAGE_MAP(CQuickDialDialog, CDialog)
  ON_MESSAGE(CQuickDialDialog::RetranslateMessage, OnRetranslate)
END_MESSAGE_MAP()

CQuickDialDialog::CQuickDialDialog(PhoneWindow & mainWindow, CWnd * parent)
  : CDialog(IDD_QUICK_DIAL, parent)
  , mainWindow(mainWindow)
{
}


bool CQuickDialDialog::Create(UINT templateId, CWnd * parent)
{
  const bool created = CDialog::Create(templateId, parent);
  // When no window was created, no texts or captions are set.
  if (GetSafeHwnd() == nullptr)
    return created;
  Translator::Instance()->PrepareWindow(m_hWnd, 0);
  SetTexts();
  LoadButtons();
  return created;
}


LRESULT CQuickDialDialog::OnRetranslate(WPARAM, LPARAM)
{
  SetTexts();
  return 0;
}


void CQuickDialDialog::SetTexts()
{
  SetWindowText(Translate(Section, L"Quick Dial").c_str());
  SetDlgItemText(IDC_QUICK_EDIT, Translate(Section, L"Edit").c_str());
}


void CQuickDialDialog::LoadButtons()
{
  const std::vector<std::wstring> titles = QuickDialEntries().Titles();
  for (size_t n = 0; n < std::size(EntryButtons); ++n) {
    // The first missing button ends the filling, so a template with fewer buttons still works.
    if (GetDlgItem(EntryButtons[n]) == nullptr)
      break;
    SetDlgItemText(EntryButtons[n], n < titles.size() ? titles[n].c_str() : L"");
  }
}


bool CQuickDialDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    if (std::find(std::begin(EntryButtons), std::end(EntryButtons), id) != std::end(EntryButtons))
      Dial(id);
    else if (id == IDC_QUICK_EDIT)
      Edit();
  }
  // Every command still reaches the base dialog after handling.
  return CDialog::OnCommand(wParam, lParam);
}


void CQuickDialDialog::Dial(int button)
{
  const std::wstring title = GetDlgItemText(button);
  // An empty button has no entry and dials nothing.
  if (title.empty())
    return;
  const std::wstring number = QuickDialEntries().Number(title);
  if (!number.empty())
    mainWindow.MakeCall(ToPString(number));
}


void CQuickDialDialog::Edit()
{
  RunEditor();
  // The editor may have changed the section, so both readers load it again.
  LoadButtons();
  mainWindow.LoadContacts();
}


void CQuickDialDialog::RunEditor()
{
  CQuickDialEditDialog editor;
  editor.DoModal();
}
