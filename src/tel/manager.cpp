/*
 * Keeps the endpoints, the active calls and the call settings, and passes each connection event on
 * to the call that owns it. A call starts in SetUpCall, where MakeConnection picks the endpoint
 * whose prefix matches the text before ':' in the party. An incoming leg is routed by
 * OnRouteConnection, which can rewrite the destination through the regex route table. Each group
 * of settings has its own mutex: inUseFlag covers endpoints and tokens, routeTableMutex covers
 * routes, and mediaSettingsMutex covers formats and echo canceling. ShutDown clears the calls and
 * waits for releasing legs before it drops the endpoints.
 */
#include "tel/manager.h"

#include "pbase/core/file.h"
#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"
#include "pbase/network/stun/stunclient.h"
#include "tel/call.h"
#include "tel/endpoint.h"
#include "tel/streams/MediaPatch.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// ShutDown polls every ReleasePoll ms and gives up after this total, which is at most 1000 sleeps.
const int MaxReleaseWait = 10000;   // ms
const int ReleasePoll = 10;         // ms

// The default preference that AdjustMediaFormats reorders each connection's formats by.
const char * const DefaultMediaFormatOrder[] = {
  "G.723.1", "G.729B", "G.729A/B", "G.729", "G.729A", "GSM-06.10", "G.728", "G.711-uLaw-64k", "G.711-ALaw-64k"
};

}  // namespace


TelManager::RouteEntry::RouteEntry(const PString & pat, const PString & dest)
  : pattern(pat),
    destination(dest),
    regex("^" + pat + "$", REG_EXTENDED)
{
}

void TelManager::RouteEntry::PrintOn(std::ostream & strm) const
{
  strm << pattern << '=' << destination;
}

bool TelManager::RouteEntry::Matches(const PString & text) const
{
  PINDEX start;
  // Only whether the text matches counts; the match position is not used.
  return regex.Execute(text, start);
}


TelManager::TelManager()
  : defaultUserName(PProcess::GetUserName()),
    defaultDisplayName(defaultUserName),
    rtpIpTypeofService(176),
    minAudioJitterDelay(50),
    maxAudioJitterDelay(250),
    mediaFormatOrder(std::size(DefaultMediaFormatOrder), DefaultMediaFormatOrder),
    disableDetectInBandDTMF(true),
    noMediaTimeout(0, 0, 5),
    echoCancelParams(TelEchoCanceler::Cancelation),
    lastCallTokenID(1),
    activeCalls(97),
    releaseThreads(0)
{
  rtpIpPorts.Set(6000, 6999, 999, 6000);
  // Removal deletes nothing here. Endpoints are marked auto-delete in AttachEndPoint, and calls
  // are marked in SetUpCall.
  endpoints.SetDeleteObjects(false);
  activeCalls.SetDeleteObjects(false);
  PTRACE(3, "TelMan\tCreated manager.");
}

TelManager::~TelManager()
{
  ShutDown();
  PTRACE(3, "TelMan\tDeleted manager.");
}

void TelManager::ShutDown()
{
  // This waits for each listed call to clear before the wait for releasing legs below.
  ClearAllCalls(TelConnection::EndedByLocalUser, true);
  // Legs of calls no longer listed (a failed set-up) may still be releasing.
  for (int waited = 0; releaseThreads > 0 && waited < MaxReleaseWait; waited += ReleasePoll)
    PThread::Sleep(ReleasePoll);
  if (releaseThreads > 0)
    PTRACE(1, "TelMan\t" << releaseThreads << " connections still releasing at shut-down");
  endpoints.RemoveAll();
}

void TelManager::AttachEndPoint(TelEndPoint * endpoint)
{
  if (endpoint == nullptr)
    return;
  endpoint->SetAutoDelete();
  PScopedLock lock(inUseFlag);
  // Endpoints are compared by pointer, so attaching the same endpoint twice lists it once.
  if (endpoints.FindObject(endpoint, ModeReference) == nullptr)
    endpoints.Append(endpoint);
}

