/*
 * Wraps a PChannel as a media stream of 16-bit samples. ReadData and WriteData lock the channel
 * mutex and pass the held channel to ReadSamples or WriteSamples, which repeat channel calls until
 * the whole buffer has moved. At an 8000 Hz clock rate, written audio trains a loss concealer in
 * 10 ms blocks, and a write without data produces one block of concealed audio. At other rates
 * that block is silence. Both directions add sample magnitudes to a running sum, which
 * GetAverageSignalLevel averages and then folds back.
 */
#include "tel/streams/RawMediaStream.h"

#include "pbase/core/trace.h"
#include "tel/streams/MediaPatch.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Samples of the concealer's 10 ms frames.
const PINDEX ConcealerFrameSamples = 80;

} // namespace

TelRawMediaStream::TelRawMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                     bool isSource, PChannel * channel)
  : TelMediaStream(mediaFormat, sessionID, isSource),
    m_channel(channel),
    m_levelSum(0),
    m_levelCount(0)
{
  if (channel != nullptr)
    channel->SetAutoDelete();
}

TelRawMediaStream::~TelRawMediaStream()
{
  PScopedLock lock(m_channelMutex);
  m_channel = nullptr;
}

bool TelRawMediaStream::ReadData(BYTE * data, PINDEX size, PINDEX & length)
{
  PScopedLock lock(m_channelMutex);
  return ReadSamples(m_channel, data, size, length);
}

bool TelRawMediaStream::WriteData(const BYTE * data, PINDEX length, PINDEX & written)
{
  PScopedLock lock(m_channelMutex);
  return WriteSamples(m_channel, data, length, written);
}

bool TelRawMediaStream::ReadSamples(PChannel * channel, BYTE * data, PINDEX size, PINDEX & length)
{
  length = 0;
  // length counts the bytes moved so far, and it does so on failure as well.
  if (!m_isSource) {
    PTRACE(1, "Media\tTried to read from sink media stream");
    return false;
  }

  PScopedLock lock(m_channelMutex);
  if (!m_isOpen || channel == nullptr)
    return false;

  while (length < size) {
    if (!channel->Read(data + length, size - length))
      return false;
    length += channel->GetLastReadCount();
  }
  // The signal level includes every byte read into the buffer.
  AddToLevel(data, length);
  return true;
}

bool TelRawMediaStream::WriteSamples(PChannel * channel, const BYTE * data, PINDEX length, PINDEX & written)
{
  written = 0;
  if (m_isSource) {
    PTRACE(1, "Media\tTried to write to source media stream");
    return false;
  }

  PScopedLock lock(m_channelMutex);
  if (!m_isOpen || channel == nullptr)
    return false;

  // Concealment is used only at 8000 Hz, where a 10 ms block is exactly the concealer's 80
  // samples.
  const bool concealed = m_mediaFormat.GetClockRate() == 8000;
  // Bytes in 10 ms of 16-bit mono audio: 160 at 8000 Hz, 320 at 16000 Hz.
  const PINDEX blockBytes = m_mediaFormat.GetClockRate() * 2 * 10 / 1000;

  std::vector<BYTE> work;
  if (data != nullptr && length > 0) {
    work.assign(data, data + length);
    if (concealed) {
      // Only whole blocks train the concealer. For 400 bytes at 8000 Hz, offsets 0 and 160 are
      // fed, and the last 80 bytes are written but not fed.
      for (PINDEX offset = 0; offset + blockBytes <= length; offset += blockBytes)
        m_lossConcealer.AddGoodFrames(reinterpret_cast<short *>(work.data() + offset), ConcealerFrameSamples);
    }
  }
  else {
    // A null or empty buffer gives one zeroed block, which the concealer overwrites at 8000 Hz.
    work.assign(blockBytes, 0);
    if (concealed)
      m_lossConcealer.ConcealFrames(reinterpret_cast<short *>(work.data()), ConcealerFrameSamples);
  }
  const PINDEX count = static_cast<PINDEX>(work.size());

  // The patch is fetched once for the whole write.
  PSafePtr<TelMediaPatch> patch = GetPatch();
  while (written < count) {
    if (!channel->Write(work.data() + written, count - written))
      return false;
    const PINDEX piece = channel->GetLastWriteCount();
    // A write that makes no progress ends with false rather than looping again.
    if (piece == 0)
      return false;
    if (patch != nullptr) {
      // Each piece is copied into its own frame, so the filters see exactly the bytes the channel
      // took.
      RTP_DataFrame frame(piece);
      memcpy(frame.GetPayloadPtr(), work.data() + written, piece);
      patch->FilterWrittenFrame(frame, m_mediaFormat);
    }
    written += piece;
  }
  // The level includes concealment audio as well as real samples.
  AddToLevel(work.data(), written);
  return true;
}

bool TelRawMediaStream::Close()
{
  PTRACE(1, "Media\tClosing raw media stream " << *this);
  // If the stream close fails, the channel is left open.
  if (!TelMediaStream::Close()) {
    PTRACE(1, "Media\tFailed to close raw media stream " << *this);
    return false;
  }

  PScopedLock lock(m_channelMutex);
  // With no channel, the result is false.
  const bool closed = m_channel != nullptr && m_channel->Close();
  PTRACE(1, "Media\tClosed raw media stream (return = " << (closed ? "TRUE" : "FALSE") << ") " << *this);
  return closed;
}

void TelRawMediaStream::AddToLevel(const BYTE * data, PINDEX bytes)
{
  // An odd trailing byte is not counted as a sample.
  const PINDEX samples = bytes / 2;
  const short * sample = reinterpret_cast<const short *>(data);
  for (PINDEX i = 0; i < samples; ++i)
    m_levelSum += static_cast<PUInt64>(std::abs(static_cast<int>(sample[i])));
  m_levelCount += static_cast<DWORD>(samples);
}

PSafePtr<PChannel> TelRawMediaStream::GetChannel() const
{
  PScopedLock lock(m_channelMutex);
  return m_channel;
}

DWORD TelRawMediaStream::GetAverageSignalLevel()
{
  PScopedLock lock(m_channelMutex);
  if (m_levelCount == 0)
    return 0xFFFFFFFF;
  // Example: a sum of 3000 over 30 samples gives 100. The sum then becomes 100 with a count of 1,
  // so 9 new samples summing 900 next give (100 + 900) / 10 = 100.
  const PUInt64 average = m_levelSum / m_levelCount;
  m_levelSum = average;
  m_levelCount = 1;
  return static_cast<DWORD>(average);
}
