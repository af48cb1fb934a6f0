/*
 * Ties a socket's FD_READ to one auto-reset event made at construction; Attach arms it once per
 * socket, and Detach forgets the socket and sets the event so a waiting thread wakes.
 */
#include "pbase/network/sockets/readsignal.h"

PSocketReadSignal::PSocketReadSignal()
  : event(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
    attached(INVALID_SOCKET),
    pending(false)
{
}

PSocketReadSignal::~PSocketReadSignal()
{
  if (event != nullptr)
    CloseHandle(event);
}

bool PSocketReadSignal::Attach(SOCKET socket)
{
  // Re-attaching the same socket returns early, keeping its pending flag and any set event.
  if (IsAttachedTo(socket))
    return true;
  if (event == nullptr) {
    WSASetLastError(WSA_NOT_ENOUGH_MEMORY);
    return false;
  }
  // A datagram already queued sets the event at once.
  ResetEvent(event);
  pending = false;
  if (WSAEventSelect(socket, event, FD_READ) != 0)
    return false;
  attached = socket;
  return true;
}

void PSocketReadSignal::Detach()
{
  attached = INVALID_SOCKET;
  pending = false;
  if (event != nullptr)
    SetEvent(event);
}
