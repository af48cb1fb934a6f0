/*
 * Implements five property pages that share CSetupPage: SIP, network, language, skin and trace.
 * Each one fills its controls from the Settings store in LoadSettings, enables dependent controls
 * as boxes are clicked in OnPageCommand, and writes back in SaveSettings. The SIP and network
 * pages also post register, unregister and STUN requests through the SetupEngine, and save nothing
 * when there is no engine or no SIP endpoint. The SIP and network pages rewrite their texts
 * through ReskinAround from tables of ControlText, translated in the page's section.
 */
#include "gui/HeldSetupPages.h"

#include "gui/DialogTexts.h"
#include "gui/SetupIds.h"
#include "phone/Settings.h"
#include "phone/Translator.h"
#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"

#include "pbase/core/trace.h"
#include "tel/connection.h"
#include "winframe/data_exchange.h"

namespace {

// One label or button caption. Text is the English key looked up in the page's section, and button
// selects the caption setter that keeps the check state.
struct ControlText
{
  int id;
  const wchar_t * text;
  bool button;
};

// Taking the array by reference lets each table be passed without a separate count.
template <size_t N>
void SetTexts(CWnd & page, const wchar_t * section, const ControlText (&texts)[N])
{
  for (const auto & text : texts) {
    if (text.button)
      SetButtonCaptionKeepCheck(&page, text.id, Translate(section, text.text).c_str());
    else
      page.SetDlgItemText(text.id, Translate(section, text.text).c_str());
  }
}

// DTMF entries of the SIP page and the send modes they stand for.
const struct
{
  // The code uses the combo's index as the index into this table, both when selecting in
  // LoadSettings and when reading in SaveSettings.
  const wchar_t * entry;
  int mode;
} DtmfModes[] = { { L"SIP INFO Tone", TelConnection::SendUserInputAsTone },
                  { L"SIP INFO String", TelConnection::SendUserInputAsString },
                  { L"RFC2833", TelConnection::SendUserInputAsProtocolDefault } };

// Parallel to TraceOptionBits: the box at index i shows bit i. SaveSettings depends on this order:
// 0 is thread address, 1 date and time, 2 thread names, 3 level number, 4 blocks, 5 timestamp and
// 6 file and line.
const int TraceOptionIds[7] = { IDC_TRACE_THREAD_ADDRESS, IDC_TRACE_DATE_TIME, IDC_TRACE_THREAD_NAMES,
                                IDC_TRACE_LEVEL_NUMBER,   IDC_TRACE_BLOCKS,    IDC_TRACE_TIMESTAMP,
                                IDC_TRACE_FILE_LINE };
// The trace option bit of each of those boxes.
const unsigned TraceOptionBits[7] = { 64, 2, 8, 16, 1, 4, 32 };
// Kept out of the seven-box tables because it has its own member, m_append.
const unsigned TraceAppendBit = 128;

} // namespace

// LB_GETTEXTLEN gives the length without the null, so the buffer gets one more character for
// LB_GETTEXT to write it. The resize then drops it: a 7-character entry uses an 8-character
// buffer. An invalid index gives LB_ERR and an empty string.
std::wstring ListBoxText(CWnd & page, int id, int index)
{
  const LRESULT length = page.SendDlgItemMessage(id, LB_GETTEXTLEN, WPARAM(index));
  if (length == LB_ERR)
    return std::wstring();
  std::wstring text(size_t(length) + 1, L'\0');
  page.SendDlgItemMessage(id, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(size_t(length));
  return text;
}

// SIP page -------------------------------------------------------------------

CSipSetupPage::CSipSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_SIP_SETUP, mainWindow, { 0, 0x300 })
{
  // The section in which OnRetranslate and the SIP page's texts are translated.
  section = L"Settings::SIP";
}


LRESULT CSipSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  // The numbered ids are the page's static labels. The three check boxes use the caption setter
  // that keeps their check.
  static const ControlText texts[] = {
    { 1122, L"Send DTMF as:", false },      { IDC_SIP_USE_REGISTRAR, L"Use a SIP Registrar", true },
    { 1123, L"Address:", false },           { 1124, L"Login:", false },
    { 1125, L"Password:", false },          { 1126, L"Logon status:", false },
    { IDC_SIP_USE_PROXY, L"Use a SIP Outbound Proxy", true },
    { 1127, L"Address:", false },           { 1128, L"Login:", false },
    { 1129, L"Password:", false },          { IDC_SETUP_REMEMBER, L"Remember my account data on this computer", true },
  };
  ReskinAround(*this, [this] { SetTexts(*this, section, texts); });
  return 0;
}


