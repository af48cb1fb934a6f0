// The SIP endpoint: where SIP meets the network. It listens, makes a
// transport with its own read thread for each target, reads and dispatches
// every message, answers whatever arrives outside a call, keeps the
// registrations, subscriptions, messages and pings with their transactions,
// and refreshes registrations and NAT bindings from two threads of its own.
// Every period (transactions, refresh ticks, expiries) runs on its clock.
#pragma once

#include "pbase/core/thread/thread.h"
#include "pbaseex/utils/serviceclock.h"
#include "tel/sip/RegistrationList.h"
#include "tel/sip/SIPConnection.h"
#include "tel/endpoint.h"
#include "tel/sip/pdu/SIPURL.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>
#include <vector>

class SIP_PDU;
class SIPTransaction;
class TelCall;
class TelTransport;

class SIPEndPoint : public TelEndPoint
{
  PCLASSINFO(SIPEndPoint, TelEndPoint)

  public:
    enum { DefaultSignalPort = 5060 };

    // How NAT bindings are held open while registered.
    enum NATBindingMethods
    {
      NoNATBinding = 0,
      OptionsNATBinding = 1,      // an OPTIONS request, not followed
      EmptyRequestNATBinding = 2  // the two bytes CR LF
    };

    // The endpoint of the prefix "sip" of the manager. Starts both refresh
    // threads and their timers. The clock runs every timer of the endpoint,
    // its connections and transactions and must outlive them.
    explicit SIPEndPoint(TelManager & manager, ServiceClock & clock = ServiceClock::System());
    // Shuts down when that was not done.
    ~SIPEndPoint() override;

    // Once: stops the refresh threads, unregisters every registration
    // without waiting, then stops reading, closes listeners and transports
    // and drops the transactions.
    void ShutDown() override;
    bool IsRunning() const { return running != 0; }

    ServiceClock & GetServiceClock() const { return clock; }

    // Listeners ------------------------------------------------------------

    // The base's list, else "udp$*:" and the default signalling port.
    PStringArray GetDefaultListeners() const override;
    // The local addresses of the listeners, in the order they started.
    std::vector<TelTransportAddress> GetListenerAddresses() const;
    bool HasListener() const { return !GetListenerAddresses().empty(); }

    // A listener's read loop over the transport it accepted; false when
    // the endpoint was shut down already.
    bool NewIncomingConnection(TelTransport * transport) override;

    // Transports -----------------------------------------------------------

    // A connected transport towards the address, read by a thread of its
    // own, deleted with its last safe pointer; null when none can be made.
    // The registrar's open transport is reused (and marked shared). With
    // local set the address itself is the one to bind to.
    virtual PSafePtr<TelTransport> CreateTransport(const TelTransportAddress & address, bool local = false);

    // Identifiers and addresses ---------------------------------------------

    // A new unique identifier "@" an IPv4 address: the transport's local
    // one (0.0.0.0 when it has none), else the first listener's valid one,
    // else the host's own; the identifier alone when none is valid.
    PString GenerateCallID(const TelTransport * transport = nullptr) const;

    // The contact URL for the user on that transport: its interface address
    // (useInterface) or its current local address, with the port of that
    // address while the transport is read, else the first listener's port,
    // else the default port.
    virtual SIPURL GetLocalURL(TelTransport & transport, bool useInterface, const PString & userName);
    // The default party on the first listener's address (any address and
    // the default port without one).
    SIPURL GetDefaultLocalURL() const;
    // The target of the registration for that domain, else the default.
    virtual SIPURL GetRegisteredPartyName(const PString & host);

    // Outbound proxy: the URL keeps host and port only; the user name and
    // password stay beside it for the proxy's challenges and are never
    // printed. An empty host means no proxy.
    // Any thread: the proxy may change while calls and registrations run.
    void SetProxy(const PString & hostName, const PString & userName, const PString & password);
    SIPURL GetProxy() const;
    PString GetProxyUserName() const;
    PString GetProxyPassword() const;

    PString GetUserAgent() const { return userAgent; }
    void SetUserAgent(const PString & text) { userAgent = text; }

