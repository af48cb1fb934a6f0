// One request the phone sends, followed to its end: sent, retransmitted
// with back-off until a response arrives, matched with its responses,
// cancelled on demand, held completed for a while to absorb retransmitted
// finals, and ended in one of the terminated states. Events go to the
// transaction's connection, or to the endpoint when it has none.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/thread/timer.h"
#include "tel/transports/Transport.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include <atomic>

class SIPConnection;
class SIPEndPoint;
class TelTransport;

class SIPTransaction : public SIP_PDU
{
  PCLASSINFO(SIPTransaction, SIP_PDU)

  public:
    enum States
    {
      NotStarted,
      Trying,
      Proceeding,
      Cancelling,
      Completed,
      Terminated_Success,
      Terminated_Timeout,
      Terminated_RetriesExceeded,
      Terminated_TransportError,
      Terminated_Cancelled,
      NumStates
    };

    // A request of the connection's dialog.
    SIPTransaction(SIPConnection & connection, TelTransport & transport, Methods method);
    // An empty request of the endpoint that the request kind fills.
    SIPTransaction(SIPEndPoint & endpoint, TelTransport & transport);
    ~SIPTransaction() override;

    // Sends the request; true when it was written. Holders keep a safe
    // pointer on the transaction while calling in: termination drops the
    // transaction's references on itself.
    bool Start();
    // Starts the transaction if needed and blocks until it completes.
    void Wait();
    // Sends a CANCEL while Trying or Proceeding; false otherwise.
    bool Cancel();

    // True when the response was taken by this transaction.
    virtual bool OnReceivedResponse(SIP_PDU & response);
    // Called with each final response taken.
    virtual bool OnCompleted(SIP_PDU & response);
    virtual void SetTerminated(States newState);
    // Ends the transaction as cancelled without reporting to anyone: its
    // endpoint is shutting down and must not be reached by the timers any
    // more. Nothing is sent.
    void Abort();

    States GetState() const { return state; }
    bool IsTerminated() const { return state >= Terminated_Success; }
    // Sent and not answered yet, or its final answer still being handled
    // (a challenge answered by a new request, say).
    bool IsAwaitingAnswer() const { return state == Trying || state == Proceeding || handlingFinalAnswer; }
    TelTransport & GetTransport() const { return transport; }
    SIPEndPoint & GetEndPoint() const { return endpoint; }
    SIPConnection * GetConnection() const;
    static const char * GetStateName(int state);

    // The minimum doubled per retry and capped at the maximum, for any retry
    // count and without overflow.
    static PTimeInterval RetryInterval(const PTimeInterval & minimum, const PTimeInterval & maximum,
                                       unsigned retry);

  protected:
    PDECLARE_NOTIFIER(PTimer, SIPTransaction, OnRetry);
    PDECLARE_NOTIFIER(PTimer, SIPTransaction, OnCompletionTimeout);

    // Stops both timers and enters the terminated state, releasing a waiter;
    // false when the transaction had ended already.
    bool EnterTerminated(States newState);
    // Drops the transaction's references on itself, once.
    void ReleaseSelf();

    void HandleRetryTimer();
    void HandleCompletionTimer();
    bool ResendRequest();
    bool SendCANCEL();
    // The interface address the request is written from when it has none.
    void SetDefaultInterfaceAddress();

    // Queues the member on the job pool under a reference on the transaction.
    void QueueJob(void (SIPTransaction::*function)(), const char * name);

    PTimer retryTimer;
    PTimer completionTimer;
    SIPEndPoint & endpoint;
    TelTransport & transport;
    // A transport that deletes itself with its last reference (one the
    // endpoint made) lives at least as long as the transaction.
    PSafePtr<TelTransport> transportHold;
    // Holds the connection: a transaction that ends after its call (a BYE
    // waiting out its retransmissions) still reports to a live connection.
    PSafePtr<SIPConnection> connection;
    std::atomic<States> state;
    std::atomic<bool> handlingFinalAnswer;
    unsigned retry;
    PSyncPoint completed;
    PCriticalSection mutex;
    bool released;
};
