// What the main window's web-service threads share with the window: its
// settings, the flags and events by which the GUI thread drives them, the
// sink their results go to, and the request each has open. Threads hold it
// by reference count, so a thread that outlives the window's wait for it
// never touches the window object.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/WebAddress.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/thread/sync.h"
#include "winframe/internet.h"

// The settings the threads read, section "Main" unless named otherwise.
class RefreshSettings
{
  public:
    virtual ~RefreshSettings() = default;

    // The stored text of the key, its URL placeholders not yet filled.
    virtual PString GetStored(const char * key, const PString & dflt) = 0;
    // The text with the URL placeholders filled (it may hold secrets).
    virtual PString ExpandUrlTemplate(const PString & urlTemplate) = 0;
    virtual int GetInteger(const char * key, int dflt) = 0;
    virtual bool GetBoolean(const char * key, bool dflt) = 0;
    // The SIP registrar login and password.
    virtual PString GetAccount() = 0;
    virtual PString GetAccountPassword() = 0;
};

// Where results go: the window's message queue (posted messages).
class RefreshSink
{
  public:
    virtual ~RefreshSink() = default;

    virtual bool HasWindow() const = 0;
    virtual void PostBalance(double balance, const PString & currency) = 0;
    virtual void PostRate(double rate, bool found) = 0;
    virtual void PostNonce(const PString & nonce) = 0;
};

// The time the threads wait by; tests move it by hand.
class RefreshClock
{
  public:
    virtual ~RefreshClock() = default;

    // Waits on the event at most ms milliseconds; true when it was signalled.
    virtual bool Wait(PSyncPoint & event, unsigned ms) = 0;

    static RefreshClock & System();
};

class RefreshShared
{
  public:
    RefreshShared(std::shared_ptr<RefreshSink> sink, std::shared_ptr<RefreshSettings> settings);

    RefreshSink & Sink() { return *sink; }
    RefreshSettings & Settings() { return *settings; }

    // Kept by the GUI thread; read by the threads after each wake-up.
    std::atomic<bool> closing{false};
    std::atomic<bool> notRegistered{true};
    std::atomic<bool> quietWake{true};

    // Auto-reset: one signal releases one wait, and a signal given while
    // nobody waits is kept for the next.
    PSyncPoint balanceEvent;
    PSyncPoint rateEvent;
    PSyncPoint nonceEvent;

    // The remote number of the current call, for the rate request.
    void SetRemoteNumber(const PString & number);
    std::string GetRemoteNumber() const;

    // On the GUI thread at shut-down: sets the closing flag, wakes every
    // thread and closes the requests they have open, which ends a request
    // blocked in the network.
    void Close();
    bool HasOpenRequest() const;

    // False, traced by the key, when the key's stored template puts a
    // password into an address that is not https.
    bool MaySend(const WebAddress & address, const char * key);

    // One GET over WinINet; the answer's body, at most 64 KiB of it. False
    // when WinINet failed or the window is closing.
    bool Fetch(const WebAddress & address, const std::wstring & headers, std::string & body);

  private:
    bool Register(HINTERNET request);
    // True when Close has closed the request meanwhile.
    bool Unregister(HINTERNET request);

    std::shared_ptr<RefreshSink> sink;
    std::shared_ptr<RefreshSettings> settings;

    mutable std::mutex mutex;
    std::string remoteNumber;
    std::vector<HINTERNET> openRequests;
    std::vector<HINTERNET> closedRequests;
};