// The DTMF entries must be in the combo before LoadSettings selects one in it. The texts are
// translated before the settings are loaded.
bool CSipSetupPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  Translator::Instance()->PrepareWindow(m_hWnd, 0);
  OnRetranslate(0, 0);
  for (const auto & dtmf : DtmfModes)
    SendDlgItemMessage(IDC_SIP_DTMF, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dtmf.entry));
  LoadSettings();
  return true;
}


void CSipSetupPage::LoadSettings()
{
  Settings & store = Store();
  if (Exists(IDC_SIP_DTMF)) {
    const int mode = store.GetDTMFInputType();
    // Only the first two table entries are compared, so any other stored mode, including the
    // RFC2833 one, selects index 2. A stored string mode selects index 1.
    int index = 2;
    for (int i = 0; i < 2; ++i) {
      if (DtmfModes[i].mode == mode)
        index = i;
    }
    SendDlgItemMessage(IDC_SIP_DTMF, CB_SETCURSEL, WPARAM(index));
  }
  Check(IDC_SIP_USE_REGISTRAR, store.GetUseSipRegistrar());
  // The fields are enabled only after the box is checked, because the state is read back from the
  // box.
  EnableRegistrarFields(IsChecked(IDC_SIP_USE_REGISTRAR));
  SetDlgItemText(IDC_SIP_REGISTRAR, ToWide(store.GetSipRegistrarAddress()).c_str());
  SetDlgItemText(IDC_SIP_REGISTRAR_LOGIN, ToWide(store.GetSipRegistrarLogin()).c_str());
  SetDlgItemText(IDC_SIP_REGISTRAR_PASSWORD, ToWide(store.GetSipRegistrarPassword()).c_str());
  Check(IDC_SIP_USE_PROXY, store.GetUseSipProxy());
  EnableProxyFields(IsChecked(IDC_SIP_USE_PROXY));
  SetDlgItemText(IDC_SIP_PROXY, ToWide(store.GetSipProxyAddress()).c_str());
  SetDlgItemText(IDC_SIP_PROXY_LOGIN, ToWide(store.GetSipProxyLogin()).c_str());
  SetDlgItemText(IDC_SIP_PROXY_PASSWORD, ToWide(store.GetSipProxyPassword()).c_str());
  Check(IDC_SETUP_REMEMBER, store.GetRememberAccount());
  UpdateLogonStatus();
}


// Only clicks matter here: each one re-applies the enabled state of the fields under the clicked
// box.
void CSipSetupPage::OnPageCommand(UINT id, UINT code)
{
  if (code != BN_CLICKED)
    return;
  if (id == IDC_SIP_USE_REGISTRAR)
    EnableRegistrarFields(IsChecked(IDC_SIP_USE_REGISTRAR));
  else if (id == IDC_SIP_USE_PROXY)
    EnableProxyFields(IsChecked(IDC_SIP_USE_PROXY));
}


void CSipSetupPage::EnableRegistrarFields(bool enable)
{
  for (int id : { IDC_SIP_REGISTRAR, IDC_SIP_REGISTRAR_LOGIN, IDC_SIP_REGISTRAR_PASSWORD })
    Enable(id, enable);
}


void CSipSetupPage::EnableProxyFields(bool enable)
{
  for (int id : { IDC_SIP_PROXY, IDC_SIP_PROXY_LOGIN, IDC_SIP_PROXY_PASSWORD })
    Enable(id, enable);
}


PString CSipSetupPage::TrimmedText(int id) const
{
  // The edit text is converted to the narrow code page, then trimmed.
  return ToPString(GetDlgItemText(id)).Trim();
}


