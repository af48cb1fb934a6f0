// The base of every protocol endpoint: it belongs to the call manager, is
// found by its prefix, makes the connections of its protocol and keeps them
// by call token, owns the listeners for incoming signalling, and passes every
// connection event on to the manager. Transports and listeners ask it, as
// their transport manager, for ports and the NAT method.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/string/strlists.h"
#include "tel/connection.h"
#include "tel/transports/Listener.h"
#include "tel/transports/TransportManager.h"

#include <atomic>

class TelCall;
class TelManager;

class TelEndPoint : public PSafeObject, public TelTransportManager
{
  PCLASSINFO(TelEndPoint, PSafeObject)

  public:
    TelEndPoint(TelManager & manager, const char * prefix, unsigned attributes);
    ~TelEndPoint() override;

    // "EP<prefix>".
    void PrintOn(std::ostream & strm) const override;

    virtual void ShutDown();
    virtual PStringArray GetDefaultListeners() const;
    PDECLARE_NOTIFIER(TelListener, TelEndPoint, ListenerCallback);
    virtual bool NewIncomingConnection(TelTransport * transport);
    virtual bool MakeConnection(TelCall & call, const PString & remoteParty, void * userData = nullptr) = 0;
    // A connection the endpoint has just made for the call.
    virtual void OnNewConnection(TelCall & call, TelConnection & connection);
    virtual bool OnSetUpConnection(TelConnection & connection);
    virtual bool OnIncomingConnection(TelConnection & connection);
    virtual bool OnAlerting(TelConnection & connection);
    virtual TelConnection::AnswerCallResponse OnAnswerCall(TelConnection & connection, const PString & caller);
    virtual bool OnConnected(TelConnection & connection);
    virtual bool OnEstablished(TelConnection & connection);
    virtual void OnReleased(TelConnection & connection);
    virtual bool OnForwarded(TelConnection & connection, const PString & forwardParty);
    virtual bool ClearCall(const PString & token, TelConnection::CallEndReason reason, bool wait = false);
    virtual void ClearAllCalls(TelConnection::CallEndReason reason = TelConnection::EndedByLocalUser,
                               bool wait = true);
    virtual bool HasConnection(const PString & token);
    virtual TelMediaFormatList GetMediaFormats() const = 0;
    virtual void AdjustMediaFormats(const TelConnection & connection, TelMediaFormatList & formats) const;
    virtual bool OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream);
    virtual void OnClosedMediaStream(const TelMediaStream & stream);
    virtual void OnUserInputString(TelConnection & connection, const PString & value);
    virtual void OnUserInputTone(TelConnection & connection, char tone, int duration);
    virtual void OnAudioSignalDetected(TelConnection & connection);
    virtual PString GetDefaultTransport() const;
    virtual void OnCallHook(TelCall & call, int value);
    virtual void SetDefaultSecurityMode(const PString & mode);
    virtual PString GetDefaultSecurityMode() const;

    // The transport-manager side: ports and NAT from the call manager.
    WORD GetDefaultPort() const override { return defaultSignalPort; }
    WORD GetTCPPortBase() const override;
    WORD GetTCPPortMax() const override;
    WORD GetNextTCPPort() override;
    WORD GetUDPPortBase() const override;
    WORD GetUDPPortMax() const override;
    WORD GetNextUDPPort() override;
    PSafePtr<PNatMethod> GetNatMethod(const PIPSocket::Address & remoteAddress) const override;

    // True when at least one listener started; every entry is tried.
    bool StartListeners(const PStringArray & interfaces);
    bool StartListener(const TelTransportAddress & address);
    // Takes the listener: kept when it opened, deleted otherwise.
    bool StartListener(TelListener * listener);

    void OnHold(TelConnection & connection);

    // The connection of the token, locked in the mode; null when none.
    PSafePtr<TelConnection> GetConnectionWithLock(const PString & token, PSafeLockMode mode = ModeReadWrite) const;
    PINDEX GetConnectionCount() const { return connectionsActive.GetSize(); }

    TelManager & GetManager() const { return manager; }
    const PCaselessString & GetPrefixName() const { return prefixName; }
    unsigned GetAttributes() const { return attributeBits; }
    WORD GetDefaultSignalPort() const { return defaultSignalPort; }
    void SetDefaultSignalPort(WORD port) { defaultSignalPort = port; }
    const PString & GetDefaultLocalPartyName() const { return defaultLocalPartyName; }
    void SetDefaultLocalPartyName(const PString & name) { defaultLocalPartyName = name; }
    const PString & GetDefaultDisplayName() const { return defaultDisplayName; }
    void SetDefaultDisplayName(const PString & name) { defaultDisplayName = name; }
    unsigned GetInitialBandwidth() const { return initialBandwidth; }
    void SetInitialBandwidth(unsigned bandwidth) { initialBandwidth = bandwidth; }
    TelConnection::SendUserInputModes GetSendUserInputMode() const { return defaultSendUserInputMode; }
    void SetSendUserInputMode(TelConnection::SendUserInputModes mode) { defaultSendUserInputMode = mode; }

  protected:
    // Enters the connection under its token (subclasses, as they make one).
    void AddConnection(TelConnection & connection);

    TelManager & manager;
    PCaselessString prefixName;
    unsigned attributeBits;
    WORD defaultSignalPort;
    PString defaultLocalPartyName;
    PString defaultDisplayName;
    unsigned initialBandwidth;
    std::atomic<TelConnection::SendUserInputModes> defaultSendUserInputMode;
    PList<TelListener> listeners;
    PSafeDictionary<PString, TelConnection> connectionsActive;
    PString defaultSecurityMode;
    mutable PCriticalSection securityModeMutex;
};
