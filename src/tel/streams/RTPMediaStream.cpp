/*
 * Connects a media stream to an RTP session: a source reads packets from the session's buffered
 * data, and a sink writes packets to it. Before a sink writes, it can pass each packet through
 * AdjustTimestamp. AdjustTimestamp keeps a reference pair: the session clock tick and the packet
 * timestamp taken from the first packet. It then compares later packets with the elapsed time,
 * measured in clock-rate units. The correction found is kept in m_timestampOffset and added to
 * every packet checked after the settling period. Open reopens the session's direction before the
 * base open, and Close shuts it down before the base close.
 */
#include "tel/streams/RTPMediaStream.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

#include <algorithm>

namespace {

// Packets that pass unchecked while the reference settles.
const DWORD SettlingPackets = 50;
// Drift tolerated, the step of a correction and the jump that starts a new
// reference period, in milliseconds.
const PInt64 ToleratedDrift = 50;
// Multiplied by the units per millisecond in AdjustTimestamp, so at 8000 Hz a step is 80 timestamp
// units.
const int CorrectionStep = 10;
// At 8000 Hz, a difference of more than 16000 units either way starts a new reference instead of a
// correction.
const PInt64 ReferenceJump = 2000;

} // namespace

// Timestamp adjustment starts enabled, and the zero packet count makes the first written packet
// set the reference.
TelRTPMediaStream::TelRTPMediaStream(const TelMediaFormat & mediaFormat, bool isSource, RTP_Session & rtpSession,
                                     unsigned minAudioJitterDelay, unsigned maxAudioJitterDelay)
  : TelMediaStream(mediaFormat, rtpSession.GetSessionID(), isSource),
    m_adjustTimestamps(true),
    m_rtpSession(&rtpSession),
    m_minAudioJitterDelay(minAudioJitterDelay),
    m_maxAudioJitterDelay(maxAudioJitterDelay),
    m_packetCount(0),
    m_referenceTimestamp(0),
    m_timestampOffset(0)
{
}

TelRTPMediaStream::~TelRTPMediaStream()
{
  m_rtpSession = nullptr;
}

bool TelRTPMediaStream::Open()
{
  // Keeps a second Open from reopening the session direction again.
  if (m_isOpen)
    return true;
  m_rtpSession->Reopen(m_isSource);
  return TelMediaStream::Open();
}

bool TelRTPMediaStream::Close()
{
  PTRACE(3, "Media\tClosing RTP for " << *this);
  if (m_rtpSession != nullptr)
    m_rtpSession->Close(m_isSource);
  return TelMediaStream::Close();
}

bool TelRTPMediaStream::ReadPacket(RTP_DataFrame & packet)
{
  if (!m_isSource) {
    PTRACE(1, "Media\tTried to read from sink media stream");
    return false;
  }
  // The last timestamp read is handed to the session, and m_timestamp then moves to this packet's
  // timestamp for the next read.
  if (!m_rtpSession->ReadBufferedData(m_timestamp, packet))
    return false;
  m_timestamp = packet.GetTimestamp();
  return true;
}