    // The next number of the one CSeq sequence of the endpoint.
    unsigned GetNextCSeq() { return ++lastCSeq; }

    // Settings -------------------------------------------------------------

    // Transaction timing, read by each transaction whenever it arms a timer.
    const PTimeInterval & GetRetryTimeoutMin() const { return retryTimeoutMin; }
    void SetRetryTimeoutMin(const PTimeInterval & t) { retryTimeoutMin = t; }
    const PTimeInterval & GetRetryTimeoutMax() const { return retryTimeoutMax; }
    void SetRetryTimeoutMax(const PTimeInterval & t) { retryTimeoutMax = t; }
    const PTimeInterval & GetNonInviteTimeout() const { return nonInviteTimeout; }
    void SetNonInviteTimeout(const PTimeInterval & t) { nonInviteTimeout = t; }
    const PTimeInterval & GetInviteTimeout() const { return inviteTimeout; }
    void SetInviteTimeout(const PTimeInterval & t) { inviteTimeout = t; }
    const PTimeInterval & GetPduCleanUpTimeout() const { return pduCleanUpTimeout; }
    void SetPduCleanUpTimeout(const PTimeInterval & t) { pduCleanUpTimeout = t; }
    const PTimeInterval & GetAckTimeout() const { return ackTimeout; }
    void SetAckTimeout(const PTimeInterval & t) { ackTimeout = t; }
    unsigned GetMaxRetries() const { return maxRetries; }
    void SetMaxRetries(unsigned retries) { maxRetries = retries; }

    // Default lifetimes of registrations (and pings) and of subscriptions.
    const PTimeInterval & GetRegistrarTimeToLive() const { return registrarTimeToLive; }
    void SetRegistrarTimeToLive(const PTimeInterval & t) { registrarTimeToLive = t; }
    const PTimeInterval & GetNotifierTimeToLive() const { return notifierTimeToLive; }
    void SetNotifierTimeToLive(const PTimeInterval & t) { notifierTimeToLive = t; }

    // The keep-alive period; setting it restarts the NAT binding timer.
    PTimeInterval GetNATBindingTimeout() const;
    void SetNATBindingTimeout(const PTimeInterval & t);
    int GetNATBindingMethod() const { return natBindingMethod; }
    void SetNATBindingMethod(int method) { natBindingMethod = method; }

    // Makes the next registration tick refresh every binding.
    void RequestBindingRefresh() { bindingRefreshRequest.Signal(); }

    // Connections ----------------------------------------------------------

    // An outgoing call leg of the call to a "sip:" party, set up at once
    // when it is the call's first leg.
    bool MakeConnection(TelCall & call, const PString & party, void * userData = nullptr) override;
    // None of its own: a SIP leg takes what the remote side offers.
    TelMediaFormatList GetMediaFormats() const override;
    // A new connection of the call, announced to the manager; by default a
    // plain SIP connection. The INVITE reaches it through its queue.
    virtual SIPConnection * CreateConnection(TelCall & call, const PString & token, void * userData,
                                             const SIPURL & destination, TelTransport * transport,
                                             SIP_PDU * invite);
    // A new leg of the connection's call to the party in its place; the
    // old leg ends as forwarded.
    virtual bool SetupTransfer(const PString & token, const PString & callId, const PString & remoteParty,
                               void * userData);
    virtual bool ForwardConnection(SIPConnection & connection, const PString & forwardParty);
    // The connection of that token, locked in the mode (null when it is not
    // there or cannot be locked); a token that differs only after its last
    // "@" finds it too, as a Call-ID whose host part was rewritten.
    PSafePtr<SIPConnection> GetSIPConnectionWithLock(const PString & token, PSafeLockMode mode = ModeReadWrite) const;
    PSafePtr<SIPConnection> GetSIPConnection(const PString & token, PSafeLockMode mode = ModeReadWrite) const
    {
      return GetSIPConnectionWithLock(token, mode);
    }
    // Enters the connection under its token.
    void AddConnection(SIPConnection & connection) { TelEndPoint::AddConnection(connection); }

    // Dispatch -------------------------------------------------------------

