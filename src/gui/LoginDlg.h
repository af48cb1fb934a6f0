// Asks for the SIP account and its password. The caller fills the members
// before the run and, after OK, reads them back and stores them.
#pragma once

#include "winframe/dialog.h"

#include <string>

class CLoginDlg : public CDialog
{
  public:
    CLoginDlg();

    std::wstring GetAccount() const { return m_account; }
    std::wstring GetPassword() const { return m_password; }

    // Keep the account on this computer (check box).
    int m_remember = 0;
    // The account, or the PIN when the password is not shown.
    std::wstring m_account;
    std::wstring m_password;
    // The template has no fields for these three: the web texts come back
    // empty after OK and the flag as the caller set it.
    std::wstring m_webLogin;
    std::wstring m_webPassword;
    int m_antiBlockage = 0;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    void SetTexts();
    // PIN mode: one field, 13 pixels lower, labelled "PIN:".
    void ShowPinOnly();
    std::wstring TrimmedText(int id) const;
};
