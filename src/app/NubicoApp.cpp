/*
 * Starts the phone. It builds the process object and keeps one running instance per installation
 * through a named semaphore and a broadcast activate message. It then prepares the common
 * controls, the registry key, the skin engine and the crash handler, and runs the main window
 * modally inside InitInstance. ExitInstance shuts the skin engine down and deletes the process
 * object after the base class has finished.
 */
#include "app/NubicoApp.h"

#include "app/NubicoDlg.h"
#include "phone/CrashReporter.h"
#include "phone/PhoneAPI.h"
#include "skin/lib/skin_lib.h"

#include "pbase/audio/PSoundChannelDirectSound.h"
#include "pbase/core/thread/process.h"

#include <commctrl.h>

BEGIN_MESSAGE_MAP(CNubicoApp, CWinApp)
  WINFRAME_ENTRY(Command, 0, 57670, 57670, nullptr, WINFRAME_VOID_CALL(self.OnHelp()))
END_MESSAGE_MAP()

namespace {

// The process object: its folder becomes the current one, so that the
// phone's relative paths (skins, logo, trace) resolve beside the program.
class PhoneProcess : public PBaseProcess
{
  public:
    PhoneProcess() : PBaseProcess("Ostrik", "Quorbell", 2, 4, ReleaseCode, 517)
    {
      SetCurrentDirectoryA(static_cast<const char *>(GetFile().GetDirectory()));
    }
};

// How long, in milliseconds, a second start waits for the running instance to answer before it
// goes on as a further instance.
const DWORD HandOverTimeoutMs = 5000;

} // namespace

PString InstallationHash(const PString & path)
{
  uint32_t h = 0;
  // Example: "A" and "a" give the same hash, because letters are lowered first: h = 0 ^ 0 ^ 0x61,
  // which is "61".
  for (PINDEX i = 0; i < path.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c >= 'A' && c <= 'Z')
      c = static_cast<unsigned char>(c - 'A' + 'a');
    h = h ^ (h << 5) ^ c;
  }
  return psprintf("%X", h);
}


PString InstanceSemaphoreName(const PString & path)
{
  return "Varnel2.4.517" + InstallationHash(path);
}


bool HandOverToRunningInstance(HANDLE semaphore, DWORD timeoutMs)
{
  // Take a release still pending from an earlier start: only a fresh one counts.
  WaitForSingleObject(semaphore, 0);
  // Asks every top-level window to bring the running instance forward, then waits for a release of
  // the semaphore within the time-out. On a time-out the handle stays open for the caller.
  PostMessageW(HWND_BROADCAST, SingleInstance.activateMessage, 0, 0);
  if (WaitForSingleObject(semaphore, timeoutMs) != WAIT_OBJECT_0)
    return false;
  CloseHandle(semaphore);
  return true;
}


bool CNubicoApp::InitInstance()
{
  PSoundChannelDirectSound::WithdrawWaveDriverWhenDevicesFound();
  process = new PhoneProcess;
  RegisterSingleInstanceMessages();

  // The name comes from the executable's path, so each installation folder has its own semaphore.
  // Case differences in ASCII letters do not matter.
  const PString name = InstanceSemaphoreName(process->GetFile());
  HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name);
  // No semaphore yet means this is the first instance, so it creates one with count 0 and maximum
  // 1. If another instance is found but the activate message could not be registered, or the
  // hand-over times out, this start keeps the opened handle and runs on.
  if (semaphore == nullptr)
    semaphore = CreateSemaphoreA(nullptr, 0, 1, name);
  else if (SingleInstance.activateMessage != 0 && HandOverToRunningInstance(semaphore, HandOverTimeoutMs))
    return false;
  SingleInstance.semaphore = semaphore;

  INITCOMMONCONTROLSEX controls = { sizeof(controls), ICC_WIN95_CLASSES };
  InitCommonControlsEx(&controls);
  SetRegistryKey(L"Quorbell");
  SkinLibStartup(m_hInstance);
  InstallCrashHandler();
  {
    CNubicoDlg window;
    // m_pMainWnd is cleared before the block ends, so it never points at the destroyed window.
    m_pMainWnd = &window;
    window.DoModal();
    m_pMainWnd = nullptr;
  }
  // The handle may be null if creating the semaphore failed.
  if (semaphore != nullptr)
    CloseHandle(semaphore);
  SingleInstance.semaphore = nullptr;
  return false;
}


int CNubicoApp::ExitInstance()
{
  SkinLibShutdown();
  const int result = CWinApp::ExitInstance();
  delete process;
  process = nullptr;
  return result;
}
