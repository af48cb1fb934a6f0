// The phone's main window: a dialog run modally by the application object.
// It owns the phone engine and the queue through which the engine's GUI
// messages reach it, carries the dial pad, the number box, Call and Cancel,
// the volume sliders and the status texts, and shows the account's
// registration, the call state, the balance and the call time.
//
// Everything here runs on the window's (GUI) thread. Other threads reach the
// window only by posting: the engine and the refresh threads through the GUI
// message queue, the phone command window and the status time-out through
// private window messages.
#pragma once

#include "app/MainWindowLink.h"
#include "gui/ActionRunner.h"
#include "gui/CustomBitmap.h"
#include "gui/CustomSlider.h"
#include "gui/Mixer.h"
#include "gui/PopupMenuHandle.h"
#include "gui/RefreshThreads.h"
#include "gui/MySystemTray.h"
#include "gui/QuickDialDialog.h"
#include "gui/SetupSheet.h"
#include "phone/CallHistory.h"
#include "phone/ContactsList.h"
#include "phone/PhoneAPI.h"
#include "phone/engine/GuiMessages.h"
#include "winframe/controls.h"
#include "winframe/dialog.h"

#include "pbase/core/config.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/timer.h"
#include "pbaseex/utils/updater.h"

#include <atomic>
#include <string>

class MyTelManager;
class PMsgQueueToMFC;

// The kinds of detailed-status updates.
enum DetailedStatusKind
{
  StatusOfCall = 0,
  StatusOfError = 1,
  StatusOfRegistration = 2
};

struct DetailedStatus
{
  int kind;
  std::wstring text;
  int callState;
  int registrationState;
};

class CNubicoDlg : public CDialog, public PObject, public GuiMessageHandler, public CPhoneApiHost
{
  public:
    // Window timers.
    static constexpr UINT_PTR CallTimerId = 60002;
    static constexpr UINT_PTR ShutdownTimerId = 60003;
    static constexpr UINT CallTimerPeriod = 1000;
    static constexpr UINT ShutdownTimerPeriod = 10000;
    // Messages of the window.
    static constexpr UINT GuiMessageId = WM_USER + 100;
    static constexpr UINT VolumeMessageId = WM_USER + 101;
    static constexpr UINT TrayMessageId = WM_USER + 102;
    static constexpr UINT RetranslateMessageId = WM_USER + 1381;
    static constexpr UINT SkinChangedMessageId = WM_USER + 2000;
    // What other threads ask of the window, carried out on its thread.
    static constexpr UINT ShowRequestId = WM_USER + 110;
    static constexpr UINT ExitRequestId = WM_USER + 111;
    static constexpr UINT DeviceChangeRequestId = WM_USER + 112;
    static constexpr UINT StatusTimeoutRequestId = WM_USER + 113;

    // The controls shown only with a dialog skin.
    static const int DialogSkinControls[23];

    // The engine is made with the window's GUI message queue and applies its
    // trace settings at once.
    explicit CNubicoDlg(CWnd * parent = nullptr);
    ~CNubicoDlg() override;

