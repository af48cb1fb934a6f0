// The main window's own events: the keyboard before dialog processing, the
// minimised icon, the tray, closing and the two-stage shut-down, showing
// the window, the sound devices behind the volume controls, and the recent
// numbers, window position and contacts kept between runs.
#include "app/NubicoDlg.h"

#include "app/StatusTexts.h"
#include "gui/MinimizeDlg.h"
#include "gui/ProgramEntry.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/Translator.h"
#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"
#include "skin/lib/skin_lib.h"

#include "pbase/audio/sound.h"
#include "pbase/core/trace.h"
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

// Keyboard, paint and window events --------------------------------------------

bool CNubicoDlg::PreTranslateMessage(MSG * msg)
{
  // Handles the main window's own events. Keys go to the number box, the accelerators or SendDTMF,
  // a minimised window draws its icon, and a move re-docks the quick-dial window. Closing either
  // minimises to the tray or starts a shut-down that hides everything, asks the engine to
  // uninitialise and sets a fall-back timer. OnDestroy then stops the remaining threads and ends
  // the message loop. Requests from another thread only post messages to this window. The sound
  // devices, recent numbers, window position and speed-dial contacts are restored here, and most
  // are saved again on exit.
  if (::GetForegroundWindow() == m_hWnd) {
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) {
      // While the number box has focus and no call is active, key presses are left for typing;
      // Return and Escape still reach the accelerators.
      const bool typing = numberBoxFocused && engine->IsIdle() && msg->wParam != VK_RETURN &&
                          msg->wParam != VK_ESCAPE;
      if (!typing && accelerators != nullptr && ::TranslateAcceleratorW(m_hWnd, accelerators, msg))
        return true;
    }
    else if (msg->message == WM_CHAR && IsDialCharacter(PString(static_cast<char>(msg->wParam))) &&
             msg->wParam != 0) {
      // Dial characters typed into the foreground window are also passed to SendDTMF.
      SendDTMF(static_cast<char>(msg->wParam));
    }
  }
  if (msg->message >= WM_KEYDOWN && msg->message <= 0x0108) {
    const HWND active = ::GetActiveWindow();
    const bool enterKey = (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_RETURN;
    // Key messages in this range that are aimed at another window, other than Enter presses, are
    // first sent to the active window, and a nonzero reply consumes them.
    if (active != nullptr && msg->hwnd != active && !enterKey &&
        ::SendMessageW(active, msg->message, msg->wParam, msg->lParam) != 0)
      return true;
  }
  return CDialog::PreTranslateMessage(msg);
}


