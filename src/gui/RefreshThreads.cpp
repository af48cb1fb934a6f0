/*
 * Runs the configured web-service threads and passes the window's events to them through one
 * shared state. Start makes that state once, reads the settings to choose which of the three
 * workers to launch, and gives each thread a body that holds its worker by shared pointer. The
 * event handlers first set the shared flags or number and then signal the matching event, so a
 * woken thread reads the new values. Stop closes the shared state, then waits for each thread
 * within a bound and frees it or leaves it to free itself.
 */
#include "gui/RefreshThreads.h"

#include "gui/BalanceRefresh.h"
#include "gui/NonceRefresh.h"
#include "gui/RateRefresh.h"
#include "phone/engine/GuiMessages.h"

#include "pbase/core/notifier.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/trace.h"
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

namespace {

// A thread body as a notifier: it keeps what the body holds alive for as
// long as the thread runs.
class BodyNotifier : public PNotifierFunction
{
  public:
    // The notifier has no target object; the body's captured shared pointers keep the worker and
    // the shared state alive until the thread ends.
    explicit BodyNotifier(std::function<void()> body) : PNotifierFunction(nullptr), body(std::move(body)) { }

    // The notifier's arguments are ignored; the thread only runs the body.
    void Call(PObject &, int) const override { body(); }

  private:
    std::function<void()> body;
};

// Value 2 (unregistering) has no name here, so that state neither sets nor clears the
// not-registered flag.
enum RegistrationState
{
  NotRegistered = 0,
  Registering = 1,
  Registered = 3
};

} // namespace


// The queue is owned by the sink and deleted in its destructor.
WindowRefreshSink::WindowRefreshSink(HWND window, UINT messageId)
  : window(window), queue(new PMsgQueueToMFC(window, messageId))
{
}


WindowRefreshSink::~WindowRefreshSink()
{
  delete queue;
}


void WindowRefreshSink::PostBalance(double balance, const PString & currency)
{
  queue->PostMsg(new GuiBalanceMessage(balance, currency));
}


void WindowRefreshSink::PostRate(double rate, bool found)
{
  queue->PostMsg(new GuiRateMessage(rate, found));
}


void WindowRefreshSink::PostNonce(const PString & nonce)
{
  queue->PostMsg(new GuiNonceMessage(nonce));
}


RefreshThreads::~RefreshThreads()
{
  Stop();
}


void RefreshThreads::Start(std::shared_ptr<RefreshSink> sink, std::shared_ptr<RefreshSettings> settings,
                           RefreshClock & clock)
{
  // A second Start does nothing, even after Stop, because shared is never reset.
  if (shared)
    return;
  // The reference is taken before the pointer is moved into the shared state, which then keeps the
  // settings object alive.
  RefreshSettings & source = *settings;
  shared = std::make_shared<RefreshShared>(std::move(sink), std::move(settings));
  // Balance needs both server and page; with SettingsRefreshSource an unset server falls back to
  // the registrar address.
  if (!source.GetStored("BalanceServer", PString()).IsEmpty() && !source.GetStored("BalancePage", PString()).IsEmpty()) {
    auto balance = std::make_shared<BalanceRefresh>(shared, clock);
    Launch("BalanceRefresh", [balance] { balance->Run(); });
  }
  if (!source.GetStored("RateUrl", PString()).IsEmpty()) {
    auto rate = std::make_shared<RateRefresh>(shared);
    Launch("RateRefresh", [rate] { rate->Run(); });
  }
  if (!source.GetStored("NonceUrl", PString()).IsEmpty()) {
    auto nonce = std::make_shared<NonceRefresh>(shared, clock);
    Launch("NonceRefresh", [nonce] { nonce->Run(); });
  }
}


void RefreshThreads::Launch(const char * name, std::function<void()> body)
{
  // NoAutoDeleteThread lets Stop wait for the thread and delete it; 65536 is the stack size.
  threads.push_back(PThread::Create(PNotifier(new BodyNotifier(std::move(body))), 0, PThread::NoAutoDeleteThread,
                                    PThread::NormalPriority, name, 65536));
}


void RefreshThreads::OnRegistrationState(int state, bool alreadyRegistered)
{
  if (!shared)
    return;
  // Any other state, including 2, leaves the flag as it was.
  if (state == Registered || state == Registering)
    shared->notRegistered = false;
  else if (state == NotRegistered)
    shared->notRegistered = true;
  // State 3 with alreadyRegistered false sets a quiet wake and polls the balance once; a repeated
  // 3 with alreadyRegistered true only wakes the nonce thread.
  if (state == Registered && !alreadyRegistered) {
    shared->quietWake = true;
    shared->balanceEvent.Signal();
  }
  shared->nonceEvent.Signal();
}


void RefreshThreads::OnCallConnected(const PString & remoteNumber)
{
  if (!shared)
    return;
  // The number is stored before the signal so the woken rate thread reads this call's number.
  shared->SetRemoteNumber(remoteNumber);
  shared->rateEvent.Signal();
}


void RefreshThreads::OnCallEnded()
{
  if (!shared)
    return;
  // Clearing the quiet flag before the signal marks this wake as a call's end for the balance
  // thread.
  shared->quietWake = false;
  shared->balanceEvent.Signal();
}


void RefreshThreads::Close()
{
  if (shared)
    shared->Close();
}


void RefreshThreads::Stop(const PTimeInterval & bound)
{
  // Closing first wakes every thread and ends blocked requests, so the waits below are usually
  // short.
  Close();
  for (PThread * thread : threads) {
    if (thread->WaitForTermination(bound)) {
      delete thread;
      continue;
    }
    PTRACE(2, "Web\t" << thread->GetThreadName() << " still running: left to finish on its own");
    // A thread past the bound frees itself when it ends; it holds only the shared state, never
    // this object.
    thread->SetAutoDelete();
  }
  // Cleared so the destructor's Stop touches no thread twice; GetThreadNames is empty afterwards.
  threads.clear();
}


std::vector<PString> RefreshThreads::GetThreadNames() const
{
  std::vector<PString> names;
  for (const PThread * thread : threads)
    names.push_back(thread->GetThreadName());
  return names;
}