void CSipSetupPage::SaveSettings()
{
  SetupEngine * engine = Engine();
  // Returns before writing anything to the store, so without a SIP endpoint the page's edits are
  // dropped.
  if (engine == nullptr || !engine->HasSipEndPoint())
    return;
  Settings & store = Store();
  if (Exists(IDC_SIP_DTMF)) {
    const LRESULT index = SendDlgItemMessage(IDC_SIP_DTMF, CB_GETCURSEL);
    // CB_GETCURSEL gives CB_ERR (negative) when nothing is selected. The range check also keeps
    // the table index within its three entries.
    if (index >= 0 && index < 3) {
      store.SetDTMFInputType(DtmfModes[index].mode);
      engine->SetSendUserInputMode(DtmfModes[index].mode);
    }
  }

  // Read before any request is posted, so this is the registration state the page started from.
  const bool registered = engine->CountRegistrations() > 0;
  const bool useRegistrar = IsChecked(IDC_SIP_USE_REGISTRAR);
  // The old values are taken before the store is overwritten, so they can be compared with the new
  // ones and the old account unregistered.
  const PString oldRegistrar = store.GetSipRegistrarAddress();
  const PString oldLogin = store.GetSipRegistrarLogin();
  const PString oldPassword = store.GetSipRegistrarPassword();
  const bool oldUseProxy = store.GetUseSipProxy();
  const PString oldProxy = store.GetSipProxyAddress();
  const PString oldProxyLogin = store.GetSipProxyLogin();
  const PString oldProxyPassword = store.GetSipProxyPassword();
  const PString registrar = TrimmedText(IDC_SIP_REGISTRAR);
  const PString login = TrimmedText(IDC_SIP_REGISTRAR_LOGIN);
  const PString password = TrimmedText(IDC_SIP_REGISTRAR_PASSWORD);
  const bool useProxy = IsChecked(IDC_SIP_USE_PROXY);
  const PString proxy = TrimmedText(IDC_SIP_PROXY);
  const PString proxyLogin = TrimmedText(IDC_SIP_PROXY_LOGIN);
  const PString proxyPassword = TrimmedText(IDC_SIP_PROXY_PASSWORD);

  store.SetUseSipRegistrar(useRegistrar);
  store.SetSipRegistrarAddress(registrar);
  store.SetSipRegistrarLogin(ToPString(GetDlgItemText(IDC_SIP_REGISTRAR_LOGIN)));
  store.SetSipRegistrarPassword(ToPString(GetDlgItemText(IDC_SIP_REGISTRAR_PASSWORD)));
  store.SetUseSipProxy(useProxy);
  store.SetSipProxyAddress(proxy);
  store.SetSipProxyLogin(ToPString(GetDlgItemText(IDC_SIP_PROXY_LOGIN)));
  store.SetSipProxyPassword(ToPString(GetDlgItemText(IDC_SIP_PROXY_PASSWORD)));
  store.SetRememberAccount(IsChecked(IDC_SETUP_REMEMBER));

  // The proxy address and credentials count only while the proxy is in use. Switching the proxy on
  // or off always counts. With the proxy unchecked both before and after, editing its address
  // leaves changed false.
  const bool changed = registrar != oldRegistrar || login != oldLogin || password != oldPassword ||
                       useProxy != oldUseProxy ||
                       (useProxy && (proxy != oldProxy || proxyLogin != oldProxyLogin ||
                                     proxyPassword != oldProxyPassword));
  if (useProxy)
    engine->SetProxy(proxy, proxyLogin, proxyPassword);
  else
    engine->SetProxy(PString(), PString(), PString());

  const unsigned port = unsigned(store.GetSipRegistrarPort());
  // If the account was registered and is now unchecked, it is only unregistered. If it was
  // registered and its data changed, the old account is unregistered first and the new one
  // registered after. If it was not registered, checking the box registers it. If it was not
  // registered and stays unchecked, only the registration state is set to 0 with code 200.
  if (registered && (!useRegistrar || changed))
    engine->PostRequest(new SIPUnRegisterMsg(oldRegistrar, oldLogin, port));
  if (useRegistrar && (!registered || changed))
    engine->PostRequest(new SIPRegisterMsg(registrar, login, login, password, PString(), port));
  if (!registered && !useRegistrar)
    engine->SetRegistrationState(0, 200);
  UpdateLogonStatus();
}


// With no engine the state shown is 0.
void CSipSetupPage::UpdateLogonStatus()
{
  SetupEngine * engine = Engine();
  const int state = engine != nullptr ? engine->GetRegistrationState() : 0;
  SetDlgItemText(IDC_SETUP_LOGON_STATUS, GetRegistrationStateText(state).c_str());
}

