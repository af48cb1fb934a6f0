/*
 * The quick-dial editor reads and writes the entries through QuickDialEntries on each action.
 * Selecting a title fills the title and number fields from the store. Add, Replace and Delete ask
 * for confirmation through Ask, change the store, then refill the list with LoadList, which also
 * empties the fields. Its messages are translated from the "Windows::QuickDial" section and their
 * placeholders filled by Message.
 */
#include "gui/QuickDialEditDialog.h"

#include "gui/DialogTexts.h"
#include "gui/QuickDialEntries.h"
#include "gui/SetupIds.h"
#include "phone/Translator.h"
#include "winframe/app.h"

#include <initializer_list>
#include <utility>

namespace {

const wchar_t Section[] = L"Windows::QuickDial";

std::wstring Tr(const wchar_t * text)
{
  return Translate(Section, text);
}

// The translated text with each placeholder replaced, every occurrence, in
// one pass (a value is never searched for placeholders).
std::wstring Message(const wchar_t * text,
                     std::initializer_list<std::pair<const wchar_t *, std::wstring>> values)
{
  const std::wstring source = Tr(text);
  std::wstring message;
  for (size_t at = 0; at < source.size();) {
    bool replaced = false;
    for (const auto & value : values) {
      const std::wstring placeholder = value.first;
      // The first pair in list order whose placeholder matches at this position wins. For example,
      // "'{TITLE}' x" with {TITLE} set to Bob gives "'Bob' x"; a value holding "{TITLE}" is copied
      // as it stands.
      if (source.compare(at, placeholder.size(), placeholder) == 0) {
        message += value.second;
        at += placeholder.size();
        replaced = true;
        break;
      }
    }
    if (!replaced)
      message += source[at++];
  }
  return message;
}

} // namespace

BEGIN_MESSAGE_MAP(CQuickDialEditDialog, CDialog)
  ON_MESSAGE(CQuickDialEditDialog::RetranslateMessage, OnRetranslate)
END_MESSAGE_MAP()

CQuickDialEditDialog::CQuickDialEditDialog()
  : CDialog(IDD_QUICK_DIAL_EDIT)
{
}


bool CQuickDialEditDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  Translator::Instance()->PrepareWindow(m_hWnd, 0);
  SetTexts();
  LoadList();
  // Returning true leaves the default focus in place.
  return true;
}


LRESULT CQuickDialEditDialog::OnRetranslate(WPARAM, LPARAM)
{
  SetTexts();
  return 0;
}


void CQuickDialEditDialog::SetTexts()
{
  SetWindowText(Tr(L"Quick Dial Edit").c_str());
  const struct
  {
    int id;
    const wchar_t * text;
  } texts[] = { { IDCANCEL, L"Cancel" },        { IDC_QUICK_TITLE_LABEL, L"Title:" },
                { IDC_QUICK_NUMBER_LABEL, L"Number:" }, { IDC_QUICK_LIST_LABEL, L"Available:" },
                { IDC_QUICK_ADD, L"Add" },       { IDC_QUICK_REPLACE, L"Replace" },
                { IDC_QUICK_DELETE, L"Delete" } };
  for (const auto & text : texts)
    SetDlgItemText(text.id, Tr(text.text).c_str());
}


void CQuickDialEditDialog::LoadList()
{
  const HWND list = ::GetDlgItem(m_hWnd, IDC_QUICK_LIST);
  if (list == nullptr)
    return;
  ::SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const std::wstring & title : QuickDialEntries().Titles())
    ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
  for (int id : { IDC_QUICK_LIST, IDC_QUICK_TITLE, IDC_QUICK_NUMBER })
    SetDlgItemText(id, L"");
}