void TelManager::DetachEndPoint(TelEndPoint * endpoint)
{
  if (endpoint == nullptr)
    return;
  // The endpoint is shut down before inUseFlag is taken and before it leaves the list.
  endpoint->ShutDown();
  PScopedLock lock(inUseFlag);
  endpoints.Remove(endpoint);
}

PSafePtr<TelEndPoint> TelManager::FindEndPoint(const PString & prefix, PSafeLockMode mode)
{
  PScopedLock lock(inUseFlag);
  for (PSafeList<TelEndPoint>::LockedIterator it(endpoints); it != endpoints.End(); ++it) {
    PSafePtr<TelEndPoint> endpoint = *it;
    if (endpoint != nullptr && endpoint->GetPrefixName() == prefix) {
      // Only the first endpoint with the prefix is considered; if the requested lock mode cannot
      // be set, the result is null and no other endpoint is tried.
      if (endpoint.SetSafetyMode(mode))
        return endpoint;
      return nullptr;
    }
  }
  return nullptr;
}

bool TelManager::SetUpCall(const PString & partyA, const PString & partyB, PString & token,
                           TelConnection::CallEndReason & reason, unsigned options)
{
  PTRACE(3, "TelMan\tSet up call from " << partyA << " to " << partyB);

  PSafePtr<TelCall> call(CreateCall(), ModeReference);
  call->SetAutoDelete();
  token = call->GetToken();
  call->SetPartyB(partyB);
  // NumCallEndReasons marks "no reason yet"; it becomes EndedByConnectFail if no connection
  // supplies one.
  reason = TelConnection::NumCallEndReasons;

  if (MakeConnection(*call, partyA, options)) {
    PSafePtr<TelConnection> connection = call->GetConnection(0, ModeReference);
    if (connection != nullptr) {
      // Success depends only on the first connection (index 0) setting up.
      if (connection->SetUpConnection()) {
        PTRACE(1, "SetUpCall succeeded, call=" << *call);
        return true;
      }
      reason = connection->GetCallEndReason();
    }
  }

  if (reason == TelConnection::NumCallEndReasons)
    reason = TelConnection::EndedByConnectFail;
  // On failure the call is cleared without waiting, removed from the active calls, and the token
  // is emptied for the caller.
  call->Clear(reason, false);

  if (!activeCalls.RemoveAt(token))
    PTRACE(1, "SetUpCall could not remove call from active call list");
  token.MakeEmpty();
  return false;
}

void TelManager::OnEstablishedCall(TelCall &)
{
}

bool TelManager::HasCall(const PString & token)
{
  return activeCalls.Contains(token);
}

bool TelManager::IsCallEstablished(const PString & token)
{
  PSafePtr<TelCall> call = activeCalls.FindWithLock(token, ModeReadOnly);
  return call != nullptr && call->IsEstablished();
}

bool TelManager::ClearCall(const PString & token, TelConnection::CallEndReason reason, bool wait)
{
  PSafePtr<TelCall> call = activeCalls.FindWithLock(token, ModeReference);
  if (call == nullptr)
    return false;
  call->Clear(reason, wait);
  return true;
}

bool TelManager::ClearCallSynchronous(const PString & token, TelConnection::CallEndReason reason)
{
  return ClearCall(token, reason, true);
}

void TelManager::ClearAllCalls(TelConnection::CallEndReason reason, bool wait)
{
  // A copy taken at once: calls leave the active calls while they clear.
  PSafeDictionary<PString, TelCall> calls;
  calls.SetDeleteObjects(false);
  calls.CopyFrom(activeCalls);
  for (PINDEX i = 0; i < calls.GetSize(); ++i) {
    // The copy holds the calls, so each one is cleared even after it has left activeCalls.
    PSafePtr<TelCall> call = calls.GetAt(i, ModeReference);
    if (call != nullptr)
      call->Clear(reason, wait);
  }
}

void TelManager::OnClearedCall(TelCall & call)
{
  PTRACE(3, "TelMan\tOnClearedCall \"" << call.GetPartyA() << "\" to \"" << call.GetPartyB() << '"');
}

