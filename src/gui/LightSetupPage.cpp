/*
 * Shows and applies the main settings tab. LoadSettings fills the fields from the Settings store
 * and, when an engine exists, the sound device lists. SaveSettings writes the check boxes back
 * and, only when the engine has a SIP endpoint, hands the account to ApplyAccount. ApplyAccount
 * posts the STUN, tunnel, proxy and registration changes to the engine and then refreshes the
 * logon status. SetTexts translates the labels and keeps the check states of the buttons.
 */
#include "gui/LightSetupPage.h"

#include "gui/DialogTexts.h"
#include "gui/SetupIds.h"
#include "phone/Settings.h"
#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"

namespace {

// A proxy port equal to this one is not appended to the proxy address.
const int SipDefaultPort = 5060;

void SetTextIfShown(CWnd & page, int id, const std::wstring & text)
{
  // Hidden controls keep their text, so a hidden password label is not rewritten.
  CWnd * control = page.GetDlgItem(id);
  if (control != nullptr && (control->GetStyle() & WS_VISIBLE) != 0)
    control->SetWindowText(text.c_str());
}

} // namespace

CLightSetupPage::CLightSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_LIGHT_SETUP, mainWindow, { 0, 5, 0x300 })
{
  // The section handed to SoundDeviceLists when the devices are loaded and saved.
  section = L"Settings::Settings";
}


LRESULT CLightSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  ReskinAround(*this, [this] { SetTexts(); });
  return 0;
}


void CLightSetupPage::SetTexts()
{
  const struct
  {
    int id;
    const wchar_t * text;
    bool button;
  } texts[] = {
    { IDC_SETUP_DEVICES_GROUP, L"Sound devices", false },
    { IDC_SETUP_ECHO, L"Use Acoustic Echo Cancelation (AEC)", true },
    { IDC_SETUP_RECORD_LABEL, L"Microphone:", false },
    { IDC_SETUP_PLAY_LABEL, L"Speaker:", false },
    { IDC_SETUP_NAT, L"Use NAT/Firewall support", true },
    { IDC_LIGHT_LOGIN_LABEL, L"Login:", false },
    { IDC_LIGHT_PASSWORD_LABEL, L"Password:", false },
    { IDC_LIGHT_STATUS_LABEL, L"Logon status:", false },
    { IDC_LIGHT_LOGON_GROUP, L"Logon information", false },
    { IDC_SETUP_REMEMBER, L"Remember my account data on this computer", true },
    { IDC_SETUP_WEB_LOGIN_LABEL, L"Web login:", false },
    { IDC_SETUP_WEB_PASSWORD_LABEL, L"Web Password:", false },
    { IDC_LIGHT_PORT_LABEL, L"Sip port (default is 5060):", true },
  };
  for (const auto & text : texts) {
    // Check boxes go through SetButtonCaptionKeepCheck, so replacing the caption leaves their
    // state as it was.
    if (text.button)
      SetButtonCaptionKeepCheck(this, text.id, Tr(text.text).c_str());
    else
      SetTextIfShown(*this, text.id, Tr(text.text));
  }
  // Only some templates have the tunnel box, so it is translated only when present.
  if (Exists(IDC_SETUP_TUNNEL))
    SetButtonCaptionKeepCheck(this, IDC_SETUP_TUNNEL, Tr(L"Enable Voip Anti Blockage").c_str());
}


void CLightSetupPage::LoadSettings()
{
  Settings & store = Store();
  SetDlgItemText(IDC_SETUP_ACCOUNT, ToWide(store.GetAccount()).c_str());
  SetDlgItemText(IDC_SETUP_PASSWORD, ToWide(store.GetAccountPassword()).c_str());
  SetDlgItemText(IDC_SETUP_WEB_LOGIN, ToWide(store.GetWebLogin()).c_str());
  SetDlgItemText(IDC_SETUP_WEB_PASSWORD, ToWide(store.GetWebPassword()).c_str());
  // When the password is not shown, its field and label are hidden and the login is moved down
  // into their place.
  if (!store.GetShowSipPassword()) {
    Show(IDC_SETUP_PASSWORD, false);
    Show(IDC_LIGHT_PASSWORD_LABEL, false);
    MoveLoginDown();
  }
  Check(IDC_SETUP_REMEMBER, store.GetRememberAccount());
  // Only a stored value of exactly 1 checks the box.
  Check(IDC_SETUP_NAT, store.GetNatSupport() == 1);
  // The port label and field are always hidden on this page.
  Show(IDC_LIGHT_PORT_LABEL, false);
  Show(IDC_LIGHT_PORT, false);
  if (Exists(IDC_SETUP_TUNNEL))
    Check(IDC_SETUP_TUNNEL, store.GetUseTunnel());
  if (SetupEngine * engine = Engine())
    SoundDeviceLists(*this, section).Load(*engine);
  Check(IDC_SETUP_ECHO, store.GetEchoCancelation());
  UpdateLogonStatus();
}


void CLightSetupPage::MoveLoginDown()
{
  for (int id : { IDC_SETUP_ACCOUNT, IDC_LIGHT_LOGIN_LABEL }) {
    CWnd * control = GetDlgItem(id);
    if (control == nullptr)
      continue;
    CRect rect;
    control->GetWindowRect(rect);
    // GetWindowRect gives screen coordinates, while MoveWindow takes the page's client
    // coordinates.
    ScreenToClient(rect);
    rect.OffsetRect(0, 13);
    control->MoveWindow(rect, true);
  }
}