bool TelRTPMediaStream::AdjustTimestamp(RTP_DataFrame & packet)
{
  const PTimeInterval now = m_rtpSession->GetClock().GetTick();
  // Clock-rate units per millisecond: 8 at 8000 Hz. Integer division drops any fraction of a unit.
  const PInt64 units = m_mediaFormat.GetClockRate() / 1000;
  ++m_packetCount;

  // The first packet fixes the reference and is sent with its own timestamp.
  if (m_packetCount == 1) {
    m_referenceTime = now;
    m_referenceTimestamp = packet.GetTimestamp();
    m_timestampOffset = 0;
    return true;
  }
  // Packets 2 to 50 pass unchanged and unchecked, and the offset is still zero then.
  if (m_packetCount <= SettlingPackets)
    return true;

  // RFC 2833 telephone-event packets skip the drift check, but they still receive the current
  // offset below.
  if (packet.GetPayloadType() != GetTelRFC2833().GetPayloadType()) {
    // Signed arithmetic throughout: early in a reference period the
    // expected position is small, and an unsigned difference would wrap.
    const PInt64 adjusted = static_cast<PInt64>(static_cast<int>(packet.GetTimestamp() - m_referenceTimestamp)) +
                            m_timestampOffset;
    // The elapsed milliseconds are clamped at zero before scaling, so the expected position is
    // never negative.
    const PInt64 expected = std::max<PInt64>((now - m_referenceTime).GetMilliSeconds(), 0) * units;

    // Worked case at 8000 Hz, 3 s after the reference: expected is 24000. An adjusted 41000
    // exceeds 24000 + 16000, so the reference restarts with offset 0. An adjusted 24500 is more
    // than 400 ahead, so the packet is dropped and the offset falls by 80.
    if (adjusted > expected + ReferenceJump * units || adjusted + ReferenceJump * units < expected) {
      m_referenceTime = now;
      m_referenceTimestamp = packet.GetTimestamp();
      m_timestampOffset = 0;
    }
    else if (adjusted > expected + ToleratedDrift * units) {
      // A packet that is ahead is not sent, and the next packets are pulled back 10 ms.
      m_timestampOffset -= static_cast<int>(CorrectionStep * units);
      PTRACE(5, "TelRTPMediaStream\tAdjusting rtp timestamp for " << m_timestampOffset
             << " time units. Reason is inaccurate clock on sound-card");
      PTRACE(5, "TelRTPMediaStream\tDiscarding RTP packet for sending: " << packet);
      return false;
    }
    else if (adjusted < expected - ToleratedDrift * units) {
      // A packet that is behind is still sent, now carrying the larger offset.
      m_timestampOffset += static_cast<int>(CorrectionStep * units);
      PTRACE(5, "TelRTPMediaStream\tAdjusting rtp timestamp for " << m_timestampOffset
             << " time units. Reason is inaccurate clock on sound-card");
    }
  }

  // The DWORD timestamp plus the int offset wraps modulo 2^32, so a negative offset subtracts.
  packet.SetTimestamp(packet.GetTimestamp() + m_timestampOffset);
  return true;
}

bool TelRTPMediaStream::WritePacket(RTP_DataFrame & packet)
{
  // A paused stream empties the payload, so the packet still goes through adjustment but is never
  // sent.
  if (m_paused)
    packet.SetPayloadSize(0);

  if (m_isSource) {
    PTRACE(1, "Media\tTried to write to source media stream");
    return false;
  }

  // This records the timestamp before any offset is applied.
  m_timestamp = packet.GetTimestamp();

  // A dropped packet still reports success, so the caller keeps writing.
  if (m_adjustTimestamps && !AdjustTimestamp(packet))
    return true;

  if (packet.GetPayloadSize() == 0)
    return true;
  return m_rtpSession->WriteData(packet);
}

bool TelRTPMediaStream::SetDataSize(PINDEX dataSize)
{
  if (dataSize <= 0)
    return false;
  // A source always gets 1444. A sink asking for 2000 gets 1444, and one asking for 160 gets 160.
  m_defaultDataSize = m_isSource || dataSize > MaxPacketSize ? static_cast<PINDEX>(MaxPacketSize) : dataSize;
  return true;
}

bool TelRTPMediaStream::IsSynchronous() const
{
  return false;
}

void TelRTPMediaStream::EnableJitterBuffer()
{
  if (!m_mediaFormat.NeedsJitterBuffer())
    return;
  const unsigned units = static_cast<unsigned>(m_mediaFormat.GetClockRate() / 1000);
  // The delays are given in ms and converted to units: 50 to 250 ms at 8000 Hz becomes 400 to
  // 2000.
  m_rtpSession->SetJitterBufferSize(m_minAudioJitterDelay * units, m_maxAudioJitterDelay * units, units, 30000);
}

DWORD TelRTPMediaStream::GetJitterBufferDiscards() const
{
  return m_rtpSession->GetJitterBufferDiscards();
}

PSafePtr<RTP_Session> TelRTPMediaStream::GetRtpSession() const
{
  return m_rtpSession;
}
