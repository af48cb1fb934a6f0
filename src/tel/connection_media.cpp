// The media streams of a connection: format choice, opening, starting,
// closing, the RFC 2833 handler on patches and the RTP sessions.
#include "tel/connection.h"

#include "pbase/core/trace.h"
#include "tel/codec/Transcoder.h"
#include "tel/endpoint.h"
#include "tel/filters/TonesGenerator.h"
#include "tel/filters/echocancel.h"
#include "tel/filters/rfc2833.h"
#include "tel/filters/silencedetect.h"
#include "tel/manager.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/streams/MediaPatch.h"
#include "tel/transports/Transport.h"

#include <iomanip>
#include <vector>

namespace {

// The streams of the list, each with a reference, taken under its lock.
std::vector<PSafePtr<TelMediaStream>> CopyStreams(const PSafeList<TelMediaStream> & streams)
{
  std::vector<PSafePtr<TelMediaStream>> copy;
  // Streams are collected under the list's lock and acted on after it is released, each kept alive
  // meanwhile by its PSafePtr.
  for (PSafeList<TelMediaStream>::LockedIterator it(streams); it != streams.End(); ++it) {
    PSafePtr<TelMediaStream> stream = *it;
    if (stream != nullptr)
      copy.push_back(stream);
  }
  return copy;
}

}  // namespace

bool TelConnection::OpenSourceMediaStream(const TelMediaFormatList & sinkFormats, unsigned sessionID)
{
  // An open source stream for the session means nothing to do; a closed one is reopened below
  // rather than replaced.
  PSafePtr<TelMediaStream> stream = GetMediaStream(sessionID, true);
  if (stream != nullptr && stream->IsOpen()) {
    PTRACE(3, "TelCon\tOpenSourceMediaStream (already opened) for session " << sessionID << " on " << *this);
    return true;
  }
  PTRACE(3, "TelCon\tOpenSourceMediaStream for session " << sessionID << " on " << *this);

  const TelMediaFormatList sourceFormats = GetMediaFormats();
  TelMediaFormat sourceFormat;
  TelMediaFormat sinkFormat;
  // Picks one format from this leg's list and one from the sink's for the session; no pair means
  // no stream.
  if (!TelTranscoder::SelectFormats(sessionID, sourceFormats, sinkFormats, sourceFormat, sinkFormat)) {
    PTRACE(2, "TelCon\tOpenSourceMediaStream session " << sessionID
              << ", could not find compatible media format:\n  source formats=" << std::setfill(',')
              << sourceFormats << "\n   sink  formats=" << sinkFormats << std::setfill(' '));
    return false;
  }
  PTRACE(3, "TelCon\tSelected media stream " << sourceFormat << " -> " << sinkFormat);

  // Only when no stream exists for the session is a new one created and marked auto-delete.
  if (stream == nullptr) {
    TelMediaStream * created = CreateMediaStream(sourceFormat, sessionID, true);
    if (created != nullptr) {
      created->SetAutoDelete();
      stream = created;
    }
  }
  if (stream == nullptr) {
    PTRACE(1, "TelCon\tCreateMediaStream returned NULL for session " << sessionID << " on " << *this);
    return false;
  }

  // Opening and registering through OnOpenMediaStream must both succeed; either failure falls
  // through to RemoveMediaStream below.
  if (!stream->Open()) {
    PTRACE(2, "TelCon\tSource media stream open of " << sourceFormat << " failed.");
  }
  else if (!OnOpenMediaStream(*stream)) {
    PTRACE(2, "TelCon\tSource media OnOpenMediaStream open of " << sourceFormat << " failed.");
  }
  else
    return true;

  // Drops the stream from the list and closes it if it was listed; false is returned either way.
  RemoveMediaStream(*stream);
  return false;
}

