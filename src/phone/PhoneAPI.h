// The phone command window: a hidden top-level window of class and name
// "QuorbellApi" on a thread of its own, through which other programs on the
// machine drive the running phone. They send it text commands with
// WM_COPYDATA (at most 1,024 bytes; nothing is sent back):
//   SHOW [...]                 show the main window
//   CALL <number>              dial the number as if the user had typed it
//   CALL <id> ANSWER|REJECT|HANGUP, or ANSWER|REJECT|HANGUP <id>
//                              act on the call with that token; HANGUP 0
//                              clears every call
// Keywords are compared without regard to case; the text is split at blanks.
// A number must be dialable (dial characters and "+", or user@host of
// URL-safe characters) and an identifier printable without blanks, quotes,
// angle brackets or ";": a command can only name what to call, never smuggle
// parameters into the address.
//
// The window also answers the single-instance messages (a second copy of
// the program asks this one to come to the front, or any program asks it to
// close) and WM_DEVICECHANGE, all handed to the main window on this thread.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/notifier.h"
#include "pbase/core/platform.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/thread.h"

// What the command window needs of the main window. Every call comes on the
// command window's thread.
class CPhoneApiHost
{
  public:
    // The modes of the engine's call requests.
    enum CallRequest
    {
      AnswerCall = 0,
      RejectCall = 1,
      HangupCall = 3,
      ClearAllCalls = 4
    };

    virtual ~CPhoneApiHost() = default;

    virtual void ShowMainWindow() = 0;
    virtual void ExitApplication() = 0;
    virtual void OnDeviceChange(WPARAM event, LPARAM data) = 0;

    // Posts a make-call message to the main window's own queue.
    virtual void PostMakeCall(const PString & number) = 0;
    // Posts a call request to the engine's request queue.
    virtual void PostCallRequest(CallRequest mode, const PString & callToken) = 0;
};

// The single-instance rule's two messages and semaphore: registered and
// opened by the application's initialisation, answered by the command
// window. 0 and null until then.
struct SingleInstanceRule
{
  UINT activateMessage;
  UINT closeMessage;
  HANDLE semaphore;
};
extern SingleInstanceRule SingleInstance;

// Registers the two messages by their names into SingleInstance.
void RegisterSingleInstanceMessages();

class CPhoneAPI : public PSafeObject
{
  PCLASSINFO(CPhoneAPI, PSafeObject)

  public:
    static constexpr size_t MaxCommandBytes = 1024;

    // The host is not owned.
    explicit CPhoneAPI(CPhoneApiHost & host);
    // Stops the window thread.
    ~CPhoneAPI() override;

    CPhoneAPI(const CPhoneAPI &) = delete;
    CPhoneAPI & operator=(const CPhoneAPI &) = delete;

    // Stops a running window thread, starts a new one and waits until it
    // has tried to create its window; true when the window exists.
    bool StartWindowThread();

    // Closes the window and waits up to 3 s for its thread (then ends it by
    // force); false when there was no window (a thread left without one is
    // still collected).
    bool StopWindowThread();

    // One message of the window, under the lock.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Carries out one command text.
    void ExecuteCommand(const PString & command);

  protected:
    PDECLARE_NOTIFIER(PThread, CPhoneAPI, OnWinThread);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    PCriticalSection lock;
    PSyncPoint started;
    PThread * windowThread;
    HWND windowHandle;
    CPhoneApiHost & host;
};
