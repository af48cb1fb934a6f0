/*
 * Runs the SIP endpoint of a telephony manager. It reads PDUs on listener transports and on the
 * outbound transports it creates, keeps pending transactions by key, builds and replaces
 * connections, and supplies call IDs, local URLs and proxy settings. The constructor starts the
 * registration and NAT binding refresh threads with their timers, and takes a reference that
 * ShutDown drops. Each outbound transport gets a read thread, paired with it through threadStarts
 * and counted in readThreads. ShutDown runs once and stops, in this order: refreshers,
 * registrations, listeners, transports, read threads and pending transactions.
 */
#include "tel/sip/SIPEndPoint.h"

#include "pbase/core/guid.h"
#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/manager.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/pdu/SIPTransaction.h"
#include "tel/transports/Transport.h"
#include "tel/transports/ip/InternalIPTransport.h"

#include <chrono>

namespace {

// Stack size for the refresh threads and for the transport read threads.
constexpr PINDEX ThreadStackSize = 65536;
constexpr PINDEX TransportBufferSize = 65535;
constexpr long RegistrationTick = 5000;   // ms between registration refresh passes
constexpr int TransactionBuckets = 97;

// The IP address of the address text, when it has a valid one.
bool ValidIp(const TelTransportAddress & address, PIPSocket::Address & ip)
{
  // The port is read and then discarded; the result is false when the text does not parse or the
  // IP is not valid.
  WORD port = 0;
  return address.GetIpAndPort(ip, port) && ip.IsValid();
}

}  // namespace


// Each refresh thread is created before its timer runs continuously. The registration timer fires
// every 5000 ms and the NAT timer at the NAT binding timeout, which starts at 60000 ms.
SIPEndPoint::SIPEndPoint(TelManager & manager, ServiceClock & clock)
  : TelEndPoint(manager, "sip", 1)
  , clock(clock)
  , running(1)
  , shutDownStarted(false)
  , natBindingTimer(clock.GetTimerList(), 0)
  , natBindingThread(nullptr)
  , natBindingWakeUp(false, false)
  , natBindingStop(0)
  , registrationTimer(clock.GetTimerList(), 0)
  , registrationThread(nullptr)
  , registrationWakeUp(false, false)
  , registrationStop(0)
  , bindingRefreshRequest(false, false)
  , userAgent("OstrikSip")
  , lastCSeq(0)
  , retryTimeoutMin(500)
  , retryTimeoutMax(0, 4)
  , nonInviteTimeout(0, 16)
  , inviteTimeout(0, 32)
  , pduCleanUpTimeout(0, 5)
  , ackTimeout(0, 16)
  , maxRetries(5)
  , registrarTimeToLive(0, 0, 0, 1)
  , notifierTimeToLive(0, 0, 0, 1)
  , natBindingTimeout(60000)
  , natBindingMethod(NoNATBinding)
  , transactions(TransactionBuckets)
  , readThreads(std::make_shared<ReadThreadCount>())
{
  defaultSignalPort = DefaultSignalPort;
  // Listeners and transports are made from address texts by these.
  TelInternalIPTransport::RegisterWorkers();

  registrationTimer.SetNotifier(PCREATE_NOTIFIER(RegistrationRefreshTimer));
  registrationThread = PThread::Create(PCREATE_NOTIFIER(RegistrationRefresh), 0, PThread::NoAutoDeleteThread,
                                       PThread::NormalPriority, "RegistrationRefresh:%x", ThreadStackSize);
  registrationTimer.RunContinuous(PTimeInterval(RegistrationTick));

  natBindingTimer.SetNotifier(PCREATE_NOTIFIER(NATBindingRefreshTimer));
  natBindingThread = PThread::Create(PCREATE_NOTIFIER(NATBindingRefresh), 0, PThread::NoAutoDeleteThread,
                                     PThread::NormalPriority, "NATBindingRefresh:%x", ThreadStackSize);
  natBindingTimer.RunContinuous(GetNATBindingTimeout());

  AddReference();
  PTRACE(3, "SIP\tCreated endpoint.");
}

