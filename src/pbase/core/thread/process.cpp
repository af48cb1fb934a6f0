/*
 * Holds the single process object and its housekeeping thread. The constructor publishes this
 * object as current, reads the arguments and the executable path, then runs the start-up hooks.
 * The destructor undoes this in order: shut-down hooks, stopping the housekeeper, ending other
 * threads, then deleting leftover self-deleting threads. The housekeeper loops: under
 * deleteThreadMutex it reaps ended threads and gathers handles to wait on, deletes the reaped
 * threads outside the lock, fires timers, and sleeps until a thread ends, Wake is called or the
 * next timer is due. deleteThreadMutex guards autoDeleteThreads, houseKeeper and
 * houseKeeperStopped across both threads.
 */
#include "pbase/core/thread/process.h"

#include "pbase/core/dynalink.h"
#include "pbase/core/os/registry.h"
#include "pbase/core/trace.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Set by the constructor and cleared at the very end of the destructor; Current and IsInitialised
// read it without a lock.
std::atomic<PProcess *> currentProcess{nullptr};

// Indexed by CodeStatus, so a release build 1 of version 1.0 reads "1.0.1".
const char * const StatusText[] = { "alpha", "beta", "." };

// The key the process asks for before all others; nothing registers it.
const char * const SetTraceLevelKey = "SetTraceLevel";

// The kernel's prefix on some executable paths.
const char * const KernelPathPrefix = "\\??\\";
// A result from GetModuleFileNameA this long counts as truncated, and the path falls back to
// argv[0].
const DWORD ExecutablePathSize = 1024;

const unsigned ShutdownPause = 100;            // ms before the housekeeper goes
const unsigned HouseKeeperStopWait = 2000;     // ms it gets to finish its pass
const PINDEX HouseKeeperStackSize = 1000;
const DWORD HouseKeeperWaitCap = 1000;         // ms between passes while timers run
// How often WaitForWork retries a failed wait, with no pause, before the loop moves on.
const int HouseKeeperWaitAttempts = 100;
const DWORD UserNameSize = 50;

} // namespace


// Registers the hook that owns the SNMP library of the network interface
// table (built on first use, released at shut-down).
static PFactory<PProcessStartup>::Worker<WinSNMPLoader> winSNMPLoaderWorker("WinSNMPLoader", true);


// PProcess

PProcess::PProcess(const char * manufacturer, const char * productName, WORD majorVersion,
                   WORD minorVersion, CodeStatus status, WORD buildNumber)
  : terminationValue(0)
  , manufacturer(manufacturer)
  , productName(productName)
  , majorVersion(majorVersion)
  , minorVersion(minorVersion)
  , status(status)
  , buildNumber(buildNumber)
  , arguments(nullptr, nullptr, true)
  , houseKeeper(nullptr)
  , houseKeeperStopped(false)
{
  // Removing a thread from this list must not delete it, because the housekeeper and the
  // destructor delete threads themselves, outside the lock.
  autoDeleteThreads.DisallowDeleteObjects();
  // Published first, so Current() called during the following steps finds this object instead of
  // ending the program.
  currentProcess = this;
  InitialiseExecutable();
  InitialiseProcessThread();
  RunStartupHooks();
}


PProcess::~PProcess()
{
  RunShutdownHooks();
  PThread::Sleep(PTimeInterval(ShutdownPause));

  HouseKeepingThread * stoppingHouseKeeper;
  {
    // Taken under the lock so a concurrent SignalTimerChange sees a null pointer together with the
    // stopped flag and cannot start a new housekeeper.
    PScopedLock lock(deleteThreadMutex);
    stoppingHouseKeeper = houseKeeper;
    houseKeeper = nullptr;
    houseKeeperStopped = true;   // never started again
  }
  // Deleted outside the lock: its destructor waits up to 2000 ms for a pass that itself takes
  // deleteThreadMutex in BuildWaitList.
  delete stoppingHouseKeeper;

  EndOtherThreads();

  std::vector<PThread *> remaining;
  {
    PScopedLock lock(deleteThreadMutex);
    // Emptied under the lock but deleted after it is released, as the housekeeper does, since a
    // thread's destructor may take the lock again.
    while (!autoDeleteThreads.IsEmpty())
      remaining.push_back(static_cast<PThread *>(autoDeleteThreads.RemoveHead()));
  }
  for (PThread * thread : remaining)
    delete thread;

  if (GetHandle() != nullptr)
    CloseHandle(GetHandle());
  currentProcess = nullptr;
}


