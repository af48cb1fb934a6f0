// Signalling transports: the channel over which signalling messages travel
// between this system and one remote party. A transport is an indirect
// channel over the socket (or sockets) of the concrete transport, with
// addresses as transport address texts, whole-message reads and writes, and
// the one thread that reads it.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/channel.h"
#include "pbase/core/thread/thread.h"
#include "pbase/core/timeinterval.h"
#include "tel/transports/TransportAddress.h"
#include "tel/transports/TransportManager.h"

// How long transports and listeners wait for what may never come: a thread
// to end (10 s) and the rest of a frame once its first byte arrived (5 s).
class TelTransportWaits
{
  public:
    static PTimeInterval GetThreadEnd();
    static void SetThreadEnd(const PTimeInterval & limit);

    static PTimeInterval GetFrameRest();
    static void SetFrameRest(const PTimeInterval & limit);
};


// Gives up a thread: waits (as long as TelTransportWaits allows) for it to
// end and deletes it when owned and ended. The calling thread cannot wait for
// itself: when owned it goes to the process's auto-delete list instead, which
// deletes it once it has ended. Answers whether the thread had ended.
bool TelReleaseThread(PThread * thread, bool owned);


class TelTransport : public PIndirectChannel
{
  PCLASSINFO(TelTransport, PIndirectChannel)

  public:
    // Writes one message on the transport; see WriteOnEachInterface.
    typedef bool (*WriteCallback)(TelTransport & transport, void * userData);

    explicit TelTransport(TelTransportManager & manager);
    ~TelTransport() override;

    // "remote<if-read=local, if-write=write> 0x<address>".
    void PrintOn(std::ostream & strm) const override;
    bool Close() override;

    virtual bool IsReliable() const = 0;

    // Where the transport receives, where it sends from, and its peer.
    virtual TelTransportAddress GetLocalAddress() const = 0;
    virtual bool SetLocalAddress(const TelTransportAddress & address) = 0;
    virtual TelTransportAddress GetLocalWriteAddress() const = 0;
    virtual PCriticalSection & GetLock() = 0;
    virtual TelTransportAddress GetRemoteAddress() const = 0;
    virtual bool SetRemoteAddress(const TelTransportAddress & address) = 0;

    virtual bool Connect() = 0;
    // Settles on the local interface that the peer answered on; nothing here.
    virtual void EndConnect(const TelTransportAddress & localAddress);

    virtual bool IsCompatibleTransport(const TelTransportAddress & address) const = 0;
    // Which senders reads accept (datagram transports); nothing here.
    virtual void SetAcceptMode(int mode);
    // The sender of the last message read; the remote address here.
    virtual TelTransportAddress GetLastReceivedAddress() const;

    virtual bool ReadPDU(PBYTEArray & pdu) = 0;
    // One message of at most maxSize bytes, whatever bound ReadPDU keeps; a
    // longer one fails with ErrBufferTooSmall. Here ReadPDU, for messages
    // that carry their own length.
    virtual bool ReadPDUUpTo(PBYTEArray & pdu, PINDEX maxSize);
    virtual bool WritePDU(const PBYTEArray & pdu) = 0;
    // One message to the destination without making it the remote party
    // (an answer to whoever sent a datagram). A stream goes where it is
    // connected: WritePDU.
    virtual bool WritePDUTo(const PBYTEArray & pdu, const TelTransportAddress & destination);

    // Calls the callback once per local interface the transport may send
    // from, with that interface as write side; true when any call was.
    // Here: once.
    virtual bool WriteOnEachInterface(WriteCallback callback, void * userData);

    // Makes the thread the one that reads this transport. A thread attached
    // before is waited for (a while) and deleted when it ended and was
    // attached with autoDelete; when it is the calling thread it cannot be
    // waited for and goes to the process's auto-delete list instead.
    virtual void AttachThread(PThread * thread, bool autoDelete);

    // A thread is attached and has not ended.
    virtual bool IsRunning() const;

    // Closes the transport and reaps its thread as AttachThread does; the
    // owner calls it before giving the transport up.
    void CleanUpOnTermination();

    TelTransportManager & GetManager() const { return manager; }

    // Set by the owner on transports it keeps; the transport ignores it.
    void SetShared(bool sharedMark) { shared = sharedMark; }
    bool IsShared() const { return shared; }

  protected:
    // Forgets the attached thread without waiting for or deleting it.
    void DetachThread();

    TelTransportManager & manager;

  private:
    mutable PCriticalSection threadMutex;
    PThread * thread;
    bool autoDeleteThread;
    bool shared;
};


// A transport over IP: the interface and port it receives on (read side) and
// sends from (write side), and the remote party. They change under the
// transport lock and under the address lock, and are read under either: the
// address lock is a leaf, never held while anything else is done, so that a
// transport can be printed (its getters) by a thread that holds the trace's
// lock while another thread traces under the transport lock.
class TelTransportIP : public TelTransport
{
  PCLASSINFO(TelTransportIP, TelTransport)

  public:
    // Both local sides start on the interface and port; no remote party.
    TelTransportIP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port);

    TelTransportAddress GetLocalAddress() const override;
    // Before the channel opens: the write side becomes the address. Once
    // open: true only for the present write side, which is kept.
    bool SetLocalAddress(const TelTransportAddress & address) override;
    TelTransportAddress GetLocalWriteAddress() const override;
    PCriticalSection & GetLock() override { return lock; }
    TelTransportAddress GetRemoteAddress() const override;
    bool SetRemoteAddress(const TelTransportAddress & address) override;

    // "tcp$" or "udp$": the prefix of every address the transport reports.
    virtual const char * GetProtoPrefix() const = 0;

  protected:
    // The address text of an interface and port (no port when 0).
    TelTransportAddress MakeAddress(const PIPSocket::Address & ip, WORD port) const;

    // Both local sides, the read side alone, the write side alone, the
    // remote party. They take both locks themselves.
    void SetLocalPairs(const PIPSocket::Address & ip, WORD port);
    void SetReadPair(const PIPSocket::Address & ip, WORD port);
    void SetWritePair(const PIPSocket::Address & ip, WORD port);
    void SetRemotePair(const PIPSocket::Address & ip, WORD port);

    mutable PCriticalSection lock;
    mutable PCriticalSection addressLock;
    PIPSocket::Address localAddress;
    WORD localPort;
    PIPSocket::Address writeAddress;
    WORD writePort;
    PIPSocket::Address remoteAddress;
    WORD remotePort;
};
