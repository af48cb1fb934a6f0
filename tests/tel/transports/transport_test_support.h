// Fixtures shared by the transport tests: loopback-only interface tables, a
// resolver that never leaves the process, a transport manager whose port
// ranges the tests choose, short waits, free ports and an accept recorder.
// All traffic stays on 127.0.0.0/8.
#pragma once

#include "common/wait_until.h"
#include "pbase/core/notifier.h"
#include "pbase/core/thread/sync.h"
#include "pbase/network/sockets/tcpsock.h"
#include "pbase/network/sockets/udpsock.h"
#include "tel/transports/Interfaces.h"
#include "tel/transports/Listener.h"
#include "tel/transports/Transport.h"
#include "tel/transports/TransportManager.h"
#include "tel/transports/udp/ListenerUDP.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace transport_test {

typedef PIPSocket::Address Address;

inline Address Loopback(int last = 1)
{
  return Address(127, 0, 0, static_cast<BYTE>(last));
}

// The interface table every transport and listener of the tests sees:
// loopback addresses only, 127.0.0.1 alone unless a test asks for more.
class LoopbackInterfaces : public TelInterfaces
{
  public:
    bool Read(PIPSocket::InterfaceTable & table) const override;

    // The addresses listed from now on (none: the table cannot be read).
    static void Set(const std::vector<Address> & addresses, bool readable = true);
};

// Lists the addresses for the extent of a scope, then 127.0.0.1 alone again.
class InterfacesScope
{
  public:
    explicit InterfacesScope(const std::vector<Address> & addresses, bool readable = true)
      { LoopbackInterfaces::Set(addresses, readable); }
    ~InterfacesScope() { LoopbackInterfaces::Set({ Loopback() }); }
};

// Shortens the waits for threads and frames for the extent of a scope.
class ShortWaits
{
  public:
    explicit ShortWaits(PInt64 milliseconds = 200)
      : threadEnd(TelTransportWaits::GetThreadEnd()), frameRest(TelTransportWaits::GetFrameRest())
    {
      TelTransportWaits::SetThreadEnd(milliseconds);
      TelTransportWaits::SetFrameRest(milliseconds);
    }
    ~ShortWaits()
    {
      TelTransportWaits::SetThreadEnd(threadEnd);
      TelTransportWaits::SetFrameRest(frameRest);
    }

  private:
    PTimeInterval threadEnd;
    PTimeInterval frameRest;
};

// A transport manager with unset port ranges (the system picks ports)
// unless a test sets them, and a NAT method of the test's choice.
class TestManager : public TelTransportManager
{
  public:
    TestManager()
    {
      tcpPorts.Set(0, 0, 0, 0);
      udpPorts.Set(0, 0, 0, 0);
    }

    // Ports base .. max - 2 are handed out.
    void SetTCPRange(WORD base, WORD max) { tcpPorts.Set(base, max, 0, 0); }
    void SetUDPRange(WORD base, WORD max) { udpPorts.Set(base, max, 0, 0); }
    void SetDefaultPort(WORD port) { defaultPort = port; }

    PSafePtr<PNatMethod> GetNatMethod(const PIPSocket::Address &) const override { return natMethod; }

    PSafePtr<PNatMethod> natMethod;
};

// Consecutive ports that are free (or, while held, occupied) for UDP or TCP
// on every interface.
class PortBlock
{
  public:
    enum Protocol { Udp, Tcp };

    PortBlock(Protocol protocol, int count);

    WORD First() const { return first; }
    // Lets go of the ports, leaving them free.
    void Release() { sockets.clear(); }

  private:
    WORD first = 0;
    std::vector<std::unique_ptr<PIPSocket>> sockets;
};

// A UDP socket bound to a loopback address and a free port.
std::unique_ptr<PUDPSocket> BoundUdpSocket(const Address & address = Loopback());

// Records what a listener hands its accept notifier, and may act on each
// new transport on the thread that got it.
class AcceptRecorder : public PObject
{
  PCLASSINFO(AcceptRecorder, PObject)

  public:
    typedef std::function<void(TelTransport &)> Action;

    explicit AcceptRecorder(Action action = Action()) : action(action) { }
    ~AcceptRecorder() override;

    PNotifier GetNotifier() { return PCREATE_NOTIFIER(OnAccept); }

    // The next transport the notifier got (owned by the caller), or null
    // when none came within the time.
    TelTransport * WaitForTransport(PInt64 milliseconds = WaitLimitMs);

    // How often the notifier got 0.
    int GetEmptyCount() const;

    // The names of the threads the notifier ran on.
    std::vector<std::string> GetThreadNames() const;

  protected:
    PDECLARE_NOTIFIER(TelListener, AcceptRecorder, OnAccept);

  private:
    Action action;
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<TelTransport *> transports;
    std::vector<std::string> threadNames;
    int emptyCount = 0;
};

// A UDP listener whose sockets and thread the tests can reach.
class OpenUDPListener : public TelListenerUDP
{
  public:
    using TelListenerUDP::TelListenerUDP;

    // A socket of the listener beside those Open makes. Wine binds a UDP
    // socket on any address but 127.0.0.1 to every address, so a listener
    // here cannot have sockets on one port of two loopback addresses: a
    // second socket comes on a port of its own.
    void AddSocket(PUDPSocket * socket) { listeners.Append(socket); }

    PINDEX GetSocketCount() const { return listeners.GetSize(); }
    PSafePtr<PSocket> GetSocket(PINDEX index) const { return listeners.GetAt(index, ModeReference); }
    PThread * GetThread() const { return thread; }
};

// Answers each request on the thread that got its transport, through that
// transport, with the reply made for it (none for an empty reply).
class Answerer : public AcceptRecorder
{
  public:
    typedef std::function<std::string(const std::string & request)> Reply;

    // A request and the local address of the transport it came in on.
    typedef std::pair<std::string, std::string> Exchange;

    explicit Answerer(Reply reply);

    std::vector<Exchange> GetExchanges() const;

  private:
    void Answer(TelTransport & transport);

    Reply reply;
    mutable std::mutex exchangesMutex;
    std::vector<Exchange> exchanges;
};

// Writes one datagram from the socket to the address and port.
void SendDatagram(PUDPSocket & from, const Address & to, WORD port, const std::string & text);

// One datagram read by a socket, with its sender.
struct Datagram
{
  std::string text;
  Address from;
  WORD fromPort = 0;
};

// Reads one datagram (at most the time); an empty one when none came.
Datagram ReceiveFrom(PUDPSocket & socket, PInt64 milliseconds = 5000);

inline std::string ReceiveDatagram(PUDPSocket & socket, PInt64 milliseconds = 5000)
{
  return ReceiveFrom(socket, milliseconds).text;
}

// The text of a PDU.
inline std::string Text(const PBYTEArray & pdu)
{
  return std::string(reinterpret_cast<const char *>(static_cast<const BYTE *>(pdu)), pdu.GetSize());
}

inline PBYTEArray Pdu(const std::string & text)
{
  return PBYTEArray(reinterpret_cast<const BYTE *>(text.data()), static_cast<PINDEX>(text.size()));
}

} // namespace transport_test
