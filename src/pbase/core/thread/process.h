// The process object: the program's identity and main thread, the owner of
// the thread dictionary, the list of self-deleting threads and the timer
// list, and the runner of the start-up hooks. Exactly one exists.
#pragma once

#include "pbase/core/args.h"
#include "pbase/core/collections/dict.h"
#include "pbase/core/factory.h"
#include "pbase/core/file.h"
#include "pbase/core/ptime.h"
#include "pbase/core/string/objlist.h"
#include "pbase/core/string/strlists.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/thread/timer.h"

#include <atomic>
#include <map>
#include <vector>

class PProcess : public PThread
{
  PCLASSINFO(PProcess, PThread)

  public:
    enum CodeStatus
    {
      AlphaCode = 0,
      BetaCode = 1,
      ReleaseCode = 2
    };

    // Builds the process object on the calling thread, which becomes the
    // program's main thread, and runs the start-up hooks. An empty product
    // name becomes the executable's title in lower case.
    PProcess(const char * manufacturer = "", const char * productName = "",
             WORD majorVersion = 1, WORD minorVersion = 0, CodeStatus status = ReleaseCode,
             WORD buildNumber = 1);

    // Runs the shut-down hooks, stops the housekeeping thread and ends the
    // threads that are still running.
    ~PProcess() override;

    // Orders by product name.
    Comparison Compare(const PObject & obj) const override;

    // Ends the program through the normal exit with the termination value.
    void Terminate() override;

    // The product name; the process's thread name cannot be changed.
    PString GetThreadName() const override;
    void SetThreadName(const PString & name) override;

    virtual const PString & GetManufacturer() const;
    virtual const PString & GetName() const;

    // "major.minor" or, in full, "major.minor<status>build" with status
    // "alpha", "beta" or ".".
    virtual PString GetVersion(bool full = true) const;

    // The INI file beside the executable when there is one, else empty.
    virtual PString GetConfigurationFile();

    // For programs whose main function runs the process.
    virtual int InternalMain();

    // True: registry keys are created under the machine root.
    virtual bool IsMachineWide() const;

    // The process object. Without one the program ends at once (code 1).
    static PProcess & Current();

    // True while a process object exists.
    static bool IsInitialised();

    const PFilePath & GetFile() const { return executableFile; }
    PArgList & GetArguments() { return arguments; }
    const PTime & GetStartTime() const { return programStartTime; }
    PTimerList * GetTimerList() { return &timers; }
    void SetTerminationValue(int value) { terminationValue = value; }
    int GetTerminationValue() const { return terminationValue; }

    // Wakes the housekeeping thread, creating it on first use.
    void SignalTimerChange();

    // The housekeeping thread, or null before it is first needed.
    PThread * GetHouseKeeper() const;

    // Operating-system facts for logs and headers.
    static PString GetOSClass();
    static PString GetOSName();
    static PString GetOSHardware();
    static PString GetOSVersion();
    static PString GetUserName();
    static DWORD GetProcessID();

    // Reaps ended self-deleting threads and fires every timer of the
    // process, one at a time.
    class HouseKeepingThread : public PThread
    {
      PCLASSINFO(HouseKeepingThread, PThread)

      public:
        HouseKeepingThread();
        // Asks the loop to end; ends the thread forcibly only when it does
        // not finish within a while.
        ~HouseKeepingThread() override;

        void Main() override;
        void Wake() { breakBlock.Signal(); }

      private:
        // Collects the wait handles and the ended threads, under the
        // auto-delete lock; answers the number of handles. complete: false
        // when running threads did not fit into the wait.
        DWORD BuildWaitList(HANDLE * handles, std::vector<PThread *> & ended, bool & complete);
        void WaitForWork(HANDLE * handles, DWORD count, DWORD waitTime);

        PSyncPoint breakBlock;
        std::atomic<bool> stopping;
    };

  private:
    void InitialiseExecutable();
    void RunStartupHooks();
    void RunShutdownHooks();
    void EndOtherThreads();

    // Running threads by thread id, owning none; guarded by threadMutex.
    typedef PDictionary<POrdinalKey, PThread> ThreadDict;

    int terminationValue;
    PString manufacturer;
    PString productName;
    WORD majorVersion;
    WORD minorVersion;
    CodeStatus status;
    WORD buildNumber;
    PFilePath executableFile;
    PStringList configurationPaths;
    PArgList arguments;
    PTimerList timers;
    PTime programStartTime;
    ThreadDict activeThreads;
    PCriticalSection threadMutex;
    // Threads deleted by the housekeeping thread once ended (the list itself
    // deletes nothing); deleteThreadMutex guards it and the housekeeper
    // pointer, and is taken before threadMutex.
    PList<PThread> autoDeleteThreads;
    mutable PCriticalSection deleteThreadMutex;
    HouseKeepingThread * houseKeeper;
    bool houseKeeperStopped;
    // Start-up hooks that ran, by key, shut down in key order.
    std::map<PString, PProcessStartup *> startedHooks;

  friend class PThread;
};


// The process class the program instantiates.
class PBaseProcess : public PProcess
{
  PCLASSINFO(PBaseProcess, PProcess)

  public:
    PBaseProcess(const char * manufacturer = "", const char * productName = "",
                 WORD majorVersion = 1, WORD minorVersion = 0, CodeStatus status = ReleaseCode,
                 WORD buildNumber = 1)
      : PProcess(manufacturer, productName, majorVersion, minorVersion, status, buildNumber) { }

    void Main() override { }
};
