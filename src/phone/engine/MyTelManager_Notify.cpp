// The engine's smaller services: billing notifications, sound devices,
// local DTMF feedback and the call-manager hooks it only traces.
#include "phone/engine/MyTelManager.h"

#include "phone/engine/GuiMessages.h"
#include "phone/engine/MyPCSSEndPoint.h"

#include "pbase/core/trace.h"
#include "tel/call.h"
#include "tel/filters/TonesGenerator.h"
#include "tel/streams/MediaStream.h"

// Each Post method wraps its value in a newly made GUI message and hands it to PostToGui; nothing
// is checked or converted here.
void MyTelManager::PostBalance(double balance, const PString & currency)
{
  PostToGui(new GuiBalanceMessage(balance, currency));
}


void MyTelManager::PostRate(double rate)
{
  PostToGui(new GuiRateMessage(rate, true));
}


void MyTelManager::PostCreditTime(int creditTime)
{
  PostToGui(new GuiCreditTimeMessage(creditTime, true));
}


// An empty name selects the system's default playing device. The resolved name goes to the PCSS
// endpoint when one exists and to both local players in any case, and the result is true even
// without an endpoint.
bool MyTelManager::SetSoundChannelPlayDevice(PString name)
{
  if (name.IsEmpty())
    name = PSoundChannel::GetDefaultDevice(PSoundChannel::Playing);
  if (PSafePtr<MyPCSSEndPoint> pcss = GetPCSSEndPoint())
    pcss->SetSoundChannelPlayDevice(name);
  // Ring tones and local DTMF come out where the call does.
  ringBackPlayer.SetPlayDevice(name);
  tonePlayer.SetPlayDevice(name);
  PTRACE(2, "SoundChannelPlayDevice = '" << name << "'");
  return true;
}


// The name is resolved as for the play device, but only the PCSS endpoint takes it; the ring-back
// and tone players are left alone, and the result is always true.
bool MyTelManager::SetSoundChannelRecordDevice(PString name)
{
  if (name.IsEmpty())
    name = PSoundChannel::GetDefaultDevice(PSoundChannel::Recording);
  if (PSafePtr<MyPCSSEndPoint> pcss = GetPCSSEndPoint())
    pcss->SetSoundChannelRecordDevice(name);
  PTRACE(2, "SoundChannelRecordDevice = '" << name << "'");
  return true;
}


void MyTelManager::PlayLocalDTMF(const PString & digits)
{
  PTRACE(3, "TelManager\tPlaying locally DTMF '" << digits << "'");

  // Tones go into the current call when connection 0, or else 1, exists, its stream 1 is open and
  // its tones generator accepts the digits. Any missing piece, or no current call, falls through
  // to the stand-alone tone player below.
  if (PSafePtr<TelCall> call = FindCallWithLock(GetCurrentCallToken(), ModeReference)) {
    PSafePtr<TelPCSSConnection> local = call->GetConnection(0, ModeReference);
    if (local == nullptr)
      local = call->GetConnection(1, ModeReference);
    if (local != nullptr) {
      // Mixed into what the call plays, when it plays anything.
      PSafePtr<TelMediaStream> sink = local->GetMediaStream(1, false);
      TelTonesGenerator * tones = local->GetTonesGenerator();
      if (sink != nullptr && sink->IsOpen() && tones != nullptr && tones->PlayTones(digits))
        return;
    }
  }
  tonePlayer.PlayDTMF(digits);
}


bool MyTelManager::OnOpenMediaStream(TelConnection & connection, TelMediaStream & stream)
{
  if (!TelManager::OnOpenMediaStream(connection, stream))
    return false;
  PSafePtr<MyPCSSEndPoint> pcss = GetPCSSEndPoint();
  // Streams of the PCSS endpoint, matched by prefix name, are accepted without a trace; every
  // other stream is traced at level 5, and both paths return true once the base class has
  // accepted.
  if (pcss != nullptr && connection.GetEndPoint().GetPrefixName() == pcss->GetPrefixName())
    return true;
  PTRACE(5, "[PhoneManager::OnOpenMediaStream] Started " << (stream.IsSource() ? "receiving " : "sending ")
            << stream.GetMediaFormat());
  return true;
}


void MyTelManager::OnUserInputString(TelConnection &, const PString & value)
{
  PTRACE(1, "Received UserInput from remote party: '" << value << "'");
}


void MyTelManager::OnAudioSignalDetected(TelConnection & connection)
{
  PTRACE(3, "TelManager\tStopping inband ringtone, because audio signal detected from remote party on connection "
            << connection);
  // Local ring-back stops at the first remote audio, so it does not sound over the remote party's
  // own tones or voice.
  ringBackPlayer.Stop();
}