SIPEndPoint::~SIPEndPoint()
{
  ShutDown();
  PTRACE(3, "SIP\tDeleted endpoint.");
}

// Sets the stop flag, wakes the thread and waits up to PTimeInterval(0, 10). The thread is deleted
// only if it ended in that time. The pointer is cleared either way, so a second call does nothing.
void SIPEndPoint::StopRefreshThread(PThread *& thread, std::atomic<int> & stopFlag, PSyncPoint & wakeUp)
{
  if (thread == nullptr)
    return;
  stopFlag = 1;
  wakeUp.Signal();
  if (thread->WaitForTermination(PTimeInterval(0, 10)))
    delete thread;
  thread = nullptr;
}

void SIPEndPoint::ShutDown()
{
  // The exchange lets only the first caller through, so an explicit ShutDown followed by the
  // destructor does the work once.
  if (shutDownStarted.exchange(true))
    return;

  registrationTimer.Stop(true);
  StopRefreshThread(registrationThread, registrationStop, registrationWakeUp);
  natBindingTimer.Stop(true);
  StopRefreshThread(natBindingThread, natBindingStop, natBindingWakeUp);

  // Registrations end with an unregistration each, the rest just go. The
  // unregistrations need the listeners and the transports' read threads, so
  // these only stop afterwards.
  for (;;) {
    // Always takes the first handler until none is left. Only a REGISTER that is registered gets
    // unregistered; any other handler is removed.
    PSafePtr<SIPInfo> handler = handlers.GetAt(0, ModeReference);
    if (handler == nullptr)
      break;
    if (handler->GetMethod() == SIP_PDU::Method_REGISTER && handler->IsRegistered())
      UnregisterHandler(*handler, false);
    else
      handlers.Remove(handler);
  }

  // Clearing running ends the PDU loops once their current wait returns, and makes CreateTransport
  // and NewIncomingConnection refuse.
  running = 0;
  for (PINDEX i = 0; i < listeners.GetSize(); ++i)
    listeners[i].CloseWait();
  listeners.RemoveAll();
  RemoveReference();

  // Transports are copied out under the iterator lock and cleaned up afterwards, since read
  // threads remove their own transports from these lists as they end.
  for (PSafeList<TelTransport> * list : {&readThreadTransports, &listenerTransports}) {
    std::vector<PSafePtr<TelTransport>> copy;
    for (PSafeList<TelTransport>::LockedIterator it(*list); it != list->End(); ++it)
      copy.push_back(*it);
    for (const PSafePtr<TelTransport> & transport : copy)
      if (transport != nullptr)
        transport->CleanUpOnTermination();
  }

  // Transports whose read threads have not run yet: those threads find the
  // endpoint stopped and end at once. They are waited for here, so that none
  // of them reaches into the endpoint while it is being destroyed.
  std::vector<PSafePtr<TelTransport>> starting;
  {
    // Threads that CreateTransport made but that have not run yet still sit in threadStarts. Their
    // transports are copied under the mutex and cleaned up outside it.
    PScopedLock guard(threadStartMutex);
    for (const auto & start : threadStarts)
      starting.push_back(start.second);
  }
  for (const PSafePtr<TelTransport> & transport : starting)
    transport->CleanUpOnTermination();
  {
    // Waits up to 10 seconds for TransportThreadMain to bring the count to zero; on timeout it
    // only traces and goes on.
    std::unique_lock<std::mutex> lock(readThreads->mutex);
    if (!readThreads->ended.wait_for(lock, std::chrono::seconds(10), [this] { return readThreads->running == 0; }))
      PTRACE(1, "SIP\tRead threads did not end: " << readThreads->running);
  }

  // Requests still out (a REGISTER nobody answered, the unregistrations just
  // sent) would otherwise report to this endpoint from their timers after
  // it is gone: they end here, quietly.
  PSafeDictionary<PString, SIPTransaction> pending;
  // The copy does not own its entries, so dropping it deletes no transaction. Each one is aborted,
  // then the endpoint's dictionary is emptied.
  pending.SetDeleteObjects(false);
  pending.CopyFrom(transactions);
  for (PINDEX i = 0; i < pending.GetSize(); ++i) {
    PSafePtr<SIPTransaction> transaction = pending.GetAt(i, ModeReference);
    if (transaction != nullptr)
      transaction->Abort();
  }
  transactions.RemoveAll();
}