void PProcess::InitialiseExecutable()
{
  // argv[0] is the program itself and is left out of the arguments.
  if (__argc >= 1 && __argv != nullptr)
    arguments.SetArgs(__argc - 1, __argv + 1);

  char buffer[ExecutablePathSize];
  DWORD length = GetModuleFileNameA(nullptr, buffer, ExecutablePathSize);
  // A length of 0 (failure) or of 1024 (truncated) both give an empty path.
  PString path = length > 0 && length < ExecutablePathSize ? PString(buffer, length) : PString();
  PINDEX prefix = path.Find(KernelPathPrefix);
  if (prefix != PMaxIndex)
    path.Delete(prefix, static_cast<PINDEX>(strlen(KernelPathPrefix)));
  // argv[0] is the last resort when the module path could not be read.
  if (path.IsEmpty() && __argc >= 1 && __argv != nullptr)
    path = __argv[0];
  executableFile = path;

  if (executableFile.IsEmpty())
    return;

  // A path given without its extension, such as "C:\\app\\tool", becomes "tool.exe" when only that
  // file exists.
  if (!PFile::Exists(executableFile) && PFile::Exists(executableFile + ".exe"))
    executableFile = executableFile + ".exe";
  if (productName.IsEmpty())
    productName = executableFile.GetTitle().ToLower();
}


void PProcess::RunStartupHooks()
{
  // The trace-level key always runs first; later keys follow the factory's order, and the
  // duplicate is skipped so no hook starts twice. Keys with no registered hook are passed over.
  std::vector<PString> keys;
  keys.push_back(SetTraceLevelKey);
  for (const PString & key : PProcessStartupFactory::GetKeyList()) {
    if (key != SetTraceLevelKey)
      keys.push_back(key);
  }

  for (const PString & key : keys) {
    PProcessStartup * hook = PProcessStartupFactory::CreateInstance(key);
    if (hook == nullptr)
      continue;
    hook->OnStartup();
    startedHooks[key] = hook;
  }
}


void PProcess::RunShutdownHooks()
{
  // The map is ordered by key, so hooks shut down in key order, not in reverse start-up order.
  // Singleton instances stay with the factory and are not deleted here.
  while (!startedHooks.empty()) {
    std::map<PString, PProcessStartup *>::iterator first = startedHooks.begin();
    first->second->OnShutdown();
    if (!PProcessStartupFactory::IsSingleton(first->first))
      delete first->second;
    startedHooks.erase(first);
  }
}


void PProcess::EndOtherThreads()
{
  PScopedLock lock(threadMutex);
  for (PINDEX i = 0; i < activeThreads.GetSize(); ++i) {
    PThread * thread = activeThreads.GetDataAt(i);
    // The process is itself a thread in the dictionary and must not terminate itself.
    if (thread != nullptr && thread != this && !thread->IsTerminated())
      thread->Terminate();
  }
}


PProcess & PProcess::Current()
{
  PProcess * process = currentProcess.load();
  if (process == nullptr) {
    fputs("Catastrophic failure, PProcess::Current() = NULL!!\n", stderr);
    fflush(stderr);
    // _exit ends at once, without atexit handlers or static destructors.
    _exit(1);
  }
  return *process;
}


bool PProcess::IsInitialised()
{
  return currentProcess.load() != nullptr;
}


Comparison PProcess::Compare(const PObject & obj) const
{
  const PProcess * other = dynamic_cast<const PProcess *>(&obj);
  // Anything that is not a process is compared as a plain thread.
  if (other == nullptr)
    return PThread::Compare(obj);
  return productName.Compare(other->productName);
}


void PProcess::Terminate()
{
  // exit runs atexit handlers and static destructors, so it does not return.
  exit(terminationValue);
}


PString PProcess::GetThreadName() const
{
  return productName;
}


void PProcess::SetThreadName(const PString & /*name*/)
{
}


const PString & PProcess::GetManufacturer() const
{
  return manufacturer;
}


const PString & PProcess::GetName() const
{
  return productName;
}


