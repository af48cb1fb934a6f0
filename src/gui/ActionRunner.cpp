/*
 * Dispatches action strings by prefix. The call verbs go to the main window's MakeCall, "exec:"
 * starts a program, and "cmd:" strings are matched whole against built-in operations. "script:" is
 * ignored, and any other text is opened as a web address. Login compares the dialog's results with
 * the stored account and registers again only when something changed or no registration is live.
 * When a registration exists, it first posts an unregister for the old account.
 */
#include "gui/ActionRunner.h"

#include "gui/DialogTexts.h"
#include "gui/ExternalPrograms.h"
#include "gui/LoginDlg.h"
#include "phone/Settings.h"
#include "phone/engine/PhoneApiMessages.h"

#include "winframe/trace.h"

namespace {

bool StartsWith(const PString & text, const char * prefix)
{
  // Find gives the index of the first match, so this is true only when the prefix starts the text.
  return text.Find(prefix) == 0;
}

PString After(const PString & text, const char * prefix)
{
  // Drops as many characters as the prefix has; every caller has already tested the prefix with
  // StartsWith.
  return text.Mid(PINDEX(strlen(prefix)));
}

} // namespace

void CActionRunner::ExecuteAction(const PString & action)
{
  if (action.IsEmpty())
    return;
  // The prefixes are tested in order, and "cmd:" passes the whole string, prefix included, to
  // RunCommand.
  if (StartsWith(action, "callto:"))
    mainWindow.MakeCall(After(action, "callto:"));
  else if (StartsWith(action, "call:"))
    mainWindow.MakeCall(After(action, "call:"));
  else if (StartsWith(action, "exec:"))
    StartProgramCommand(ToWide(After(action, "exec:")));
  else if (StartsWith(action, "cmd:"))
    RunCommand(action);
  else if (!StartsWith(action, "script:"))
    OpenUrlAsync(ToWide(action).c_str());
}


void CActionRunner::RunCommand(const PString & command)
{
  // Whole-string comparison: a trailing space or other case falls through to the trace.
  if (command == "cmd:login")
    Login();
  else if (command == "cmd:settings")
    mainWindow.OnSetup();
  else if (command == "cmd:menu")
    ShowMenu();
  else if (command == "cmd:clear-history")
    mainWindow.ClearHistory();
  else
    winframe::Trace(3, "Action\tNo such command");
}


void CActionRunner::Login()
{
  Settings & store = *Settings::Instance();
  // Captured before the dialog so the results can be compared and the old account unregistered.
  const PString oldAccount = store.GetAccount();
  const PString oldPassword = store.GetAccountPassword();
  const bool oldTunnel = store.GetUseTunnel();

  CLoginDlg dialog;
  dialog.m_remember = store.GetRememberAccount() ? 1 : 0;
  dialog.m_antiBlockage = oldTunnel ? 1 : 0;
  dialog.m_account = ToWide(oldAccount);
  dialog.m_password = ToWide(oldPassword);
  // A cancelled dialog changes no setting, the remember flag included.
  if (dialog.DoModal() != IDOK)
    return;

  // The remember flag is stored even when nothing else changed and no registration follows.
  store.SetRememberAccount(dialog.m_remember != 0);
  const PString account = ToPString(dialog.GetAccount());
  const PString password = ToPString(dialog.GetPassword());
  const bool tunnel = dialog.m_antiBlockage != 0;
  SetupEngine * engine = mainWindow.GetEngine();
  const bool registered = engine != nullptr && engine->CountRegistrations() != 0;
  // Returns early only when all three values are unchanged and a registration is live; an
  // unchanged account with no registration still registers.
  if (tunnel == oldTunnel && account == oldAccount && password == oldPassword && registered)
    return;

  store.SetAccount(account);
  store.SetAccountPassword(password);
  store.SetUseTunnel(tunnel);
  // Without an engine, the new account is only stored.
  if (engine == nullptr)
    return;
  const PString registrar = store.GetSipRegistrarAddress();
  const unsigned port = unsigned(store.GetSipRegistrarPort());
  // The old account's unregister is queued before the new register.
  if (registered)
    engine->PostRequest(new SIPUnRegisterMsg(registrar, oldAccount, port));
  engine->PostRequest(new SIPRegisterMsg(registrar, account, account, password, PString(), port));
}


void CActionRunner::ShowMenu()
{
  POINT cursor{};
  GetCursorPos(&cursor);
  // An empty result runs nothing; a chosen action goes back through ExecuteAction, so "cmd:menu"
  // opens the menu again.
  const PString action = mainWindow.TrackPopupMenu(cursor.x, cursor.y);
  if (!action.IsEmpty())
    ExecuteAction(action);
}