void CNubicoDlg::OnPaint()
{
  if (!IsIconic()) {
    Default();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT rect;
  GetClientRect(&rect);
  // The icon is centred: a 100 by 60 client area and a 32 by 32 icon give x (100 - 32 + 1) / 2 =
  // 34 and y (60 - 32 + 1) / 2 = 14.
  const int x = (rect.right - rect.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (rect.bottom - rect.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, mainIcon);
  ::EndPaint(m_hWnd, &paint);
}


HCURSOR CNubicoDlg::OnQueryDragIcon()
{
  return static_cast<HCURSOR>(mainIcon);
}


void CNubicoDlg::OnSysCommand(UINT, LPARAM)
{
  Default();
}


void CNubicoDlg::OnActivate(UINT, CWnd *, bool)
{
  Default();
}


void CNubicoDlg::OnMove(int, int)
{
  Default();
  // Keeps the quick-dial window against the main window's right edge.
  DockQuickDial();
}


void CNubicoDlg::WinHelp(DWORD_PTR, UINT)
{
  // The help key runs the help URL from the settings as an action string.
  ExecuteAction(Settings::Instance()->GetHelpUrl());
}


// Tray and closing -------------------------------------------------------------------

LRESULT CNubicoDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
  return trayIcon.OnTrayNotification(wParam, lParam);
}


void CNubicoDlg::OnShowCommand()
{
  ShowMainWindowNow();
}


void CNubicoDlg::OnSettingsCommand()
{
  OnSetup();
}


void CNubicoDlg::OnExitCommand()
{
  ExitApplicationNow();
}


bool CNubicoDlg::AskMinimize()
{
  Settings & settings = *Settings::Instance();
  CMinimizeDlg question;
  // When the question's remember box is checked, the answer becomes the lasting choice and the
  // question is not asked again.
  question.m_remember = 0;
  const bool minimize = question.DoModal() == IDOK;
  if (question.m_remember != 0) {
    settings.SetMinimizeInsteadClosing(minimize);
    settings.SetWarnAboutMinimize(false);
  }
  return minimize;
}


int CNubicoDlg::AskYesNo(const std::wstring & text)
{
  return MessageBox(text.c_str(), nullptr, MB_YESNO);
}


void CNubicoDlg::OnClose()
{
  Settings & settings = *Settings::Instance();
  // The question is asked only while the warning is on; otherwise the stored choice decides.
  const bool minimize = settings.GetWarnAboutMinimize() ? AskMinimize() : settings.GetMinimizeInsteadClosing();
  if (minimize)
    MinimizeToTray();
  else
    ExitApplicationNow();
}


void CNubicoDlg::MinimizeToTray()
{
  // The quick-dial window is a separate window, so it is hidden first.
  if (quickDial.IsWindowVisible())
    quickDial.ShowWindow(SW_HIDE);
  CSystemTray::MinimiseToTray(m_hWnd);
}


bool CNubicoDlg::CanClose()
{
  if (engine->IsIdle())
    return true;
  // While a call is active, closing needs a yes.
  return AskYesNo(Tr(L"Main::Messages", L"Call in processing. Close anyway?")) == IDYES;
}


// Requests from the command window's thread ----------------------------------------

void CNubicoDlg::ShowMainWindow()
{
  // These only post requests, so callers on other threads never touch the window directly.
  PostMessage(ShowRequestId);
}


void CNubicoDlg::ExitApplication()
{
  PostMessage(ExitRequestId);
}


void CNubicoDlg::OnDeviceChange(WPARAM, LPARAM)
{
  PostMessage(DeviceChangeRequestId);
}


void CNubicoDlg::PostMakeCall(const PString & number)
{
  guiQueue->PostMsg(new MakeCallMessage(number));
}


void CNubicoDlg::PostCallRequest(CallRequest mode, const PString & callToken)
{
  PostToEngine(new CallMsg(mode, callToken));
}


// Shut-down and showing -------------------------------------------------------------

void CNubicoDlg::ExitApplicationNow()
{
  // The closing flag makes a second close request do nothing, and a declined confirmation leaves
  // the application running.
  if (closing || !CanClose())
    return;
  closing = true;
  // The notifier only posts to this thread, so waiting for it cannot block.
  statusTimer.Stop(true);
  trayIcon.RemoveIcon();
  if (IsWindowVisible())
    ShowWindow(SW_HIDE);
  if (quickDial.IsWindowVisible())
    quickDial.ShowWindow(SW_HIDE);
  webServices.Close();
  // The engine answers with UnInitializeCompletedMessage, which destroys the window; the shutdown
  // timer set last destroys it anyway if that answer never comes.
  PostToEngine(new UnInitializeMsg);
  SaveWindowState();
  SetShutdownTimer();
}


void CNubicoDlg::OnDestroy()
{
  // Setting destroyed first makes OnGuiMessage delete any later queued messages instead of
  // handling them on a dying window.
  destroyed = true;
  closing = true;
  webServices.Stop();
  statusTimer.Stop(true);
  SkinNotifyUnregister(m_hWnd);
  SkinDetachWindow(m_hWnd);
  Default();
  ::PostQuitMessage(0);
}


void CNubicoDlg::ShowMainWindowNow()
{
  if (!IsWindowVisible()) {
    // A hidden window is brought back from the tray instead.
    CSystemTray::MaximiseFromTray(m_hWnd);
    return;
  }
  const HWND foreground = ::GetForegroundWindow();
  if (foreground == m_hWnd)
    return;
  if (!IsIconic()) {
    const DWORD foregroundThread = foreground != nullptr ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD thisThread = ::GetCurrentThreadId();
    // Attaching to the foreground window's input lets SetForegroundWindow take effect from this
    // thread, and the input is detached right after.
    const bool attached = foregroundThread != 0 && foregroundThread != thisThread &&
                          ::AttachThreadInput(thisThread, foregroundThread, TRUE);
    ::SetForegroundWindow(m_hWnd);
    if (attached)
      ::AttachThreadInput(thisThread, foregroundThread, FALSE);
    if (::GetForegroundWindow() == m_hWnd)
      return;
    // If the window still is not in front, minimising and restoring is the fall-back; an iconic
    // window is only restored.
    ShowWindow(SW_MINIMIZE);
  }
  ShowWindow(SW_RESTORE);
}


// Sound devices ------------------------------------------------------------------------

namespace {

// A device name without its sound-driver prefix.
std::wstring MixerDeviceName(const PString & device)
{
  const PINDEX colon = device.Find(':');
  // Example: "drv:Speakers" gives "Speakers", and a name without a colon is kept whole.
  return ToCString(colon == PMaxIndex ? device : device.Mid(colon + 1));
}

} // namespace

void CNubicoDlg::SelectSoundDevices()
{
  // The lock covers both mixers while they are closed and reopened.
  PScopedLock lock(mixerLock);
  speakerMixer.Close();
  microphoneMixer.Close();
  PSafePtr<MyPCSSEndPoint> pcss = engine->GetPCSSEndPoint();
  if (pcss == nullptr)
    return;
  DWORD minimum = 0, maximum = 0;
  const std::wstring play = MixerDeviceName(pcss->GetSoundChannelPlayDevice());
  speakerMixer.Open(CMixer::Playing, &minimum, &maximum, m_hWnd, play.c_str());
  SetPlayVolumeRange(minimum, maximum);
  ShowPlayVolume(speakerMixer.GetVolume());
  // The record side keeps the play side's range when it has no control.
  const std::wstring record = MixerDeviceName(pcss->GetSoundChannelRecordDevice());
  microphoneMixer.Open(CMixer::Recording, &minimum, &maximum, m_hWnd, record.c_str());
  SetRecordVolumeRange(minimum, maximum);
  ShowRecordVolume(microphoneMixer.GetVolume());
}


void CNubicoDlg::DeviceChangeNow()
{
  PTRACE(6, "OnDeviceChange()");
  PSafePtr<MyPCSSEndPoint> pcss = engine->GetPCSSEndPoint();
  if (pcss == nullptr)
    return;
  Settings & settings = *Settings::Instance();
  bool changed = false;
  // Only a device left empty in the settings follows the system default. When the engine's current
  // device differs from that default, it is reset with an empty name and the mixers are reopened.
  if (settings.GetSoundPlayDevice().IsEmpty() &&
      pcss->GetSoundChannelPlayDevice() != PSoundChannel::GetDefaultDevice(PSoundChannel::Playing)) {
    engine->SetSoundChannelPlayDevice(PString());
    changed = true;
  }
  if (settings.GetSoundRecordDevice().IsEmpty() &&
      pcss->GetSoundChannelRecordDevice() != PSoundChannel::GetDefaultDevice(PSoundChannel::Recording)) {
    engine->SetSoundChannelRecordDevice(PString());
    changed = true;
  }
  if (changed)
    SelectSoundDevices();
}


// Recent calls, window position and contacts ---------------------------------------------

void CNubicoDlg::LoadRecentCalls()
{
  Translator & translator = *Translator::Instance();
  const PStringArray languages = translator.GetLanguages();
  // A single available language is always used, several fall back to the saved choice, and with
  // none the translator keeps its current one.
  if (languages.GetSize() == 1)
    translator.SetLanguage(languages[0]);
  else if (languages.GetSize() > 1)
    translator.SetLanguage(Settings::Instance()->GetLanguage());
  translator.PrepareWindow(m_hWnd, 0);
  OnRetranslate(0, 0);

  const PTime now;
  const int max = Settings::Instance()->GetMaxRecentCalls();
  const HWND box = NumberBox();
  for (int i = 0; i < max; ++i) {
    const PString number = recentCalls.GetString(psprintf("%u", i + 1), PString());
    if (number.IsEmpty())
      continue;
    const std::wstring text = ToCString(number);
    ::SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Each recent number also becomes a dialled-call record timed i seconds before now, so entry 1
    // is the newest.
    callHistory->AddRecord(ToPString(DialedCallsGroup),
                           new CCallRecord(number, number, now - PTimeInterval(PInt64(i) * 1000), PTimeInterval(0)));
  }

  const int left = Settings::Instance()->GetWindowLeft();
  const int top = Settings::Instance()->GetWindowTop();
  RECT window, desktop;
  GetWindowRect(&window);
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  const int width = window.right - window.left, height = window.bottom - window.top;
  // Both coordinates at INT32_MAX mean no saved position, and the window is centred: a 1920 by
  // 1080 desktop and a 300 by 500 window give 810, 290.
  if (left == INT32_MAX && top == INT32_MAX)
    MoveWindow((desktop.left + desktop.right) / 2 - width / 2, (desktop.top + desktop.bottom) / 2 - height / 2, width,
               height);
  else if (static_cast<uint32_t>(left) < static_cast<uint32_t>(desktop.right) ||
           static_cast<uint32_t>(top) < static_cast<uint32_t>(desktop.bottom))
    MoveWindow(left, top, width, height);

  LoadContacts();
  Retranslate();
}


void CNubicoDlg::SaveWindowState()
{
  RECT window;
  GetWindowRect(&window);
  Settings::Instance()->SetWindowTop(window.top);
  Settings::Instance()->SetWindowLeft(window.left);
  // The section is cleared before writing, so numbers dropped from the box are not kept.
  recentCalls.DeleteSection();
  if (NumberBox() == nullptr)
    return;
  // Box entry 0 is written under key "1", the order LoadRecentCalls reads back.
  for (int i = NumberBoxEntries(); i >= 1; --i)
    recentCalls.SetString(psprintf("%u", static_cast<unsigned>(i)), ToPString(NumberBoxEntry(i - 1)));
}


void CNubicoDlg::LoadContacts()
{
  // Contacts are rebuilt from scratch, one for each SpeedDial key, made from the key and its
  // value.
  contacts->RemoveAll();
  PConfig speedDial("SpeedDial", PConfig::Application, "Varnel", "Quorbell");
  const PStringList keys = speedDial.GetKeys();
  for (PINDEX i = 0; i < keys.GetSize(); ++i) {
    CContact * contact = new CContact(keys[i], speedDial.GetString(keys[i], PString()));
    contact->SetAutoDelete();
    contacts->AddContact("Contacts", contact);
  }
}
