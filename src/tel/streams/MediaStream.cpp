/*
 * Implements the base media stream, whose packet and data forms of reading and writing are built
 * on each other so a concrete stream need override only one of each pair. Reading stamps each
 * packet with the running timestamp and a marker that starts set and is cleared after the first
 * packet. Writing follows the packet's timestamp and turns paused or wrongly typed payloads into
 * silence. It fills short gaps with silence after allowing for frames the patch source's jitter
 * buffer discarded, and records each packet's span for that allowance. A stream reaches its patch
 * only under the patch mutex, and closing releases the patch outside it.
 */
#include "tel/streams/MediaStream.h"

#include "pbase/core/thread/thread.h"
#include "pbase/core/trace.h"
#include "tel/streams/MediaPatch.h"

#include <cstring>

namespace {

// Payload type of linear PCM, which never travels in RTP and is never checked.
const int UncheckedPayloadType = TelMediaFormat::InternalPayloadType;
// Consecutive mismatched payload types after which they are accepted.
const unsigned MismatchesAccepted = 10;
// Gaps this long or longer are not filled with silence.
const DWORD MaximumFilledGap = 8000;

} // namespace

TelMediaStream::TelMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID, bool isSource)
  : m_mediaFormat(mediaFormat),
    m_sessionID(sessionID),
    m_paused(false),
    m_isSource(isSource),
    m_isOpen(false),
    m_defaultDataSize(0),
    m_timestamp(0),
    m_marker(true),
    m_mismatchedPayloadTypes(0),
    m_overrunsAccounted(0),
    m_lastPacketSpan(0),
    m_hasWritten(false)
{
  // The fewest whole frames that cover 50 ms at 8000 Hz, else one frame.
  const int frameTime = m_mediaFormat.GetFrameTime();
  const int frameSize = m_mediaFormat.GetFrameSize();
  // Example: 20 ms frames of 160 units and 33 bytes give (559 / 160) = 3 frames, a data size of
  // 99. A frame size of 0 is refused by SetDataSize, which leaves the data size at 0.
  if (frameTime != 0 && m_mediaFormat.GetClockRate() == 8000)
    TelMediaStream::SetDataSize(((frameTime + 399) / frameTime) * frameSize);
  else
    TelMediaStream::SetDataSize(frameSize);
}

TelMediaStream::~TelMediaStream()
{
  // Called by class name, so an open stream still leaves or closes its patch; a closed one returns
  // at once.
  TelMediaStream::Close();
}

void TelMediaStream::PrintOn(std::ostream & strm) const
{
  strm << GetClassName() << '-' << (m_isSource ? "Source" : "Sink") << '-' << m_mediaFormat;
}

TelMediaFormat TelMediaStream::GetMediaFormat() const
{
  return m_mediaFormat;
}

bool TelMediaStream::UpdateMediaFormat(const TelMediaFormat & mediaFormat)
{
  PScopedLock lock(m_patchMutex);
  // The mutex is held across the call so Close cannot clear the patch meanwhile; a source stream
  // passes fromSink false and a sink passes true.
  return m_patch != nullptr && m_patch->UpdateMediaFormat(mediaFormat, !m_isSource);
}

bool TelMediaStream::ExecuteCommand(const TelMediaCommand & command)
{
  PScopedLock lock(m_patchMutex);
  return m_patch != nullptr && m_patch->ExecuteCommand(command, !m_isSource);
}

void TelMediaStream::SetCommandNotifier(const PNotifier & notifier)
{
  PScopedLock lock(m_patchMutex);
  if (m_patch != nullptr)
    m_patch->SetCommandNotifier(notifier, !m_isSource);
  // Kept even without a patch.
  m_commandNotifier = notifier;
}

bool TelMediaStream::Open()
{
  m_isOpen = true;
  return true;
}