PTimeInterval SIPEndPoint::GetNATBindingTimeout() const
{
  return PTimeInterval(natBindingTimeout.load());
}

void SIPEndPoint::SetNATBindingTimeout(const PTimeInterval & t)
{
  natBindingTimeout = t.GetMilliSeconds();
  natBindingTimer.RunContinuous(t);
}

// Listeners -----------------------------------------------------------------

PStringArray SIPEndPoint::GetDefaultListeners() const
{
  // When the base endpoint names no listener, one UDP listener on "*" at the default signal port
  // is added; with port 5060 it reads "udp$*:5060".
  PStringArray list = TelEndPoint::GetDefaultListeners();
  if (list.IsEmpty())
    list[0] = psprintf("udp$*:%u", static_cast<unsigned>(GetDefaultSignalPort()));
  return list;
}

std::vector<TelTransportAddress> SIPEndPoint::GetListenerAddresses() const
{
  std::vector<TelTransportAddress> addresses;
  for (PINDEX i = 0; i < listeners.GetSize(); ++i)
    addresses.push_back(listeners[i].GetLocalAddress());
  return addresses;
}

// Runs for an accepted transport. It refuses null or a stopped endpoint with false. Otherwise it
// reads PDUs until WaitForPDU fails or running is cleared, then returns true. The self pointer
// keeps the endpoint referenced the whole time.
bool SIPEndPoint::NewIncomingConnection(TelTransport * accepted)
{
  if (accepted == nullptr)
    return false;
  PSafePtr<SIPEndPoint> self(this);
  PSafePtr<TelTransport> transport(accepted);
  TelTransport & channel = *accepted;

  if (channel.IsReliable())
    PTRACE(2, "SIP\tListening thread started.");
  else
    PTRACE(2, "SIP\tNew Incoming connection on transport: " << channel);

  if (running == 0) {
    PTRACE(2, "SIP\tSipEndpoint was closed already, terminating listening thread.");
    return false;
  }

  listenerTransports.Append(&channel);
  channel.SetBufferSize(TransportBufferSize);
  while (WaitForPDU(channel) && running != 0) {
  }
  listenerTransports.Remove(&channel);

  if (channel.IsReliable())
    PTRACE(2, "SIP\tListening thread finished.");
  else
    PTRACE(2, "SIP\tNew Incoming connection processing finished on transport: " << channel);
  return true;
}

// Transports ----------------------------------------------------------------

