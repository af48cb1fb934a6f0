// Shared pieces of the setup tests: the engine and the main window as
// recorders, a fresh settings store, sheets run modally with their steps
// inside the loop, and mouse clicks through the system's input queue.
#pragma once

#include "common/wait_until.h"
#include "gui/ExternalPrograms.h"
#include "gui/gui_test_support.h"
#include "gui/PhoneWindow.h"

#include "pbase/services/registry_scratch.h"

#include "pbase/core/config.h"
#include "pbase/core/string/strlists.h"
#include "winframe/property_sheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Records every call of the pages, each as one line ("register:...",
// "proxy:...", "device:play:NAME", ...).
class RecordingEngine : public SetupEngine
{
  public:
    bool HasSipEndPoint() const override { return sip; }
    bool HasSoundEndPoint() const override { return sound; }
    void PostRequest(PMessage * request) override;
    unsigned CountRegistrations() const override { return registrations; }
    void SetProxy(const PString & host, const PString & user, const PString & password) override;
    void OpenTunnel(const PString & host, unsigned port) override;
    void SetSendUserInputMode(int mode) override;
    int GetRegistrationState() const override { return registrationState; }
    void SetRegistrationState(int state, int code) override;
    PStringArray GetDeviceNames(bool playing) const override { return playing ? players : recorders; }
    PString GetDefaultDevice(bool playing) const override { return playing ? "Default Out" : "Default In"; }
    PString GetCurrentDevice(bool playing) const override { return playing ? currentPlayer : currentRecorder; }
    void SetDevice(bool playing, const PString & name) override;
    void SetEchoCancelParams(int mode, int minBuffer, int maxBuffer) override;
    void SetCodecOrder() override { Record("codec-order"); }
    PString GetTraceFilePath() const override { return traceFile; }
    bool ApplyTraceSettings() override;

    // The lines that begin with the prefix.
    std::vector<std::string> Calls(const std::string & prefix = std::string()) const;
    void Clear() { calls.clear(); }

    bool sip = true;
    bool sound = true;
    unsigned registrations = 0;
    int registrationState = 0;
    PStringArray players;
    PStringArray recorders;
    PString currentPlayer;
    PString currentRecorder;
    PString traceFile;

  private:
    void Record(const std::string & line);

    mutable std::mutex lock;
    std::vector<std::string> calls;
};

// Records what the pages and actions ask of the main window.
class RecordingPhoneWindow : public PhoneWindow
{
  public:
    explicit RecordingPhoneWindow(SetupEngine * engine) : engine(engine) { }

    CWnd * GetWindow() override { return nullptr; }
    SetupEngine * GetEngine() override { return engine; }
    void SelectSoundDevices() override { calls.push_back("select-devices"); }
    void MakeCall(const PString & number) override { calls.push_back("call:" + std::string(number)); }
    void LoadContacts() override { calls.push_back("contacts"); }
    void OnSetup() override { calls.push_back("setup"); }
    PString TrackPopupMenu(int, int) override
    {
      calls.push_back("menu");
      return menuChoice;
    }
    void ClearHistory() override { calls.push_back("clear-history"); }
    void RunHelp() override { calls.push_back("help"); }

    SetupEngine * engine;
    PString menuChoice;
    std::vector<std::string> calls;
};

// Records what would go to the shell and to new processes, instead of them.
class RecordingLaunchers : public ShellOpener, public ProgramLauncher
{
  public:
    RecordingLaunchers();
    ~RecordingLaunchers() override;

    bool Open(const std::wstring & address) override;
    bool Start(const std::wstring & commandLine, const std::wstring & directory) override;

    std::vector<std::wstring> Opened() const;
    std::vector<std::wstring> Started() const;
    std::wstring lastDirectory;

  private:
    mutable std::mutex lock;
    std::vector<std::wstring> opened;
    std::vector<std::wstring> started;
};

// A fresh settings store (the registry tree of the maker) for each test.
class SettingsTest : public ::testing::Test
{
  protected:
    SettingsTest();
    ~SettingsTest() override;

    // The store as the program opens it.
    static PConfig Store();

  private:
    ScratchRegistryTree registry;
};

// Runs the sheet modally; the steps run one after another inside its loop,
// and the last must end it. The sheet's result.
INT_PTR RunSheet(CPropertySheet & sheet, const std::vector<std::function<void(HWND)>> & steps);

// Pumps the thread's messages until the condition holds; false after the
// limit.
bool PumpUntil(const std::function<bool()> & done, DWORD limitMs = WaitLimitMs);

// Moves the mouse to the point (the control's centre) and clicks there,
// through the system's input queue, then pumps until the click has been
// served.
void ClickAt(POINT point);
void ClickControl(HWND control);

// The sheet's buttons and tab control.
HWND SheetButton(HWND sheet, int id);
// Selects the tab by clicking it.
void ClickTab(HWND sheet, int index);

std::wstring TextOf(HWND window, int id);
bool IsShown(HWND window, int id);
