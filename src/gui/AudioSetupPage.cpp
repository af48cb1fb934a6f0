/*
 * Loads and saves the audio page: the sound device choices, the echo cancellation check box and
 * the echo buffer bounds. The values are kept in the settings and also handed to the engine. Both
 * directions do nothing without an engine that has a sound end point. Saving reads the controls
 * first, repairs an inverted buffer range, stores and applies it, then has the main window select
 * the devices.
 */
#include "gui/AudioSetupPage.h"

#include "gui/DialogTexts.h"
#include "gui/SetupIds.h"
#include "phone/Settings.h"

#include "winframe/data_exchange.h"

CAudioSetupPage::CAudioSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_AUDIO_SETUP, mainWindow, { 0, 5, 0x300 })
{
  section = L"Settings::Audio";
}


void CAudioSetupPage::DoDataExchange(CDataExchange * exchange)
{
  CSetupPage::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_AUDIO_JITTER_MIN, m_minJitter);
  DDX_Text(exchange, IDC_AUDIO_JITTER_MAX, m_maxJitter);
  DDX_Text(exchange, IDC_AUDIO_ECHO_MIN, m_minEchoBuffer);
  DDX_Text(exchange, IDC_AUDIO_ECHO_MAX, m_maxEchoBuffer);
}


LRESULT CAudioSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  ReskinAround(*this, [this] { SetTexts(); });
  return 0;
}


void CAudioSetupPage::SetTexts()
{
  SetDlgItemText(IDC_SETUP_DEVICES_GROUP, Tr(L"Sound devices").c_str());
  SetDlgItemText(IDC_SETUP_RECORD_LABEL, Tr(L"Microphone:").c_str());
  SetDlgItemText(IDC_SETUP_PLAY_LABEL, Tr(L"Speaker:").c_str());
  SetButtonCaptionKeepCheck(this, IDC_SETUP_ECHO, Tr(L"Use Acoustic Echo Cancelation (AEC)").c_str());
}


void CAudioSetupPage::LoadSettings()
{
  SetupEngine * engine = Engine();
  if (engine == nullptr || !engine->HasSoundEndPoint())
    return;
  SoundDeviceLists(*this, section).Load(*engine);
  Settings & store = Store();
  Check(IDC_SETUP_ECHO, store.GetEchoCancelation());
  m_minEchoBuffer = UINT(store.GetMinEchoBuffer());
  m_maxEchoBuffer = UINT(store.GetMaxEchoBuffer());
  // Writes the members into the controls, the jitter fields with their 0 as well.
  UpdateData(false);
}


void CAudioSetupPage::SaveSettings()
{
  SetupEngine * engine = Engine();
  if (engine == nullptr || !engine->HasSoundEndPoint())
    return;
  // The members are refreshed from the controls first, so the range check below sees the edited
  // values.
  UpdateData(true);
  SoundDeviceLists(*this, section).Save(*engine);
  Settings & store = Store();
  const bool echo = IsChecked(IDC_SETUP_ECHO);
  store.SetEchoCancelation(echo);
  // An inverted or empty range is widened: minimum 200 and maximum 100 give a maximum of 260, and
  // 100 and 100 give 160; a 0 on either side is left as the default.
  if (m_minEchoBuffer != 0 && m_maxEchoBuffer != 0 && m_minEchoBuffer >= m_maxEchoBuffer)
    m_maxEchoBuffer = m_minEchoBuffer + EchoBufferSpan;
  store.SetMinEchoBuffer(int(m_minEchoBuffer));
  store.SetMaxEchoBuffer(int(m_maxEchoBuffer));
  // The engine receives the same adjusted values that were stored, with echo as 1 or 0.
  engine->SetEchoCancelParams(echo ? 1 : 0, int(m_minEchoBuffer), int(m_maxEchoBuffer));
  // Device selection follows the stored settings and is skipped without a main window.
  if (mainWindow != nullptr)
    mainWindow->SelectSoundDevices();
}