// The only overload that builds a call; the other one forwards null.
TelCall * TelManager::CreateCall(void *)
{
  return new TelCall(*this);
}

TelCall * TelManager::CreateCall()
{
  return CreateCall(nullptr);
}

bool TelManager::MakeConnection(TelCall & call, const PString & party, unsigned options)
{
  PTRACE(3, "TelMan\tSet up connection to \"" << party << '"');

  // An empty party or an empty endpoint list fails before any lock is taken.
  if (party.IsEmpty() || endpoints.GetSize() == 0)
    return false;

  // The prefix is the text before the first ':', so "pots:123" gives "pots". It is caseless, and
  // when empty it falls back to the first endpoint's prefix.
  PCaselessString prefix = party.Left(party.Find(':'));

  PScopedLock lock(inUseFlag);
  PSafeList<TelEndPoint> copy;
  copy.SetDeleteObjects(false);
  copy.CopyFrom(endpoints);
  if (prefix.IsEmpty()) {
    PSafePtr<TelEndPoint> first = copy.GetAt(0, ModeReference);
    if (first != nullptr)
      prefix = first->GetPrefixName();
  }

  for (PSafeList<TelEndPoint>::LockedIterator it(copy); it != copy.End(); ++it) {
    PSafePtr<TelEndPoint> endpoint = *it;
    // The options travel through the endpoint's void pointer parameter. If a matching endpoint
    // refuses, the next one with the same prefix is tried.
    if (endpoint != nullptr && endpoint->GetPrefixName() == prefix
        && endpoint->MakeConnection(call, party, reinterpret_cast<void *>(static_cast<uintptr_t>(options))))
      return true;
  }

  PTRACE(1, "TelMan\tCould not find endpoint to handle protocol \"" << prefix << '"');
  return false;
}

bool TelManager::MakeConnection(TelCall & call, const PString & party)
{
  return MakeConnection(call, party, 0);
}

void TelManager::OnNewConnection(TelCall &, TelConnection &)
{
}

bool TelManager::OnIncomingConnection(TelConnection & connection)
{
  PTRACE(3, "TelMan\tOn incoming connection " << connection);

  TelCall & call = connection.GetCall();
  // A leg whose call already has another party is accepted without routing.
  if (call.GetOtherPartyConnection(connection) != nullptr)
    return true;

  // An empty route result makes MakeConnection fail, so the incoming leg is refused.
  const PString destination = OnRouteConnection(connection);
  return MakeConnection(call, destination);
}

PString TelManager::OnRouteConnection(TelConnection & connection)
{
  PString address = connection.GetCall().GetPartyB();
  // The call's party B takes precedence, and the connection's destination address is the fallback.
  if (address.IsEmpty()) {
    address = connection.GetDestinationAddress();
    if (address.IsEmpty())
      return address;
  }

  const PINDEX colon = address.Find(':');
  // An address whose prefix names an attached endpoint is used as it stands.
  if (colon != PMaxIndex && FindEndPoint(address.Left(colon), ModeReference) != nullptr)
    return address;

  {
    PScopedLock lock(routeTableMutex);
    if (routeTable.IsEmpty())
      return address;
  }
  // The search text joins the source endpoint's prefix and the address: endpoint "pots" and
  // address "123" are searched as "pots:123".
  return SearchRouteTable(connection.GetEndPoint().GetPrefixName(), address);
}

bool TelManager::OnAlerting(TelConnection & connection)
{
  PTRACE(3, "TelMan\tOnAlerting " << connection);
  return connection.GetCall().OnAlerting(connection);
}

TelConnection::AnswerCallResponse TelManager::OnAnswerCall(TelConnection & connection, const PString & caller)
{
  return connection.GetCall().OnAnswerCall(connection, caller);
}

bool TelManager::OnConnected(TelConnection & connection)
{
  PTRACE(3, "TelMan\tOnConnected " << connection);
  return connection.GetCall().OnConnected(connection);
}

bool TelManager::OnEstablished(TelConnection & connection)
{
  PTRACE(3, "TelMan\tOnEstablished " << connection);
  return connection.GetCall().OnEstablished(connection);
}

