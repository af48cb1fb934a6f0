/*
 * Holds the base transport plumbing: process-wide wait limits, release of threads attached to a
 * transport, and an IP transport's address bookkeeping. A transport holds at most one thread,
 * owned or not, under threadMutex. Attaching another thread releases the previous one, and
 * CleanUpOnTermination closes the channel before releasing its thread. TelReleaseThread waits up
 * to the thread-end limit and deletes an owned thread, but when called on the current thread it
 * only marks it auto-delete. TelTransportIP keeps separate read, write and remote address and port
 * pairs under addressLock, and its setters also take the transport's lock first.
 */
#include "tel/transports/Transport.h"

#include "pbase/core/trace.h"

#include <atomic>
#include <cstdint>
#include <ostream>

namespace {

// The defaults are 10 s and 5 s, kept as milliseconds in atomics so any thread may read or change
// them.
std::atomic<PInt64> threadEndMilliseconds{10000};
std::atomic<PInt64> frameRestMilliseconds{5000};

} // namespace


bool TelReleaseThread(PThread * thread, bool owned)
{
  // A thread cannot wait for itself, so an owned one is set to delete itself on ending, and the
  // result is false.
  if (thread == PThread::Current()) {
    if (owned)
      thread->SetAutoDelete(PThread::AutoDeleteThread);
    return false;
  }

  // On timeout, even an owned thread is not deleted.
  if (!thread->WaitForTermination(TelTransportWaits::GetThreadEnd())) {
    PTRACE(2, "Tel\tThread did not end, left running: " << thread->GetThreadName());
    return false;
  }
  if (owned)
    delete thread;
  return true;
}


PTimeInterval TelTransportWaits::GetThreadEnd()
{
  return threadEndMilliseconds.load();
}

void TelTransportWaits::SetThreadEnd(const PTimeInterval & limit)
{
  // Any part below a millisecond is dropped.
  threadEndMilliseconds = limit.GetMilliSeconds();
}

PTimeInterval TelTransportWaits::GetFrameRest()
{
  return frameRestMilliseconds.load();
}

void TelTransportWaits::SetFrameRest(const PTimeInterval & limit)
{
  frameRestMilliseconds = limit.GetMilliSeconds();
}


TelTransport::TelTransport(TelTransportManager & manager)
  : manager(manager)
  , thread(nullptr)
  , autoDeleteThread(false)
  , shared(false)
{
}

TelTransport::~TelTransport()
{
  PTRACE(4, "Tel\tTransport Destroyed: 0x" << std::hex << reinterpret_cast<uintptr_t>(this) << std::dec);
}

void TelTransport::PrintOn(std::ostream & strm) const
{
  strm << GetRemoteAddress() << "<if-read=" << GetLocalAddress() << ", if-write=" << GetLocalWriteAddress()
       << "> 0x" << std::hex << reinterpret_cast<uintptr_t>(this) << std::dec;
}

bool TelTransport::Close()
{
  PTRACE(4, "Tel\tTransport Close: " << *this);
  return PIndirectChannel::Close();
}

void TelTransport::EndConnect(const TelTransportAddress &)
{
}

void TelTransport::SetAcceptMode(int)
{
}

TelTransportAddress TelTransport::GetLastReceivedAddress() const
{
  return GetRemoteAddress();
}

bool TelTransport::ReadPDUUpTo(PBYTEArray & pdu, PINDEX maxSize)
{
  if (!ReadPDU(pdu))
    return false;
  // An oversized PDU is discarded, leaving an empty array, and the buffer-too-small error is
  // recorded for the read.
  if (pdu.GetSize() <= maxSize)
    return true;
  pdu.SetSize(0);
  return SetErrorValues(ErrBufferTooSmall, 0, ReadGroup);
}

bool TelTransport::WritePDUTo(const PBYTEArray & pdu, const TelTransportAddress &)
{
  // The base class ignores the address and writes to its current remote.
  return WritePDU(pdu);
}

bool TelTransport::WriteOnEachInterface(WriteCallback callback, void * userData)
{
  // The base class calls the callback once, for this transport only.
  return callback(*this, userData);
}

