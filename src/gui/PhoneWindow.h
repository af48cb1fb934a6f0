// What the setup sheet, its pages, the quick-dial windows and the action
// strings ask of the main window, and what the pages ask of the running
// phone engine. The main window implements PhoneWindow; EngineSetupLink
// serves the engine side over the running engine.
#pragma once

#include "pbase/core/string/pstring.h"

class CWnd;
class PMessage;

// The engine operations that the setup pages call on the GUI thread while
// the engine runs.
class SetupEngine
{
  public:
    virtual ~SetupEngine() = default;

    // The engine's SIP endpoint and local sound endpoint exist.
    virtual bool HasSipEndPoint() const = 0;
    virtual bool HasSoundEndPoint() const = 0;

    // Requests to the engine's request thread; takes the message over.
    virtual void PostRequest(PMessage * request) = 0;

    // SIP endpoint: live registrations, the outbound proxy (an empty host
    // clears it), the tunnel address, the default DTMF send mode.
    virtual unsigned CountRegistrations() const = 0;
    virtual void SetProxy(const PString & host, const PString & user, const PString & password) = 0;
    virtual void OpenTunnel(const PString & host, unsigned port) = 0;
    virtual void SetSendUserInputMode(int mode) = 0;

    // 0 not registered, 1 registering, 2 unregistering, 3 registered.
    virtual int GetRegistrationState() const = 0;
    virtual void SetRegistrationState(int state, int code) = 0;

    // Sound devices: the names the sound layer offers and its default for a
    // direction (true: playing), the local sound endpoint's current ones, and
    // the engine's devices (an empty name meaning the default).
    virtual PStringArray GetDeviceNames(bool playing) const = 0;
    virtual PString GetDefaultDevice(bool playing) const = 0;
    virtual PString GetCurrentDevice(bool playing) const = 0;
    virtual void SetDevice(bool playing, const PString & name) = 0;

    // Echo canceller mode (0 off, 1 on) and buffer times in ms (0 default).
    virtual void SetEchoCancelParams(int mode, int minBuffer, int maxBuffer) = 0;
    // Reads the codec settings again and hands the order to the call stack.
    virtual void SetCodecOrder() = 0;
    // The open trace output's path, empty without one; reopening it from
    // the stored trace section.
    virtual PString GetTraceFilePath() const = 0;
    virtual bool ApplyTraceSettings() = 0;
};

class PhoneWindow
{
  public:
    virtual ~PhoneWindow() = default;

    // The window itself (owner of the sheet), null before it exists.
    virtual CWnd * GetWindow() = 0;
    // The running engine, or null while there is none.
    virtual SetupEngine * GetEngine() = 0;

    // Reopens the mixers of the engine's sound devices.
    virtual void SelectSoundDevices() = 0;
    // Dials the number as the call button would.
    virtual void MakeCall(const PString & number) = 0;
    // Reads the quick-dial section into the contact list again.
    virtual void LoadContacts() = 0;
    // The Setup button: shows the setup sheet unless it is open.
    virtual void OnSetup() = 0;
    // Shows the popup menu at the screen point; the chosen entry's action
    // string, empty when nothing was chosen.
    virtual PString TrackPopupMenu(int x, int y) = 0;
    // Empties the number box's list and the call history.
    virtual void ClearHistory() = 0;
    // The help key: runs the help action.
    virtual void RunHelp() = 0;
};