void TelManager::OnReleased(TelConnection & connection)
{
  PTRACE(3, "TelMan\tOnReleased " << connection);
  connection.GetCall().OnReleased(connection);
}

void TelManager::OnHold(TelConnection & connection)
{
  PTRACE(3, "TelMan\tOnHold " << connection);
}

bool TelManager::OnForwarded(TelConnection & connection, const PString &)
{
  PTRACE(4, "TelEP\tOnForwarded " << connection);
  return true;
}

void TelManager::AdjustMediaFormats(const TelConnection &, TelMediaFormatList & formats) const
{
  const PStringArray order = GetMediaFormatOrder();
  // The mask removes formats and the order is applied to what remains; both lists are copied under
  // the media settings mutex.
  formats.Remove(GetMediaFormatMask(), order);
  formats.Reorder(order);
}

PStringArray TelManager::GetMediaFormatOrder() const
{
  PScopedLock lock(mediaSettingsMutex);
  return mediaFormatOrder;
}

void TelManager::SetMediaFormatOrder(const PStringArray & order)
{
  PScopedLock lock(mediaSettingsMutex);
  mediaFormatOrder = order;
}

PStringArray TelManager::GetMediaFormatMask() const
{
  PScopedLock lock(mediaSettingsMutex);
  return mediaFormatMask;
}

void TelManager::SetMediaFormatMask(const PStringArray & mask)
{
  PScopedLock lock(mediaSettingsMutex);
  mediaFormatMask = mask;
}

TelEchoCanceler::Params TelManager::GetEchoCancelParams() const
{
  PScopedLock lock(mediaSettingsMutex);
  return echoCancelParams;
}

bool TelManager::IsMediaBypassPossible(const TelConnection & source, const TelConnection & destination,
                                       unsigned sessionID) const
{
  PTRACE(3, "TelMan\tIsMediaBypassPossible: session " << sessionID);
  return source.IsMediaBypassPossible(sessionID) && destination.IsMediaBypassPossible(sessionID);
}

bool TelManager::OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream)
{
  PTRACE(3, "TelMan\tOnOpenMediaStream " << connection << ',' << stream);
  if (!stream.IsSource())
    return true;
  return connection.GetCall().PatchMediaStreams(connection, stream);
}

void TelManager::OnClosedMediaStream(const TelMediaStream &)
{
}

TelMediaPatch * TelManager::CreateMediaPatch(TelMediaStream & source)
{
  return new TelMediaPatch(source);
}

void TelManager::OnUserInputString(TelConnection & connection, const PString & value)
{
  connection.GetCall().OnUserInputString(connection, value);
}

void TelManager::OnUserInputTone(TelConnection & connection, char tone, int duration)
{
  connection.GetCall().OnUserInputTone(connection, tone, duration);
}

void TelManager::OnAudioSignalDetected(TelConnection & connection)
{
  PTRACE(3, "TelManager\tAudio signal detected from remote party on connection " << connection);
}

bool TelManager::AddRouteEntry(const PString & spec)
{
  // Empty lines and lines starting with '#' add nothing; a line starting with '@' names a route
  // file to read.
  if (spec.IsEmpty() || spec[0] == '#')
    return false;

  if (spec[0] == '@')
    return AddRouteFile(spec.Mid(1));

  const PINDEX equals = spec.Find('=');
  if (equals == PMaxIndex) {
    PTRACE(2, "TelMan\tInvalid route table entry: \"" << spec << '"');
    return false;
  }

  // Both sides are trimmed, so " pots:.* = h323:<da> " yields the pattern "pots:.*" and the
  // destination "h323:<da>".
  RouteEntry * entry = new RouteEntry(spec.Left(equals).Trim(), spec.Mid(equals + 1).Trim());
  if (!entry->IsValid()) {
    PTRACE(1, "TelMan\tIllegal regular expression in route table entry: \"" << spec << '"');
    delete entry;
    return false;
  }

  PTRACE(4, "TelMan\tAdded route \"" << *entry << '"');
  PScopedLock lock(routeTableMutex);
  routeTable.Append(entry);
  return true;
}