void TelTransport::AttachThread(PThread * newThread, bool autoDelete)
{
  PTRACE(3, "Tel\tTransport: Attaching thread for: " << *this);

  PScopedLock guard(threadMutex);
  // Re-attaching the same thread does not release it. A different previous thread is released with
  // its own ownership flag while threadMutex is held.
  if (thread != nullptr && thread != newThread)
    TelReleaseThread(thread, autoDeleteThread);
  thread = newThread;
  autoDeleteThread = autoDelete;
}

void TelTransport::DetachThread()
{
  PScopedLock guard(threadMutex);
  thread = nullptr;
}

bool TelTransport::IsRunning() const
{
  PScopedLock guard(threadMutex);
  return thread != nullptr && !thread->IsTerminated();
}

void TelTransport::CleanUpOnTermination()
{
  PTRACE(3, "Tel\tTransport clean up on termination: " << *this);

  Close();

  PThread * oldThread;
  bool oldAutoDelete;
  {
    // The thread is taken out under the lock and released afterwards, so the termination wait does
    // not hold threadMutex.
    PScopedLock guard(threadMutex);
    oldThread = thread;
    oldAutoDelete = autoDeleteThread;
    thread = nullptr;
  }
  if (oldThread != nullptr)
    TelReleaseThread(oldThread, oldAutoDelete);
}


TelTransportIP::TelTransportIP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port)
  : TelTransport(manager)
  , localAddress(binding)
  , localPort(port)
  , writeAddress(binding)
  , writePort(port)
  , remotePort(0)
{
}

TelTransportAddress TelTransportIP::MakeAddress(const PIPSocket::Address & ip, WORD port) const
{
  return TelTransportAddress(ip, port, GetProtoPrefix());
}

TelTransportAddress TelTransportIP::GetLocalAddress() const
{
  PScopedLock guard(addressLock);
  return MakeAddress(localAddress, localPort);
}

TelTransportAddress TelTransportIP::GetLocalWriteAddress() const
{
  PScopedLock guard(addressLock);
  return MakeAddress(writeAddress, writePort);
}

TelTransportAddress TelTransportIP::GetRemoteAddress() const
{
  PScopedLock guard(addressLock);
  return MakeAddress(remoteAddress, remotePort);
}

bool TelTransportIP::SetLocalAddress(const TelTransportAddress & address)
{
  if (!IsCompatibleTransport(address))
    return false;

  PScopedLock guard(lock);
  PIPSocket::Address ip;
  // While closed, only the write pair changes. port is passed in holding the current write port.
  if (!IsOpen()) {
    WORD port = writePort;
    if (!address.GetIpAndPort(ip, port))
      return false;
    PScopedLock fields(addressLock);
    writeAddress = ip;
    writePort = port;
    return true;
  }

  // An open transport stays where it is.
  WORD port = 0;
  // An open transport accepts only the address it already writes from, and port starts at 0 here.
  return address.GetIpAndPort(ip, port) && ip == writeAddress && port == writePort;
}

bool TelTransportIP::SetRemoteAddress(const TelTransportAddress & address)
{
  if (!IsCompatibleTransport(address))
    return false;

  PScopedLock guard(lock);
  PIPSocket::Address ip;
  WORD port = remotePort;
  if (!address.GetIpAndPort(ip, port))
    return false;
  SetRemotePair(ip, port);
  return true;
}

void TelTransportIP::SetLocalPairs(const PIPSocket::Address & ip, WORD port)
{
  PScopedLock guard(lock);
  PScopedLock fields(addressLock);
  // Sets the read and write pairs together.
  localAddress = writeAddress = ip;
  localPort = writePort = port;
}

void TelTransportIP::SetReadPair(const PIPSocket::Address & ip, WORD port)
{
  PScopedLock guard(lock);
  PScopedLock fields(addressLock);
  localAddress = ip;
  localPort = port;
}

void TelTransportIP::SetWritePair(const PIPSocket::Address & ip, WORD port)
{
  PScopedLock guard(lock);
  PScopedLock fields(addressLock);
  writeAddress = ip;
  writePort = port;
}

void TelTransportIP::SetRemotePair(const PIPSocket::Address & ip, WORD port)
{
  // The locks are taken as lock, then addressLock, the same order every setter uses.
  PScopedLock guard(lock);
  PScopedLock fields(addressLock);
  remoteAddress = ip;
  remotePort = port;
}