PString PProcess::GetVersion(bool full) const
{
  if (!full)
    return psprintf("%u.%u", unsigned(majorVersion), unsigned(minorVersion));

  // A status outside the enum prints as nothing: version 2.3, BetaCode, build 7 gives "2.3beta7",
  // while an unknown status gives "2.37".
  const char * statusText = status >= AlphaCode && status <= ReleaseCode ? StatusText[status] : "";
  return psprintf("%u.%u%s%u", unsigned(majorVersion), unsigned(minorVersion), statusText,
                  unsigned(buildNumber));
}


PString PProcess::GetConfigurationFile()
{
  // Filled on first call: the executable's directory, then the current user's registry root.
  if (configurationPaths.IsEmpty()) {
    configurationPaths.AppendString(executableFile.GetDirectory());
    configurationPaths.AppendString("HKEY_CURRENT_USER\\");
  }

  // A single entry that is not an existing directory is taken as the configuration file itself.
  if (configurationPaths.GetSize() == 1 && !PDirectory::Exists(configurationPaths[0]))
    return configurationPaths[0];

  PString iniName = executableFile.GetTitle() + ".INI";
  // The first entry that is either a registry path or a directory holding "<title>.INI" wins, in
  // list order.
  for (PINDEX i = 0; i < configurationPaths.GetSize(); ++i) {
    if (RegistryKey::IsRegistryPath(configurationPaths[i]))
      return configurationPaths[i];
    PFilePath iniFile = PDirectory(configurationPaths[i]) + iniName;
    if (PFile::Exists(iniFile))
      return iniFile;
  }
  return PString();
}


int PProcess::InternalMain()
{
  HRESULT comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Main();
  // Any successful result, including "already initialised", needs its matching CoUninitialize.
  if (SUCCEEDED(comResult))
    CoUninitialize();
  return terminationValue;
}


bool PProcess::IsMachineWide() const
{
  return false;
}


void PProcess::SignalTimerChange()
{
  PScopedLock lock(deleteThreadMutex);
  // Once the destructor has set houseKeeperStopped, a timer change can no longer bring a
  // housekeeper back.
  if (houseKeeper != nullptr)
    houseKeeper->Wake();
  else if (!houseKeeperStopped)
    houseKeeper = new HouseKeepingThread;
}


PThread * PProcess::GetHouseKeeper() const
{
  PScopedLock lock(deleteThreadMutex);
  return houseKeeper;
}


PString PProcess::GetOSClass()
{
  return "Windows";
}


PString PProcess::GetOSName()
{
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(&info))
    return "?";

  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return "32s";

    case VER_PLATFORM_WIN32_WINDOWS:
      // Minor version 0 is 95, 10 is 98 and 90 is ME.
      if (info.dwMinorVersion <= 9)
        return "95";
      if (info.dwMinorVersion >= 90)
        return "ME";
      return "98";

    case VER_PLATFORM_WIN32_NT:
      switch (info.dwMajorVersion) {
        case 4:
          return "NT";
        case 5:
          if (info.dwMinorVersion == 0)
            return "2000";
          if (info.dwMinorVersion == 1)
            return "XP";
          return "Server 2003";
        case 6:
          return "Vista";
      }
      break;
  }
  return "?";
}


PString PProcess::GetOSHardware()
{
  SYSTEM_INFO info;
  GetSystemInfo(&info);

  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      switch (info.dwProcessorType) {
        case PROCESSOR_INTEL_386:
          return "i386";
        case PROCESSOR_INTEL_486:
          return "i486";
        case PROCESSOR_INTEL_PENTIUM:
          // The high byte of the revision is the model and the low byte the stepping: 0x0209 gives
          // Model=2 Stepping=9.
          return psprintf("i586 (Model=%u Stepping=%u)", unsigned(info.wProcessorRevision >> 8),
                          unsigned(info.wProcessorRevision & 0xff));
      }
      return "iX86";
    case PROCESSOR_ARCHITECTURE_MIPS:
      return "mips";
    case PROCESSOR_ARCHITECTURE_ALPHA:
      return "alpha";
    case PROCESSOR_ARCHITECTURE_PPC:
      return "ppc";
  }
  return "?";
}


PString PProcess::GetOSVersion()
{
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  GetVersionExA(&info);

  // Only the low 16 bits carry the build; without one the result is just "vMajor.Minor".
  unsigned build = info.dwBuildNumber & 0xffff;
  if (build != 0)
    return psprintf("v%u.%u.%u", unsigned(info.dwMajorVersion), unsigned(info.dwMinorVersion), build);
  return psprintf("v%u.%u", unsigned(info.dwMajorVersion), unsigned(info.dwMinorVersion));
}