PSafePtr<TelMediaStream> TelConnection::OpenSinkMediaStream(TelMediaStream & source)
{
  const unsigned sessionID = source.GetSessionID();
  PTRACE(3, "TelCon\tOpenSinkMediaStream " << *this << " session=" << sessionID);

  const TelMediaFormat sourceFormat = source.GetMediaFormat();
  TelMediaFormatList sinkFormats = GetMediaFormats();

  // Prefer the format arriving from the other leg, then the one this leg
  // already sends in the other direction.
  PStringArray order;
  // E.g. if the other leg sends PCM-16 and this leg's own source uses iLBC-13k3, the sink formats
  // are reordered to try PCM-16 first, then iLBC-13k3.
  order[0] = sourceFormat;
  PSafePtr<TelMediaStream> ownSource = GetMediaStream(sessionID, true);
  if (ownSource != nullptr)
    order[1] = ownSource->GetMediaFormat();
  sinkFormats.Reorder(order);

  TelMediaFormat chosenSource;
  TelMediaFormat sinkFormat;
  // The source list holds only the incoming stream's format, so the pair always starts from what
  // the other leg sends.
  if (!TelTranscoder::SelectFormats(sessionID, TelMediaFormatList(sourceFormat), sinkFormats,
                                    chosenSource, sinkFormat)) {
    PTRACE(2, "TelCon\tOpenSinkMediaStream, could not find compatible media format:\n  source formats="
              << sourceFormat << "\n   sink  formats=" << std::setfill(',') << sinkFormats << std::setfill(' '));
    return nullptr;
  }
  PTRACE(3, "TelCon\tOpenSinkMediaStream, selected " << chosenSource << " -> " << sinkFormat);

  // A sink stream is always new; unlike the source side, no existing one is reused.
  TelMediaStream * created = CreateMediaStream(sinkFormat, sessionID, false);
  if (created == nullptr) {
    PTRACE(1, "TelCon\tCreateMediaStream " << *this << " returned NULL");
    return nullptr;
  }
  created->SetAutoDelete();
  PSafePtr<TelMediaStream> stream(created);

  if (!stream->Open()) {
    PTRACE(2, "TelCon\tSink media stream open of " << sinkFormat << " failed.");
  }
  else if (!OnOpenMediaStream(*stream)) {
    PTRACE(2, "TelCon\tSink media stream OnOpenMediaStream of " << sinkFormat << " failed.");
  }
  else
    return stream;

  RemoveMediaStream(*stream);
  return nullptr;
}

bool TelConnection::OnOpenMediaStream(TelMediaStream & stream)
{
  // The endpoint may refuse the stream before the leg lists it.
  if (!endpoint.OnOpenMediaStream(*this, stream))
    return false;

  PSafeReadLock lock(*this);
  // A read lock that cannot be held means the connection is being deleted.
  if (!lock.IsHeld())
    return false;

  {
    // A leg being released takes no new stream: its release has closed the
    // ones it had, and nothing would close a later one.
    PScopedLock listLock(mediaStreamMutex);
    if (phase >= ReleasingPhase) {
      PTRACE(2, "TelCon\tNo media stream opens on " << *this << " once it is released.");
      return false;
    }
    // A stream already listed is not added twice, e.g. a closed source stream that
    // OpenSourceMediaStream reopened.
    if (mediaStreams.FindObject(&stream, ModeReference) == nullptr) {
      stream.SetAutoDelete();
      mediaStreams.Append(&stream);
    }
  }

  // The first stream opened after connection moves the leg to EstablishedPhase and reports it;
  // later streams find EstablishedPhase and skip this.
  if (phase == ConnectedPhase) {
    SetPhase(EstablishedPhase);
    OnEstablished();
  }
  return true;
}

void TelConnection::StartMediaStreams()
{
  // Only open streams are started; closed ones stay in the list.
  for (PSafePtr<TelMediaStream> & stream : CopyStreams(mediaStreams)) {
    if (stream->IsOpen())
      stream->Start();
  }
  PTRACE(2, "TelCon\tMedia stream threads started.");
}

void TelConnection::CloseMediaStreams()
{
  for (PSafePtr<TelMediaStream> & stream : CopyStreams(mediaStreams)) {
    if (stream->IsOpen())
      CloseMediaStream(*stream);
  }
  // Patches whose streams were already closed still get this leg's filters removed here.
  DetachFromPatches();
  PTRACE(2, "TelCon\tMedia stream threads closed.");
}

void TelConnection::CloseMediaStream(TelMediaStream & stream)
{
  // Filters leave the patch before the stream closes, so the patch no longer runs this leg's
  // filters once the stream is closed.
  PSafePtr<TelMediaPatch> patch = stream.GetPatch();
  if (patch != nullptr)
    DetachFiltersFrom(*patch);
  OnClosedMediaStream(stream);
  stream.Close();
}

void TelConnection::PatchMediaStream(bool isSource, TelMediaPatch & patch)
{
  // Release closes the media after it set the phase: a leg past that point
  // would leave its filters in a patch that outlives it.
  PScopedLock lock(patchesMutex);
  if (phase >= ReleasingPhase)
    return;
  // Recorded under the lock DetachFromPatches takes, so a patch given during release is either
  // refused here or detached there.
  filteredPatches.push_back(PSafePtr<TelMediaPatch>(&patch));
  OnPatchMediaStream(isSource, patch);
}

