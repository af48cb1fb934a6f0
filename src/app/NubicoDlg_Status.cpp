// What the engine tells the main window and how the window shows it: the GUI
// messages, the call timer and the shut-down fall-back, the status line with
// the registration and the balance, and the detailed status with its
// time-out back to "Ready to call".
#include "app/NubicoDlg.h"

#include "app/StatusTexts.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/Translator.h"
#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"
#include "tel/sip/SIPEndPoint.h"
#include "phone/engine/MySipEndPoint.h"

#include "pbase/core/trace.h"
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

// Takes engine notifications from the GUI message queue and shows them in the main window's two
// status areas. The status line is built from the registration state, the account and the balance,
// and the detailed status covers calls, errors and registration. Call-state messages record the
// remote party, start or stop the call timer whose ticks show elapsed time and remaining credit,
// and relabel the call buttons. The status timer's thread only posts a request; the check that
// falls back to "Ready to call" runs on the window's thread. The shutdown timer destroys the
// window if the engine's uninitialise reply never arrives.
LRESULT CNubicoDlg::OnGuiMessage(WPARAM wParam, LPARAM lParam)
{
  if (destroyed) {
    // Nothing refers to it any more: release it unprocessed.
    delete reinterpret_cast<PMessage *>(wParam);
    return 0;
  }
  guiQueue->ProcessMessage(wParam, lParam, this);
  return 0;
}


void CNubicoDlg::OnTimer(UINT_PTR id)
{
  // The shutdown timer is the fall-back for an engine that never confirms uninitialising;
  // UnInitializeCompletedMessage takes the same two steps when the confirmation does arrive.
  if (id == ShutdownTimerId) {
    KillShutdownTimer();
    DestroyWindow();
  }
  else if (id == CallTimerId) {
    ShowCallTime();
  }
  Default();
}


void CNubicoDlg::StartCallTimer()
{
  // The id SetTimer returns is kept so that StopCallTimer kills this same timer.
  callTimer = SetTimer(CallTimerId, CallTimerPeriod);
}


void CNubicoDlg::StopCallTimer()
{
  KillTimer(callTimer);
}


void CNubicoDlg::SetShutdownTimer()
{
  shutdownTimer = SetTimer(ShutdownTimerId, ShutdownTimerPeriod);
}


void CNubicoDlg::KillShutdownTimer()
{
  KillTimer(shutdownTimer);
}


void CNubicoDlg::ShowCallTime()
{
  // Only a connected call shows its time, and only after its first 3000 ms.
  if (engine->GetCallState() != MyTelManager::CallConnected)
    return;
  const PTimeInterval duration = CallDuration();
  if (duration.GetMilliSeconds() <= 3000)
    return;

  std::wstring text = FillCallTime(callTimeTemplate, duration, remotePartyNumber);
  Settings & settings = *Settings::Instance();
  // The credit line is added only when its translated template is set and at least one rate or
  // credit source is configured: the rate SIP header, the rate URL or the credit-time SIP header.
  if (!creditTimeTemplate.empty() && (!settings.GetRateSipHeader().IsEmpty() || !settings.GetRateUrl().IsEmpty() ||
                                      !settings.GetCreditTimeSipHeader().IsEmpty())) {
    const CreditState credit = { creditTimeValid, creditTime, balance, rate, rateValid };
    text += L"\n" + FillCreditTime(creditTimeTemplate, credit, duration);
  }
  // Call state 0 makes SetDetailedStatus restart the status timer and refresh lastStatusTime, so
  // the time-out back to "Ready to call" counts from the last tick shown.
  SetDetailedStatus({ StatusOfCall, text, 0, 3 });
}


PTimeInterval CNubicoDlg::CallDuration() const
{
  // A finished call ends at its end time; one in progress now.
  const PTime start = engine->GetCallStartTime();
  const PTime end = engine->GetCallEndTime();
  // Example: a start at 12 s and an end at 162 s give 150 s; an end time before the start means
  // the call is still running, so the duration is measured up to now.
  return end >= start ? end - start : PTime() - start;
}