bool TelManager::AddRouteFile(const PString & path)
{
  // Files that name each other would otherwise be read forever: the chain
  // of files being read is kept and bounded.
  PScopedLock lock(routeTableMutex);
  // MaxRouteFileDepth bounds the nesting, and the chain in routeFilesOpen stops a file that names
  // itself.
  if (routeFilesOpen.size() >= MaxRouteFileDepth) {
    PTRACE(1, "TelMan\tRoute file \"" << path << "\" nested too deeply, not read");
    return false;
  }
  if (std::find(routeFilesOpen.begin(), routeFilesOpen.end(), path) != routeFilesOpen.end()) {
    PTRACE(1, "TelMan\tRoute file \"" << path << "\" is already being read, not read again");
    return false;
  }

  PTextFile file;
  if (!file.Open(path, PFile::ReadOnly)) {
    PTRACE(1, "TelMan\tCould not open route file \"" << file.GetFilePath() << '"');
    return false;
  }
  PTRACE(4, "TelMan\tAdding routes from file \"" << file.GetFilePath() << '"');

  routeFilesOpen.push_back(path);
  bool added = false;
  // Every line is tried, and the result is true if at least one entry was added.
  while (file.good()) {
    PString line;
    file >> line;
    if (AddRouteEntry(line))
      added = true;
  }
  routeFilesOpen.pop_back();
  return added;
}

bool TelManager::SetRouteTable(const PStringArray & specs)
{
  PScopedLock lock(routeTableMutex);
  // The whole table is replaced. An empty spec list leaves the table empty and returns false.
  routeTable.RemoveAll();
  bool added = false;
  for (PINDEX i = 0; i < specs.GetSize(); ++i) {
    if (AddRouteEntry(specs[i].Trim()))
      added = true;
  }
  return added;
}

PString TelManager::SearchRouteTable(const PString & sourcePrefix, const PString & address)
{
  PScopedLock lock(routeTableMutex);
  const PString searchText = sourcePrefix + ":" + address;
  PTRACE(4, "TelMan\tSearching for route \"" << searchText << '"');

  const RouteEntry * found = nullptr;
  // Entries are tried in the order they were added, and the first match wins; no match gives an
  // empty string.
  for (PINDEX i = 0; i < routeTable.GetSize() && found == nullptr; ++i) {
    if (routeTable[i].Matches(searchText))
      found = &routeTable[i];
  }
  if (found == nullptr)
    return PString();

  PString destination = found->destination;
  // "<da>" becomes the whole address. For "123abc", "<dn>" gives the leading digits "123" and
  // "<!dn>" gives the rest, "abc".
  destination.Replace("<da>", address);

  const PINDEX digits = address.FindSpan("0123456789*#");
  const PString dialled = address.Left(digits);
  destination.Replace("<dn>", dialled);
  destination.Replace("<!dn>", address.Mid(dialled.GetLength()));

  const PStringArray pieces = address.Split("*");
  PString ip = address;
  if (pieces.GetSize() >= 6)
    ip = pieces[0] + "@" + pieces[1] + "." + pieces[2] + "." + pieces[3] + "." + pieces[4] + ":" + pieces[5];
  else if (pieces.GetSize() == 5)
    ip = pieces[0] + "@" + pieces[1] + "." + pieces[2] + "." + pieces[3] + "." + pieces[4];
  else if (pieces.GetSize() == 4)
    ip = pieces[0] + "." + pieces[1] + "." + pieces[2] + "." + pieces[3];
  destination.Replace("<dn2ip>", ip);
  return destination;
}

bool TelManager::IsLocalAddress(const PIPSocket::Address & address) const
{
  // An address counts as local if it is in a private range, is the all-ones broadcast, or belongs
  // to this host.
  return address.IsRFC1918() || address == PIPSocket::Address(255, 255, 255, 255)
         || PIPSocket::IsLocalHost(address.AsString());
}