void TelConnection::DetachFromPatches()
{
  PScopedLock lock(patchesMutex);
  for (PSafePtr<TelMediaPatch> & patch : filteredPatches)
    DetachFiltersFrom(*patch);
  // Cleared so the patch references are dropped and a later call detaches nothing twice.
  filteredPatches.clear();
}

void TelConnection::DetachFiltersFrom(TelMediaPatch & patch) const
{
  // The patch may outlive this leg (the other leg's source feeds it): none of
  // its filters may call into a connection that is gone.
  if (rfc2833Handler != nullptr) {
    // Both RFC 2833 handlers are removed, as AttachRFC2833HandlerToPatch may have added either one
    // depending on the patch's direction.
    patch.RemoveFilter(rfc2833Handler->GetReceiveHandler());
    patch.RemoveFilter(rfc2833Handler->GetTransmitHandler());
  }
  if (silenceDetector != nullptr)
    patch.RemoveFilter(silenceDetector->GetReceiveHandler());
  if (echoCanceler != nullptr) {
    patch.RemoveFilter(echoCanceler->GetReceiveHandler());
    patch.RemoveFilter(echoCanceler->GetSendHandler());
  }
  if (tonesGenerator != nullptr)
    patch.RemoveFilter(tonesGenerator->GetReceiveHandler());
  if (signalDetector != nullptr)
    patch.RemoveFilter(signalDetector->GetReceiveHandler());
}

void TelConnection::RemoveMediaStreams()
{
  // Streams are closed before they leave the list, so none is dropped while still open.
  CloseMediaStreams();
  mediaStreams.RemoveAll();
  PTRACE(2, "TelCon\tMedia stream threads removed from session.");
}

void TelConnection::PauseMediaStreams(bool paused)
{
  for (PSafeList<TelMediaStream>::LockedIterator it(mediaStreams); it != mediaStreams.End(); ++it) {
    PSafePtr<TelMediaStream> stream = *it;
    if (stream != nullptr)
      stream->SetPaused(paused);
  }
}

TelMediaStream * TelConnection::CreateMediaStream(const TelMediaFormat &, unsigned, bool)
{
  // The base leg makes no streams; both open paths treat this null as failure.
  return nullptr;
}

void TelConnection::OnClosedMediaStream(const TelMediaStream & stream)
{
  endpoint.OnClosedMediaStream(stream);
}

void TelConnection::OnPatchMediaStream(bool, TelMediaPatch &)
{
  PTRACE(3, "TelCon\tNew patch created");
}

void TelConnection::AttachRFC2833HandlerToPatch(bool isSource, TelMediaPatch & patch)
{
  if (rfc2833Handler == nullptr)
    return;

  if (isSource) {
    PTRACE(3, "TelCon\tAdding RFC2833 receive handler");
    PSafePtr<TelMediaStream> source = patch.GetSource();
    // A patch without a source gets no receive handler.
    if (source != nullptr)
      patch.AddFilter(rfc2833Handler->GetReceiveHandler(), source->GetMediaFormat());
    else
      PTRACE(3, "TelCon\tFail to add RFC2833 receive handler: Source MediaStream is NULL.");
  }
  else {
    PTRACE(3, "TelCOn\tAdding RFC2833 transmit handler");
    // The transmit handler runs on the patch's first sink format.
    patch.AddFilter(rfc2833Handler->GetTransmitHandler(), patch.GetSinkFormat(0));
  }
}

bool TelConnection::IsMediaBypassPossible(unsigned) const
{
  PTRACE(3, "TelCon\tIsMediaBypassPossible: default returns FALSE");
  return false;
}

void TelConnection::SetMediaTransportAddress(unsigned sessionID, const TelTransportAddress & address)
{
  PScopedLock lock(mediaAddressMutex);
  // Replaces any earlier address for the same session.
  mediaTransportAddresses.SetAt(POrdinalKey(sessionID), new TelTransportAddress(address));
}

bool TelConnection::GetMediaInformation(unsigned sessionID, MediaInformation & info) const
{
  TelTransportAddress address;
  {
    PScopedLock lock(mediaAddressMutex);
    const TelTransportAddress * stored = mediaTransportAddresses.GetAt(POrdinalKey(sessionID));
    if (stored == nullptr) {
      PTRACE(3, "TelCon\tGetMediaInformation for session " << sessionID << " - no channel.");
      return false;
    }
    // Copied out so the lock is released before the address is parsed.
    address = *stored;
  }

  PIPSocket::Address ip;
  WORD port;
  if (address.GetIpAndPort(ip, port)) {
    // Data goes on the even port and control on the odd one: a stored port of 5005 gives 5004 and
    // 5005, and 5004 gives the same pair.
    info.data = TelTransportAddress(ip, static_cast<WORD>(port & 0xFFFE));
    info.control = TelTransportAddress(ip, static_cast<WORD>(port | 1));
  }
  else
    info.data = info.control = address;

  // -1 when the leg has no RFC 2833 handler.
  info.rfc2833 = rfc2833Handler != nullptr ? rfc2833Handler->GetPayloadType() : -1;
  PTRACE(3, "TelCon\tGetMediaInformation for session " << sessionID << " data=" << info.data
            << " rfc2833=" << info.rfc2833);
  return true;
}