bool CQuickDialEditDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_QUICK_LIST && code == CBN_SELCHANGE) {
    ShowSelected();
  }
  else if (code == BN_CLICKED && (id == IDC_QUICK_ADD || id == IDC_QUICK_REPLACE || id == IDC_QUICK_DELETE)) {
    // All three fields are read before the action; selected is the combo box's current text.
    const std::wstring title = GetDlgItemText(IDC_QUICK_TITLE);
    const std::wstring number = GetDlgItemText(IDC_QUICK_NUMBER);
    const std::wstring selected = GetDlgItemText(IDC_QUICK_LIST);
    if (id == IDC_QUICK_ADD)
      Add(title, number);
    else if (id == IDC_QUICK_REPLACE)
      Replace(title, number, selected);
    else
      Delete(title, selected);
  }
  return CDialog::OnCommand(wParam, lParam);
}


void CQuickDialEditDialog::ShowSelected()
{
  const HWND list = ::GetDlgItem(m_hWnd, IDC_QUICK_LIST);
  const LRESULT index = ::SendMessageW(list, CB_GETCURSEL, 0, 0);
  std::wstring title;
  if (index != CB_ERR) {
    const LRESULT length = ::SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(index), 0);
    // One extra character holds the terminator that CB_GETLBTEXT writes; the resize below drops it
    // again.
    title.assign(size_t(length > 0 ? length : 0) + 1, L'\0');
    ::SendMessageW(list, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&title[0]));
    title.resize(title.size() - 1);
  }
  // Without a selection both fields are emptied.
  SetDlgItemText(IDC_QUICK_TITLE, title.c_str());
  SetDlgItemText(IDC_QUICK_NUMBER, QuickDialEntries().Number(title).c_str());
}


void CQuickDialEditDialog::Add(const std::wstring & title, const std::wstring & number)
{
  if (title.empty())
    return;
  QuickDialEntries entries;
  const std::wstring oldNumber = entries.Number(title);
  // A title that already has a number needs a confirmation, because Store overwrites it.
  if (!oldNumber.empty()) {
    const std::wstring question =
      Message(L"User '{TITLE}' already exist with number '{OLD-NUMBER}'.",
              { { L"{TITLE}", title }, { L"{OLD-NUMBER}", oldNumber } }) +
      L"\n" + Message(L"Replace it with number '{NEW-NUMBER}'?", { { L"{NEW-NUMBER}", number } });
    if (Ask(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      return;
  }
  // The store is refilled before the success message, and the message is shown after the fields
  // are cleared.
  entries.Store(title, number);
  LoadList();
  Ask(Message(L"Successfully added user '{TITLE}' with number '{NEW-NUMBER}'",
              { { L"{TITLE}", title }, { L"{NEW-NUMBER}", number } }),
      MB_ICONINFORMATION);
}


void CQuickDialEditDialog::Replace(const std::wstring & title, const std::wstring & number,
                                   const std::wstring & selected)
{
  QuickDialEntries entries;
  const std::wstring oldNumber = entries.Number(selected);
  // The old entry is the one named in the list, not in the title field.
  if (title.empty() || oldNumber.empty())
    return;
  const std::wstring question =
    Message(L"Replace user '{OLD-TITLE}'[{OLD-NUMBER}] with '{NEW-TITLE}'[{NEW-NUMBER}]?",
            { { L"{OLD-TITLE}", selected },
              { L"{OLD-NUMBER}", oldNumber },
              { L"{NEW-TITLE}", title },
              { L"{NEW-NUMBER}", number } });
  if (Ask(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Deleting first and storing next makes a renamed entry replace the old key; with equal titles
  // one entry remains.
  entries.Delete(selected);
  entries.Store(title, number);
  LoadList();
}


void CQuickDialEditDialog::Delete(const std::wstring & title, const std::wstring & selected)
{
  // Without a selected entry there is nothing to delete (not the key with
  // the empty name).
  if (title.empty() || selected.empty())
    return;
  QuickDialEntries entries;
  const std::wstring question = Message(L"Delete user '{TITLE}' with number '{NUMBER}'?",
                                        { { L"{TITLE}", selected }, { L"{NUMBER}", entries.Number(selected) } });
  if (Ask(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // The key deleted is the selected one, whatever the title field says.
  entries.Delete(selected);
  LoadList();
}


int CQuickDialEditDialog::Ask(const std::wstring & text, UINT type)
{
  // Every confirmation and notice of the editor goes through here.
  return AfxMessageBox(text.c_str(), type);
}