bool TelMediaStream::Start()
{
  if (!Open())
    return false;

  PScopedLock lock(m_patchMutex);
  if (m_patch != nullptr) {
    m_patch->Start();
    // Gives the newly started patch thread a chance to run before Start returns.
    PThread::Yield();
    PTRACE(4, "Media\tStarting thread " << *m_patch);
  }
  return true;
}

bool TelMediaStream::Close()
{
  if (!m_isOpen)
    return false;

  PTRACE(4, "Media\tClosing stream " << *this);

  // Only the caller that takes the patch out disconnects it, so a concurrent Close finds it
  // already cleared.
  PSafePtr<TelMediaPatch> patch;
  {
    PScopedLock lock(m_patchMutex);
    patch = m_patch;
    m_patch = nullptr;
  }

  m_isOpen = false;

  // The patch mutex is free again: the patch sets the stream's patch while
  // it lets the stream go.
  if (patch != nullptr) {
    PTRACE(4, "Media\tDisconnecting " << *this << " from patch thread " << *patch);
    if (m_isSource)
      patch->Close();
    else
      patch->RemoveSink(this);
  }
  return true;
}

bool TelMediaStream::WritePackets(RTP_DataFrameList & packets)
{
  for (RTP_DataFrame & packet : packets) {
    if (!WritePacket(packet))
      return false;
  }
  return true;
}

bool TelMediaStream::ReadPacket(RTP_DataFrame & packet)
{
  const DWORD timestamp = m_timestamp;

  // The frame may be smaller than the data size, which can grow after the
  // frame was made.
  if (!packet.SetPayloadSize(m_defaultDataSize))
    return false;

  PINDEX length = 0;
  if (!ReadData(packet.GetPayloadPtr(), m_defaultDataSize, length))
    return false;

  packet.SetPayloadSize(length);
  // A ReadData that set the timestamp itself is trusted. Otherwise the timestamp advances by the
  // bytes read: 160 bytes of 8-byte, 8-unit frames advance it by 160.
  if (m_timestamp == timestamp)
    m_timestamp += CalculateTimestampUnits(length, m_mediaFormat);

  packet.SetPayloadType(m_mediaFormat.GetPayloadType());
  packet.SetTimestamp(timestamp);
  packet.SetMarker(m_marker);
  m_marker = false;
  return true;
}

bool TelMediaStream::AcceptPayloadType(int payloadType)
{
  const int expected = m_mediaFormat.GetPayloadType();
  if (payloadType == expected) {
    if (m_mismatchedPayloadTypes > 0) {
      PTRACE(2, "Media\tPayload type matched again " << RTP_PayloadTypeName{payloadType});
    }
    m_mismatchedPayloadTypes = 0;
    return true;
  }

  // Counts consecutive mismatches. The 1st to 9th are rejected and from the 10th on every packet
  // is accepted, logged once, until a matching type resets the count.
  ++m_mismatchedPayloadTypes;
  if (m_mismatchedPayloadTypes < MismatchesAccepted) {
    PTRACE(2, "Media\tRTP data with mismatched payload type, is " << RTP_PayloadTypeName{payloadType}
           << " expected " << RTP_PayloadTypeName{expected} << ", ignoring packet.");
    return false;
  }
  if (m_mismatchedPayloadTypes == MismatchesAccepted) {
    PTRACE(2, "Media\tRTP data with consecutive mismatched payload types, is "
           << RTP_PayloadTypeName{payloadType} << " expected " << RTP_PayloadTypeName{expected} << ", ignoring payload type from now on.");
  }
  return true;
}

bool TelMediaStream::WriteSilence(DWORD frameTimestamp)
{
  PINDEX written = 0;
  if (!WriteData(nullptr, 0, written))
    return false;
  // A stream that reports nothing written still advances by one byte's worth, so the timestamp
  // always moves.
  if (written == 0)
    written = 1;
  const unsigned units = CalculateTimestampUnits(written, m_mediaFormat);
  PTRACE(10, "Media\tPlaying silence for " << units << " timestamps, frame timestamp is " << frameTimestamp);
  m_timestamp += units;
  return true;
}

