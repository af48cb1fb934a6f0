// The endpoint's record of one relationship with a party that is not a
// call: a registration, a message-waiting subscription, a message or a ping.
// It keeps the target, its transport, the credentials, the Call-ID its
// requests share, its transactions, whether it is registered and until when,
// and a result a caller can wait for. Each kind decides the request it sends
// and what success and failure mean.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/ptime.h"
#include "tel/sip/pdu/SIPAuthentication.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/sip/pdu/SIPURL.h"
#include "tel/transports/Transport.h"

class SIPEndPoint;
class TelTransport;

class SIPInfo : public PSafeObject
{
  PCLASSINFO(SIPInfo, PSafeObject)

  public:
    SIPInfo(SIPEndPoint & endpoint, const PString & target);
    // Releases the transport and empties the transaction list.
    ~SIPInfo() override;

    // A transport towards the address: the present one while it is open and
    // still wanted, else a new one from the endpoint. False (after OnFailed
    // with 409 or 502) when the handler is being removed or none can be made.
    virtual bool CreateTransport(const TelTransportAddress & address);
    // Closes and drops the transport; true when there was one.
    bool ReleaseTransport();
    virtual PSafePtr<TelTransport> GetTransport();
    virtual SIPAuthentication & GetAuthentication() { return authentication; }
    virtual const TelTransportAddress & GetTargetAddress() const { return targetAddress; }
    virtual const SIPURL & GetTargetURL() const { return targetURL; }

    virtual void AppendTransaction(SIPTransaction * transaction) { transactions.Append(transaction); }
    virtual void RemoveAllTransactions() { transactions.RemoveAll(); }
    // Ends (as Terminated_Success) and drops every transaction written from
    // another interface; true when one was dropped.
    bool TerminateOtherTransactions(const TelTransportAddress & interfaceAddress);

    virtual bool IsRegistered() const { return registered; }
    // Registered now: the registration time becomes the current time.
    virtual void SetRegistered(bool flag);
    virtual void SetExpire(int seconds) { expire = seconds; }
    virtual int GetExpire() const { return expire; }
    virtual PString GetCallID() const { return callID; }
    // Registered: 9/10 of the expiry passed since the registration; else
    // the whole expiry.
    virtual bool HasExpired() const;

    virtual void SetAuthUser(const PString & user) { authUser = user; }
    virtual void SetPassword(const PString & text) { password = text; }
    virtual void SetAuthRealm(const PString & realm) { authRealm = realm; }
    const PString & GetAuthRealm() const { return authRealm; }
    virtual void SetBody(const PString & text) { body = text; }

    // The kind's request on the transport, ready to start.
    virtual SIPTransaction * CreateTransaction(TelTransport & transport) = 0;
    virtual SIP_PDU::Methods GetMethod() const = 0;
    virtual void OnSuccess() = 0;
    virtual void OnFailed(int reason) = 0;

    // Waits for the next result; true for success.
    virtual bool WaitForResult();
    // Forgets a result nobody waited for.
    virtual void ResetResult() { result.Reset(); }
    // Releases a waiter with failure when no answer can come any more: the
    // last pending request ended without one, or the handler was dropped.
    void AbandonWait() { SignalResult(false); }
    // A request of the handler that has not ended.
    bool HasPendingTransactions() const;
    // A request of the handler is out and not answered yet.
    bool IsAwaitingAnswer() const;

    int GetAuthenticationAttempts() const { return authenticationAttempts; }
    void SetAuthenticationAttempts(int attempts) { authenticationAttempts = attempts; }

  protected:
    // Success or failure, released to one waiter.
    void SignalResult(bool succeeded);

    SIPEndPoint & endpoint;
    SIPAuthentication authentication;
    PSafePtr<TelTransport> transport;
    TelTransportAddress targetAddress;
    SIPURL targetURL;
    PString callID;
    PSafeList<SIPTransaction> transactions;
    bool registered;
    int expire;
    PTime registrationTime;
    PString authRealm;
    PString authUser;
    PString password;
    PString body;
    PCriticalSection mutex;   // guards the transport
    int authenticationAttempts;
    bool success;
    PSyncPoint result;
};


class SIPRegisterInfo : public SIPInfo
{
  PCLASSINFO(SIPRegisterInfo, SIPInfo)

  public:
    // Expiry 0: the endpoint's registrar time-to-live.
    SIPRegisterInfo(SIPEndPoint & endpoint, const PString & target, const PString & authUser,
                    const PString & password, int expire);

    SIPTransaction * CreateTransaction(TelTransport & transport) override;
    SIP_PDU::Methods GetMethod() const override { return SIP_PDU::Method_REGISTER; }
    void OnSuccess() override;
    // Also releases the transport, so that the next attempt starts afresh.
    void OnFailed(int reason) override;
};


class SIPMWISubscribeInfo : public SIPInfo
{
  PCLASSINFO(SIPMWISubscribeInfo, SIPInfo)

  public:
    // Expiry 0: the endpoint's notifier time-to-live.
    SIPMWISubscribeInfo(SIPEndPoint & endpoint, const PString & target, int expire);

    SIPTransaction * CreateTransaction(TelTransport & transport) override;
    SIP_PDU::Methods GetMethod() const override { return SIP_PDU::Method_SUBSCRIBE; }
    void OnSuccess() override;
    void OnFailed(int reason) override;
};


// Registered from its construction, for the time a message takes.
class SIPMessageInfo : public SIPInfo
{
  PCLASSINFO(SIPMessageInfo, SIPInfo)

  public:
    SIPMessageInfo(SIPEndPoint & endpoint, const PString & target, const PString & text);

    SIPTransaction * CreateTransaction(TelTransport & transport) override;
    SIP_PDU::Methods GetMethod() const override { return SIP_PDU::Method_MESSAGE; }
    void OnSuccess() override { SignalResult(true); }
    void OnFailed(int reason) override;
};


// Never registered, so never refreshed.
class SIPPingInfo : public SIPInfo
{
  PCLASSINFO(SIPPingInfo, SIPInfo)

  public:
    // Expiry 0: the endpoint's notifier time-to-live.
    SIPPingInfo(SIPEndPoint & endpoint, const PString & target, int expire);

    SIPTransaction * CreateTransaction(TelTransport & transport) override;
    SIP_PDU::Methods GetMethod() const override { return SIP_PDU::Method_PING; }
    void OnSuccess() override { SignalResult(true); }
    void OnFailed(int) override { SignalResult(false); }
};
