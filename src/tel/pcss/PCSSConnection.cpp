/*
 * Builds and drives the local user's call leg. SetUpConnection picks the outgoing or the incoming
 * path depending on whether this leg is the call's first connection. SetAlerting, SetConnected and
 * AcceptIncoming move the phase on and pass each change to the endpoint's hooks. Audio session
 * streams are built on sound channels that the endpoint opens. OnPatchMediaStream adds the local
 * filters to each audio patch before the endpoint's own hook runs. Each phase change is checked
 * afterwards, because SetPhase can leave the phase as it was.
 */
#include "tel/pcss/PCSSConnection.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"
#include "tel/call.h"
#include "tel/filters/TonesGenerator.h"
#include "tel/filters/echocancel.h"
#include "tel/filters/silencedetect.h"
#include "tel/manager.h"
#include "tel/pcss/PCSSEndPoint.h"
#include "tel/streams/AudioMediaStream.h"
#include "tel/streams/MediaPatch.h"

TelPCSSConnection::TelPCSSConnection(TelCall & call, TelPCSSEndPoint & ep, const PString & playDevice,
                                     const PString & recordDevice)
  : TelConnection(call, ep, TelPCSSEndPoint::MakePCSSToken(playDevice, recordDevice)),
    endpoint(ep),
    soundChannelPlayDevice(playDevice),
    soundChannelRecordDevice(recordDevice),
    soundChannelBuffers(ep.GetSoundChannelBufferDepth())
{
  silenceDetector = new TelPCM16SilenceDetector;
  echoCanceler = new TelEchoCanceler;
  tonesGenerator = new TelTonesGenerator;
  signalDetector = new TelSignalDetector(*this, 10);
  PTRACE(3, "PCSS\tCreated PC sound system connection.");
}

TelPCSSConnection::~TelPCSSConnection()
{
  PTRACE(3, "PCSS\tDeleted PC sound system connection.");
}

bool TelPCSSConnection::SetUpConnection()
{
  // The first connection of the call is the leg that started it. If that is this leg, the local
  // user is the caller.
  PSafePtr<TelConnection> first = ownerCall.GetConnection(0, ModeReference);
  if (static_cast<TelConnection *>(first) == this) {
    // The local user starts the call.
    SetPhase(SetUpPhase);
    if (!OnIncomingConnection()) {
      Release(EndedByCallerAbort);
      return false;
    }
    PTRACE(2, "PCSS\tOutgoing call routed to " << ownerCall.GetPartyB() << " for " << *this);
    if (!ownerCall.OnSetUp(*this)) {
      const CallEndReason reason = ownerCall.GetCallEndReason();
      // When the call has no end reason yet, shown as NumCallEndReasons, the leg is released with
      // EndedByNoAccept instead.
      Release(reason != NumCallEndReasons ? reason : EndedByNoAccept);
      return false;
    }
    return true;
  }

  // The call arrived on another leg: show it to the user.
  PSafePtr<TelConnection> other = ownerCall.GetOtherPartyConnection(*this);
  // No other leg means there is nothing to show. The method fails without releasing this leg.
  if (other == nullptr)
    return false;
  // The remote details are copied from the other leg, so the user sees who is calling before
  // OnShowIncoming.
  SetRemotePartyName(other->GetRemotePartyName());
  SetRemotePartyAddress(other->GetRemotePartyAddress());
  SetRemoteApplication(other->GetRemoteApplication());
  PTRACE(3, "PCSS\tSetUpConnection(" << GetRemotePartyName() << ')');

  SetPhase(AlertingPhase);
  if (phase != AlertingPhase)
    return false;
  endpoint.OnShowIncoming(*this);
  OnAlerting();
  return true;
}

bool TelPCSSConnection::SetAlerting(const PString & calleeName, bool)
{
  PTRACE(3, "PCSS\tSetAlerting(" << calleeName << ')');
  SetPhase(AlertingPhase);
  if (phase != AlertingPhase)
    return false;
  SetRemotePartyName(calleeName);
  return endpoint.OnShowOutgoing(*this);
}

bool TelPCSSConnection::SetConnected()
{
  PTRACE(3, "PCSS\tSetConnected()");
  // If streams are already open, the leg goes straight to the established phase and skips the
  // connected one.
  if (HasMediaStreams()) {
    SetPhase(EstablishedPhase);
    if (phase != EstablishedPhase)
      return false;
    OnEstablished();
    return true;
  }
  SetPhase(ConnectedPhase);
  return phase == ConnectedPhase;
}

PString TelPCSSConnection::GetDestinationAddress()
{
  return endpoint.OnGetDestination(*this);
}

