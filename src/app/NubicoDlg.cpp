/*
 * Builds, starts and tears down the main window. The constructor wires the sheet, action runner
 * and quick dial to the window link and makes the engine over the GUI queue. OnInitDialog then
 * runs the start-up in order: command window object, quick dial, recent calls, skin, sliders,
 * queue window, tray and icons, custom bitmaps, the account question, the engine's initialisation,
 * the popup menu, web services, the command window thread, auto-start, the tray minimise and the
 * update check. The destructor undoes this in reverse order of dependence. The number-box helpers
 * wrap the combo box's messages.
 */
#include "app/NubicoDlg.h"

#include "app/StatusTexts.h"
#include "gui/LoginDlg.h"
#include "gui/SetupIds.h"
#include "gui/resource.h"
#include "phone/AutoRun.h"
#include "phone/Settings.h"
#include "phone/Translator.h"
#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"
#include "skin/lib/skin_lib.h"
#include "winframe/app.h"
#include "winframe/data_exchange.h"

#include "pbase/core/thread/process.h"
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

const int CNubicoDlg::DialogSkinControls[23] = {
  IDC_STATUS_FRAME, IDC_LEFT_DECORATION, IDC_RIGHT_DECORATION, IDC_LOGO,
  50001, 50002, 50003, 50004, 50005, 50006, 50007, 50008, 50009,
  IDC_STAR, IDC_DIGIT0, IDC_HASH, IDC_CALL, IDC_CANCEL_CALL, IDC_SETUP, IDC_HISTORY, IDC_QUICK_DIAL,
  IDC_SPEAKER_VOLUME, IDC_MICROPHONE_VOLUME,
};

// OK and Cancel are routed to an empty handler, so Enter and Escape never end the modal dialog.
// The four requests posted by other threads are mapped to their Now methods, which run on this
// thread.
BEGIN_MESSAGE_MAP(CNubicoDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_ACTIVATE()
  ON_WM_MOVE()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_WM_VSCROLL()
  ON_WM_DESTROY()
  ON_MESSAGE(MM_MIXM_LINE_CHANGE, OnMixerChange)
  ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, OnMixerChange)
  ON_COMMAND(IDOK, OnIgnoredCommand)
  ON_COMMAND(IDCANCEL, OnIgnoredCommand)
  ON_COMMAND(IDC_CALL, OnCallButton)
  ON_COMMAND(IDC_CANCEL_CALL, OnCancelButton)
  ON_COMMAND_RANGE(IDC_DIGIT0, 50009, OnDialPad)
  ON_COMMAND_RANGE(IDC_STAR, IDC_HASH, OnDialPad)
  ON_MESSAGE(GuiMessageId, OnGuiMessage)
  ON_MESSAGE(VolumeMessageId, OnVolumeMessage)
  ON_MESSAGE(SkinChangedMessageId, OnSkinDataChanged)
  ON_MESSAGE(RetranslateMessageId, OnRetranslate)
  ON_MESSAGE(TrayMessageId, OnTrayNotify)
  ON_COMMAND(ID_TRAY_SHOW, OnShowCommand)
  ON_COMMAND(ID_TRAY_SETTINGS, OnSettingsCommand)
  ON_COMMAND(ID_TRAY_EXIT, OnExitCommand)
  ON_COMMAND(IDC_SETUP, OnSetup)
  ON_COMMAND(IDC_QUICK_DIAL, OnQuickDial)
  ON_COMMAND(IDC_DELETE_DIGIT, OnDeleteDigit)
  ON_COMMAND_RANGE(IDC_INFO, IDC_INFO, OnWebButton)
  ON_COMMAND_RANGE(IDC_HISTORY, IDC_HISTORY, OnWebButton)
  ON_COMMAND_RANGE(IDC_WEB_BUTTON1, IDC_WEB_BUTTON1 + 7, OnWebButton)
  ON_CBN_SETFOCUS(IDC_NUMBER_BOX, OnNumberBoxSetFocus)
  ON_CBN_KILLFOCUS(IDC_NUMBER_BOX, OnNumberBoxKillFocus)
  WINFRAME_ENTRY(Message, ShowRequestId, 0, 0, nullptr, WINFRAME_VOID_CALL(self.ShowMainWindowNow()))
  WINFRAME_ENTRY(Message, ExitRequestId, 0, 0, nullptr, WINFRAME_VOID_CALL(self.ExitApplicationNow()))
  WINFRAME_ENTRY(Message, DeviceChangeRequestId, 0, 0, nullptr, WINFRAME_VOID_CALL(self.DeviceChangeNow()))
  WINFRAME_ENTRY(Message, StatusTimeoutRequestId, 0, 0, nullptr, WINFRAME_VOID_CALL(self.CheckStatusTimeout()))