void CNubicoDlg::Retranslate()
{
  SetCaption(IDC_CALL, L"Main::Buttons", L"Call");
  SetCaption(IDC_CANCEL_CALL, L"Main::Buttons", L"Cancel");
  SetCaption(IDC_QUICK_DIAL, L"Main::Buttons", L"Quickdial");
  SetCaption(IDC_SETUP, L"Main::Buttons", L"Setup");
  SetCaption(IDC_DELETE_DIGIT, L"Main::Buttons", L"C");
  // Both templates are format strings from the settings, passed through the translator, so
  // ShowCallTime uses the current language after each retranslation.
  creditTimeTemplate = Tr(L"Main::Status", ToCString(Settings::Instance()->GetCreditTimeFormat()));
  callTimeTemplate = Tr(L"Main::Status", ToCString(Settings::Instance()->GetCallTimeFormat()));
  // The popup menu is rebuilt because its captions are translated while it loads.
  LoadPopupMenu();
}


LRESULT CNubicoDlg::OnRetranslate(WPARAM, LPARAM)
{
  Retranslate();
  return 0;
}


// Registration, balance and the status texts ----------------------------------

void CNubicoDlg::SetRegistrationState(int state, bool alreadyRegistered, bool report, unsigned statusCode)
{
  // Dialling stays disabled unless the state is Registered, or NotRegistered arriving without a
  // report.
  bool dialEnable = false;
  switch (state) {
    case MyTelManager::Registered:
      dialEnable = true;
      // The last field is the registration state that SetDetailedStatus compares with the previous
      // one; the empty text is filled in or cleared there.
      if (report)
        SetDetailedStatus({ StatusOfRegistration, std::wstring(), 0, 3 });
      break;
    case MyTelManager::Registering:
      if (report)
        SetDetailedStatus({ StatusOfRegistration, std::wstring(), 0, 1 });
      break;
    case MyTelManager::NotRegistered:
      dialEnable = !report;
      if (report) {
        // A status code without a known SIP text leaves the detailed status unchanged.
        const std::wstring error = GetSipStatusText(static_cast<int>(statusCode));
        if (!error.empty()) {
          std::wstring text = Tr(L"Main::Status", L"Registration {ERROR}");
          ReplaceAll(text, L"{ERROR}", error);
          SetDetailedStatus({ StatusOfRegistration, text, 0, 0 });
        }
      }
      // Going off-line drops the balance value and its text, so a later status line does not carry
      // the old amount.
      balance = 0.0;
      balanceText = PString();
      break;
    default:
      break;
  }
  EnableDialButtons(dialEnable);
  webServices.OnRegistrationState(state, alreadyRegistered);
  RefreshEmbeddedFlashUrl();
  // The status line is rebuilt from the stored balance on every registration change, after the
  // flash address has been refreshed.
  const std::wstring line = UpdateStatusLine(state, report, balance, balanceText);
  SetDlgItemText(IDC_STATUS_LINE, line.c_str());
  PTRACE(5, "Set status: " << ToPString(line));
  setupSheet.UpdateLogonStatus();
}


void CNubicoDlg::SetBalance(double value, const PString & text)
{
  balanceKnown = true;
  balance = value;
  balanceText = text;
  // The balance is always stored, but the status line is redrawn only while registered; otherwise
  // the next registration change shows it.
  if (engine->GetRegistrationState() != MyTelManager::Registered)
    return;
  const std::wstring line = UpdateStatusLine(MyTelManager::Registered, true, balance, balanceText);
  SetDlgItemText(IDC_STATUS_LINE, line.c_str());
  PTRACE(5, "Set status: " << ToPString(line));
}


std::wstring CNubicoDlg::UpdateStatusLine(int registrationState, bool report, double value, const PString & text)
{
  // Transitional states, and an off-line state that is reported, replace the whole line and hide
  // the account and the balance.
  if (registrationState == MyTelManager::Registering)
    return Tr(L"Main::Status", L"Registering...");
  if (registrationState == MyTelManager::Unregistering)
    return Tr(L"Main::Status", L"Unregistering...");
  if (registrationState == MyTelManager::NotRegistered && report)
    return Tr(L"Main::Status", L"Off-line");

  Settings & settings = *Settings::Instance();
  std::wstring online = Tr(L"Main::Status", L"On-line");
  const PString account = settings.GetAccount();
  if (settings.GetDisplayRegisteredAccount() && !account.IsEmpty())
    online += L" (" + ToCString(account) + L")";
  // Until a balance message has arrived, or while the balance is zero and zero is not to be shown,
  // the line is just "On-line" plus the optional account.
  if (!balanceKnown || (value == 0.0 && !settings.GetBalanceShowZero()))
    return online;
  std::wstring format = Tr(L"Main::Status", ToCString(settings.GetBalanceFormat()));
  if (format.empty())
    return online;
  // Example: the format "{PREFIX} {BALANCE}" with the text "USD" gives the translated "USD" prefix
  // and then FormatBalance's text; an empty text gives no prefix.
  ReplaceAll(format, L"{PREFIX}", text.IsEmpty() ? std::wstring() : Tr(L"Balance::Prefixes", ToCString(text)));
  ReplaceAll(format, L"{BALANCE}", FormatBalance(value));
  return online + L" " + format;
}


