/*
 * Implements the setup pages' SetupEngine interface by forwarding each call to a MyTelManager. SIP
 * calls fetch the endpoint as a PSafePtr and do nothing when there is none, and CountRegistrations
 * then gives 0. Device lists and defaults come from PSoundChannel's static queries, without the
 * engine. The current device is read from the PC sound endpoint, and setting a device goes through
 * the manager itself.
 */
#include "gui/EngineSetupLink.h"

#include "phone/engine/MyPCSSEndPoint.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/MyTelManager.h"

#include "pbase/audio/sound.h"

namespace {

// The setup pages pass true for the speaker (playback) side and false for the microphone
// (recording) side. This maps that flag onto PSoundChannel's direction.
PSoundChannel::Direction DirectionOf(bool playing)
{
  return playing ? PSoundChannel::Playing : PSoundChannel::Recording;
}

} // namespace

bool EngineSetupLink::HasSipEndPoint() const
{
  return engine.GetSipEndPoint() != nullptr;
}


bool EngineSetupLink::HasSoundEndPoint() const
{
  return engine.GetPCSSEndPoint() != nullptr;
}


void EngineSetupLink::PostRequest(PMessage * request)
{
  engine.PostRequest(request);
}


unsigned EngineSetupLink::CountRegistrations() const
{
  PSafePtr<MySipEndPoint> sip = engine.GetSipEndPoint();
  // A missing SIP endpoint counts as no registrations, so callers read 0 as "not registered".
  return sip != nullptr ? sip->CountRegistrations() : 0;
}


void EngineSetupLink::SetProxy(const PString & host, const PString & user, const PString & password)
{
  if (PSafePtr<MySipEndPoint> sip = engine.GetSipEndPoint())
    sip->SetProxy(host, user, password);
}


void EngineSetupLink::OpenTunnel(const PString & host, unsigned port)
{
  if (PSafePtr<MySipEndPoint> sip = engine.GetSipEndPoint())
    sip->OpenTunnel(host, WORD(port));
}


void EngineSetupLink::SetSendUserInputMode(int mode)
{
  if (PSafePtr<MySipEndPoint> sip = engine.GetSipEndPoint())
    sip->SetSendUserInputMode(TelConnection::SendUserInputModes(mode));
}


int EngineSetupLink::GetRegistrationState() const
{
  return engine.GetRegistrationState();
}


void EngineSetupLink::SetRegistrationState(int state, int code)
{
  engine.SetRegistrationState(state, code);
}


PStringArray EngineSetupLink::GetDeviceNames(bool playing) const
{
  // Returns PSoundChannel's device-name list for the chosen direction, copied into a PStringArray.
  return PStringArray(PSoundChannel::GetDeviceNames(DirectionOf(playing)));
}


PString EngineSetupLink::GetDefaultDevice(bool playing) const
{
  return PSoundChannel::GetDefaultDevice(DirectionOf(playing));
}


PString EngineSetupLink::GetCurrentDevice(bool playing) const
{
  PSafePtr<MyPCSSEndPoint> pcss = engine.GetPCSSEndPoint();
  if (pcss == nullptr)
    return PString();
  // Without a PC sound endpoint the result is an empty string, not the default device.
  return playing ? pcss->GetSoundChannelPlayDevice() : pcss->GetSoundChannelRecordDevice();
}


void EngineSetupLink::SetDevice(bool playing, const PString & name)
{
  // The manager sets the device, not the endpoint, so this also works when GetCurrentDevice would
  // find no endpoint.
  if (playing)
    engine.SetSoundChannelPlayDevice(name);
  else
    engine.SetSoundChannelRecordDevice(name);
}


void EngineSetupLink::SetEchoCancelParams(int mode, int minBuffer, int maxBuffer)
{
  // The three ints are packed into a TelEchoCanceler::Params in the order mode, minimum buffer,
  // maximum buffer.
  engine.SetEchoCancelParams(TelEchoCanceler::Params(mode, minBuffer, maxBuffer));
}


void EngineSetupLink::SetCodecOrder()
{
  engine.SetCodecOrder();
}


PString EngineSetupLink::GetTraceFilePath() const
{
  return engine.GetTraceFilePath();
}


bool EngineSetupLink::ApplyTraceSettings()
{
  return engine.ApplyTraceSettings();
}
