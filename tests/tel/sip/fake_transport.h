// A transport double for the SIP message tests: it records what is written,
// hands out queued messages to reads, and reports fixed addresses.
#pragma once

#include "tel/transports/Transport.h"

#include <deque>
#include <string>
#include <vector>

class FakeTransport : public TelTransport
{
  public:
    // The write address starts equal to the interface address; SetLocalAddress changes only the
    // write address, so GetLocalAddress keeps giving the interface.
    explicit FakeTransport(TelTransportManager & manager)
      : TelTransport(manager)
      , interfaceAddress("udp$10.0.0.5:5060")
      , writeAddress("udp$10.0.0.5:5060")
      , remoteAddress("udp$192.0.2.9:5060")
      , lastReceived("udp$192.0.2.1:4711")
    { }

    bool IsOpen() const override { return open; }
    bool IsReliable() const override { return false; }
    TelTransportAddress GetLocalAddress() const override { return interfaceAddress; }
    bool SetLocalAddress(const TelTransportAddress & address) override
    {
      // Every request is recorded, including refused ones, so tests can see attempts that
      // refuseLocalAddress turned down.
      localAddressSet.push_back(static_cast<const char *>(address));
      if (refuseLocalAddress)
        return false;
      writeAddress = address;
      return true;
    }
    TelTransportAddress GetLocalWriteAddress() const override { return writeAddress; }
    // Callers lock the transport through OwnedLock, so PrintOn can tell whether its own thread
    // holds it.
    PCriticalSection & GetLock() override { return lock; }
    TelTransportAddress GetRemoteAddress() const override { return remoteAddress; }
    bool SetRemoteAddress(const TelTransportAddress & address) override { remoteAddress = address; return true; }
    bool Connect() override { return true; }
    bool IsCompatibleTransport(const TelTransportAddress &) const override { return true; }
    TelTransportAddress GetLastReceivedAddress() const override { return lastReceived; }

    bool ReadPDU(PBYTEArray & pdu) override
    {
      // Each call takes one queued error, and the errors come before any queued message; with
      // nothing queued the read fails with a timeout.
      if (!readErrors.empty()) {
        SetErrorValues(readErrors.front(), 0, PChannel::ReadGroup);
        readErrors.pop_front();
        return false;
      }
      if (incoming.empty()) {
        SetErrorValues(PChannel::ErrTimeout, 0, PChannel::ReadGroup);
        return false;
      }
      const std::string & message = incoming.front();
      // The bytes are copied before pop_front, because message refers into the deque.
      pdu = PBYTEArray(reinterpret_cast<const BYTE *>(message.data()), static_cast<PINDEX>(message.size()));
      incoming.pop_front();
      return true;
    }

    bool WritePDU(const PBYTEArray & pdu) override
    {
      // A failed write is not recorded in written.
      if (failWrites)
        return false;
      written.push_back(std::string(reinterpret_cast<const char *>(static_cast<const BYTE *>(pdu)),
                                    static_cast<size_t>(pdu.GetSize())));
      return true;
    }

    // Trace lines print transports inside the trace's own lock: a thread
    // that prints one while holding its lock can deadlock with another.
    void PrintOn(std::ostream & strm) const override
    {
      // The flag is recorded rather than asserted, so a test checks it afterwards; it is mutable
      // because PrintOn is const.
      if (lock.IsHeldByCaller())
        printedWhileLocked = true;
      TelTransport::PrintOn(strm);
    }

    bool open = true;
    bool refuseLocalAddress = false;
    bool failWrites = false;
    TelTransportAddress interfaceAddress;
    TelTransportAddress writeAddress;
    TelTransportAddress remoteAddress;
    TelTransportAddress lastReceived;
    std::deque<std::string> incoming;
    std::deque<PChannel::ErrorCode> readErrors;   // failed reads, before the messages
    std::vector<std::string> written;
    std::vector<std::string> localAddressSet;
    mutable bool printedWhileLocked = false;

  private:
    // A lock that knows which thread holds it.
    class OwnedLock : public PCriticalSection
    {
      public:
        bool Wait() override
        {
          PCriticalSection::Wait();
          // Owner and depth change only once the base lock is held, and depth counts nested Waits
          // by the same thread.
          owner = GetCurrentThreadId();
          ++depth;
          return true;
        }
        bool Signal() override
        {
          // Only the outermost Signal clears the owner, and it does so before the base lock is
          // released.
          if (--depth == 0)
            owner = 0;
          return PCriticalSection::Signal();
        }
        // Another thread gets false even while the lock is held, because the owner must match the
        // caller.
        bool IsHeldByCaller() const { return depth > 0 && owner == GetCurrentThreadId(); }

      private:
        DWORD owner = 0;
        int depth = 0;
    };

    OwnedLock lock;
};
