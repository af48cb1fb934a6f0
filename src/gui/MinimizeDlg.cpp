/*
 * Shows the question asked when the window closes. OnInitDialog translates the title, the
 * explanations, the check box and the buttons under "Windows::Minimize" and sets the box from
 * m_remember. Both buttons read the box back before the dialog ends, so the caller learns the
 * choice from the dialog's result.
 */
#include "gui/MinimizeDlg.h"

#include "gui/DialogTexts.h"
#include "gui/resource.h"

namespace {

const wchar_t Section[] = L"Windows::Minimize";

// The explanations, each translated from its template text.
const struct
{
  int id;
  const wchar_t * text;
} Explanations[] = {
  { IDC_MINIMIZE_TEXT1, L"The application will be minimized to Task Bar Tray and you will be able to receive "
                        L"incoming call, even though main window is closed." },
  { IDC_MINIMIZE_TEXT2,
    L"To make outgoing call or exit application, click the icon in your Windows Task Bar Tray as shown." },
  { IDC_MINIMIZE_TEXT3, L"If you want to exit application now instead of minimizing, press Exit button." },
};

} // namespace

CMinimizeDlg::CMinimizeDlg(CWnd * parent)
  : CDialog(IDD_MINIMIZE, parent)
{
}


bool CMinimizeDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  ReskinAround(*this, [this] {
    SetWindowText(Translate(Section, L"Closing application").c_str());
    for (const auto & explanation : Explanations)
      SetDlgItemText(explanation.id, Translate(Section, explanation.text).c_str());
    SetButtonCaptionKeepCheck(this, IDC_REMEMBER_CHOICE,
                              Translate(Section, L"Remember my choice and don't show me this again").c_str());
    SetDlgItemText(IDOK, Translate(Section, L"Minimize").c_str());
    SetDlgItemText(IDCANCEL, Translate(Section, L"Exit").c_str());
    CheckDlgButton(IDC_REMEMBER_CHOICE, UINT(m_remember));
  });
  return true;
}


void CMinimizeDlg::OnOK()
{
  m_remember = int(IsDlgButtonChecked(IDC_REMEMBER_CHOICE));
  CDialog::OnOK();
}


void CMinimizeDlg::OnCancel()
{
  // Cancel records the box too, so remembering also holds for an exit.
  m_remember = int(IsDlgButtonChecked(IDC_REMEMBER_CHOICE));
  CDialog::OnCancel();
}