// Network page ---------------------------------------------------------------

CNetworkSetupPage::CNetworkSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_NETWORK_SETUP, mainWindow, { 0, 0x300 })
{
  // The section in which the network page's texts are translated.
  section = L"Settings::Network";
}


// Only the STUN edit goes through data exchange. The other controls are read directly.
void CNetworkSetupPage::DoDataExchange(CDataExchange * exchange)
{
  CSetupPage::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_NETWORK_STUN, m_stunServer);
}


LRESULT CNetworkSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  static const ControlText texts[] = {
    { 1112, L"NAT", false },
    { IDC_SETUP_NAT, L"Use NAT/Firewall support", true },
    { IDC_NETWORK_DEFAULT_STUN, L"Default STUN server", true },
    { IDC_NETWORK_OWN_STUN, L"Specify STUN server:", true },
    { 1113, L"Ports Range", false },
    { 1114, L"TCP Signaling:", false },
    { 1115, L"UDP Signaling:", false },
    { 1116, L"RTP Audio:", false },
    { 1117, L"0 - default", false },
    { 1118, L"0 - default", false },
  };
  // The page's title is translated as well as its controls.
  ReskinAround(*this, [this] {
    SetWindowText(Tr(L"Network").c_str());
    SetTexts(*this, section, texts);
  });
  return 0;
}


void CNetworkSetupPage::LoadSettings()
{
  Settings & store = Store();
  // The box is checked only for a stored value of 1.
  Check(IDC_SETUP_NAT, store.GetNatSupport() == 1);
  // Passing the default servers as the fallback makes an unset value read as default. When the
  // value equals the default, the edit and m_stunServer are left as they were.
  const PString stun = store.GetSTUNServer(Settings::DefaultStunServers);
  if (stun == Settings::DefaultStunServers) {
    CheckRadioButton(IDC_NETWORK_DEFAULT_STUN, IDC_NETWORK_OWN_STUN, IDC_NETWORK_DEFAULT_STUN);
  } else {
    CheckRadioButton(IDC_NETWORK_DEFAULT_STUN, IDC_NETWORK_OWN_STUN, IDC_NETWORK_OWN_STUN);
    m_stunServer = ToWide(stun);
    SetDlgItemText(IDC_NETWORK_STUN, m_stunServer.c_str());
  }
  // Called after the radio buttons are set, because the edit's state depends on which radio is
  // checked.
  EnableNatControls(IsChecked(IDC_SETUP_NAT));
}


void CNetworkSetupPage::OnPageCommand(UINT id, UINT code)
{
  if (code != BN_CLICKED)
    return;
  if (id == IDC_SETUP_NAT)
    EnableNatControls(IsChecked(IDC_SETUP_NAT));
  else if (id == IDC_NETWORK_DEFAULT_STUN)
    Enable(IDC_NETWORK_STUN, false);
  else if (id == IDC_NETWORK_OWN_STUN)
    Enable(IDC_NETWORK_STUN, true);
}


void CNetworkSetupPage::EnableNatControls(bool nat)
{
  Enable(IDC_NETWORK_DEFAULT_STUN, nat);
  Enable(IDC_NETWORK_OWN_STUN, nat);
  // The STUN edit is usable only when NAT is on and the own-server radio is chosen.
  Enable(IDC_NETWORK_STUN, nat && IsChecked(IDC_NETWORK_OWN_STUN));
}


