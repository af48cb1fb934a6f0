// The main window's web services: the popup menu of the provider's links
// from the settings, the balance, rate and nonce threads, the address of
// the embedded web content, and the update check with its new-version
// question.
#include "app/NubicoDlg.h"

#include "app/StatusTexts.h"
#include "gui/ExternalPrograms.h"
#include "gui/SettingsRefreshSource.h"
#include "gui/WebAddress.h"
#include "phone/Settings.h"

#include "pbase/core/trace.h"
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

namespace {

// Builds the main window's popup menu from numbered entries in a PopupMenu configuration section
// and keeps each entry's action string under its command id. Web services start with a sink that
// posts to this window and a source that reads the settings. A locked copy of the embedded flash
// address serves other threads. The update check compares against LocalVersion and posts an
// available update through the GUI queue. The update question is shown only for an https download
// on the update server's own host.
const char LocalVersion[] = "2.4.517";

// A value made only of characters of the set (blanks included).
bool OnlyOf(const PString & value, const char * set)
{
  // FindSpan gives PMaxIndex when every character is in the set, so "--- " counts as made only of
  // "-= " while "-a" does not.
  return value.FindSpan(set) == PMaxIndex;
}

// The host of an address, lower case; empty without a path.
std::string HostOf(const PString & address)
{
  std::string host = ParseUrl(static_cast<const char *>(address)).host;
  // Lower-casing lets two host spellings that differ only in case compare equal.
  for (char & c : host)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return host;
}

} // namespace

void CNubicoDlg::RefreshEmbeddedFlashUrl()
{
  const PString address = Settings::Instance()->GetEmbeddedFlashUrl();
  // The settings are read outside the lock and only the copy is guarded, so GetEmbeddedFlashUrl
  // returns either the old or the new address whole.
  PScopedLock lock(embeddedFlashUrlLock);
  embeddedFlashUrl = address;
}


PString CNubicoDlg::GetEmbeddedFlashUrl() const
{
  PScopedLock lock(embeddedFlashUrlLock);
  return embeddedFlashUrl;
}


bool CNubicoDlg::LoadPopupMenu()
{
  popupMenu.SetOwner(m_hWnd);
  popupMenu.Clear();
  popupActions.SetSize(0);
  const PConfig store("PopupMenu", PConfig::Application, "Varnel", "Quorbell");
  // Keys "1", "2" and so on are read until the first missing or blank value, and entry n becomes
  // command id n.
  for (PINDEX n = 1;; ++n) {
    const PString value = store.GetString(PString(PString::Unsigned, n), PString()).Trim();
    if (value.IsEmpty())
      break;
    // A value made only of '=' and blanks is skipped without ending the loop. One that also has a
    // '-' becomes a separator, and one without '=' is skipped.
    if (OnlyOf(value, "= "))
      continue;
    if (OnlyOf(value, "-= ")) {
      popupMenu.AppendSeparator();
      continue;
    }
    const PINDEX equals = value.Find('=');
    if (equals == PMaxIndex)
      continue;
    const std::wstring caption = Tr(L"PopupMenu", ToCString(value.Left(equals).Trim()));
    // Example: entry 4, "Balance = balance", gives an item captioned with the translation of
    // "Balance", with command id 4 and the action "balance".
    popupMenu.InsertItem(true, false, false, false, nullptr, caption.c_str(), static_cast<UINT>(n));
    // The action array grows to n + 1 so it can be indexed by command id; numbers that were
    // skipped leave empty actions.
    if (popupActions.GetSize() <= n)
      popupActions.SetSize(n + 1);
    popupActions[n] = value.Mid(equals + 1).Trim();
  }
  return true;
}


PString CNubicoDlg::GetPopupAction(UINT command) const
{
  const PINDEX index = static_cast<PINDEX>(command);
  // Id 0 and ids past the array give an empty action.
  return index > 0 && index < popupActions.GetSize() ? popupActions[index] : PString();
}


PString CNubicoDlg::TrackPopupMenu(int x, int y)
{
  UINT command = 0;
  if (!popupMenu.Track(x, y, &command))
    return PString();
  return GetPopupAction(command);
}


void CNubicoDlg::StartWebServices()
{
  Settings & settings = *Settings::Instance();
  webServices.Start(std::make_shared<WindowRefreshSink>(m_hWnd, GuiMessageId),
                    std::make_shared<SettingsRefreshSource>(settings));
}


void CNubicoDlg::OnGuiMessage(const GuiNonceMessage & message)
{
  Settings::Instance()->SetNonce(message.nonce);
}


// The update check ---------------------------------------------------------------

void CNubicoDlg::StartUpdateCheck()
{
  Settings & settings = *Settings::Instance();
  const PString address = settings.GetCheckForUpdateUrl();
  // The check runs only when it is enabled and has an address, and its completion arrives in
  // OnCheckForUpdateComplete.
  if (settings.GetCheckForUpdate() && !address.IsEmpty())
    updater.CheckForUpdate(address, "Varnel", LocalVersion, PCREATE_NOTIFIER(OnCheckForUpdateComplete), 0);
}


void CNubicoDlg::OnCheckForUpdateComplete(PUpdater & checker, int)
{
  PTRACE(5, "CheckForUpdates\tRemote version: " << checker.GetNewVersion() << " Local version: " << LocalVersion);
  if (!checker.IsUpdateAvailable() || checker.GetDownloadAddress().IsEmpty())
    return;
  // The question is not asked from the notifier; the result goes through the GUI queue to the
  // window's message handling.
  guiQueue->PostMsg(
    new NewVersionAvailableMessage(checker.GetNewVersion(), checker.GetDownloadAddress(), checker.GetMessage()));
}


void CNubicoDlg::OnGuiMessage(const NewVersionAvailableMessage & message)
{
  // The question leads the user to install what the address serves: only
  // an https address on the update server's own host is offered.
  const std::string updateHost = HostOf(Settings::Instance()->GetCheckForUpdateUrl());
  if (!ParseUrl(static_cast<const char *>(message.downloadAddress)).secure || updateHost.empty() || HostOf(message.downloadAddress) != updateHost) {
    PTRACE(2, "CheckForUpdates\tDownload address refused: not https on the update server's host");
    return;
  }
  const std::wstring appName = Tr(L"Windows::Main", ToCString(Settings::Instance()->GetAppName()));
  std::wstring text = Tr(L"Main::Messages", L"Update for {APP-NAME} is available.\\n\\nLatest version:  "
                                            L"{NEW-VERSION}\\nLocal version:    {LOCAL-VERSION}\\n\\n{MESSAGE}\\n\\n"
                                            L"Do you want to update now?");
  // The translated text holds literal backslash-n pairs, which become line breaks only after
  // translation.
  ReplaceAll(text, L"\\n", L"\n");
  ReplaceAll(text, L"{APP-NAME}", appName);
  ReplaceAll(text, L"{NEW-VERSION}", ToCString(message.newVersion));
  ReplaceAll(text, L"{LOCAL-VERSION}", ToCString(PString(LocalVersion)));
  ReplaceAll(text, L"{MESSAGE}", ToCString(message.message));
  if (AskUpdate(text, appName) == IDYES)
    OpenUrlAsync(ToCString(message.downloadAddress).c_str());
}


int CNubicoDlg::AskUpdate(const std::wstring & text, const std::wstring & caption)
{
  return MessageBox(text.c_str(), caption.c_str(), MB_YESNO);
}
