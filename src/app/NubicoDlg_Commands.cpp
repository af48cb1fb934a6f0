// The main window's command buttons (Setup, Quickdial, delete a digit, the
// web buttons), the quick-dial window kept beside it, and the action
// strings those buttons, the popup menu and the help key run.
#include "app/NubicoDlg.h"

#include "gui/resource.h"
#include "phone/Settings.h"

// Turns the main window's buttons into actions. Setup opens the setup sheet, and Quickdial shows
// or hides a companion window docked to the main window. The delete button trims the number box,
// and the web buttons pick an action string from the settings and pass it through ExecuteAction to
// the shared action runner.
void CNubicoDlg::ExecuteAction(const PString & action)
{
  actionRunner.ExecuteAction(action);
}


void CNubicoDlg::OnSetup()
{
  setupSheet.Open();
}


void CNubicoDlg::OnQuickDial()
{
  if (quickDial.GetSafeHwnd() == nullptr)
    return;
  if (quickDial.IsWindowVisible()) {
    quickDial.ShowWindow(SW_HIDE);
    return;
  }
  DockQuickDial();
  quickDial.ShowWindow(SW_SHOWNORMAL);
}


void CNubicoDlg::DockQuickDial()
{
  if (quickDial.GetSafeHwnd() == nullptr)
    return;
  RECT main;
  RECT own;
  GetWindowRect(&main);
  quickDial.GetWindowRect(&own);
  // The quick-dial window keeps its own width but takes the main window's top and height, 3 pixels
  // to its right: a main window ending at x 500 and spanning y 100 to 400 puts it at x 503, y 100,
  // 300 high.
  quickDial.MoveWindow(main.right + 3, main.top, own.right - own.left, main.bottom - main.top, true);
}


void CNubicoDlg::OnDeleteDigit()
{
  const std::wstring number = NumberBoxText();
  if (number.empty())
    return;
  // The last character is dropped and the caret goes to the new end: "123" becomes "12" with the
  // selection at 2.
  SetNumberBoxText(number.substr(0, number.size() - 1));
  const LPARAM end = LPARAM(number.size() - 1);
  ::SendMessageW(NumberBox(), CB_SETEDITSEL, 0, MAKELPARAM(end, end));
}


void CNubicoDlg::OnWebButton(UINT id)
{
  Settings & settings = *Settings::Instance();
  PString action;
  switch (id) {
    case IDC_HISTORY: action = settings.GetInfoUrl(); break;
    case IDC_INFO: action = settings.GetHistoryUrl(); break;
    case IDC_WEB_BUTTON1: action = settings.GetInfo2Url(); break;
    case IDC_WEB_BUTTON1 + 1: action = settings.GetInfo3Url(); break;
    case IDC_WEB_BUTTON1 + 2: action = settings.GetInfo4Url(); break;
    case IDC_WEB_BUTTON1 + 3: action = settings.GetInfo5Url(); break;
    case IDC_WEB_BUTTON1 + 4: action = settings.GetInfo6Url(); break;
    case IDC_WEB_BUTTON1 + 5: action = settings.GetInfo7Url(); break;
    case IDC_WEB_BUTTON1 + 6: action = settings.GetInfo8Url(); break;
    case IDC_WEB_BUTTON1 + 7: action = settings.GetInfo9Url(); break;
    // Any other id runs nothing.
    default: return;
  }
  ExecuteAction(action);
}


void CNubicoDlg::ClearHistory()
{
  ::SendMessageW(NumberBox(), CB_RESETCONTENT, 0, 0);
  callHistory->RemoveAll();
}
