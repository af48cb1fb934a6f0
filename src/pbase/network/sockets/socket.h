// Sockets over Windows Sockets: a socket handle turned into a channel whose
// reads, writes, connects and accepts honour the channel's time-outs, with
// Winsock errors mapped into the channel's error codes, waiting on several
// sockets at once (Select) and service-name look-ups.
#pragma once

#include "pbase/core/channel.h"
#include "pbase/core/collections/safecoll.h"
#include "pbase/network/sockets/readsignal.h"

#include <cstdint>

#include "pbase/core/platform.h"

// A set of socket handles in the Winsock fd_set layout: at most FD_SETSIZE
// (64) handles, none twice.
class PSocketFdSet
{
  public:
    PSocketFdSet() { Clear(); }
    explicit PSocketFdSet(SOCKET handle) { Clear(); Add(handle); }

    void Clear() { set.fd_count = 0; }

    // Adding a handle already present, or to a full set, does nothing.
    void Add(SOCKET handle);

    bool Contains(SOCKET handle) const;
    PINDEX GetCount() const { return static_cast<PINDEX>(set.fd_count); }

    fd_set * GetSet() { return &set; }

  private:
    fd_set set;
};


// A Winsock timeval built from an interval. The largest interval is
// "infinite": handed to select as no time-out at all. A cleared value polls.
class PSocketTimeval
{
  public:
    PSocketTimeval() { Clear(); }
    explicit PSocketTimeval(const PTimeInterval & interval);

    void Clear();

    bool IsInfinite() const { return infinite; }
    long GetSeconds() const { return value.tv_sec; }
    long GetMicroseconds() const { return value.tv_usec; }

    // The argument for select: null when infinite.
    timeval * GetTimeval() { return infinite ? nullptr : &value; }

  private:
    timeval value;
    bool infinite;
};


class PSocket : public PChannel
{
  PCLASSINFO(PSocket, PChannel)

  public:
    // Whether a listening socket may bind an address that is in use.
    enum Reusability
    {
      CanReuseAddress = 0,
      AddressIsExclusive = 1
    };

    // A list of sockets to wait on. The caller keeps ownership of every
    // socket put in: removing one from the list never deletes it.
    class SelectList : public PSafeList<PSocket>
    {
      public:
        SelectList() { SetDeleteObjects(false); }

        // Removes the socket at the position; answers the position after it.
        Iterator Erase(Iterator position);
    };

    PSocket();
    ~PSocket() override;

    // Channel operations. Read answers true only when bytes arrived, so a
    // read ended by the peer's orderly close answers false with ErrNone.
    bool Read(void * buffer, PINDEX length) override;
    bool Write(const void * buffer, PINDEX length) override;
    bool Close() override;
    bool Shutdown(ShutdownValue direction) override;

    // Negative results take the thread's Winsock error (WSAGetLastError).
    bool ConvertOSError(int result, ErrorGroup group = GeneralGroup) override;

    // Implemented by the IP and TCP sockets; false here.
    virtual bool Connect(const PString & host);
    virtual bool Listen(unsigned queueSize = 5, WORD port = 0, Reusability reuse = AddressIsExclusive);
    virtual bool Accept(PSocket & listener);

    // Service look-ups with this socket's protocol name.
    virtual WORD GetPortByService(const PString & service) const;
    virtual PString GetServiceByPort(WORD port) const;

    // Creates the operating-system socket.
    virtual bool OpenSocket() = 0;
    // "tcp" or "udp", for service look-ups.
    virtual const char * GetProtocolName() const = 0;

    // setsockopt/getsockopt with a 4-byte value, or with a buffer; the
    // result is converted in GeneralGroup.
    bool SetOption(int option, int value, int level = SOL_SOCKET);
    bool SetOption(int option, const void * value, PINDEX size, int level = SOL_SOCKET);
    bool GetOption(int option, int & value, int level = SOL_SOCKET);