    // Initialisation -----------------------------------------------------------
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange * exchange) override;

    // Skin -------------------------------------------------------------------------
    void LoadSkin(const PString & name);
    LRESULT OnSkinDataChanged(WPARAM, LPARAM);
    LRESULT ShowDialogSkinControls(bool show);
    bool IsShapedSkin() const { return shapedSkin; }

    // GUI messages, timers and status -----------------------------------------
    LRESULT OnGuiMessage(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void StartCallTimer();
    void StopCallTimer();
    void SetShutdownTimer();
    void KillShutdownTimer();
    void SetRemotePartyNumber(const PString & number) { remotePartyNumber = number; }
    PString GetRemotePartyNumber() const { return remotePartyNumber; }
    void SetDialledNumber(const PString & number) { dialledNumber = number; }
    PString GetDialledNumber() const { return dialledNumber; }
    void Retranslate();
    LRESULT OnRetranslate(WPARAM, LPARAM);

    void SetRegistrationState(int state, bool alreadyRegistered, bool report, unsigned statusCode);
    void SetBalance(double balance, const PString & balanceText);
    void SetDetailedStatus(const DetailedStatus & status);
    std::wstring UpdateStatusLine(int registrationState, bool report, double balance, const PString & balanceText);
    static std::wstring FormatBalance(double balance);
    void Reregister();

    // Engine notifications (GuiMessageHandler).
    void OnGuiMessage(const GuiCallStateMessage & message) override;
    void OnGuiMessage(const GuiRegistrationStateMessage & message) override;
    void OnGuiMessage(const GuiErrorMessage & message) override;
    void OnGuiMessage(const GuiBalanceMessage & message) override;
    void OnGuiMessage(const GuiCreditTimeMessage & message) override;
    void OnGuiMessage(const GuiRateMessage & message) override;
    void OnGuiMessage(const GuiSaveRemotePartyNumberMessage & message) override;
    void OnGuiMessage(const MakeCallMessage & message) override;
    void OnGuiMessage(const InitializeCompletedMessage & message) override;
    void OnGuiMessage(const UnInitializeCompletedMessage & message) override;
    void OnGuiMessage(const GuiNonceMessage & message) override;
    void OnGuiMessage(const NewVersionAvailableMessage & message) override;

    // Web services: the popup menu of the provider's links, the refresh
    // threads and the update check ---------------------------------------------
    bool LoadPopupMenu();
    // Shows the popup menu at the screen point; the chosen entry's action
    // string, empty when nothing was chosen.
    PString TrackPopupMenu(int x, int y);
    PString GetPopupAction(UINT command) const;
    PopupMenuHandle & GetPopupMenu() { return popupMenu; }
    RefreshThreads & GetWebServices() { return webServices; }
    // Takes the address of the embedded web content anew from its setting,
    // whose template follows the account.
    void RefreshEmbeddedFlashUrl();
    // The address last taken; any thread.
    PString GetEmbeddedFlashUrl() const;
    bool IsRateValid() const { return rateValid; }
    double GetRate() const { return rate; }

    // Recent calls and window position -------------------------------------------
    void LoadRecentCalls();
    void SaveWindowState();
    void LoadContacts();

    // Call controls ------------------------------------------------------------------
    void OnCallButton();
    void OnCancelButton();
    void MakeCall(const PString & number);
    void SendDTMF(char digit);
    void PressKey(char digit);
    void OnDialPad(UINT id);
    void EnableDialButtons(bool enable);
    void OnVScroll(UINT code, UINT position, CWnd * scrollBar);
    LRESULT OnVolumeMessage(WPARAM kind, LPARAM position);
    LRESULT OnMixerChange(WPARAM, LPARAM);

    // Keyboard, paint, tray and window events -----------------------------------------
    bool PreTranslateMessage(MSG * msg) override;
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnActivate(UINT state, CWnd * other, bool minimized);
    void OnClose();
    virtual bool CanClose();
    void OnMove(int x, int y);
    void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT) override;
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnShowCommand();
    void OnSettingsCommand();
    void OnExitCommand();
    void OnNumberBoxSetFocus() { numberBoxFocused = true; }
    void OnNumberBoxKillFocus() { numberBoxFocused = false; }
    void OnIgnoredCommand() { }

    // Shut-down, sound devices and showing ----------------------------------------
    void OnDestroy();
    void SelectSoundDevices();
    void SetPlayVolumeRange(DWORD minimum, DWORD maximum);
    void SetRecordVolumeRange(DWORD minimum, DWORD maximum);
    void ShowPlayVolume(DWORD volume);
    void ShowRecordVolume(DWORD volume);

    // The phone command window's requests (CPhoneApiHost), from its thread:
    // each is posted to the window's thread.
    void ShowMainWindow() override;
    void ExitApplication() override;
    void OnDeviceChange(WPARAM event, LPARAM data) override;
    void PostMakeCall(const PString & number) override;
    void PostCallRequest(CallRequest mode, const PString & callToken) override;

    // What the posted requests run, on the window's thread.
    void ShowMainWindowNow();
    void ExitApplicationNow();
    void DeviceChangeNow();

    // Command buttons and action strings -----------------------------------------
    // Runs the action string on this thread.
    void ExecuteAction(const PString & action);
    // Opens the setup sheet unless it is open.
    void OnSetup();
    // Shows the quick-dial window docked beside this one, or hides it.
    void OnQuickDial();
    // Places the quick-dial window 3 pixels right of this one, as high.
    void DockQuickDial();
    void OnDeleteDigit();
    // A web button runs the action string of its setting.
    void OnWebButton(UINT id);
    // Empties the number box's list and the call history.
    void ClearHistory();
    CSetupSheet & GetSetupSheet() { return setupSheet; }
    CQuickDialDialog & GetQuickDial() { return quickDial; }

    MyTelManager & GetEngine() { return *engine; }
    PSafePtr<CCallHistory> GetCallHistory() const { return callHistory; }
    bool IsClosing() const { return closing; }
    bool IsDestroyed() const { return destroyed; }
    const PTime & GetLastStatusTime() const { return lastStatusTime; }
    // Shows "Ready to call" when the detailed status has stood longer than
    // its time-out at the time given; run on the window's thread each time
    // the status timer fires.
    void CheckStatusTimeout(const PTime & now = PTime());

  protected:
    PDECLARE_NOTIFIER(PTimer, CNubicoDlg, OnStatusDisplayTimeoutThread);
    PDECLARE_NOTIFIER(PUpdater, CNubicoDlg, OnCheckForUpdateComplete);

    // Asks the account on first start; the login dialog by default.
    virtual void AskForAccount();
    // The question during a call; a message box by default.
    virtual int AskYesNo(const std::wstring & text);
    // The minimise question of the close rule: true to minimise.
    virtual bool AskMinimize();
    // The new-version question under the caption; a message box by default.
    virtual int AskUpdate(const std::wstring & text, const std::wstring & caption);

    DECLARE_MESSAGE_MAP()

  private:
    void CreateCustomBitmaps();
    void StartWebServices();
    void StartUpdateCheck();
    void ShowCallTime();
    PTimeInterval CallDuration() const;
    void SetCaption(int id, const wchar_t * section, const std::wstring & text);
    void PostToEngine(PMessage * request);
    void MinimizeToTray();
    void StopStatusTimer();
    void RestartStatusTimer();
    HWND NumberBox() const;
    std::wstring NumberBoxText() const;
    void SetNumberBoxText(const std::wstring & text);
    // The number box's list: its size and one entry.
    int NumberBoxEntries() const;
    std::wstring NumberBoxEntry(int index) const;

    HICON mainIcon;
    HACCEL accelerators = nullptr;
    PConfig recentCalls;
    // True while the skin has a main shape: the skin then draws the dial pad
    // and the volume bars, so the custom sliders show the volume.
    bool shapedSkin = false;
    CSliderCtrl microphoneSlider;
    CSliderCtrl speakerSlider;
    CustomSlider microphoneCustomSlider;
    CustomSlider speakerCustomSlider;
    CMixer speakerMixer;
    CMixer microphoneMixer;
    PCriticalSection mixerLock;
    DWORD speakerMinimum = 0;
    DWORD speakerMaximum = 0;
    DWORD microphoneMinimum = 0;
    DWORD microphoneMaximum = 0;
    UINT_PTR callTimer = 0;
    UINT_PTR shutdownTimer = 0;
    PMsgQueueToMFC * guiQueue;
    CCustomBitmap logo;
    CCustomBitmap leftDecoration;
    CCustomBitmap rightDecoration;
    PString remotePartyNumber;
    PString dialledNumber;
    MyTelManager * engine = nullptr;

    // The balance, rate and nonce threads and what they brought.
    RefreshThreads webServices;
    double balance = 0.0;
    bool balanceKnown = false;
    PString balanceText;
    bool creditTimeValid = false;
    int creditTime = 0;
    std::wstring creditTimeTemplate;
    std::wstring callTimeTemplate;
    double rate = 0.0;
    bool rateValid = false;

    mutable PCriticalSection embeddedFlashUrlLock;
    PString embeddedFlashUrl;

    PTimer statusTimer;
    std::atomic<bool> closing{ false };
    std::atomic<bool> destroyed{ false };
    CButton callButton;
    CButton cancelButton;
    int lastStatusKind = 0;
    int lastCallState = 0;
    int lastRegistrationState = 0;
    PTime lastStatusTime;
    PSafePtr<CContactsList> contacts;
    PSafePtr<CCallHistory> callHistory;
    PSafePtr<CPhoneAPI> phoneApi;
    MySystemTray trayIcon;
    bool numberBoxFocused = false;

    // The window as its sheet, quick dial and actions see it; made first.
    MainWindowLink windowLink;
    CSetupSheet setupSheet;
    CActionRunner actionRunner;
    CQuickDialDialog quickDial;
    PopupMenuHandle popupMenu;
    PStringArray popupActions;
    PUpdater updater;
};
