/*
 * Each endpoint registers itself with the call manager as it is built and keeps its live
 * connections in a dictionary keyed by call token. It also owns the listeners that accept incoming
 * signalling. An accepted transport goes through ListenerCallback to NewIncomingConnection, which
 * subclasses override; the base version ignores the transport and returns true. Nearly every
 * connection, media and user-input event is passed unchanged to the manager, and the transport
 * side's port and NAT queries are answered by the manager too. OnReleased removes a connection
 * from the dictionary, which is why ClearAllCalls walks a copy.
 */
#include "tel/endpoint.h"

#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/manager.h"
#include "tel/transports/Transport.h"


// The user name, display name and security mode are copied from the manager once, here, so later
// changes in the manager do not reach an existing endpoint.
TelEndPoint::TelEndPoint(TelManager & callManager, const char * prefix, unsigned attributes)
  : manager(callManager),
    prefixName(prefix),
    attributeBits(attributes),
    defaultSignalPort(0),
    defaultLocalPartyName(callManager.GetDefaultUserName()),
    defaultDisplayName(callManager.GetDefaultDisplayName()),
    initialBandwidth(100000),
    defaultSendUserInputMode(TelConnection::SendUserInputAsProtocolDefault),
    connectionsActive(97),
    defaultSecurityMode(callManager.GetDefaultSecurityMode())
{
  // Removing a connection from the dictionary must not delete it; AddConnection marks each
  // connection auto-delete instead.
  connectionsActive.SetDeleteObjects(false);
  // The manager learns of the endpoint before the empty-name fallback below is applied.
  manager.AttachEndPoint(this);

  // An empty default user name from the manager is replaced by the process name joined with
  // "User".
  if (defaultLocalPartyName.IsEmpty())
    defaultLocalPartyName = PProcess::Current().GetName().ConcatWithSpace("User");

  PTRACE(3, "TelEP\tCreated endpoint: " << prefixName);
}

TelEndPoint::~TelEndPoint()
{
  PTRACE(3, "TelEP\t" << prefixName << " endpoint destroyed.");
  // Listeners call back into the endpoint through ListenerCallback, so each is closed and waited
  // on while the endpoint is still whole.
  for (PINDEX i = 0; i < listeners.GetSize(); ++i)
    listeners[i].CloseWait();
}

void TelEndPoint::PrintOn(std::ostream & strm) const
{
  strm << "EP<" << prefixName << '>';
}

void TelEndPoint::ShutDown()
{
}

PStringArray TelEndPoint::GetDefaultListeners() const
{
  PStringArray listenerAddresses;
  // A signal port of 0 leaves the list empty, meaning no default listener; port 5000 gives the
  // single entry "tcp$*:5000".
  if (defaultSignalPort != 0)
    listenerAddresses[0] = GetDefaultTransport() + PString(PString::Printf, "*:%u", defaultSignalPort);
  return listenerAddresses;
}

void TelEndPoint::ListenerCallback(TelListener &, int parameter)
{
  // The integer from the listener is a handle that TakeAcceptedTransport turns back into the
  // transport; null means there is nothing to take.
  TelTransport * transport = TelListener::TakeAcceptedTransport(parameter);
  if (transport == nullptr)
    return;
  // The reference keeps the transport alive while it is marked auto-delete and handed to the
  // subclass.
  PSafePtr<TelTransport> reference(transport, ModeReference);
  transport->SetAutoDelete();
  NewIncomingConnection(transport);
}

bool TelEndPoint::NewIncomingConnection(TelTransport *)
{
  return true;
}

void TelEndPoint::OnNewConnection(TelCall & call, TelConnection & connection)
{
  manager.OnNewConnection(call, connection);
}

bool TelEndPoint::OnSetUpConnection(TelConnection & connection)
{
  PTRACE(3, "TelEP\tOnSetUpConnection " << connection);
  return true;
}

bool TelEndPoint::OnIncomingConnection(TelConnection & connection)
{
  return manager.OnIncomingConnection(connection);
}

bool TelEndPoint::OnAlerting(TelConnection & connection)
{
  return manager.OnAlerting(connection);
}

TelConnection::AnswerCallResponse TelEndPoint::OnAnswerCall(TelConnection & connection, const PString & caller)
{
  return manager.OnAnswerCall(connection, caller);
}

bool TelEndPoint::OnConnected(TelConnection & connection)
{
  return manager.OnConnected(connection);
}

bool TelEndPoint::OnEstablished(TelConnection & connection)
{
  return manager.OnEstablished(connection);
}

void TelEndPoint::OnReleased(TelConnection & connection)
{
  PTRACE(4, "TelEP\tOnReleased " << connection);
  // The connection is removed first, so HasConnection and GetConnectionWithLock no longer find it
  // while the manager handles the release.
  connectionsActive.RemoveAt(connection.GetToken());
  manager.OnReleased(connection);
}

void TelEndPoint::OnHold(TelConnection & connection)
{
  PTRACE(4, "TelEP\tOnHold " << connection);
  manager.OnHold(connection);
}

bool TelEndPoint::OnForwarded(TelConnection & connection, const PString & forwardParty)
{
  PTRACE(4, "TelEP\tOnForwarded " << connection);
  return manager.OnForwarded(connection, forwardParty);
}

bool TelEndPoint::ClearCall(const PString & token, TelConnection::CallEndReason reason, bool wait)
{
  return manager.ClearCall(token, reason, wait);
}