PSafePtr<TelTransport> SIPEndPoint::CreateTransport(const TelTransportAddress & remote, bool local)
{
  if (running == 0)
    return PSafePtr<TelTransport>();

  // An open transport of a registration to the same remote address is reused and marked shared,
  // instead of opening another.
  PSafePtr<SIPInfo> registrar = handlers.FindSIPInfoByAddress(remote, SIP_PDU::Method_REGISTER, true, false);
  if (registrar != nullptr) {
    PSafePtr<TelTransport> existing = registrar->GetTransport();
    if (existing != nullptr && existing->IsOpen()) {
      existing->SetShared(true);
      return existing;
    }
  }

  TelTransport * created = nullptr;
  // With local set, the transport is made from the remote address with BindInterfaceOnly.
  // Otherwise it binds to the first listener's IP and port, or to the any address and default port
  // when there is no listener.
  if (local) {
    created = remote.CreateTransport(*this, TelTransportAddress::BindInterfaceOnly);
    if (created == nullptr) {
      PTRACE(1, "SIP\tCould not create transport for " << remote);
      return PSafePtr<TelTransport>();
    }
  }
  else {
    PIPSocket::Address ip = PIPSocket::Address::GetAny();
    WORD port = GetDefaultSignalPort();
    const std::vector<TelTransportAddress> listening = GetListenerAddresses();
    if (!listening.empty())
      listening.front().GetIpAndPort(ip, port);
    if (!ip.IsValid()) {
      created = remote.CreateTransport(*this, TelTransportAddress::BindInterfaceAny);
      if (created == nullptr) {
        PTRACE(1, "SIP\tCould not create transport from " << remote);
        return PSafePtr<TelTransport>();
      }
    }
    else {
      const TelTransportAddress localAddress("udp$" + ip.AsString() + psprintf(":%u", static_cast<unsigned>(port)));
      created = localAddress.CreateTransport(*this, TelTransportAddress::BindInterfaceOnly);
      if (created == nullptr) {
        PTRACE(1, "SIP\tCould not create transport for " << localAddress);
        return PSafePtr<TelTransport>();
      }
    }
  }

  created->SetAutoDelete();
  PSafePtr<TelTransport> transport(created);
  PTRACE(4, "SIP\tCreated transport " << *transport);
  transport->SetBufferSize(TransportBufferSize);

  if (!transport->SetRemoteAddress(remote) || !transport->Connect()) {
    PTRACE(1, "SIP\tCould not connect to " << remote << " - " << transport->GetErrorText());
    transport->Close();
    return PSafePtr<TelTransport>();
  }

  transport->SetAcceptMode(2);
  // The thread is created with its last argument false and resumed only after the map entry, the
  // endpoint reference and the count are in place. So ReadTransport finds its transport, and the
  // count rises before it can fall.
  PThread * thread = PThread::Create(PCREATE_NOTIFIER(TransportThreadMain), 0, PThread::NoAutoDeleteThread,
                                     PThread::NormalPriority, "SIP Transport:%x", ThreadStackSize, false);
  {
    PScopedLock guard(threadStartMutex);
    threadStarts[thread] = transport;
  }
  // The endpoint stays while the thread starts; the thread drops this.
  AddReference();
  {
    std::lock_guard<std::mutex> lock(readThreads->mutex);
    ++readThreads->running;
  }
  transport->AttachThread(thread, true);
  thread->Resume();
  return transport;
}

// Holds its own copy of the shared counter, so the decrement and notify still have a target if the
// endpoint is gone when ReadTransport returns.
void SIPEndPoint::TransportThreadMain(PThread & thread, int)
{
  const std::shared_ptr<ReadThreadCount> count = readThreads;
  ReadTransport(thread);
  std::lock_guard<std::mutex> lock(count->mutex);
  --count->running;
  count->ended.notify_all();
}

void SIPEndPoint::ReadTransport(PThread & thread)
{
  PSafePtr<TelTransport> transport;
  {
    // Takes and erases this thread's entry under the mutex. Without an entry the thread ends at
    // once, after dropping the reference CreateTransport took.
    PScopedLock guard(threadStartMutex);
    const auto start = threadStarts.find(&thread);
    if (start != threadStarts.end()) {
      transport = start->second;
      threadStarts.erase(start);
    }
  }
  // The self pointer is taken before the creation reference is dropped, so the endpoint stays
  // referenced while the thread reads.
  PSafePtr<SIPEndPoint> self(this);
  RemoveReference();
  if (transport == nullptr)
    return;

  // A thread that starts after ShutDown cleared running cleans its transport up and ends without
  // reading.
  if (running == 0) {
    PTRACE(2, "SIP\tSipEndpoint was closed already, terminating read thread.");
    transport->CleanUpOnTermination();
    return;
  }

  readThreadTransports.Append(transport);
  PTRACE(2, "SIP\tRead thread started for transport: " << *transport);
  while (WaitForPDU(*transport) && running != 0) {
  }
  // Closes the transport and gives this thread to the auto-delete list.
  transport->CleanUpOnTermination();
  readThreadTransports.Remove(transport);
  PTRACE(2, "SIP\tRead thread finished for transport: " << *transport);
}

// Identifiers and addresses -------------------------------------------------

