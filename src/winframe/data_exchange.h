// Dialog data exchange: DoDataExchange moves values between a dialog's
// controls and its members, in the direction UpdateData asks for.
#pragma once

#include <string>

#include "pbase/core/platform.h"

class CWnd;

// Thrown by a failed exchange after the user was told; UpdateData returns
// false.
struct DataExchangeFailure
{
};

class CDataExchange
{
  public:
    CDataExchange(CWnd * dialog, bool saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate)
      , m_pDlgWnd(dialog)
    {
    }

    // The control of the identifier; null when the dialog has none.
    HWND PrepareCtrl(int id);
    // Tells the user, puts the focus on the last prepared control (selecting
    // an edit's text) and throws DataExchangeFailure.
    [[noreturn]] void Fail(const wchar_t * message);

    bool m_bSaveAndValidate;
    CWnd * m_pDlgWnd;

  private:
    HWND lastControl = nullptr;
};

// Subclasses the dialog's control with the object the first time.
void DDX_Control(CDataExchange * exchange, int id, CWnd & control);

// Text, signed and unsigned decimal numbers. A control the dialog lacks is
// left out.
void DDX_Text(CDataExchange * exchange, int id, std::wstring & value);
void DDX_Text(CDataExchange * exchange, int id, int & value);
void DDX_Text(CDataExchange * exchange, int id, UINT & value);
// A check box's or radio button's state (BST_UNCHECKED, BST_CHECKED, ...).
void DDX_Check(CDataExchange * exchange, int id, int & value);
