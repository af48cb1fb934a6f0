// Asked when the main window is closed: minimise to the tray (OK) or exit
// (Cancel), and whether to remember the choice.
#pragma once

#include "winframe/dialog.h"

class CMinimizeDlg : public CDialog
{
  public:
    explicit CMinimizeDlg(CWnd * parent = nullptr);

    // Remember the choice (check box); read on either button.
    int m_remember = 0;

  protected:
    bool OnInitDialog() override;
    // "Minimize", also Enter.
    void OnOK() override;
    // "Exit", also Escape and the close box.
    void OnCancel() override;
};
