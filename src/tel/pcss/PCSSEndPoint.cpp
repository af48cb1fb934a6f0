/*
 * Implements the local user's endpoint. A remote party string is split into a play device and a
 * record device. Each name is checked against the sound system's list, or the endpoint default is
 * used. Each connection is created once for its device pair, and its token comes from
 * MakePCSSToken. When a stream needs audio, CreateSoundChannel opens a mono 16-bit channel at the
 * format's clock rate. The default device names are guarded by deviceMutex, because they can be
 * changed while calls are set up.
 */
#include "tel/pcss/PCSSEndPoint.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"
#include "tel/call.h"
#include "tel/pcss/PCSSConnection.h"

// Each instance starts with the sound system's default play and record devices and three buffers.
TelPCSSEndPoint::TelPCSSEndPoint(TelManager & manager, const char * prefix)
  : TelEndPoint(manager, prefix, 1),
    soundChannelPlayDevice(PSoundChannel::GetDefaultDevice(PSoundChannel::Playing)),
    soundChannelRecordDevice(PSoundChannel::GetDefaultDevice(PSoundChannel::Recording)),
    soundChannelBuffers(3)
{
  PTRACE(3, "PCSS\tCreated PC sound system endpoint.");
}

TelPCSSEndPoint::~TelPCSSEndPoint()
{
  PTRACE(3, "PCSS\tDeleted PC sound system endpoint.");
}

// For example, "Speakers" and "Mic" give "Speakers\Mic", while "Mic" twice gives just "Mic".
PString TelPCSSEndPoint::MakePCSSToken(const PString & playDevice, const PString & recordDevice)
{
  if (playDevice == recordDevice)
    return playDevice;
  return playDevice + "\\" + recordDevice;
}

bool TelPCSSEndPoint::SetDeviceName(const PString & name, PSoundChannel::Direction direction, PString & result)
{
  const PStringArray devices(PSoundChannel::GetDeviceNames(direction));

  // If the list is [A, B, C], "#2" selects B. "#0" and "#4" fail.
  if (name.GetLength() > 0 && name[0] == '#') {
    const PINDEX number = name.Mid(1).AsUnsigned();
    if (number == 0 || number > devices.GetSize())
      return false;
    result = devices[number - 1];
    return true;
  }

  // Any other name must match a listed device exactly.
  if (devices.FindStringIndex(name) == PMaxIndex)
    return false;
  result = name;
  return true;
}

bool TelPCSSEndPoint::MakeConnection(TelCall & call, const PString & remoteParty, void * userData)
{
  PINDEX prefixLength = 0;
  // A leading "pc:" (the endpoint prefix and a colon) is skipped.
  if (remoteParty.Find(GetPrefixName() + ":") == 0)
    prefixLength = GetPrefixName().GetLength() + 1;

  PString playDevice;
  PString recordDevice;
  // A newline, tab or backslash splits the two devices. For example, "pc:#1\#2" gives play "#1"
  // and record "#2". Without a separator, both devices use the same name.
  const PINDEX separator = remoteParty.FindOneOf("\n\t\\", prefixLength);
  if (separator == PMaxIndex)
    playDevice = recordDevice = remoteParty.Mid(prefixLength);
  else {
    playDevice = remoteParty.Mid(prefixLength, separator - prefixLength);
    recordDevice = remoteParty.Mid(separator + 1);
  }

  // An unknown or malformed name falls back to the endpoint's current default instead of failing.
  if (!SetDeviceName(playDevice, PSoundChannel::Playing, playDevice))
    playDevice = GetSoundChannelPlayDevice();
  if (!SetDeviceName(recordDevice, PSoundChannel::Recording, recordDevice))
    recordDevice = GetSoundChannelRecordDevice();

  // There is only one connection per device pair. A second call on the same pair fails here.
  if (GetConnectionWithLock(MakePCSSToken(playDevice, recordDevice), ModeReference) != nullptr)
    return false;

  TelPCSSConnection * connection = CreateConnection(call, playDevice, recordDevice, userData);
  if (connection == nullptr)
    return false;
  AddConnection(*connection);
  return true;
}