END_MESSAGE_MAP()

CNubicoDlg::CNubicoDlg(CWnd * parent)
  : CDialog(IDD_MAIN, parent)
  , mainIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME)))
  , recentCalls("Recent Calls", PConfig::Application, "Varnel", "Quorbell")
  , microphoneCustomSlider(false, VolumeMessageId)
  , speakerCustomSlider(true, VolumeMessageId)
  , guiQueue(new PMsgQueueToMFC(nullptr, GuiMessageId))
  , contacts(new CContactsList)
  , callHistory(new CCallHistory)
  , windowLink(*this)
  , setupSheet(&windowLink)
  , actionRunner(windowLink)
  , quickDial(windowLink, parent)
{
  // Both lists are told to delete themselves; how is up to their class.
  contacts->SetAutoDelete();
  callHistory->SetAutoDelete();
  // The engine is made in the body, after guiQueue exists, and keeps it by reference. The queue
  // has no window until OnInitDialog sets one.
  engine = new MyTelManager(*guiQueue);
  engine->ApplyTraceSettings();
}


CNubicoDlg::~CNubicoDlg()
{
  {
    // The mixers are closed under the same lock that the volume handlers take.
    PScopedLock lock(mixerLock);
    speakerMixer.Close();
    microphoneMixer.Close();
  }
  // The command window's thread calls into this window: it goes first.
  phoneApi = nullptr;
  // The status timer is stopped before the engine is deleted. The engine is deleted before
  // guiQueue, which it references.
  statusTimer.Stop();
  popupMenu.Destroy();
  delete engine;
  delete guiQueue;
  // The icon is destroyed only if it was loaded.
  if (mainIcon != nullptr)
    DestroyIcon(mainIcon);
}


void CNubicoDlg::DoDataExchange(CDataExchange * exchange)
{
  // These bindings give the sliders and buttons their windows. The volume-range setters check for
  // those windows before using them.
  DDX_Control(exchange, IDC_MICROPHONE_VOLUME, microphoneSlider);
  DDX_Control(exchange, IDC_SPEAKER_VOLUME, speakerSlider);
  DDX_Control(exchange, IDC_CALL, callButton);
  DDX_Control(exchange, IDC_CANCEL_CALL, cancelButton);
}


bool CNubicoDlg::OnInitDialog()
{
  if (!CDialog::OnInitDialog())
    return false;
  // The window stays hidden while the skin is loaded and attached, and is shown again after that.
  ShowWindow(SW_HIDE);
  statusTimer.SetNotifier(PCREATE_NOTIFIER(OnStatusDisplayTimeoutThread));

  // The command window object is marked to delete itself and is held through phoneApi, which the
  // destructor clears first.
  CPhoneAPI * api = new CPhoneAPI(*this);
  api->SetAutoDelete();
  phoneApi = api;

  // The quick-dial window is created only once, even if OnInitDialog runs again.
  if (quickDial.GetSafeHwnd() == nullptr)
    quickDial.Create(IDD_QUICK_DIAL);
  LoadRecentCalls();
  SetCaption(IDC_HISTORY, L"Main::Buttons", ToCString(Settings::Instance()->GetInfoButtonTitle()));

  LoadSkin(Settings::Instance()->GetSkin());
  SkinNotifyRegister(m_hWnd, SkinChangedMessageId);
  SkinAttachDialog(quickDial, L"Dialog");
  ShowWindow(SW_SHOW);

  speakerCustomSlider.Create(this);
  microphoneCustomSlider.Create(this);
  const std::wstring caption = Tr(L"Windows::Main", ToCString(Settings::Instance()->GetAppName()));
  SetWindowText(caption.c_str());
  accelerators = LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  // From here on, messages posted to the GUI queue arrive at this window as GuiMessageId.
  guiQueue->SetWindow(m_hWnd);
  SetIcon(mainIcon, true);
  SetIcon(mainIcon, false);
  trayIcon.Create(nullptr, m_hWnd, TrayMessageId, caption.c_str(), mainIcon, IDR_TRAY_MENU, false, nullptr, nullptr,
                  0, 10);
  callButton.SetIcon(static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_CALL), IMAGE_ICON,
                                                   0, 0, LR_DEFAULTCOLOR)));
  cancelButton.SetIcon(static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_HANGUP),
                                                     IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR)));
  CreateCustomBitmaps();

  // The account is asked for before InitializeMsg is posted, so the engine starts with the entered
  // settings.
  if (Settings::Instance()->GetAccount().IsEmpty())
    AskForAccount();
  PostToEngine(new InitializeMsg);
  GetDlgItem(IDC_NUMBER_BOX)->SetFocus();

  LoadPopupMenu();
  StartWebServices();
  // The oldest systems have no command window: a second start then runs as
  // a further instance.
  if (PProcess::GetOSVersion().Left(4) != "v4.0")
    phoneApi->StartWindowThread();
  ApplyAutoStartAtStartUp();
  if (Settings::Instance()->GetMinimizeDuringStart())
    MinimizeToTray();
  StartUpdateCheck();
  return true;
}


