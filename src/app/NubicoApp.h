// The phone's application object: chooses the sound driver, makes the
// process object, keeps the phone to one instance per installation, starts
// the skin engine and the crash handler, and runs the main window modally.
// Its modal loop is the GUI thread's message loop for the phone's whole
// life; the application then ends without a loop of its own.
#pragma once

#include "winframe/app.h"

#include "pbase/core/string/pstring.h"

class PProcess;

class CNubicoApp : public CWinApp
{
  public:
    // Always false: the class library ends the process after it.
    bool InitInstance() override;
    // Shuts the skin engine down and deletes the process object.
    int ExitInstance() override;

  protected:
    DECLARE_MESSAGE_MAP()

  private:
    PProcess * process = nullptr;
};

// The installation's hash over the executable's path: h = h XOR (h << 5)
// XOR c over its bytes, ASCII letters lowered, in capital hexadecimal.
PString InstallationHash(const PString & path);

// The named semaphore that marks the installation's running instance.
PString InstanceSemaphoreName(const PString & path);

// With the semaphore of another running instance: asks it to come to the
// front and waits up to the time for its answer. True when it answered (this
// start then ends); the handle is closed then.
bool HandOverToRunningInstance(HANDLE semaphore, DWORD timeoutMs);
