/*
 * The local sound side of the telephony engine. The endpoint creates MyPCSSConnection objects, and
 * each connection takes a "PCSS/<n>" token from the endpoint's shared atomic counter. A connection
 * opens only audio streams, as MyAudioMediaStream. When the media path sets a frame size, that
 * stream resizes and recounts the sound card's buffers. Show-incoming and show-outgoing decisions
 * go to the engine, and the destination asked for is always empty.
 */
#include "phone/engine/MyPCSSEndPoint.h"

#include "phone/engine/MyTelManager.h"

#include "pbase/core/trace.h"

MyPCSSEndPoint::MyPCSSEndPoint(MyTelManager & engine)
  : TelPCSSEndPoint(engine, "pc")
  , engine(engine)
  , connectionCount(0)
{
  // Default number of sound-channel buffers for this endpoint's streams; playback streams double
  // it in SetDataSize.
  SetSoundChannelBufferDepth(3);
}


TelPCSSConnection * MyPCSSEndPoint::CreateConnection(TelCall & call, const PString & playDevice,
                                                     const PString & recordDevice, void *)
{
  return new MyPCSSConnection(call, *this, playDevice, recordDevice);
}


PString MyPCSSEndPoint::OnGetDestination(const TelPCSSConnection &)
{
  return PString();
}


bool MyPCSSEndPoint::OnShowIncoming(const TelPCSSConnection & connection)
{
  return engine.OnShowIncoming(connection);
}


bool MyPCSSEndPoint::OnShowOutgoing(const TelPCSSConnection & connection)
{
  return engine.OnShowOutgoing(connection);
}


PString MyPCSSEndPoint::GetNextToken()
{
  // The atomic pre-increment gives each caller a different number, even across threads; the first
  // token is "PCSS/1".
  return psprintf("PCSS/%u", ++connectionCount);
}


MyPCSSConnection::MyPCSSConnection(TelCall & call, TelPCSSEndPoint & endpoint, const PString & playDevice,
                                   const PString & recordDevice)
  : TelPCSSConnection(call, endpoint, playDevice, recordDevice)
{
  // Tokens made of the device names would clash for a second call on the
  // same devices.
  if (MyPCSSEndPoint * own = dynamic_cast<MyPCSSEndPoint *>(&endpoint))
    callToken = own->GetNextToken();
}


TelMediaStream * MyPCSSConnection::CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                                     bool isSource)
{
  // Only session 1 gets a stream; any other session ID yields none.
  if (sessionID != 1)
    return nullptr;
  PSoundChannel * channel = CreateSoundChannel(mediaFormat, isSource);
  if (channel == nullptr)
    return nullptr;
  return new MyAudioMediaStream(mediaFormat, sessionID, isSource, soundChannelBuffers, channel);
}


bool MyAudioMediaStream::SetDataSize(PINDEX dataSize)
{
  PScopedLock lock(m_channelMutex);
  PSoundChannel * sound = dynamic_cast<PSoundChannel *>(static_cast<PChannel *>(m_channel));
  const int clockRate = m_mediaFormat.GetClockRate();
  // Without a sound channel or a positive clock rate, the requested size and buffer count go to
  // the base class unchanged.
  if (sound == nullptr || clockRate <= 0) {
    PTRACE(3, "[MyAudioMediaStream::SetDataSize] child channel is not PSoundChannel descendant");
    return TelAudioMediaStream::SetBuffers(dataSize, m_soundChannelBuffers);
  }

  PINDEX size = dataSize;
  PINDEX count = m_soundChannelBuffers;
  bool adjusted = false;
  if (!IsSource()) {
    // Playback (sink) streams use twice the buffers, for example 3 become 6.
    count *= 2;
    adjusted = true;
  }

  const PINDEX channels = PINDEX(sound->GetChannels());
  const PINDEX bytesPerSecond = PINDEX(clockRate) * PINDEX(sound->GetSampleSize() / 8) * channels;
  // Example: 8000 Hz, 16-bit, mono gives 16000 bytes per second, so 320 bytes is 20 ms. Under 10
  // ms the size is left as requested.
  const PINDEX milliseconds = bytesPerSecond > 0 ? dataSize * 1000 / bytesPerSecond : 0;
  if (milliseconds >= 10) {
    const PINDEX alignment = 4 * (channels > 0 ? channels : 1);
    // Scales to 30 ms and rounds down to a multiple of 4 bytes per channel. Continuing the
    // example: 320*30/20 = 480, /4*4 = 480 bytes.
    size = dataSize * 30 / milliseconds / alignment * alignment;
    adjusted = true;
  }

  if (adjusted) {
    PTRACE(3, "Media\tOutput SoundChannel Buffers are adjusted from " << dataSize << "*" << m_soundChannelBuffers
              << " to " << size << "*" << count);
    m_soundChannelBuffers = count;
  }

  PTRACE(3, "Media\tAudio " << (IsSource() ? "source" : "sink") << " data size set to  " << dataSize << " bytes and "
            << m_soundChannelBuffers << " buffers.");
  // The media path keeps the requested frame size; only the sound card gets the resized buffers.
  if (!TelMediaStream::SetDataSize(dataSize))
    return false;
  // Scales by the card's sample rate over the format's clock rate, using integer division. At
  // 48000 over 8000 that is 6, so a 480-byte buffer becomes 2880 bytes.
  return sound->SetBuffers(PINDEX(sound->GetSampleRate() / unsigned(clockRate)) * size, count);
}