PString SIPEndPoint::GenerateCallID(const TelTransport * transport) const
{
  // A fresh GUID followed by "@" and an IP. The IP is the transport's local IP (or the any address
  // if that is unreadable); else the first listener with a valid IP; else the host address. With
  // none of these, the bare GUID is returned.
  const PString id = PGloballyUniqueID().AsString();
  PIPSocket::Address ip;
  if (transport != nullptr) {
    WORD port = 0;
    if (!transport->GetLocalAddress().GetIpAndPort(ip, port))
      ip = PIPSocket::Address::GetAny();
    return id + "@" + ip.AsString();
  }
  for (const TelTransportAddress & address : GetListenerAddresses())
    if (ValidIp(address, ip))
      return id + "@" + ip.AsString();
  if (PIPSocket::GetHostAddress(ip) && ip.IsValid())
    return id + "@" + ip.AsString();
  return id;
}

SIPURL SIPEndPoint::GetLocalURL(TelTransport & transport, bool useInterface, const PString & userName)
{
  // useInterface picks the local address over the local write address. The port comes from it only
  // while the transport runs; otherwise from the first listener, else the default.
  TelTransportAddress contact = useInterface ? transport.GetLocalAddress() : transport.GetLocalWriteAddress();
  WORD port = GetDefaultSignalPort();
  PIPSocket::Address ip;
  if (transport.IsRunning())
    contact.GetIpAndPort(ip, port);
  else {
    const std::vector<TelTransportAddress> listening = GetListenerAddresses();
    if (!listening.empty())
      listening.front().GetIpAndPort(ip, port);
  }

  // Behind a NAT the contact carries the address the remote side sees.
  PIPSocket::Address localIp;
  WORD localPort = 0;
  PIPSocket::Address remoteIp;
  WORD remotePort = 0;
  // When both addresses parse, localIp goes through the manager's TranslateIPAddress with the
  // remote IP. A NAT method for the remote IP makes the contact's own port win, and the contact is
  // rebuilt as UDP.
  if (contact.GetIpAndPort(localIp, localPort) && transport.GetRemoteAddress().GetIpAndPort(remoteIp, remotePort)) {
    GetManager().TranslateIPAddress(localIp, remoteIp);
    if (GetManager().GetNatMethod(remoteIp) != nullptr)
      port = localPort;
    contact = TelTransportAddress(localIp, port, "udp$");
  }
  return SIPURL(userName, contact, port);
}

// Built from defaultLocalPartyName and the first listener's IP and port, or from the any address
// and default port when there is no listener.
SIPURL SIPEndPoint::GetDefaultLocalURL() const
{
  PIPSocket::Address ip = PIPSocket::Address::GetAny();
  WORD port = GetDefaultSignalPort();
  const std::vector<TelTransportAddress> listening = GetListenerAddresses();
  if (!listening.empty())
    listening.front().GetIpAndPort(ip, port);
  return SIPURL(defaultLocalPartyName, TelTransportAddress(ip, port, "udp$"), port);
}

void SIPEndPoint::SetProxy(const PString & hostName, const PString & userName, const PString & password)
{
  PScopedLock lock(proxyMutex);
  // An empty host name clears the user, password and proxy together; otherwise the proxy becomes
  // "sip:" plus the host name.
  proxyUserName = hostName.IsEmpty() ? PString() : userName;
  proxyPassword = hostName.IsEmpty() ? PString() : password;
  proxy = hostName.IsEmpty() ? SIPURL() : SIPURL("sip:" + hostName);
}

SIPURL SIPEndPoint::GetProxy() const
{
  PScopedLock lock(proxyMutex);
  return proxy;
}

PString SIPEndPoint::GetProxyUserName() const
{
  PScopedLock lock(proxyMutex);
  return proxyUserName;
}

PString SIPEndPoint::GetProxyPassword() const
{
  PScopedLock lock(proxyMutex);
  return proxyPassword;
}

// Connections ---------------------------------------------------------------

bool SIPEndPoint::MakeConnection(TelCall & call, const PString & party, void * userData)
{
  // Only party text starting with "sip:" is accepted; "SIP:" or a leading space returns false.
  if (party.Find("sip:") != 0)
    return false;
  const PString callID = GenerateCallID();
  SIPConnection * connection = CreateConnection(call, callID, userData, SIPURL(party), nullptr, nullptr);
  if (connection == nullptr)
    return false;
  AddConnection(*connection);

  // As the call's first leg it starts the call; otherwise the call sets it
  // up when the first leg is ready.
  if (static_cast<TelConnection *>(call.GetConnection(0, ModeReference)) == connection)
    connection->SetUpConnection();
  return true;
}