std::wstring CNubicoDlg::FormatBalance(double value)
{
  Settings & settings = *Settings::Instance();
  // Precision, thousands delimiter and decimal point all come from the settings.
  return FormatBalanceText(value, { settings.GetBalancePrecision(), ToCString(settings.GetBalanceThousandDelimiter()),
                                    ToCString(settings.GetBalanceDecimalPoint()) });
}


void CNubicoDlg::SetDetailedStatus(const DetailedStatus & status)
{
  // Once closing has started, the detailed status is frozen.
  if (closing)
    return;
  std::wstring text = status.text;
  switch (status.kind) {
    case StatusOfCall:
      // Call states other than 0 and 8 hold the text by stopping the time-out timer; states 0 and
      // 8 restart it, so the text later falls back to "Ready to call".
      if (status.callState != 0 && status.callState != 8)
        StopStatusTimer();
      else
        RestartStatusTimer();
      lastCallState = status.callState;
      // A call state 8 that follows an error keeps the error text on screen, although the timer
      // was already restarted above.
      if (lastStatusKind == StatusOfError && status.callState == 8)
        return;
      break;
    case StatusOfError:
      StopStatusTimer();
      break;
    case StatusOfRegistration:
      if (text.empty()) {
        // An empty registration text is dropped when the state repeats, and during a call only the
        // state is recorded, so the call text stays on screen.
        if (lastRegistrationState == status.registrationState)
          return;
        if (lastCallState != 0 && lastCallState != 8) {
          lastRegistrationState = status.registrationState;
          return;
        }
        // With state 3 the empty text becomes "Ready to call"; with any other state the line is
        // cleared.
        if (status.registrationState == 3)
          text = Tr(L"Main::Status", L"Ready to call");
      }
      lastRegistrationState = status.registrationState;
      StopStatusTimer();
      break;
    default:
      break;
  }
  // CheckStatusTimeout measures from lastStatusTime.
  lastStatusTime = PTime();
  lastStatusKind = status.kind;
  SetDlgItemText(IDC_DETAILED_STATUS, text.c_str());
  PTRACE(5, "Set detailed status: " << ToPString(text));
}


void CNubicoDlg::StopStatusTimer()
{
  statusTimer.Stop(false);
}


void CNubicoDlg::RestartStatusTimer()
{
  statusTimer.RunContinuous(PTimeInterval(1000));
}


void CNubicoDlg::OnStatusDisplayTimeoutThread(PTimer &, int)
{
  // The timer thread never touches the window: the check runs on the
  // window's thread, which owns the detailed status.
  PostMessage(StatusTimeoutRequestId);
}


void CNubicoDlg::CheckStatusTimeout(const PTime & now)
{
  if (closing)
    return;
  const int configured = Settings::Instance()->GetCallStateTimeout();
  // The time-out is the configured number of seconds, with a floor of 5: a setting of 2 waits 5000
  // ms and a setting of 12 waits 12000 ms.
  const PTimeInterval timeout(PInt64(configured > 4 ? configured : 5) * 1000);
  // Nothing happens until more than the time-out has passed since the last status. The new status
  // uses call state 0, which restarts the timer again.
  if (!(lastStatusTime + timeout < now))
    return;
  SetDetailedStatus({ StatusOfCall, Tr(L"Main::Status", L"Ready to call"), 0, 3 });
}


void CNubicoDlg::Reregister()
{
  PSafePtr<MySipEndPoint> sip = engine->GetSipEndPoint();
  // A new registration is posted only when the SIP end point exists and holds no registration.
  if (sip == nullptr || sip->CountRegistrations() != 0)
    return;
  Settings & settings = *Settings::Instance();
  const PString account = settings.GetAccount();
  PostToEngine(new SIPRegisterMsg(settings.GetSipRegistrarAddress(), account, account,
                                  settings.GetAccountPassword(), PString(),
                                  static_cast<unsigned>(settings.GetSipRegistrarPort())));
}


