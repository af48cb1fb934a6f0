// The SIP endpoint: what the SIP messages need of it so far (default
// signalling port, contact URLs, outbound proxy, user-agent text and the
// shared CSeq sequence). Transports, threads and dispatch join it later.
#pragma once

#include "pbaseex/utils/serviceclock.h"
#include "tel/sip/pdu/SIPURL.h"
#include "tel/transports/TransportManager.h"

#include <atomic>

class SIP_PDU;
class SIPTransaction;
class TelTransport;

class SIPEndPoint : public PObject, public TelTransportManager
{
  PCLASSINFO(SIPEndPoint, PObject)

  public:
    enum { DefaultSignalPort = 5060 };

    // The clock runs the transactions' timers and must outlive them.
    explicit SIPEndPoint(ServiceClock & clock = ServiceClock::System());
    ~SIPEndPoint() override;

    ServiceClock & GetServiceClock() const { return clock; }

    WORD GetDefaultPort() const override { return DefaultSignalPort; }
    WORD GetDefaultSignalPort() const { return GetDefaultPort(); }

    // The contact URL for the user on that transport: its interface address
    // (useInterface) or its current local address, with the port of that
    // address while the transport is read, else the default port.
    virtual SIPURL GetLocalURL(TelTransport & transport, bool useInterface, const PString & userName);

    // Empty host: no proxy. Else "sip:[user[:password]@]host".
    void SetProxy(const PString & hostName, const PString & userName, const PString & password);
    const SIPURL & GetProxy() const { return proxy; }

    // The user name and display name of requests sent for nobody registered.
    PString GetDefaultLocalPartyName() const { return defaultLocalPartyName; }
    void SetDefaultLocalPartyName(const PString & name) { defaultLocalPartyName = name; }
    PString GetDefaultDisplayName() const { return defaultDisplayName; }
    void SetDefaultDisplayName(const PString & name) { defaultDisplayName = name; }

    // The default party on any interface at the default signalling port.
    SIPURL GetDefaultLocalURL() const;
    // The party the phone is known as towards the host: the registered one
    // once registrations are kept, else the default.
    virtual SIPURL GetRegisteredPartyName(const PString & host);

    // A new unique identifier "@" the transport's local IP (0.0.0.0 when it
    // has none); without a transport the host's own address when valid, else
    // the identifier alone.
    PString GenerateCallID(const TelTransport * transport = nullptr) const;

    PString GetUserAgent() const { return userAgent; }
    void SetUserAgent(const PString & text) { userAgent = text; }

    // The next number of the one CSeq sequence of the endpoint.
    unsigned GetNextCSeq() { return ++lastCSeq; }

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

    // A new transport towards the address, owned by the caller; null when
    // none can be made. With local set the address is the one to bind to.
    virtual TelTransport * CreateTransport(const TelTransportAddress & address, bool local = false);

    // Outcomes of registrations and messages.
    virtual void OnRegistered(const PString & host, const PString & userName, bool wasRegistering);
    virtual void OnRegistrationFailed(const PString & host, const PString & userName, int reason,
                                      bool wasRegistering);
    virtual void OnMessageFailed(const SIPURL & messageUrl, int reason);

    // Events of the transactions that belong to no connection.
    virtual void OnStartTransaction(SIPTransaction & transaction);
    virtual void OnReceivedResponse(SIPTransaction & transaction, SIP_PDU & response);
    virtual void OnTransactionCompleted(SIPTransaction & transaction);
    virtual void OnTransactionFailed(SIPTransaction & transaction);

  private:
    ServiceClock & clock;
    SIPURL proxy;
    PString defaultLocalPartyName;
    PString defaultDisplayName;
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
};