TelMediaFormatList TelPCSSConnection::GetMediaFormats() const
{
  return endpoint.GetMediaFormats();
}

TelMediaStream * TelPCSSConnection::CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                                      bool isSource)
{
  // Only session 1 is played and recorded through a sound channel. Every other session is left to
  // the base class.
  if (sessionID != 1)
    return TelConnection::CreateMediaStream(mediaFormat, sessionID, isSource);

  PSoundChannel * channel = CreateSoundChannel(mediaFormat, isSource);
  if (channel == nullptr)
    return nullptr;
  return new TelAudioMediaStream(mediaFormat, sessionID, isSource, soundChannelBuffers, channel);
}

PSoundChannel * TelPCSSConnection::CreateSoundChannel(const TelMediaFormat & mediaFormat, bool isSource)
{
  return endpoint.CreateSoundChannel(*this, mediaFormat, isSource);
}

void TelPCSSConnection::OnPatchMediaStream(bool isSource, TelMediaPatch & patch)
{
  PTRACE(3, "TelCon\tNew patch created");

  PSafePtr<TelMediaStream> source = patch.GetSource();
  // Filters are added only to patches whose source is in session 1. Other patches go straight to
  // the endpoint hook.
  if (source != nullptr && source->GetSessionID() == 1) {
    const TelMediaFormat & pcm = GetTelPCM16();
    TelManager & manager = endpoint.GetManager();
    // The microphone side gets the silence detector, using the manager's current parameters. The
    // loudspeaker side gets the tones generator and then the signal detector.
    if (isSource) {
      silenceDetector->SetParameters(manager.GetSilenceDetectParams());
      patch.AddFilter(silenceDetector->GetReceiveHandler(), pcm);
    }
    else {
      patch.AddFilter(tonesGenerator->GetReceiveHandler(), pcm);
      patch.AddFilter(signalDetector->GetReceiveHandler(), pcm);
    }

    // The echo parameters and clock rate are refreshed on every patch, so a change made in the
    // manager applies to the next stream. Input goes through the receive handler, and the played
    // audio is fed to the send handler after it is written.
    echoCanceler->SetParameters(manager.GetEchoCancelParams());
    echoCanceler->SetClockRate(source->GetMediaFormat().GetClockRate());
    if (isSource)
      patch.AddFilter(echoCanceler->GetReceiveHandler(), pcm);
    else
      patch.AddWrittenFilter(echoCanceler->GetSendHandler(), pcm);
  }

  endpoint.OnPatchMediaStream(*this, isSource, patch);
}

bool TelPCSSConnection::SetAudioVolume(bool source, unsigned percentage)
{
  PSafePtr<TelMediaStream> stream = GetMediaStream(1, source);
  // A missing stream, or one that is not raw, gives null and so false. The same holds when its
  // channel is not a sound channel.
  TelRawMediaStream * raw = dynamic_cast<TelRawMediaStream *>(static_cast<TelMediaStream *>(stream));
  if (raw == nullptr)
    return false;
  PSafePtr<PChannel> channel = raw->GetChannel();
  PSoundChannel * sound = dynamic_cast<PSoundChannel *>(static_cast<PChannel *>(channel));
  return sound != nullptr && sound->SetVolume(percentage);
}

int TelPCSSConnection::GetAudioSignalLevel(bool source)
{
  PSafePtr<TelMediaStream> stream = GetMediaStream(1, source);
  TelAudioMediaStream * audio = dynamic_cast<TelAudioMediaStream *>(static_cast<TelMediaStream *>(stream));
  // Returns -1 when there is no audio stream in that direction.
  if (audio == nullptr)
    return -1;
  return static_cast<int>(audio->GetAverageSignalLevel());
}

bool TelPCSSConnection::SendUserInputString(const PString & value)
{
  PTRACE(3, "PCSS\tSendUserInputString(" << value << ')');
  return endpoint.OnShowUserInput(*this, value);
}

void TelPCSSConnection::AcceptIncoming()
{
  {
    PSafeReadLock lock(*this);
    // Nothing happens unless the leg is still ringing, so a second accept is ignored.
    if (!lock.IsHeld() || phase != AlertingPhase)
      return;
    SetPhase(ConnectedPhase);
    if (phase != ConnectedPhase)
      return;
  }

  // OnConnected runs with no lock held. The lock is then taken again, and the streams and phase
  // are checked anew, because either may have changed in between.
  OnConnected();

  {
    PSafeReadLock lock(*this);
    if (!lock.IsHeld() || !HasMediaStreams())
      return;
    SetPhase(EstablishedPhase);
    if (phase != EstablishedPhase)
      return;
  }
  OnEstablished();
}