bool TelConnection::SetAudioVolume(bool, unsigned)
{
  return false;
}

int TelConnection::GetAudioSignalLevel(bool)
{
  return -1;
}

RTP_Session * TelConnection::CreateRTPSession(const TelTransport & transport, unsigned sessionID, RTP_QOS * qos)
{
  // Only transports compatible with an IP address can carry these sessions; any other returns
  // null.
  if (!transport.IsCompatibleTransport("ip$127.0.0.1"))
    return nullptr;

  PIPSocket::Address localAddress;
  transport.GetLocalWriteAddress().GetIpAddress(localAddress);
  PIPSocket::Address remoteAddress;
  transport.GetRemoteAddress().GetIpAddress(remoteAddress);
  TelManager & manager = endpoint.GetManager();
  // The NAT method is chosen for the remote address the transport talks to.
  PSafePtr<PNatMethod> natMethod = manager.GetNatMethod(remoteAddress);

  RTP_UDP * session;
  const PString mode = GetSecurityMode();
  // An empty mode means plain RTP over UDP; otherwise the factory's maker for the mode must
  // produce an RTP_UDP, since only that type is opened on ports below.
  if (mode.IsEmpty())
    session = new RTP_UDP(sessionID, remoteIsNAT);
  else {
    TelSecurityMode * securityMaker = TelSecurityModeFactory::CreateInstance(mode);
    if (securityMaker == nullptr) {
      PTRACE(1, "TelCon\tSecurity mode " << mode << " unknown");
      return nullptr;
    }
    RTP_Session * secured = securityMaker->CreateRTPSession(sessionID, remoteIsNAT);
    session = dynamic_cast<RTP_UDP *>(secured);
    if (session == nullptr) {
      PTRACE(1, "TelCon\tCannot create RTP session for security mode " << mode);
      delete secured;
      // A singleton maker belongs to the factory and is kept; any other is deleted after use, on
      // failure as well as success.
      if (!TelSecurityModeFactory::IsSingleton(mode))
        delete securityMaker;
      return nullptr;
    }
    if (!TelSecurityModeFactory::IsSingleton(mode))
      delete securityMaker;
  }

  // Tries port after port from the manager until one opens or the sequence comes back to the first
  // port, so a full cycle ends in null instead of looping.
  const WORD firstPort = manager.GetNextRtpPort();
  WORD port = firstPort;
  do {
    if (session->Open(localAddress, port, port, manager.GetRtpIpTypeofService(), natMethod, qos)) {
      PIPSocket::Address sessionAddress = session->GetLocalAddress();
      // When the manager translates the local address for this remote address, the session takes
      // the translated one as its local address.
      if (manager.TranslateIPAddress(sessionAddress, remoteAddress))
        session->SetLocalAddress(sessionAddress);
      return session;
    }
    port = manager.GetNextRtpPort();
  } while (port != firstPort);

  PTRACE(1, "TelCon\tNo free RTP port pair for session " << sessionID);
  delete session;
  return nullptr;
}

PSafePtr<TelMediaStream> TelConnection::GetMediaStream(unsigned sessionID, bool isSource) const
{
  for (PSafeList<TelMediaStream>::LockedIterator it(mediaStreams); it != mediaStreams.End(); ++it) {
    PSafePtr<TelMediaStream> stream = *it;
    // The first stream matching both session and direction is returned.
    if (stream != nullptr && stream->GetSessionID() == sessionID && stream->IsSource() == isSource)
      return stream;
  }
  return nullptr;
}

bool TelConnection::RemoveMediaStream(TelMediaStream & stream)
{
  bool found;
  {
    PScopedLock listLock(mediaStreamMutex);
    // Removed under mediaStreamMutex, the lock OnOpenMediaStream holds while appending.
    found = mediaStreams.FindObject(&stream, ModeReadOnly) != nullptr;
    if (found)
      mediaStreams.Remove(&stream);
  }
  // Closing happens outside the list lock; a stream not found in the list is left untouched and
  // false is returned.
  if (found && stream.IsOpen())
    CloseMediaStream(stream);
  return found;
}