TelMediaFormatList TelPCSSEndPoint::GetMediaFormats() const
{
  TelMediaFormatList formats;
  // The formats are listed in order: narrow-band PCM first, then 16 kHz and 32 kHz.
  formats.Add(GetTelPCM16());
  formats.Add(GetTelLinear16Mono16kHz());
  formats.Add(GetTelLinear16Mono32kHz());
  return formats;
}

TelPCSSConnection * TelPCSSEndPoint::CreateConnection(TelCall & call, const PString & playDevice,
                                                      const PString & recordDevice, void *)
{
  return new TelPCSSConnection(call, *this, playDevice, recordDevice);
}

PSoundChannel * TelPCSSEndPoint::CreateSoundChannel(const TelPCSSConnection & connection,
                                                    const TelMediaFormat & mediaFormat, bool isSource)
{
  // A source stream records from the connection's record device. A sink stream plays on its play
  // device.
  const PString & device = isSource ? connection.GetSoundChannelRecordDevice()
                                    : connection.GetSoundChannelPlayDevice();
  const char * direction = isSource ? "record" : "play";
  const unsigned rate = static_cast<unsigned>(mediaFormat.GetClockRate());

  // The channel is mono and 16-bit. Its rate is the format's clock rate, for example 16000 for the
  // 16 kHz format.
  PSoundChannel * channel = PSoundChannel::CreateOpenedChannel(
      PString(), device, isSource ? PSoundChannel::Recording : PSoundChannel::Playing, 1, rate, 16);
  if (channel == nullptr) {
    PTRACE(1, "PCSS\tCould not open sound channel \"" << device << "\" for " << direction << "ing.");
    return nullptr;
  }
  PTRACE(3, "PCSS\tOpened sound channel \"" << device << "\" for " << direction << "ing at "
            << rate << " samples/second.");
  return channel;
}

void TelPCSSEndPoint::AcceptIncomingConnection(const PString & token)
{
  PSafePtr<TelPCSSConnection> connection = GetConnectionWithLock(token, ModeReadOnly);
  // An unknown token does nothing. AcceptIncoming itself checks that the leg is still ringing.
  if (connection != nullptr)
    connection->AcceptIncoming();
}

// By default, user input is accepted and not shown anywhere.
bool TelPCSSEndPoint::OnShowUserInput(const TelPCSSConnection &, const PString &)
{
  return true;
}

void TelPCSSEndPoint::OnPatchMediaStream(const TelPCSSConnection &, bool, TelMediaPatch &)
{
}

bool TelPCSSEndPoint::SetSoundChannelPlayDevice(const PString & name)
{
  PString device;
  // The name is checked before the lock is taken. If it is rejected, the current device stays as
  // it was.
  if (!SetDeviceName(name, PSoundChannel::Playing, device))
    return false;
  PScopedLock lock(deviceMutex);
  soundChannelPlayDevice = device;
  return true;
}

bool TelPCSSEndPoint::SetSoundChannelRecordDevice(const PString & name)
{
  PString device;
  if (!SetDeviceName(name, PSoundChannel::Recording, device))
    return false;
  PScopedLock lock(deviceMutex);
  soundChannelRecordDevice = device;
  return true;
}

PString TelPCSSEndPoint::GetSoundChannelPlayDevice() const
{
  // A copy is returned under the lock, so the caller never reads a name while it is being changed.
  PScopedLock lock(deviceMutex);
  return soundChannelPlayDevice;
}

PString TelPCSSEndPoint::GetSoundChannelRecordDevice() const
{
  PScopedLock lock(deviceMutex);
  return soundChannelRecordDevice;
}

PSafePtr<TelPCSSConnection> TelPCSSEndPoint::GetConnectionWithLock(const PString & token,
                                                                   PSafeLockMode mode) const
{
  // Converts the base endpoint's result into a pointer of this endpoint's connection type.
  return PSafePtr<TelPCSSConnection>(TelEndPoint::GetConnectionWithLock(token, mode));
}
