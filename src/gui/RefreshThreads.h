// The main window's three web-service threads: made at the window's
// initialisation for the services that are configured, driven by the
// window's registration and call-state handling, and ended, within a bound,
// when the window goes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gui/RefreshShared.h"
#include "pbase/core/ptime.h"

class PThread;

// Posts the threads' results to a window as GUI messages through a queue of
// its own, so that it never refers to the window object.
class WindowRefreshSink : public RefreshSink
{
  public:
    WindowRefreshSink(HWND window, UINT messageId);
    ~WindowRefreshSink() override;

    bool HasWindow() const override { return window != nullptr; }
    void PostBalance(double balance, const PString & currency) override;
    void PostRate(double rate, bool found) override;
    void PostNonce(const PString & nonce) override;

  private:
    HWND window;
    class PMsgQueueToMFC * queue;
};

class RefreshThreads
{
  public:
    RefreshThreads() = default;
    RefreshThreads(const RefreshThreads &) = delete;
    RefreshThreads & operator=(const RefreshThreads &) = delete;
    ~RefreshThreads();

    // Starts "BalanceRefresh" when a balance server and page are set,
    // "RateRefresh" when a rate address is set and "NonceRefresh" when a
    // nonce address is set.
    void Start(std::shared_ptr<RefreshSink> sink, std::shared_ptr<RefreshSettings> settings,
               RefreshClock & clock = RefreshClock::System());

    // Registration state (0 not registered, 1 registering, 2 unregistering,
    // 3 registered): the first registration polls the balance once, every
    // change wakes the nonce thread.
    void OnRegistrationState(int state, bool alreadyRegistered);
    // A connected call asks the rate of its remote number; a call's end
    // starts the balance's short series.
    void OnCallConnected(const PString & remoteNumber);
    void OnCallEnded();

    // Wakes the threads to end them and closes their open requests; no
    // further result is posted.
    void Close();
    // Close, then waits for each thread at most the bound. A thread that
    // outlives it finishes on its own: it holds only the shared state.
    void Stop(const PTimeInterval & bound = PTimeInterval(5000));

    // The names of the running threads, in the order started.
    std::vector<PString> GetThreadNames() const;

  private:
    void Launch(const char * name, std::function<void()> body);

    std::shared_ptr<RefreshShared> shared;
    std::vector<PThread *> threads;
};