    // The remote port of a connect, the local port of a listen. The setters
    // only change the field: an open handle is not touched.
    WORD GetPort() const { return port; }
    void SetPort(WORD newPort) { port = newPort; }
    void SetPort(const PString & service) { port = GetPortByService(service); }

    // A decimal text is its value; a known service its port; "name number"
    // the service's port when the name is known, else the number. 0 when
    // the result lies outside 0..65535.
    static WORD GetPortByService(const char * protocol, const PString & service);
    // The service's name, else the decimal port.
    static PString GetServiceByPort(const char * protocol, WORD port);

    // Waits until a socket of the lists is ready, at most the time-out, and
    // leaves in each list only its ready sockets (all lists emptied on
    // time-out). ErrNotOpen, lists untouched, when a socket is closed before
    // the wait; ErrInterrupted when one was closed during it.
    static ErrorCode Select(SelectList & read, SelectList & write, SelectList & except,
                            const PTimeInterval & timeout);
    static ErrorCode Select(SelectList & read, const PTimeInterval & timeout);

    // 0 on time-out, -1 first readable, -2 second readable, -3 both, or a
    // positive ErrorCode when the wait failed; ErrInterrupted when one was
    // closed during it. Made for a read loop that reads the socket it is
    // given each time: the wait sleeps on the sockets' read signals (see
    // PSocketReadSignal), so both sockets turn non-blocking, their reads
    // still honouring the read time-out. A socket answered before and not
    // read since is answered again at once.
    static int Select(PSocket & first, PSocket & second, const PTimeInterval & timeout);

    // The handle as Winsock knows it (INVALID_SOCKET when closed).
    SOCKET GetSocket() const { return ToSocket(os_handle); }

  protected:
    // Steps shared by the IP, TCP and UDP sockets. The connect is bounded by
    // the read time-out, the accept by the listener's read time-out.
    bool os_connect(sockaddr * address, PINDEX size);
    bool os_accept(PSocket & listener, sockaddr * address, PINDEX * size);
    bool os_recvfrom(void * buffer, PINDEX length, int flags, sockaddr * from, PINDEX * fromLength);
    bool os_sendto(const void * buffer, PINDEX length, int flags, const sockaddr * to, PINDEX toLength);
    int os_close();

    // Stores a new handle and converts the call's result in GeneralGroup.
    bool SetSocketHandle(SOCKET handle);

    static SOCKET ToSocket(int handle) { return static_cast<SOCKET>(static_cast<intptr_t>(handle)); }

    WORD port;

  private:
    // Switches non-blocking mode; converted in GeneralGroup.
    bool SetNonBlocking(bool nonBlocking);
    // Waits (select) for the handle to be ready in one direction; the count,
    // or a negative result on failure.
    int WaitFor(bool forWrite, const PTimeInterval & timeout);
    // The outcome of a connect in progress: 0 or the Winsock error.
    int FinishNonBlockingConnect();
    // Waits up to the read or write time-out for the socket to be ready;
    // false with the error set when it was not or the wait failed.
    bool WaitReady(bool forWrite);
    // WaitReady for reading, skipped when something is already queued; for
    // blocking sockets.
    bool WaitToRead();
    // Signalled sockets: waits for the read signal within what is left of
    // the read time-out from the start (a tick count); false on time-out.
    bool WaitForReadSignal(ULONGLONG start);
    // Which of the two is readable now, answered as the two-socket Select
    // does, by a select that does not wait.
    static int ReadableNow(PSocket & first, PSocket & second);

    PSocketReadSignal readSignal;
};


// Starts Windows Sockets (version 2.2) for the whole process: one static
// instance, built with the program's static objects.
class PWinSock : public PSocket
{
  PCLASSINFO(PWinSock, PSocket)

  public:
    PWinSock();
    ~PWinSock() override;

    bool OpenSocket() override { return false; }
    const char * GetProtocolName() const override { return nullptr; }
};
