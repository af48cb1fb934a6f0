// Threads of the library: one operating-system thread per object, created
// suspended, running the virtual Main once resumed, optionally deleted by the
// housekeeping thread after it ended.
#pragma once

#include "pbase/core/notifier.h"
#include "pbase/core/object.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/sync.h"

#include "pbase/core/platform.h"

#include <atomic>

class PTimeInterval;

class PThread : public PObject
{
  PCLASSINFO(PThread, PObject)

  public:
    // Used as an index into the operating system's priorities -2 .. +2.
    enum Priority
    {
      LowestPriority = 0,
      LowPriority = 1,
      NormalPriority = 2,
      HighPriority = 3,
      HighestPriority = 4
    };

    // AutoDeleteThread: the housekeeping thread deletes the object after the
    // thread ended. Any other value: the owner deletes it.
    enum AutoDeleteFlag
    {
      AutoDeleteThread = 0,
      NoAutoDeleteThread = 1
    };

    // Creates the operating-system thread suspended; it runs Main once
    // Resume is called. The name is a printf format receiving the object's
    // address when the thread starts (see SetThreadName).
    PThread(PINDEX stackSize, AutoDeleteFlag deletion = AutoDeleteThread,
            Priority priorityLevel = NormalPriority, const PString & threadName = PString());

    // Ends the thread through Terminate when it has not finished (one that
    // never ran is waited for as it returns), unless called on the thread
    // itself (a thread may delete its own object and go on).
    ~PThread() override;

    PThread(const PThread &) = delete;
    PThread & operator=(const PThread &) = delete;

    // Writes the thread name.
    void PrintOn(std::ostream & strm) const override;

    // Runs a new operating-system thread (not suspended) for an ended one;
    // does nothing while the thread still runs.
    virtual void Restart();

    // Ends the calling thread (exit code 0) when this is its own object,
    // otherwise kills the thread without unwinding (exit code 1). A thread
    // that never ran ends with exit code 1 without running Main; one in its
    // start's own steps is killed only after them.
    virtual void Terminate();

    // False for the calling thread's own object.
    virtual bool IsTerminated() const;

    // true: suspends once more; false: Resume.
    virtual void Suspend(bool susp = true);
    virtual void Resume();

    // True when the thread is suspended, as this object suspended and
    // resumed it (counted, not probed: see suspendCount).
    virtual bool IsSuspended() const;

    virtual void SetPriority(Priority priorityLevel);
    virtual Priority GetPriority() const;

    virtual void SetAutoDelete(AutoDeleteFlag deletion = AutoDeleteThread);
    void SetNoAutoDelete() { SetAutoDelete(NoAutoDeleteThread); }

    virtual PString GetThreadName() const;

    // Formats the name with the object's address and announces it to an
    // attached debugger. An empty name gives "<class name>:<address>". A name
    // that is not a format with at most one conversion of an int-sized value
    // is taken as it stands.
    virtual void SetThreadName(const PString & name);

    virtual DWORD GetThreadId() const;

    // The body of the thread.
    virtual void Main() = 0;

    // True when the thread has ended (or cannot be waited on), false when the
    // wait timed out.
    bool WaitForTermination() const;
    bool WaitForTermination(const PTimeInterval & maxWait) const;

    HANDLE GetHandle() const { return threadHandle; }
    bool IsAutoDelete() const { return autoDelete; }

    // The calling thread's object; null for a thread not started through
    // PThread (the main thread finds the process object).
    static PThread * Current();

    static void Sleep(const PTimeInterval & delay);
    static void Yield();

    // Runs the notifier, with the new thread as its sender and the parameter
    // as extra value, on a new PSimpleThread. Automatic deletion always
    // starts the thread and answers null: the object may be gone at once.
    static PThread * Create(const PNotifier & notifier, int parameter = 0,
                            AutoDeleteFlag deletion = AutoDeleteThread,
                            Priority priorityLevel = NormalPriority,
                            const PString & threadName = PString(),
                            PINDEX stackSize = 65536, bool startThread = true);

    // A thread-name format that yields the text unchanged: for names that
    // come from outside the program.
    static PString LiteralName(const PString & text);

  protected:
    // The record of the program's main thread: for the process object only,
    // which then calls InitialiseProcessThread.
    PThread();
    void InitialiseProcessThread();

  private:
    // Under Wine a thread that is signalled (suspended or terminated) while
    // it is still being set up can bring the whole process down. Until the
    // thread has entered its routine the owner calls its start off instead
    // of killing it; while it takes the start's own steps (StartEntered) it
    // gets to finish them first.
    enum StartState
    {
      StartPending,
      StartEntered,
      StartRunning,
      StartCancelled
    };

    static unsigned __stdcall StartRoutine(void * arg);
    void CreateSystemThread(bool suspended);
    bool CancelStart();
    void WaitWhileStarting() const;
    bool WaitForEnd(DWORD waitTime) const;
    // Takes the thread out of the process's thread dictionary, but only while
    // the entry of its id still names it. Uses the address only.
    static void Unregister(DWORD id, const PThread * thread);

    bool isProcessThread;
    bool autoDelete;
    PString threadName;
    mutable PCriticalSection nameMutex;   // the name changes when the thread starts
    HANDLE threadHandle;
    DWORD threadId;
    PINDEX stackSize;
    std::atomic<int> startState;
    // Counted from this object's own suspensions rather than probed by
    // suspending the thread once more.
    std::atomic<DWORD> suspendCount;
};


// The thread behind PThread::Create: runs a notifier with a parameter.
class PSimpleThread : public PThread
{
  PCLASSINFO(PSimpleThread, PThread)

  public:
    PSimpleThread(const PNotifier & notifier, int parameter, AutoDeleteFlag deletion,
                  Priority priorityLevel, const PString & threadName, PINDEX stackSize,
                  bool startThread);

    void Main() override;

  private:
    PNotifier callback;
    int parameter;
};