bool TelMediaStream::FillTimestampGap(DWORD expected, DWORD frameTimestamp)
{
  PTRACE(6, "Media\tRTP timestamp (" << frameTimestamp << ") is bigger than expected (" << expected
         << "). Playing silence for that difference.");

  {
    // Each frame the source's jitter buffer threw away excuses one packet's
    // worth of the gap.
    PScopedLock lock(m_patchMutex);
    // The source's discards are a running total, and m_overrunsAccounted counts how many of them
    // were already excused. Example: expected 1000, frame 1480, span 160 and two new discards give
    // 1320, leaving 160 to fill with silence.
    while (expected < frameTimestamp && m_patch != nullptr) {
      PSafePtr<TelMediaStream> source = m_patch->GetSource();
      if (source == nullptr || source->GetJitterBufferDiscards() <= m_overrunsAccounted)
        break;
      PTRACE(6, "Media\tIgnoring timestamp difference for " << m_lastPacketSpan
             << " units. Because it was caused by buffer overrun.");
      expected += m_lastPacketSpan;
      ++m_overrunsAccounted;
      // A span of 0 would never close the gap.
      if (m_lastPacketSpan <= 0)
        break;
    }
  }

  // Each silence piece advances only the local expected value. Its size is whatever the stream
  // wrote, rounded as CalculateTimestampUnits rounds.
  while (expected < frameTimestamp) {
    PINDEX written = 0;
    if (!WriteData(nullptr, 0, written))
      return false;
    if (written == 0)
      written = 1;
    const unsigned units = CalculateTimestampUnits(written, m_mediaFormat);
    // A format whose bytes cover no time would never close the gap.
    if (units == 0)
      break;
    expected += units;
  }

  // Silence comes in whole pieces, so the end may miss the frame's timestamp. A 200-unit gap
  // filled in 160-unit pieces ends 120 past it.
  if (expected != frameTimestamp)
    PTRACE(6, "Media\tWarning! RTP timestamp exceeded for " << (expected - frameTimestamp));
  return true;
}

bool TelMediaStream::WritePacket(RTP_DataFrame & packet)
{
  // The expected timestamp is where the last write ended. The stream then takes the frame's
  // timestamp, so WriteData writes under it.
  const DWORD expected = m_timestamp;
  const DWORD frameTimestamp = packet.GetTimestamp();
  m_timestamp = frameTimestamp;

  PINDEX size = packet.GetPayloadSize();
  if (m_paused) {
    size = 0;
    packet.SetPayloadSize(0);
  }

  // A rejected payload type empties the packet, which is then written as silence.
  if (size > 0 && m_mediaFormat.GetPayloadType() != UncheckedPayloadType &&
      !AcceptPayloadType(packet.GetPayloadType()))
    size = 0;

  // Gaps are filled only when the frame is less than 8000 units ahead and real payload was written
  // before. The first packet and large jumps are therefore played without filler.
  if (frameTimestamp > expected && frameTimestamp - expected < MaximumFilledGap && m_hasWritten) {
    if (!FillTimestampGap(expected, frameTimestamp))
      return false;
  }

  if (size > 0) {
    m_hasWritten = true;
    m_marker = packet.GetMarker();

    const DWORD start = m_timestamp;
    const BYTE * position = packet.GetPayloadPtr();
    while (size > 0) {
      const DWORD before = m_timestamp;
      PINDEX written = 0;
      // WriteData may take only part of the payload; the loop carries on from where it stopped.
      if (!WriteData(position, size, written))
        return false;
      if (m_timestamp == before)
        m_timestamp += CalculateTimestampUnits(written, m_mediaFormat);
      // A stream that takes nothing would never finish the payload.
      if (written <= 0)
        break;
      size -= written;
      position += written;
    }
    // The units this packet covered, which FillTimestampGap uses as one discarded frame's worth.
    m_lastPacketSpan = static_cast<int>(m_timestamp - start);

    if (size < 0)
      PTRACE(1, "Media\tRTP payload size too small, short " << -size << " bytes.");
  }
  else if (!WriteSilence(frameTimestamp))
    return false;

  // The caller gets back the timestamp after the write, the next one expected.
  packet.SetTimestamp(m_timestamp);
  return true;
}