PString PProcess::GetUserName()
{
  char buffer[UserNameSize];
  DWORD size = UserNameSize;
  // The 50 bytes include the terminator; a longer name makes the call fail and yields an empty
  // string.
  if (!::GetUserNameA(buffer, &size))
    return PString();
  return buffer;
}


DWORD PProcess::GetProcessID()
{
  return GetCurrentProcessId();
}


// PProcess::HouseKeepingThread

PProcess::HouseKeepingThread::HouseKeepingThread()
  : PThread(HouseKeeperStackSize, NoAutoDeleteThread, NormalPriority, "PBase Housekeeper")
  , breakBlock(false, false)
  , stopping(false)
{
  Resume();
}


PProcess::HouseKeepingThread::~HouseKeepingThread()
{
  // Asked to finish its pass first: killing it could leave a lock it holds
  // (the heap's, a timer's) taken for good.
  stopping = true;
  // Ends a pending wait at once, so the loop sees stopping without waiting for a timer.
  breakBlock.Signal();
  if (!WaitForTermination(PTimeInterval(HouseKeeperStopWait)))
    Terminate();
}


void PProcess::HouseKeepingThread::Main()
{
  PProcess & process = PProcess::Current();

  while (!stopping) {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    std::vector<PThread *> ended;
    bool complete;
    DWORD count = BuildWaitList(handles, ended, complete);

    // Deleted outside the list lock: a thread's destructor may do anything.
    for (PThread * thread : ended)
      delete thread;

    PTimeInterval next = process.timers.Process();

    DWORD waitTime;
    // For example, a timer due in 250 ms waits 250 ms, one due in 5000 ms waits 1000 ms, and no
    // timers wait forever unless some threads were left out of the wait.
    if (next == PTimerList::MaximumInterval())
      waitTime = INFINITE;
    else if (next > static_cast<long>(HouseKeeperWaitCap))
      waitTime = HouseKeeperWaitCap;
    else
      waitTime = next.GetWaitTime();
    // Threads left out of the wait cannot wake it when they end.
    if (!complete && waitTime > HouseKeeperWaitCap)
      waitTime = HouseKeeperWaitCap;

    WaitForWork(handles, count, waitTime);
  }
}


DWORD PProcess::HouseKeepingThread::BuildWaitList(HANDLE * handles, std::vector<PThread *> & ended,
                                                  bool & complete)
{
  PProcess & process = PProcess::Current();
  PScopedLock lock(process.deleteThreadMutex);

  DWORD count = 0;
  // The wake event always sits at index 0, ahead of every thread handle.
  handles[count++] = breakBlock.GetHandle();
  complete = true;

  // Every thread is looked at, also those beyond what one wait can hold:
  // they end and must be reaped all the same.
  PList<PThread> & threads = process.autoDeleteThreads;
  PINDEX i = 0;
  while (i < threads.GetSize()) {
    PThread * thread = threads.GetElementAt(i);
    if (thread->IsTerminated()) {
      // RemoveAt moves the next element into slot i, which is why i is not advanced here.
      threads.RemoveAt(i);
      ended.push_back(thread);
      continue;
    }
    ++i;

    HANDLE handle = thread->GetHandle();
    DWORD flags;
    // An invalid handle would make the whole wait fail, so it is left out.
    if (!GetHandleInformation(handle, &flags))
      PTRACE(2, "PBase\tRefused to put invalid handle into wait list");
    else if (handle != process.GetHandle()) {
      // The wake event takes one slot, so at most MAXIMUM_WAIT_OBJECTS - 1 threads are watched.
      if (count < MAXIMUM_WAIT_OBJECTS)
        handles[count++] = handle;
      else
        complete = false;
    }
  }
  return count;
}


void PProcess::HouseKeepingThread::WaitForWork(HANDLE * handles, DWORD count, DWORD waitTime)
{
  for (int attempt = 0; attempt < HouseKeeperWaitAttempts; ++attempt) {
    // A timeout or any signalled handle ends the wait. An invalid handle ends it too, so the next
    // pass can rebuild the list; other failures are retried.
    if (WaitForMultipleObjects(count, handles, FALSE, waitTime) != WAIT_FAILED ||
        GetLastError() == ERROR_INVALID_HANDLE)
      return;
  }
}
