// Listeners: wait for incoming signalling on a local address and hand each
// arrival to their owner as a new transport, from one listening thread
// ("TelListener:%x"), either on that thread or on a thread per transport
// ("Tel Answer:%x").
#pragma once

#include "pbase/core/notifier.h"
#include "pbase/core/thread/thread.h"
#include "tel/transports/Transport.h"

class TelListener : public PObject
{
  PCLASSINFO(TelListener, PObject)

  public:
    // Where the accept notifier runs.
    enum ThreadMode
    {
      ThreadPerTransport = 0,  // a new thread per transport
      ListenerThreadOnly = 1   // the listening thread; the next arrival waits
    };

    explicit TelListener(TelTransportManager & manager);
    ~TelListener() override = default;

    TelListener(const TelListener &) = delete;
    TelListener & operator=(const TelListener &) = delete;

    // Its local address.
    void PrintOn(std::ostream & strm) const override;

    // Opens the socket(s) and starts the listening thread. The notifier is
    // called as notifier(listener, parameter) where the parameter names the
    // new transport (see TakeAcceptedTransport), or is 0 when Accept gave
    // none.
    virtual bool Open(const PNotifier & acceptHandler, ThreadMode mode = ThreadPerTransport) = 0;
    virtual bool IsOpen() const = 0;
    // Makes a pending Accept return and IsOpen false.
    virtual void Close() = 0;

    // The next arrival as a new transport (owned by the caller), or null.
    virtual TelTransport * Accept(const PTimeInterval & timeout) = 0;

    // The address the listener listens on; see TelListenerIP.
    virtual TelTransportAddress GetLocalAddress(const TelTransportAddress & preferred = TelTransportAddress()) const = 0;

    // Starts the listening thread; for Open, once the socket is ready.
    bool StartThread(const PNotifier & acceptHandler, ThreadMode mode);

    // Closes the listener and waits (a while) for its thread to end, which
    // is then deleted; a thread that does not end is left running.
    void CloseWait();

    // The transport that an accept notifier's parameter names; the
    // notifier takes it (and owns it) once. Null for 0 or for a parameter
    // already taken. The parameter is a ticket rather than the pointer
    // itself, which does not fit the notifier's integer on 64-bit builds.
    static TelTransport * TakeAcceptedTransport(int parameter);

  protected:
    // The listening thread's body: accepts until the listener is closed.
    PDECLARE_NOTIFIER(PThread, TelListener, ListenForConnections);

    // The body of a "Tel Answer" thread: hands one transport to the notifier.
    PDECLARE_NOTIFIER(PThread, TelListener, AnswerTransport);

    // The notifier's parameter for a new transport.
    static int IssueTicket(TelTransport * transport);

    TelTransportManager & manager;
    PThread * thread;
    PNotifier acceptHandler;
    ThreadMode threadMode;
};


// A listener on an IP interface (the any address: every interface) and port.
class TelListenerIP : public TelListener
{
  PCLASSINFO(TelListenerIP, TelListener)

  public:
    // exclusive: no falling back to a port in use (TCP).
    TelListenerIP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port, bool exclusive);

    // prefix, host and ":port". A listener on every interface gives the
    // host "*", or the preferred address's host and prefix when that is
    // the address of one of the machine's interfaces.
    TelTransportAddress GetLocalAddress(const TelTransportAddress & preferred = TelTransportAddress()) const override;

    // "tcp$" or "udp$".
    virtual const char * GetProtoPrefix() const = 0;

  protected:
    PIPSocket::Address localAddress;
    WORD listenerPort;
    bool exclusive;
};
