// The phone engine: the call manager as the rest of the application sees
// it. One request thread carries out every request message (call control,
// registration, initialisation, shut-down) in posting order; call-stack
// events arrive on the stack's threads. The engine keeps the application's
// view of the call (one call state, one current call), registers the
// account with fall-over between registrars, and reports every change to the
// main window as a GUI message.
#pragma once

#include "phone/RingTonePlayer.h"

#include "pbaseex/MsgQueue/msgqueue.h"
#include "pbaseex/MsgQueue/msgqueueprocessor.h"
#include "pbaseex/utils/serviceclock.h"

#include "pbase/core/file.h"
#include "tel/manager.h"
#include "tel/pcss/PCSSConnection.h"

#include <atomic>

class MyPCSSEndPoint;
class MySipEndPoint;

// Answers to its class information as the call manager does.
class MyTelManager : public TelManager
{
  public:
    enum CallState
    {
      CallIdle = 0,
      CallIncoming = 1,
      CallAnswering = 2,
      CallProceeding = 3,       // never set by the engine
      CallOutgoing = 4,
      CallRinging = 5,
      CallConnected = 6,
      CallDisconnecting = 7,
      CallDisconnected = 8
    };

    enum RegistrationState
    {
      NotRegistered = 0,
      Registering = 1,
      Unregistering = 2,
      Registered = 3
    };

    // The end reason of a state change that has none yet.
    static constexpr TelConnection::CallEndReason NoEndReason = TelConnection::CallEndReason(26);
    static constexpr PINDEX MaxWaitingRequests = 100;
    // Re-registration period after the registrar rejected the account.
    static constexpr int RejectedReregisterPeriod = 900;

    // The sink takes over every message handed to it (a PMsgQueueToMFC
    // posting to the main window). The clock runs the engine's timers and
    // the SIP endpoint's. Starts the request thread.
    explicit MyTelManager(PMsgQueueBase & guiSink, ServiceClock & clock = ServiceClock::System());
    // Stops the request thread (5 s at most) and clears the calls.
    ~MyTelManager() override;

    MyTelManager(const MyTelManager &) = delete;
    MyTelManager & operator=(const MyTelManager &) = delete;

    // Requests: takes the message over (deleted unprocessed when the queue
    // holds MaxWaitingRequests already).
    void PostRequest(PMessage * request) { requestProcessor->PostMsg(request); }
    PMsgQueueProcessor & GetRequestProcessor() { return *requestProcessor; }
    // Takes the message over.
    void PostToGui(PMessage * message) { guiSink.SendMsg(message); }

    PSafePtr<MySipEndPoint> GetSipEndPoint() const;
    PSafePtr<MyPCSSEndPoint> GetPCSSEndPoint() const;

    // Call control (request thread) ------------------------------------------

    // True when the call was started or deferred until a registration.
    bool MakeCall(const PString & number);
    // Empty token: the current call. True when a call was cleared.
    bool HangupCall(PString token);
    void AnswerCall(bool answer, PString token);
    void SendUserInput(char tone);
    // Both may be read on any thread; the token is not consulted.
    bool IsIdle(const PString & token = PString()) const;
    bool IsInCall(const PString & token = PString()) const;
    void SetCallState(int state, PString token, TelConnection::CallEndReason reason);

    int GetCallState() const { return callState; }
    PTime GetCallStartTime() const;
    PTime GetCallEndTime() const;
    // A copy, taken under its own lock.
    PString GetCurrentCallToken() const;

    // Event hooks (call-stack threads) ---------------------------------------

    virtual bool OnShowIncoming(const TelPCSSConnection & connection);
    virtual bool OnShowOutgoing(const TelPCSSConnection & connection);
    void OnEstablishedCall(TelCall & call) override;
    void OnClearedCall(TelCall & call) override;
    using TelManager::CreateCall;
    TelCall * CreateCall(void * userData) override;
    bool OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream) override;
    void OnUserInputString(TelConnection & connection, const PString & value) override;
    void OnAudioSignalDetected(TelConnection & connection) override;

    // Registration ------------------------------------------------------------

    void Register(const PString & registrars, const PString & userName, const PString & authName,
                  const PString & password, const PString & realm, unsigned port);
    void Unregister(const PString & registrar, const PString & userName, unsigned port);
    void Reregister();
    virtual void OnRegistered(const PString & host, const PString & userName, bool registering);
    virtual void OnRegistrationFailed(const PString & host, const PString & userName, int code, bool registering);
    void SetRegistrationState(int state, int code);
    int GetRegistrationState() const { return registrationState; }
    bool IsRegistered() const { return registered; }
    void StartReregisterTimer(int seconds);
    void StopReregisterTimer();
    int GetReregisterPeriod() const { return reregisterPeriod; }

    void StartDisconnectingTimer();
    void StopDisconnectingTimer();

    // Notifications (SIP threads) and devices ----------------------------------

    void PostBalance(double balance, const PString & currency);
    void PostRate(double rate);
    void PostCreditTime(int creditTime);
    bool SetSoundChannelPlayDevice(PString name);
    bool SetSoundChannelRecordDevice(PString name);
    // On the GUI thread, for a dial key pressed during a call.
    void PlayLocalDTMF(const PString & digits);

    // Initialisation (request thread) and settings ------------------------------

    bool Initialize();
    void Uninitialize();
    void SetCodecOrder();
    bool ApplyTraceSettings();
    // The open trace output's path; empty without one.
    PString GetTraceFilePath() const;

  protected:
    // Tells the user that no SIP port could be opened; a modal message box.
    virtual void ShowListenerError(const PString & text);

    PDECLARE_NOTIFIER(PTimer, MyTelManager, ReregisterTimerHandler);
    PDECLARE_NOTIFIER(PTimer, MyTelManager, DisconnectingTimerHandler);

  private:
    void SetCurrentCallToken(const PString & token);
    // The registrar entry with the account's port put in place of its own.
    PString HostWithAccountPort(const PString & entry) const;
    // Asks the SIP endpoint to register with the host; a refusal is handled
    // as a failure with 606.
    void RegisterWithHost(MySipEndPoint & sip, const PString & host);
    void ReleaseEndPoints();
    void StartSipListener(MySipEndPoint & sip);
    void ApplySipSettings(MySipEndPoint & sip);

    ServiceClock & clock;
    PTextFile * traceFile;
    mutable PCriticalSection callTimesLock;
    PTime callStartTime;
    PTime callEndTime;
    std::atomic<int> established;
    mutable PCriticalSection currentCallTokenLock;
    PString currentCallToken;
    PString pendingNumber;
    std::atomic<int> registrationState;
    std::atomic<bool> registered;
    PString registrarList;
    PString userName;
    PString authName;
    PString password;
    PString realm;
    unsigned registrationPort;
    PTimer reregisterTimer;
    std::atomic<int> reregisterPeriod;
    std::atomic<int> callState;
    PCriticalSection callStateLock;
    PMsgQueueBase & guiSink;
    PMsgQueueProcessor * requestProcessor;
    mutable PCriticalSection endpointsLock;   // a leaf lock: the two fields only
    PSafePtr<MySipEndPoint> sipEndPoint;
    PSafePtr<MyPCSSEndPoint> pcssEndPoint;
    mutable PCriticalSection registrationLock;
    std::atomic<bool> registeringFlag;
    std::atomic<bool> unregisteringFlag;
    PStringArray registrarHosts;
    PINDEX registrarIndex;
    PTimer disconnectingTimer;
    CRingTonePlayer ringBackPlayer;
    CRingTonePlayer tonePlayer;
};