TelMediaFormatList SIPEndPoint::GetMediaFormats() const
{
  return TelMediaFormatList();
}

// The user data and PDU arguments are unused. OnNewConnection runs before the connection is
// returned; adding it to the endpoint is left to the caller.
SIPConnection * SIPEndPoint::CreateConnection(TelCall & call, const PString & token, void *,
                                              const SIPURL & destination, TelTransport * transport, SIP_PDU *)
{
  SIPConnection * connection = new SIPConnection(call, *this, token, destination, transport);
  OnNewConnection(call, *connection);
  return connection;
}

bool SIPEndPoint::ReplaceConnection(SIPConnection & old, SIPConnection * replacement)
{
  if (replacement == nullptr)
    return false;
  AddConnection(*replacement);
  // Held until it is set up: when the old connection was the call's only
  // other leg, the call releases the new one as its last leg, and the
  // cleaner would delete it under our feet.
  PSafePtr<SIPConnection> held(replacement, ModeReference);
  // The call hears of the old leg's release before the new leg is set up; only then is the old
  // connection released as forwarded.
  old.GetCall().OnReleased(old);
  held->SetUpConnection();
  old.Release(TelConnection::EndedByCallForwarded);
  return true;
}

bool SIPEndPoint::SetupTransfer(const PString & token, const PString &, const PString & remoteParty,
                                void * userData)
{
  PSafePtr<SIPConnection> connection = GetSIPConnection(token, ModeReference);
  if (connection == nullptr)
    return false;
  // The second argument is unused. The call's media streams are removed before the replacement leg
  // to remoteParty is made under a new call ID.
  TelCall & call = connection->GetCall();
  call.RemoveMediaStreams();
  const PString callID = GenerateCallID();
  return ReplaceConnection(*connection, CreateConnection(call, callID, userData, SIPURL(remoteParty), nullptr,
                                                         nullptr));
}

bool SIPEndPoint::ForwardConnection(SIPConnection & connection, const PString & forwardParty)
{
  const PString callID = GenerateCallID();
  return ReplaceConnection(connection, CreateConnection(connection.GetCall(), callID, nullptr,
                                                        SIPURL(forwardParty), nullptr, nullptr));
}

// An exact token match wins. Otherwise tokens are compared by their part before the last "@", so
// "abc@host1" finds "abc@host2"; the first such key in index order is returned.
PSafePtr<SIPConnection> SIPEndPoint::GetSIPConnectionWithLock(const PString & token, PSafeLockMode mode) const
{
  PSafePtr<SIPConnection> connection = connectionsActive.GetAt(token, mode);
  if (connection != nullptr)
    return connection;

  const PINDEX at = token.FindLast('@');
  const PString identifier = at != PMaxIndex ? token.Left(at) : token;
  for (PINDEX i = 0; i < connectionsActive.GetSize(); ++i) {
    const PString key = connectionsActive.GetKeyAt(i);
    const PINDEX keyAt = key.FindLast('@');
    if ((keyAt != PMaxIndex ? key.Left(keyAt) : key) == identifier)
      return connectionsActive.GetAt(key, mode);
  }
  return PSafePtr<SIPConnection>();
}

// Endpoint transactions -----------------------------------------------------

void SIPEndPoint::OnStartTransaction(SIPTransaction & transaction)
{
  AddTransaction(transaction);
}

void SIPEndPoint::OnTransactionCompleted(SIPTransaction & transaction)
{
  RemoveTransaction(transaction);
}

void SIPEndPoint::AddTransaction(SIPTransaction & transaction)
{
  // A transaction stored under an existing key replaces the older one; ShutDown aborts whatever is
  // still here.
  transactions.SetAt(transaction.GetTransactionKey(), &transaction);
}

void SIPEndPoint::RemoveTransaction(SIPTransaction & transaction)
{
  transactions.RemoveAt(transaction.GetTransactionKey());
}
