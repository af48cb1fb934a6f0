/*
 * The "Other" setup page moves its check boxes and radio groups to and from the settings store:
 * LoadSettings fills the controls and SaveSettings writes them back, then passes the codec choice
 * to the engine when there is one and applies the auto-start setting. The codec radios exist only
 * while the high- and low-bandwidth codec orders differ; SetTexts relabels every control in the
 * current language.
 */
#include "gui/OtherSetupPage.h"

#include "gui/DialogTexts.h"
#include "gui/SetupIds.h"
#include "phone/AutoRun.h"
#include "phone/Settings.h"

COtherSetupPage::COtherSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_OTHER_SETUP, mainWindow, { 0, 5, 0x300 })
{
  section = L"Settings::Other";
}


LRESULT COtherSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  ReskinAround(*this, [this] { SetTexts(); });
  return 0;
}


void COtherSetupPage::SetTexts()
{
  const struct
  {
    int id;
    const wchar_t * text;
  } buttons[] = { { IDC_OTHER_AUTO_START, L"Launch application when Windows starts" },
                  { IDC_OTHER_CHECK_UPDATE, L"Check for application updates" },
                  { IDC_OTHER_MINIMIZE_AT_START, L"Minimize To Task Bar during a start" },
                  { IDC_OTHER_EXIT_MINIMIZE, L"Minimize to Task Bar" },
                  { IDC_OTHER_EXIT_CLOSE, L"Close application" },
                  { IDC_OTHER_EXIT_ASK, L"Ask for action" },
                  { IDC_OTHER_LOW_BANDWIDTH, L"Low bandwidth, average quality" },
                  { IDC_OTHER_HIGH_BANDWIDTH, L"High bandwidth, best quality" } };
  for (const auto & button : buttons)
    SetButtonCaptionKeepCheck(this, button.id, Tr(button.text).c_str());
  SetDlgItemText(IDC_OTHER_EXIT_GROUP, Tr(L"On Exit button click...").c_str());
  SetDlgItemText(IDC_OTHER_CODEC_GROUP, Tr(L"Preferred audio codec").c_str());
}


bool COtherSetupPage::CodecOrdersEqual()
{
  return Store().GetCodecsOrderHighBandwidth() == Store().GetCodecsOrderLowBandwidth();
}


void COtherSetupPage::LoadSettings()
{
  Settings & store = Store();
  Check(IDC_OTHER_AUTO_START, store.GetAutoStart());
  Check(IDC_OTHER_CHECK_UPDATE, store.GetCheckForUpdate());
  Check(IDC_OTHER_MINIMIZE_AT_START, store.GetMinimizeDuringStart());
  // Without an update URL the update check box is hidden.
  if (store.GetCheckForUpdateUrl().IsEmpty())
    Show(IDC_OTHER_CHECK_UPDATE, false);

  // Ask wins over minimize: with both flags set the Ask button is checked, and with neither set it
  // is Close.
  int exitAction = IDC_OTHER_EXIT_CLOSE;
  if (store.GetWarnAboutMinimize())
    exitAction = IDC_OTHER_EXIT_ASK;
  else if (store.GetMinimizeInsteadClosing())
    exitAction = IDC_OTHER_EXIT_MINIMIZE;
  CheckRadioButton(IDC_OTHER_EXIT_MINIMIZE, IDC_OTHER_EXIT_ASK, exitAction);

  // With equal orders the choice has no effect, so the radios and their group are hidden.
  if (CodecOrdersEqual()) {
    for (int id : { IDC_OTHER_LOW_BANDWIDTH, IDC_OTHER_HIGH_BANDWIDTH, IDC_OTHER_CODEC_GROUP })
      Show(id, false);
  } else {
    CheckRadioButton(IDC_OTHER_LOW_BANDWIDTH, IDC_OTHER_HIGH_BANDWIDTH,
                     store.GetUseLowBandwidthCodec() ? IDC_OTHER_LOW_BANDWIDTH : IDC_OTHER_HIGH_BANDWIDTH);
  }
}


void COtherSetupPage::SaveSettings()
{
  Settings & store = Store();
  store.SetAutoStart(IsChecked(IDC_OTHER_AUTO_START));
  store.SetCheckForUpdate(IsChecked(IDC_OTHER_CHECK_UPDATE));
  store.SetMinimizeDuringStart(IsChecked(IDC_OTHER_MINIMIZE_AT_START));
  store.SetWarnAboutMinimize(IsChecked(IDC_OTHER_EXIT_ASK));
  // Choosing Ask leaves the stored minimize flag as it was.
  if (!store.GetWarnAboutMinimize())
    store.SetMinimizeInsteadClosing(IsChecked(IDC_OTHER_EXIT_MINIMIZE));
  // Under equal orders the low-bandwidth flag is left untouched, because its radios are hidden.
  if (!CodecOrdersEqual()) {
    store.SetUseLowBandwidthCodec(IsChecked(IDC_OTHER_LOW_BANDWIDTH));
    // Without a running engine the choice is only stored.
    if (SetupEngine * engine = Engine())
      engine->SetCodecOrder();
  }
  ApplyAutoStartSetting();
}