void CNetworkSetupPage::SaveSettings()
{
  SetupEngine * engine = Engine();
  if (engine == nullptr || !engine->HasSipEndPoint())
    return;
  // Copies the edit into m_stunServer before it is read below.
  UpdateData(true);
  Settings & store = Store();
  const bool registered = engine->CountRegistrations() > 0;
  const int oldNat = store.GetNatSupport();
  const int nat = IsChecked(IDC_SETUP_NAT) ? 1 : 0;
  store.SetNatSupport(nat);
  PString stun = ToPString(m_stunServer);
  // An empty edit falls back to the default servers even when the own-server radio is chosen.
  if (stun.IsEmpty() || IsChecked(IDC_NETWORK_DEFAULT_STUN))
    stun = Settings::DefaultStunServers;
  const PString oldStun = store.GetSTUNServer(Settings::DefaultStunServers);
  store.SetSTUNServer(stun);
  // Posted on every save. NAT off sends an empty server.
  engine->PostRequest(new SIPSetStunMsg(nat == 1 ? stun : PString()));
  // Re-registers only an account that is registered now. That happens when NAT was switched, or
  // when NAT is on and the server changed. The request is rebuilt from the stored account, which
  // the SIP page's SaveSettings may just have updated.
  if (registered && (nat != oldNat || (nat == 1 && stun != oldStun))) {
    const PString registrar = store.GetSipRegistrarAddress();
    const PString login = store.GetSipRegistrarLogin();
    const unsigned port = unsigned(store.GetSipRegistrarPort());
    engine->PostRequest(new SIPUnRegisterMsg(registrar, login, port));
    engine->PostRequest(new SIPRegisterMsg(registrar, login, login, store.GetSipRegistrarPassword(), PString(), port));
  }
}

// Language page --------------------------------------------------------------

CLanguageSetupPage::CLanguageSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_LANGUAGE_SETUP, mainWindow, { 1 })
{
}


void CLanguageSetupPage::LoadSettings()
{
  // The list is filled from the translator's languages. A start of -1 makes LB_FINDSTRINGEXACT
  // search the whole list, without regard to case.
  const PStringArray languages = Translator::Instance()->GetLanguages();
  for (PINDEX i = 0; i < languages.GetSize(); ++i)
    SendDlgItemMessage(IDC_LANGUAGE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(languages[i]).c_str()));
  const std::wstring current = ToWide(Store().GetLanguage());
  const LRESULT index =
    SendDlgItemMessage(IDC_LANGUAGE_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(current.c_str()));
  if (index != LB_ERR)
    SendDlgItemMessage(IDC_LANGUAGE_LIST, LB_SETCURSEL, WPARAM(index));
}


void CLanguageSetupPage::SaveSettings()
{
  // This page has no engine check: with no selection, an empty text or the current language,
  // nothing happens.
  const LRESULT selected = SendDlgItemMessage(IDC_LANGUAGE_LIST, LB_GETCURSEL);
  if (selected == LB_ERR)
    return;
  const PString language = ToPString(ListBoxText(*this, IDC_LANGUAGE_LIST, int(selected)));
  if (language.IsEmpty() || language == Store().GetLanguage())
    return;
  // The translator is switched before the store records the new language.
  Translator::Instance()->SetLanguage(language);
  Store().SetLanguage(language);
}

// Skin page ------------------------------------------------------------------

CSkinSetupPage::CSkinSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_SKIN_SETUP, mainWindow, { 1 })
  , preview(L"No Preview")
{
  section = L"Settings::Skin";
}


LRESULT CSkinSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  // Two static labels, set without ReskinAround.
  SetDlgItemText(1130, Tr(L"Avaliable skins *").c_str());
  SetDlgItemText(1131, Tr(L"* - Application restart is required to apply skin changes").c_str());
  return 0;
}