void CNubicoDlg::CreateCustomBitmaps()
{
  struct Place
  {
    int placeholder;
    CCustomBitmap & bitmap;
  };
  const Place places[] = { { IDC_LEFT_DECORATION, leftDecoration },
                           { IDC_RIGHT_DECORATION, rightDecoration },
                           { IDC_LOGO, logo } };
  for (const Place & place : places) {
    // A placeholder missing from the dialog resource is skipped, along with its bitmap.
    CWnd * placeholder = GetDlgItem(place.placeholder);
    if (placeholder == nullptr)
      continue;
    RECT rect;
    placeholder->GetWindowRect(&rect);
    // The placeholder's screen rectangle is turned into client coordinates, so the bitmap covers
    // it exactly.
    ScreenToClient(&rect);
    place.bitmap.Create(this, rect, !shapedSkin);
    if (place.placeholder == IDC_LEFT_DECORATION)
      place.bitmap.LoadBitmapResource(IDB_LEFT_DECORATION, RGB(255, 255, 255));
    else if (place.placeholder == IDC_RIGHT_DECORATION)
      place.bitmap.LoadBitmapResource(IDB_RIGHT_DECORATION, RGB(255, 255, 255));
    else
      place.bitmap.LoadBitmapFile(L"logo.bmp", RGB(255, 255, 255));
  }
}


void CNubicoDlg::AskForAccount()
{
  Settings & settings = *Settings::Instance();
  CLoginDlg login;
  login.m_remember = settings.GetRememberAccount() ? 1 : 0;
  login.m_antiBlockage = settings.GetUseTunnel() ? 1 : 0;
  // The settings change only when the login dialog ends with OK. The check boxes hold 1 or 0.
  if (login.DoModal() != IDOK)
    return;
  settings.SetAccount(ToPString(login.GetAccount()));
  settings.SetAccountPassword(ToPString(login.GetPassword()));
  settings.SetRememberAccount(login.m_remember != 0);
  settings.SetUseTunnel(login.m_antiBlockage != 0);
}


void CNubicoDlg::PostToEngine(PMessage * request)
{
  engine->PostRequest(request);
}


void CNubicoDlg::SetCaption(int id, const wchar_t * section, const std::wstring & text)
{
  if (GetDlgItem(id) != nullptr)
    SetDlgItemText(id, Tr(section, text).c_str());
}


HWND CNubicoDlg::NumberBox() const
{
  return ::GetDlgItem(m_hWnd, IDC_NUMBER_BOX);
}


std::wstring CNubicoDlg::NumberBoxText() const
{
  return GetDlgItemText(IDC_NUMBER_BOX);
}


void CNubicoDlg::SetNumberBoxText(const std::wstring & text)
{
  SetDlgItemText(IDC_NUMBER_BOX, text.c_str());
}


int CNubicoDlg::NumberBoxEntries() const
{
  // CB_GETCOUNT gives CB_ERR (-1) on failure, which callers treat as an empty list.
  return static_cast<int>(::SendMessageW(NumberBox(), CB_GETCOUNT, 0, 0));
}


std::wstring CNubicoDlg::NumberBoxEntry(int index) const
{
  const LRESULT length = ::SendMessageW(NumberBox(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // A bad index gives CB_ERR, and an empty entry gives 0; both return an empty string.
  if (length <= 0)
    return std::wstring();
  // One extra character is allocated for the terminator that CB_GETLBTEXT writes, and it is cut
  // off afterwards.
  std::wstring entry(static_cast<size_t>(length) + 1, L'\0');
  ::SendMessageW(NumberBox(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&entry[0]));
  entry.resize(static_cast<size_t>(length));
  return entry;
}
