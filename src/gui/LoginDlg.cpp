/*
 * Runs the login dialog. OnInitDialog copies the caller's members into the controls and translates
 * them under the "Windows::Login" section, switching to PIN mode when the settings hide the
 * password. OnOK reads every field back trimmed before the dialog closes.
 */
#include "gui/LoginDlg.h"

#include "gui/DialogTexts.h"
#include "gui/resource.h"
#include "phone/Settings.h"

#include <cwctype>

namespace {

const wchar_t Section[] = L"Windows::Login";

std::wstring Trim(const std::wstring & text)
{
  // Strips white space at both ends: "  bob " gives "bob", and a text of spaces only gives an
  // empty string.
  size_t first = 0;
  while (first < text.size() && iswspace(text[first]))
    ++first;
  size_t last = text.size();
  while (last > first && iswspace(text[last - 1]))
    --last;
  return text.substr(first, last - first);
}

} // namespace

CLoginDlg::CLoginDlg()
  : CDialog(IDD_LOGIN)
{
}


bool CLoginDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  ReskinAround(*this, [this] {
    SetTexts();
    CheckDlgButton(IDC_REMEMBER_ACCOUNT, UINT(m_remember));
    SetDlgItemText(IDC_ACCOUNT, m_account.c_str());
    SetDlgItemText(IDC_PASSWORD, m_password.c_str());
    SetDlgItemText(IDC_WEB_LOGIN, m_webLogin.c_str());
    SetDlgItemText(IDC_WEB_PASSWORD, m_webPassword.c_str());
    // The anti-blockage box is optional in the template, so it is set only when present.
    if (GetDlgItem(IDC_ANTI_BLOCKAGE) != nullptr)
      CheckDlgButton(IDC_ANTI_BLOCKAGE, UINT(m_antiBlockage));
  });
  // Runs after the texts are set, so the "PIN:" label replaces the translated account label
  // instead of being overwritten by it.
  if (!Settings::Instance()->GetShowSipPassword(true))
    ShowPinOnly();
  return true;
}


void CLoginDlg::SetTexts()
{
  SetWindowText(Translate(Section, L"Login").c_str());
  const struct
  {
    int id;
    const wchar_t * text;
  } labels[] = { { IDC_LOGIN_GROUP, L"Logon information" },
                 { IDC_ACCOUNT_LABEL, L"Account:" },
                 { IDC_PASSWORD_LABEL, L"Password:" },
                 { IDC_WEB_LOGIN_LABEL, L"Web login:" },
                 { IDC_WEB_PASSWORD_LABEL, L"Web password:" } };
  for (const auto & label : labels)
    SetDlgItemText(label.id, Translate(Section, label.text).c_str());
  SetButtonCaptionKeepCheck(this, IDC_REMEMBER_ACCOUNT,
                            Translate(Section, L"Remember my account data on this computer").c_str());
  SetButtonCaptionKeepCheck(this, IDC_ANTI_BLOCKAGE, Translate(Section, L"Enable Voip Anti Blockage").c_str());
}


void CLoginDlg::ShowPinOnly()
{
  // The password field, its label, the account field and its label must all exist, because each
  // GetDlgItem result is used without a check.
  GetDlgItem(IDC_PASSWORD)->ShowWindow(SW_HIDE);
  GetDlgItem(IDC_PASSWORD_LABEL)->ShowWindow(SW_HIDE);
  for (int id : { IDC_ACCOUNT, IDC_ACCOUNT_LABEL }) {
    CWnd * control = GetDlgItem(id);
    CRect rect;
    control->GetWindowRect(rect);
    ScreenToClient(rect);
    rect.OffsetRect(0, 13);
    control->MoveWindow(rect, true);
  }
  SetDlgItemText(IDC_ACCOUNT_LABEL, Translate(Section, L"PIN:").c_str());
}


std::wstring CLoginDlg::TrimmedText(int id) const
{
  return Trim(GetDlgItemText(id));
}


void CLoginDlg::OnOK()
{
  m_remember = int(IsDlgButtonChecked(IDC_REMEMBER_ACCOUNT));
  m_account = TrimmedText(IDC_ACCOUNT);
  // The password is trimmed like the other fields, so spaces at its ends are lost.
  m_password = TrimmedText(IDC_PASSWORD);
  m_webLogin = TrimmedText(IDC_WEB_LOGIN);
  m_webPassword = TrimmedText(IDC_WEB_PASSWORD);
  // Without the anti-blockage box the flag keeps the caller's value.
  if (GetDlgItem(IDC_ANTI_BLOCKAGE) != nullptr)
    m_antiBlockage = int(IsDlgButtonChecked(IDC_ANTI_BLOCKAGE));
  CDialog::OnOK();
}
