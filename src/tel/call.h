// A call: the connections of its legs under one token. It passes each
// connection's events to the other legs, chooses the media formats all legs
// can handle, opens the source streams and patches each to the other legs'
// sinks, and ends once its last connection has been released.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/ptime.h"
#include "tel/connection.h"

#include <atomic>

class TelManager;

class TelCall : public PSafeObject
{
  PCLASSINFO(TelCall, PSafeObject)

  public:
    explicit TelCall(TelManager & manager);
    ~TelCall() override;

    // "Call[token]".
    void PrintOn(std::ostream & strm) const override;

    virtual void OnEstablishedCall();
    virtual void OnCleared();
    virtual bool OnSetUp(TelConnection & connection);
    virtual bool OnAlerting(TelConnection & connection);
    virtual TelConnection::AnswerCallResponse OnAnswerCall(TelConnection & connection, const PString & caller);
    virtual void OnAppHook(int value);
    virtual bool OnConnected(TelConnection & connection);
    virtual bool OnEstablished(TelConnection & connection);
    virtual void OnReleased(TelConnection & connection);
    virtual bool OpenSourceMediaStreams(TelConnection & connection, const TelMediaFormatList & mediaFormats,
                                        unsigned sessionID);
    virtual bool PatchMediaStreams(TelConnection & connection, TelMediaStream & source);
    virtual void CloseMediaStreams();
    virtual void RemoveMediaStreams();
    virtual bool CanDoMediaBypass(const TelConnection & connection, unsigned sessionID) const;
    virtual bool OnMediaFailed(TelConnection & connection);
    virtual void OnUserInputString(TelConnection & connection, const PString & value);
    virtual void OnUserInputTone(TelConnection & connection, char tone, int duration);

    // Releases every connection with the reason (the first reason given to
    // the call sticks); with wait, returns once the call has ended.
    void Clear(TelConnection::CallEndReason reason = TelConnection::EndedByLocalUser, bool wait = false);
    void SetCallEndReason(TelConnection::CallEndReason reason);

    void AddConnection(TelConnection & connection);
    void RemoveConnection(TelConnection & connection);
    PSafePtr<TelConnection> GetConnection(PINDEX index, PSafeLockMode mode = ModeReadWrite) const;
    PSafePtr<TelConnection> GetOtherPartyConnection(const TelConnection & connection) const;
    PINDEX GetConnectionCount() const { return connections.GetSize(); }

    TelMediaFormatList GetMediaFormats(const TelConnection & connection, bool includeSelf) const;

    TelManager & GetManager() const { return manager; }
    const PString & GetToken() const { return callToken; }
    PString GetPartyA() const;
    PString GetPartyB() const;
    void SetPartyB(const PString & party);
    const PTime & GetStartTime() const { return startTime; }
    bool IsEstablished() const;
    TelConnection::CallEndReason GetCallEndReason() const;
    int GetAppValue() const { return appValue; }
    void SetAppValue(int value) { appValue = value; }
    PString GetAppText() const;
    void SetAppText(const PString & text);
    // The protocol's status code and text of the last failure response.
    void SetFailureStatus(int code, const PString & text);
    int GetFailureStatusCode() const;
    PString GetFailureStatusText() const;

  protected:
    // A copy of the connection list, each with a reference.
    void CopyConnections(PSafeList<TelConnection> & copy) const;

    TelManager & manager;
    PString callToken;
    PString partyA;
    PString partyB;
    PTime startTime;
    bool isEstablished;
    TelConnection::CallEndReason callEndReason;
    std::atomic<int> appValue;
    PString appText;
    int failureStatusCode;
    PString failureStatusText;
    // The party names, end reason, established flag, application text and
    // failure status:
    // stores and reads alike hold it, since stores happen while other
    // threads read them.
    mutable PCriticalSection fieldsMutex;
    PSafeList<TelConnection> connections;
    // Makes taking a released connection out and seeing whether it was the
    // last one a single step, so that the call is cleared exactly once.
    PCriticalSection releaseMutex;
    bool cleared;
    PSyncPoint endCallSyncPoint;
};