void TelEndPoint::ClearAllCalls(TelConnection::CallEndReason reason, bool wait)
{
  // A copy taken at once: connections leave the dictionary as they release.
  PSafeDictionary<PString, TelConnection> copy;
  // The copy only borrows the entries and must not delete them when it goes out of scope.
  copy.SetDeleteObjects(false);
  copy.CopyFrom(connectionsActive);
  for (PINDEX i = 0; i < copy.GetSize(); ++i) {
    // Only a reference is taken, not a lock, so a connection that another thread holds locked can
    // still be told to clear; the result is null for an entry no longer usable.
    PSafePtr<TelConnection> connection = copy.GetAt(i, ModeReference);
    if (connection != nullptr)
      connection->ClearCall(reason, wait);
  }
}

bool TelEndPoint::HasConnection(const PString & token)
{
  return connectionsActive.Contains(token);
}

void TelEndPoint::AdjustMediaFormats(const TelConnection & connection, TelMediaFormatList & formats) const
{
  manager.AdjustMediaFormats(connection, formats);
}

bool TelEndPoint::OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream)
{
  return manager.OnOpenMediaStream(connection, stream);
}

void TelEndPoint::OnClosedMediaStream(const TelMediaStream & stream)
{
  manager.OnClosedMediaStream(stream);
}

void TelEndPoint::OnUserInputString(TelConnection & connection, const PString & value)
{
  manager.OnUserInputString(connection, value);
}

void TelEndPoint::OnUserInputTone(TelConnection & connection, char tone, int duration)
{
  manager.OnUserInputTone(connection, tone, duration);
}

void TelEndPoint::OnAudioSignalDetected(TelConnection & connection)
{
  manager.OnAudioSignalDetected(connection);
}

PString TelEndPoint::GetDefaultTransport() const
{
  return "tcp$";
}

void TelEndPoint::OnCallHook(TelCall & call, int value)
{
  // This goes to the call's own manager rather than to this endpoint's manager member.
  call.GetManager().OnCallHook(call, value);
}

void TelEndPoint::SetDefaultSecurityMode(const PString & mode)
{
  // Unlike the other string defaults, the security mode is written and read under a lock.
  PScopedLock lock(securityModeMutex);
  defaultSecurityMode = mode;
}

PString TelEndPoint::GetDefaultSecurityMode() const
{
  PScopedLock lock(securityModeMutex);
  return defaultSecurityMode;
}

WORD TelEndPoint::GetTCPPortBase() const
{
  return manager.GetTCPPortBase();
}

WORD TelEndPoint::GetTCPPortMax() const
{
  return manager.GetTCPPortMax();
}

WORD TelEndPoint::GetNextTCPPort()
{
  return manager.GetNextTCPPort();
}

WORD TelEndPoint::GetUDPPortBase() const
{
  return manager.GetUDPPortBase();
}

WORD TelEndPoint::GetUDPPortMax() const
{
  return manager.GetUDPPortMax();
}

WORD TelEndPoint::GetNextUDPPort()
{
  return manager.GetNextUDPPort();
}

PSafePtr<PNatMethod> TelEndPoint::GetNatMethod(const PIPSocket::Address & remoteAddress) const
{
  return manager.GetNatMethod(remoteAddress);
}

bool TelEndPoint::StartListeners(const PStringArray & interfaces)
{
  PStringArray addresses = interfaces;
  // With no interfaces given, the default listeners are used; if there are none either, nothing
  // starts and the result is false.
  if (addresses.IsEmpty()) {
    addresses = GetDefaultListeners();
    if (addresses.IsEmpty())
      return false;
  }

  bool started = false;
  for (PINDEX i = 0; i < addresses.GetSize(); ++i) {
    // Each address is passed with the default signal port and default transport, and one failure
    // does not stop the remaining entries.
    if (StartListener(TelTransportAddress(addresses[i], defaultSignalPort, GetDefaultTransport())))
      started = true;
  }
  return started;
}

bool TelEndPoint::StartListener(const TelTransportAddress & address)
{
  TelTransportAddress listenAddress = address;
  // An empty address falls back to the first default listener only.
  if (listenAddress.IsEmpty()) {
    const PStringArray defaults = GetDefaultListeners();
    if (defaults.IsEmpty())
      return false;
    listenAddress = TelTransportAddress(defaults[0], defaultSignalPort);
  }

  // A null result means the address could not produce a listener, and that is traced at level 1.
  TelListener * listener = listenAddress.CreateListener(*this, TelTransportAddress::BindInterfaceAndPort);
  if (listener == nullptr) {
    PTRACE(1, "TelEP\tCould not create listener: " << listenAddress);
    return false;
  }
  if (!StartListener(listener)) {
    PTRACE(1, "TelEP\tCould not start listener: " << listenAddress);
    return false;
  }
  return true;
}

bool TelEndPoint::StartListener(TelListener * listener)
{
  if (listener == nullptr)
    return false;
  // Each accepted transport gets its own thread, which calls ListenerCallback.
  if (!listener->Open(PCREATE_NOTIFIER(ListenerCallback), TelListener::ThreadPerTransport)) {
    delete listener;
    return false;
  }
  // Once in the list, the listener stays until the destructor closes it.
  listeners.Append(listener);
  return true;
}

PSafePtr<TelConnection> TelEndPoint::GetConnectionWithLock(const PString & token, PSafeLockMode mode) const
{
  return connectionsActive.FindWithLock(token, mode);
}

void TelEndPoint::AddConnection(TelConnection & connection)
{
  // The connection is marked auto-delete before it is entered; an entry already under the same
  // token is replaced.
  connection.SetAutoDelete();
  connectionsActive.SetAt(connection.GetToken(), &connection);
}