void CLightSetupPage::SaveSettings()
{
  Settings & store = Store();
  SetupEngine * engine = Engine();
  store.SetRememberAccount(IsChecked(IDC_SETUP_REMEMBER));
  // The account, password, NAT and tunnel choices are written to the store only inside
  // ApplyAccount. Without an engine that has a SIP endpoint, only the remember flag, the echo
  // setting and, with an engine, the devices are stored.
  if (engine != nullptr && engine->HasSipEndPoint())
    ApplyAccount(*engine);
  if (engine != nullptr)
    SoundDeviceLists(*this, section).Save(*engine);
  const bool echo = IsChecked(IDC_SETUP_ECHO);
  store.SetEchoCancelation(echo);
  if (engine != nullptr)
    engine->SetEchoCancelParams(echo ? 1 : 0, 0, 0);
  // Runs last, after the device lists and the echo setting are saved.
  if (mainWindow != nullptr)
    mainWindow->SelectSoundDevices();
}


void CLightSetupPage::ApplyAccount(SetupEngine & engine)
{
  Settings & store = Store();

  const int oldNat = store.GetNatSupport();
  const int newNat = IsChecked(IDC_SETUP_NAT) ? 1 : 0;
  store.SetNatSupport(newNat);
  const bool natChanged = newNat != oldNat;
  // A STUN request is posted only when the choice changed: the default servers when NAT support is
  // on, an empty server string when it is off.
  if (natChanged)
    engine.PostRequest(new SIPSetStunMsg(newNat == 1 ? PString(Settings::DefaultStunServers) : PString()));

  const bool oldTunnel = store.GetUseTunnel();
  bool newTunnel = oldTunnel;
  if (Exists(IDC_SETUP_TUNNEL)) {
    newTunnel = IsChecked(IDC_SETUP_TUNNEL);
    store.SetUseTunnel(newTunnel);
    // The tunnel is opened again only on a change: to the stored host and port when switched on,
    // with an empty host and port 0 when switched off.
    if (newTunnel != oldTunnel) {
      if (newTunnel)
        engine.OpenTunnel(store.GetTunnelHost(), unsigned(store.GetTunnelPort()));
      else
        engine.OpenTunnel(PString(), 0);
    }
  }

  // The account is stored as it is used, trimmed, so that the store and the
  // registration never disagree; the password exactly as typed.
  const PString oldAccount = store.GetAccount();
  const PString oldPassword = store.GetAccountPassword();
  const PString account = ToPString(GetDlgItemText(IDC_SETUP_ACCOUNT)).Trim();
  const PString password = ToPString(GetDlgItemText(IDC_SETUP_PASSWORD));
  store.SetAccount(account);
  store.SetAccountPassword(password);
  // The web login and password are stored only when both fields exist in the template.
  if (Exists(IDC_SETUP_WEB_LOGIN) && Exists(IDC_SETUP_WEB_PASSWORD)) {
    store.SetWebLogin(ToPString(GetDlgItemText(IDC_SETUP_WEB_LOGIN)));
    store.SetWebPassword(ToPString(GetDlgItemText(IDC_SETUP_WEB_PASSWORD)));
  }

  const PString registrar = store.GetSipRegistrarAddress();
  // The proxy is set only when proxy use is on and the registrar address has exactly one part when
  // split at ';'.
  if (store.GetUseSipProxy() && registrar.Split(";", false).GetSize() == 1) {
    PString proxy = store.GetSipProxyAddress();
    const int proxyPort = store.GetSipProxyPort();
    // Example: proxy "sip.host" with port 5070 becomes "sip.host:5070"; with port 5060, or written
    // as "sip.host:5080", it is used unchanged.
    if (proxyPort != SipDefaultPort && proxy.Find(':') == PMaxIndex)
      proxy += ":" + PString(proxyPort);
    engine.SetProxy(proxy, account, password);
  }

  if (store.GetUseSipRegistrar()) {
    const unsigned port = unsigned(store.GetSipRegistrarPort());
    const bool registered = engine.CountRegistrations() != 0;
    // A change of NAT, account, password or tunnel is each enough to register again.
    const bool changed = natChanged || account != oldAccount || password != oldPassword || newTunnel != oldTunnel;
    // Registered and changed: the old account is unregistered, then the new one is registered.
    // Registered and unchanged: nothing is posted. Not registered: a registration is always
    // posted.
    if (registered && changed)
      engine.PostRequest(new SIPUnRegisterMsg(registrar, oldAccount, port));
    if (!registered || changed)
      engine.PostRequest(new SIPRegisterMsg(registrar, account, account, password, PString(), port));
  }
  UpdateLogonStatus();
}


void CLightSetupPage::UpdateLogonStatus()
{
  SetupEngine * engine = Engine();
  // Without an engine the text for state 0 is shown.
  const int state = engine != nullptr ? engine->GetRegistrationState() : 0;
  SetDlgItemText(IDC_SETUP_LOGON_STATUS, GetRegistrationStateText(state).c_str());
}