void CSkinSetupPage::LoadSettings()
{
  WIN32_FIND_DATAW found{};
  // The skin files are looked up under a relative "skins" folder, so the result depends on the
  // current directory. No match leaves the list empty.
  HANDLE search = FindFirstFileW(L"skins\\*.smf", &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring title = found.cFileName;
      // The title is cut at the last dot, so "Blue.smf" is listed as "Blue".
      const size_t dot = title.find_last_of(L'.');
      if (dot != std::wstring::npos)
        title.resize(dot);
      SendDlgItemMessage(IDC_SKIN_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  const std::wstring current = ToWide(Store().GetSkin());
  const LRESULT index =
    SendDlgItemMessage(IDC_SKIN_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(current.c_str()));
  if (index != LB_ERR)
    SendDlgItemMessage(IDC_SKIN_LIST, LB_SETCURSEL, WPARAM(index));
  // The preview is refreshed even when the stored skin was not found and nothing is selected.
  UpdatePreview();
}


void CSkinSetupPage::OnPageCommand(UINT id, UINT code)
{
  if (id == IDC_SKIN_LIST && code == LBN_SELCHANGE)
    UpdatePreview();
}


// Only the store is written here, so the new skin takes effect when it is next loaded.
void CSkinSetupPage::SaveSettings()
{
  const LRESULT selected = SendDlgItemMessage(IDC_SKIN_LIST, LB_GETCURSEL);
  if (selected == LB_ERR)
    return;
  const PString skin = ToPString(ListBoxText(*this, IDC_SKIN_LIST, int(selected)));
  if (!skin.IsEmpty() && skin != Store().GetSkin())
    Store().SetSkin(skin);
}

// Trace page -----------------------------------------------------------------

CTraceSetupPage::CTraceSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_TRACE_SETUP, mainWindow, { 0, 0x300 })
{
}


void CTraceSetupPage::DoDataExchange(CDataExchange * exchange)
{
  CSetupPage::DoDataExchange(exchange);
  DDX_Check(exchange, IDC_TRACE_ENABLE, m_enable);
  DDX_Text(exchange, IDC_TRACE_LEVEL, m_level);
  DDX_Text(exchange, IDC_TRACE_FILE, m_file);
  DDX_Check(exchange, IDC_TRACE_APPEND, m_append);
  // The seven option boxes are exchanged in TraceOptionIds order into m_options.
  for (int i = 0; i < 7; ++i)
    DDX_Check(exchange, TraceOptionIds[i], m_options[i]);
}


void CTraceSetupPage::LoadSettings()
{
  // Tracing counts as enabled when the engine reports a trace file path, not from the store.
  // Without an engine, tracing shows as disabled with the file "trace.txt".
  SetupEngine * engine = Engine();
  const PString path = engine != nullptr ? engine->GetTraceFilePath() : PString();
  m_enable = path.IsEmpty() ? 0 : 1;
  m_file = path.IsEmpty() ? L"trace.txt" : ToWide(path);
  // The level and options come from the current global PTrace state.
  m_level = int(PTrace::GetLevel());
  // Each box is set from its bit in TraceOptionBits, and the append box from TraceAppendBit.
  const unsigned options = PTrace::GetOptions();
  for (int i = 0; i < 7; ++i)
    m_options[i] = (options & TraceOptionBits[i]) != 0 ? 1 : 0;
  m_append = (options & TraceAppendBit) != 0 ? 1 : 0;
  EnableTraceControls(m_enable != 0);
  // The members are pushed to the controls last, after all of them are set.
  UpdateData(false);
}


void CTraceSetupPage::OnPageCommand(UINT id, UINT code)
{
  if (id == IDC_TRACE_ENABLE && code == BN_CLICKED) {
    // Pulls the boxes into the members first, because the enabled state is taken from m_enable.
    UpdateData(true);
    EnableTraceControls(m_enable != 0);
  }
}


void CTraceSetupPage::EnableTraceControls(bool enable)
{
  // The enable box itself is not in the list, so it always stays usable.
  for (int id : { IDC_TRACE_LEVEL, IDC_TRACE_LEVEL_LABEL, IDC_TRACE_FILE, IDC_TRACE_FILE_LABEL, IDC_TRACE_BLOCKS,
                  IDC_TRACE_DATE_TIME, IDC_TRACE_TIMESTAMP, IDC_TRACE_THREAD_NAMES, IDC_TRACE_THREAD_ADDRESS,
                  IDC_TRACE_LEVEL_NUMBER, IDC_TRACE_FILE_LINE, IDC_TRACE_APPEND })
    Enable(id, enable);
}


void CTraceSetupPage::SaveSettings()
{
  // The store is written even without an engine. The engine then applies the new settings, and the
  // result of that call is not used.
  UpdateData(true);
  Settings & store = Store();
  store.SetTraceEnable(m_enable != 0);
  store.SetTraceFile(ToPString(m_file));
  store.SetTraceLevel(m_level);
  store.SetTraceAppendToFile(m_append != 0);
  store.SetTraceBlocks(m_options[4] != 0);
  store.SetTraceDateAndTime(m_options[1] != 0);
  store.SetTraceTimestamp(m_options[5] != 0);
  store.SetTraceThreads(m_options[2] != 0);
  store.SetTraceThreadAddresss(m_options[0] != 0);
  store.SetTraceLevelDisplay(m_options[3] != 0);
  store.SetTraceFileAndLine(m_options[6] != 0);
  if (SetupEngine * engine = Engine())
    engine->ApplyTraceSettings();
}