// Engine notifications ------------------------------------------------------------

void CNubicoDlg::OnGuiMessage(const GuiCallStateMessage & message)
{
  const int state = message.callState;
  std::wstring suffix;
  switch (state) {
    case MyTelManager::CallIncoming:
      remotePartyNumber = message.remoteParty;
      // An incoming call brings the window forward, even from the tray.
      ShowMainWindowNow();
      break;
    case MyTelManager::CallRinging:
      // Ringing and connected calls name the number dialled here, while incoming calls use the
      // party given in the message.
      remotePartyNumber = dialledNumber;
      break;
    case MyTelManager::CallConnected:
      remotePartyNumber = dialledNumber;
      webServices.OnCallConnected(remotePartyNumber);
      StartCallTimer();
      break;
    case MyTelManager::CallDisconnected:
      // A repeated disconnect skips the timer, the duration and the web notification, but its
      // status text is still shown below.
      if (lastCallState == MyTelManager::CallDisconnected)
        break;
      StopCallTimer();
      if (Settings::Instance()->GetShowDurationOnDisconnect()) {
        const PTimeInterval duration = CallDuration();
        if (duration.GetMilliSeconds() != 0) {
          std::wstring text = Tr(L"Call::DisconnectReason", L"Duration: {DURATION}");
          ReplaceAll(text, L"{DURATION}", ToCString(FormatDuration(duration)));
          // The duration text can use {DURATION} for the formatted time and {DURATION-MINS} for
          // the count from MinutesBegun.
          ReplaceAll(text, L"{DURATION-MINS}", std::to_wstring(MinutesBegun(duration)));
          suffix = L". " + text;
        }
      }
      webServices.OnCallEnded();
      break;
    default:
      break;
  }

  // Outgoing and proceeding calls name the dialled number and other states the saved remote party;
  // when that is empty, the party in the message is used.
  PString party = state == MyTelManager::CallProceeding || state == MyTelManager::CallOutgoing ? dialledNumber
                                                                                                 : remotePartyNumber;
  if (party.IsEmpty())
    party = message.remoteParty;
  if (state != MyTelManager::CallConnected) {
    // Credit time and rate are valid only while the call is connected, so any other state clears
    // them and they must arrive again.
    creditTimeValid = false;
    rateValid = false;
  }
  // The idle state leaves the detailed status as it is.
  if (state != MyTelManager::CallIdle)
    SetDetailedStatus({ StatusOfCall,
                        GetCallStateStatusText(state, party, message.sipStatusCode, message.sipStatusText,
                                               message.endReason) + suffix,
                        state, 3 });
  // Both call buttons are relabelled for every state.
  const auto captions = GetButtonCaptions(state);
  SetDlgItemText(IDC_CALL, captions.first.c_str());
  SetDlgItemText(IDC_CANCEL_CALL, captions.second.c_str());
}


void CNubicoDlg::OnGuiMessage(const GuiRegistrationStateMessage & message)
{
  SetRegistrationState(message.state, message.wasRegistered, message.isRegistered,
                       static_cast<unsigned>(message.statusCode));
}


void CNubicoDlg::OnGuiMessage(const GuiErrorMessage & message)
{
  SetDetailedStatus({ StatusOfError, GetCallErrorText(message.statusCode, GetSipStatusText(message.statusCode)), 0, 3 });
  // A login-first error also starts a new registration.
  if (message.statusCode == StatusLoginFirst)
    Reregister();
}


void CNubicoDlg::OnGuiMessage(const GuiBalanceMessage & message)
{
  SetBalance(message.balance, message.currency);
}


void CNubicoDlg::OnGuiMessage(const GuiCreditTimeMessage & message)
{
  creditTime = message.creditTime;
  creditTimeValid = message.valid;
}


void CNubicoDlg::OnGuiMessage(const GuiRateMessage & message)
{
  rate = message.rate;
  rateValid = message.valid;
}


void CNubicoDlg::OnGuiMessage(const GuiSaveRemotePartyNumberMessage & message)
{
  remotePartyNumber = message.number;
}


void CNubicoDlg::OnGuiMessage(const MakeCallMessage & message)
{
  MakeCall(message.number);
}


void CNubicoDlg::OnGuiMessage(const InitializeCompletedMessage &)
{
  SelectSoundDevices();
}


void CNubicoDlg::OnGuiMessage(const UnInitializeCompletedMessage &)
{
  KillShutdownTimer();
  DestroyWindow();
}