bool TelManager::TranslateIPAddress(PIPSocket::Address & localAddress, const PIPSocket::Address & remoteAddress)
{
  // The translation address replaces the local address only when one is set, the local address is
  // local, and the remote one is not.
  if (!translationAddress.IsValid() || !IsLocalAddress(localAddress) || IsLocalAddress(remoteAddress))
    return false;
  localAddress = translationAddress;
  return true;
}

void TelManager::SetSilenceDetectParams(const TelSilenceDetector::Params & params)
{
  silenceDetectParams = params;
}

void TelManager::SetEchoCancelParams(const TelEchoCanceler::Params & params)
{
  PScopedLock lock(mediaSettingsMutex);
  echoCancelParams = params;
}

void TelManager::OnCallHook(TelCall &, int)
{
}

void TelManager::SetDefaultSecurityMode(const PString & mode)
{
  PScopedLock lock(securityModeMutex);
  defaultSecurityMode = mode;
}

PString TelManager::GetDefaultSecurityMode() const
{
  PScopedLock lock(securityModeMutex);
  return defaultSecurityMode;
}

PString TelManager::GetNextCallToken()
{
  PScopedLock lock(inUseFlag);
  // Tokens count up from 1 under inUseFlag, so concurrent calls never share one.
  return PString(lastCallTokenID++);
}

void TelManager::AddCall(TelCall & call)
{
  activeCalls.SetAt(call.GetToken(), &call);
}

void TelManager::RemoveCall(TelCall & call)
{
  activeCalls.RemoveAt(call.GetToken());
}

PSafePtr<TelCall> TelManager::FindCallWithLock(const PString & token, PSafeLockMode mode) const
{
  return activeCalls.FindWithLock(token, mode);
}

void TelManager::SetAudioJitterDelay(unsigned minDelay, unsigned maxDelay)
{
  minAudioJitterDelay = minDelay;
  // A maximum below the minimum is raised to it, so (100, 50) gives 100 for both.
  maxAudioJitterDelay = maxDelay < minDelay ? minDelay : maxDelay;
}

void TelManager::SetTCPPorts(unsigned base, unsigned max)
{
  tcpPorts.Set(base, max, 49, 0);
}

void TelManager::SetUDPPorts(unsigned base, unsigned max)
{
  udpPorts.Set(base, max, 999, 4100);
  // The NAT methods take the new ranges, so the STUN clients allocate within them.
  natMethods.SetPortRanges(GetUDPPortBase(), GetUDPPortMax(), GetRtpIpPortBase(), GetRtpIpPortMax());
}

void TelManager::SetRtpIpPorts(unsigned base, unsigned max)
{
  // Both bounds are made even: base 5001 becomes 5002, base 5000 stays 5000, and max 6999 becomes
  // 6998.
  rtpIpPorts.Set((base + 1) & 0xFFFE, max & 0xFFFE, 999, 6000);
  natMethods.SetPortRanges(GetUDPPortBase(), GetUDPPortMax(), GetRtpIpPortBase(), GetRtpIpPortMax());
}

PSafePtr<PNatMethod> TelManager::GetNatMethod(const PIPSocket::Address & remoteAddress)
{
  // A local remote address needs no NAT method; an invalid one still gets a method.
  if (remoteAddress.IsValid() && IsLocalAddress(remoteAddress))
    return nullptr;
  return natMethods.GetMethod();
}

void TelManager::SetSTUNServer(const PString & servers)
{
  // Existing methods are dropped first, so an empty string removes STUN altogether.
  natMethods.RemoveAllMethods();
  if (servers.IsEmpty())
    return;

  // Servers are separated by ';', and each one gets its own client over the current port ranges.
  const PStringArray names = servers.Split(";", false);
  for (PINDEX i = 0; i < names.GetSize(); ++i) {
    PSTUNClient * client = new PSTUNClient(names[i], GetUDPPortBase(), GetUDPPortMax(),
                                           GetRtpIpPortBase(), GetRtpIpPortMax());
    client->SetAutoDelete();
    PTRACE(10, "TEL\tSTUN server \"" << names[i] << "\" replies " << client->GetNatTypeName());
    natMethods.AddMethod(PSafePtr<PNatMethod>(client));
  }
}