    // Reads and dispatches one message; false ends the read loop.
    virtual bool WaitForPDU(TelTransport & transport);
    // True when a connection or a handler took the message.
    virtual bool OnReceivedPDU(TelTransport & transport, SIP_PDU & pdu);
    virtual bool OnReceivedINVITE(TelTransport & transport, SIP_PDU & invite);
    virtual void OnReceivedAuthenticationRequired(SIPTransaction & transaction, SIP_PDU & response);
    // True when the request was re-sent with the suggested expiry.
    virtual bool OnReceivedIntervalTooBrief(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnReceivedOK(SIPTransaction & transaction, SIP_PDU & response);
    virtual bool OnReceivedNOTIFY(TelTransport & transport, SIP_PDU & notify);
    virtual void OnReceivedMESSAGE(TelTransport & transport, SIP_PDU & message);

    // Hooks for subclasses.
    virtual bool IsAcceptedAddress(const SIPURL & toAddress);
    virtual void OnMessageReceived(const SIPURL & from, const PString & body);
    virtual void OnMWIReceived(const PString & host, const PString & user, int messageClass, const PString & counts);

    // Events of the transactions that belong to no connection.
    virtual void OnStartTransaction(SIPTransaction & transaction);
    virtual void OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnTransactionCompleted(SIPTransaction & transaction);
    virtual void OnTransactionFailed(SIPTransaction & transaction);
    PINDEX GetTransactionCount() const { return transactions.GetSize(); }

    // Registrations, subscriptions, messages, pings ---------------------

    // Expiry 0: the default lifetime. With wait, blocks until the registrar
    // answered (or the request ended without an answer).
    virtual bool Register(const PString & host, const PString & userName, const PString & authName,
                          const PString & password, const PString & realm, int expire, bool wait);
    virtual bool Ping(const PString & host, const PString & userName, const PString & authName,
                      const PString & password, const PString & realm, int expire);
    virtual bool MWISubscribe(const PString & host, const PString & userName, int expire);
    virtual bool MWIUnsubscribe(const PString & host, const PString & userName);
    virtual bool Message(const SIPURL & to, const PString & body);
    // Empty host and user: every registration.
    virtual bool Unregister(const PString & host, const PString & userName, bool wait);
    unsigned CountRegistrations() const { return handlers.CountRegistrations(); }

    // The credentials of the registration of that realm.
    virtual bool GetAuthentication(const PString & realm, SIPAuthentication & authentication);
    // True when a challenge of our registrar or proxy made the realm known.
    bool IsKnownRealm(const PString & realm) const;
    // The credentials of a handler of that realm, registered or not.
    bool GetRealmCredentials(const PString & realm, SIPAuthentication & authentication) const;

    // Finds or creates the handler of the target and method and writes its
    // request on every interface of its transport.
    bool TransmitSIPInfo(SIP_PDU::Methods method, const PString & host, const PString & userName,
                         const PString & authName, const PString & password, const PString & realm,
                         const PString & body, int expire, bool wait);
    // One request of the handler on the transport's present interface.
    static bool WriteSIPInfo(TelTransport & transport, void * handler);

    // Outcomes of registrations and messages.
    virtual void OnRegistered(const PString & host, const PString & userName, bool wasRegistering);
    virtual void OnRegistrationFailed(const PString & host, const PString & userName, int reason,
                                      bool wasRegistering);
    virtual void OnMessageFailed(const SIPURL & messageUrl, int reason);

    // Reports of a call's RTP sessions; nothing here.
    virtual void OnRTPStatistics(const SIPConnection &, const RTP_Session &) { }
    virtual void OnTxStatistics(const SIPConnection &, const RTP_Session &) { }
    virtual void OnRxStatistics(const SIPConnection &, const RTP_Session &) { }
    virtual void OnRxSenderReport(const SIPConnection &, const RTP_Session &, const RTP_Session::SenderReport &,
                                  const RTP_Session::ReceiverReportArray &) { }
    virtual void OnRxReceiverReport(const SIPConnection &, const RTP_Session &, DWORD,
                                    const RTP_Session::ReceiverReportArray &) { }

    RegistrationList & GetHandlers() { return handlers; }

  protected:
    // The keep-alive thread still runs: it ends for good at a tick that
    // finds no keep-alive method.
    bool IsNATBindingRefreshRunning() const { return natBindingThread != nullptr && !natBindingThread->IsTerminated(); }

    // Thread and timer bodies.
    PDECLARE_NOTIFIER(PThread, SIPEndPoint, TransportThreadMain);
    // The read loop of the transport the thread was started for.
    void ReadTransport(PThread & thread);
    PDECLARE_NOTIFIER(PThread, SIPEndPoint, RegistrationRefresh);
    PDECLARE_NOTIFIER(PTimer, SIPEndPoint, RegistrationRefreshTimer);
    PDECLARE_NOTIFIER(PThread, SIPEndPoint, NATBindingRefresh);
    PDECLARE_NOTIFIER(PTimer, SIPEndPoint, NATBindingRefreshTimer);

    // Marks the new leg of the call for deletion, enters it, tells the call
    // that the old one is released, sets up the new one and releases the
    // old one as forwarded.
    bool ReplaceConnection(SIPConnection & old, SIPConnection * replacement);
    // Answers the request outside any call: to its Via's response address
    // on the transport it came in on.
    bool SendResponse(TelTransport & transport, SIP_PDU & request, int code, const char * extra = nullptr,
                      const SIPURL * contact = nullptr);
    // One registration-refresh pass over the handlers.
    void RefreshRegistrations(bool forced);
    // One keep-alive on every registration that outlives the NAT period.
    void SendNATKeepAlives();
    // Stops a refresh thread: sets the flag, wakes it, waits a while.
    static void StopRefreshThread(PThread *& thread, std::atomic<int> & stopFlag, PSyncPoint & wakeUp);
    // Unregisters the handler's target (host with its port when that is not
    // the default) and marks it no longer registered.
    bool UnregisterHandler(SIPInfo & handler, bool wait);
    // Ends the wait of a transmit when its handler can no longer answer.
    void OnHandlerTransactionEnded(SIPTransaction & transaction);

    void AddTransaction(SIPTransaction & transaction);
    void RemoveTransaction(SIPTransaction & transaction);

  private:
    ServiceClock & clock;
    std::atomic<int> running;
    std::atomic<bool> shutDownStarted;

    PTimer natBindingTimer;
    PThread * natBindingThread;
    PSyncPoint natBindingWakeUp;
    std::atomic<int> natBindingStop;
    PTimer registrationTimer;
    PThread * registrationThread;
    PSyncPoint registrationWakeUp;
    std::atomic<int> registrationStop;
    PSyncPoint bindingRefreshRequest;

    mutable PCriticalSection proxyMutex;
    SIPURL proxy;
    PString proxyUserName;
    PString proxyPassword;
    PString userAgent;
    std::atomic<unsigned> lastCSeq;
    PTimeInterval retryTimeoutMin;
    PTimeInterval retryTimeoutMax;
    PTimeInterval nonInviteTimeout;
    PTimeInterval inviteTimeout;
    PTimeInterval pduCleanUpTimeout;
    PTimeInterval ackTimeout;
    std::atomic<unsigned> maxRetries;
    PTimeInterval registrarTimeToLive;
    PTimeInterval notifierTimeToLive;
    std::atomic<PInt64> natBindingTimeout;
    std::atomic<int> natBindingMethod;

    RegistrationList handlers;
    PSafeDictionary<PString, SIPTransaction> transactions;
    PSafeList<TelTransport> readThreadTransports;
    PSafeList<TelTransport> listenerTransports;

    // The transport each new read thread takes over from its starter.
    PCriticalSection threadStartMutex;
    std::map<PThread *, PSafePtr<TelTransport>> threadStarts;

    // The read threads not yet ended. A thread that closes its own transport
    // cannot be waited for through it: the shut-down waits for this count
    // instead. Each thread holds the count too, so that its last step never
    // reaches into an endpoint that is already gone.
    struct ReadThreadCount
    {
      std::mutex mutex;
      std::condition_variable ended;
      int running = 0;
    };
    std::shared_ptr<ReadThreadCount> readThreads;
};
