/*
 * Mirrors a raw stream's data size into its sound channel's buffers. SetDataSize passes the size,
 * with the buffer count given at construction, to SetBuffers, which sets the stream size first and
 * the device buffers after it.
 */
#include "tel/streams/AudioMediaStream.h"

#include "pbase/core/trace.h"

TelAudioMediaStream::TelAudioMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                         bool isSource, PINDEX bufferCount, PSoundChannel * channel)
  : TelRawMediaStream(mediaFormat, sessionID, isSource, channel),
    m_soundChannelBuffers(bufferCount)
{
}

bool TelAudioMediaStream::SetDataSize(PINDEX dataSize)
{
  return SetBuffers(dataSize, m_soundChannelBuffers);
}

bool TelAudioMediaStream::IsSynchronous() const
{
  // Always true, so a patch with this stream at either end pauses only after empty frames. As a
  // sink, it also makes the patch enable the source's jitter buffer.
  return true;
}

bool TelAudioMediaStream::SetBuffers(PINDEX size, PINDEX count)
{
  PTRACE(3, "Media\tAudio " << (m_isSource ? "source" : "sink") << " data size set to  " << size
         << " bytes and " << count << " buffers.");
  // A refused size leaves the channel's buffers untouched.
  if (!TelMediaStream::SetDataSize(size))
    return false;

  PScopedLock lock(m_channelMutex);
  PSoundChannel * sound = dynamic_cast<PSoundChannel *>(static_cast<PChannel *>(m_channel));
  // False when the channel is missing or is not a PSoundChannel.
  return sound != nullptr && sound->SetBuffers(size, count);
}