bool TelMediaStream::ReadData(BYTE * data, PINDEX size, PINDEX & length)
{
  RTP_DataFrame frame(size);
  if (!ReadPacket(frame))
    return false;

  length = frame.GetPayloadSize();
  // A longer payload is cut to the caller's buffer, and the rest is lost.
  if (size < length) {
    PTRACE(1, "Media\tReadData error: buffer size is too small to hold data. (" << size << " < "
           << length << ").");
    length = size;
  }
  memcpy(data, frame.GetPayloadPtr(), length);
  // Follows the frame's timestamp and marker, so a ReadPacket that stamps frames drives the
  // stream's running values.
  m_timestamp = frame.GetTimestamp();
  m_marker = frame.GetMarker();
  return true;
}

bool TelMediaStream::WriteData(const BYTE * data, PINDEX length, PINDEX & written)
{
  // Reports every byte as taken; the frame carries the stream's own payload type, so the type
  // check passes.
  written = length;
  RTP_DataFrame frame(length);
  if (length > 0)
    memcpy(frame.GetPayloadPtr(), data, length);
  frame.SetPayloadType(m_mediaFormat.GetPayloadType());
  frame.SetTimestamp(m_timestamp);
  frame.SetMarker(m_marker);
  return WritePacket(frame);
}

bool TelMediaStream::SetDataSize(PINDEX dataSize)
{
  if (dataSize <= 0)
    return false;
  m_defaultDataSize = dataSize;
  return true;
}

bool TelMediaStream::RequiresPatchThread() const
{
  return true;
}

void TelMediaStream::EnableJitterBuffer()
{
}

DWORD TelMediaStream::GetJitterBufferDiscards() const
{
  // With no discards, FillTimestampGap excuses nothing and fills the whole gap with silence.
  return 0;
}

void TelMediaStream::SetPatch(TelMediaPatch * patch)
{
  PScopedLock lock(m_patchMutex);
  m_patch = patch;
}

PSafePtr<TelMediaPatch> TelMediaStream::GetPatch() const
{
  PScopedLock lock(m_patchMutex);
  return m_patch;
}

unsigned TelMediaStream::CalculateTimestampUnits(PINDEX bytes, const TelMediaFormat & mediaFormat)
{
  const unsigned frameTime = mediaFormat.GetFrameTime();
  const unsigned frameSize = mediaFormat.GetFrameSize();
  const unsigned unitsPer10ms = static_cast<unsigned>(mediaFormat.GetClockRate()) * 10 / 1000;
  const unsigned count = static_cast<unsigned>(bytes);

  // Without a frame size every byte count covers one frame time.
  if (frameSize == 0)
    return frameTime;
  if (frameTime <= unitsPer10ms)
    return ((count + frameSize - 1) / frameSize) * frameTime;

  // Long frames are split into 10 ms steps: 320-byte, 160-unit frames at 8000 Hz give 160-byte
  // steps of 80 units, so 480 bytes give 240 units.
  const unsigned stepBytes = frameSize / (frameTime / unitsPer10ms);
  if (stepBytes == 0)
    return frameTime;
  return ((count + stepBytes - 1) / stepBytes) * unitsPer10ms;
}


TelNullMediaStream::TelNullMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID, bool isSource)
  : TelMediaStream(mediaFormat, sessionID, isSource)
{
}

bool TelNullMediaStream::ReadData(BYTE *, PINDEX, PINDEX &)
{
  return false;
}

bool TelNullMediaStream::WriteData(const BYTE *, PINDEX, PINDEX &)
{
  return false;
}

bool TelNullMediaStream::IsSynchronous() const
{
  // Never counts as a device that paces the patch.
  return false;
}

bool TelNullMediaStream::RequiresPatchThread() const
{
  return false;
}
