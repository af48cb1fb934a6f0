// A socket's "something to read" as an event the system sets, so that a
// thread can sleep until a datagram arrives instead of asking with select.
#pragma once

#include "pbase/core/platform.h"

#include <atomic>

// Under Wine a select on a readable socket keeps the Wine server polling
// that socket, in a loop, until the waiting thread has collected the
// select's result: tens of thousands of wake-ups a second while a stream
// flows. An event the system sets (WSAEventSelect) stops the polling once
// set, until the next receive on the socket re-arms it; a receive that
// leaves more queued sets the event again at once.
//
// Tying the event makes the socket non-blocking for as long as it is open.
class PSocketReadSignal
{
  public:
    PSocketReadSignal();
    ~PSocketReadSignal();

    PSocketReadSignal(const PSocketReadSignal &) = delete;
    PSocketReadSignal & operator=(const PSocketReadSignal &) = delete;

    // Ties the event to the socket, once per socket; false (the thread's
    // Winsock error set) when the system refuses.
    bool Attach(SOCKET socket);
    bool IsAttachedTo(SOCKET socket) const { return socket != INVALID_SOCKET && socket == attached; }
    // The socket closed: the next one, even with the same handle value,
    // is tied anew. A thread waiting on the event is woken.
    void Detach();

    // Signalled (and reset by the wait that sees it) when the socket has
    // something to read.
    HANDLE GetEvent() const { return event; }

    // A wait saw the event and no receive has come since: the socket is
    // ready though the event has been consumed.
    void SetPending(bool value) { pending = value; }
    bool IsPending() const { return pending; }

  private:
    HANDLE event;
    std::atomic<SOCKET> attached;
    std::atomic<bool> pending;
};
