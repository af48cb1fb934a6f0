/*
 * Keeps the per-session RTP and RTCP state. Outgoing data gets its sequence number and sync source
 * stamped, and its send gaps timed. Incoming data is checked for version, loss, disorder and
 * arrival jitter. Each send and receive also calls SendReport. SendReport sends a sender or
 * receiver report with source description items only once the randomised report timer has run out.
 * OnReceiveControl walks incoming compound RTCP and passes each report type to a handler, which
 * forwards to the optional RTP_UserData. The session owns the optional jitter buffer and, when
 * asked to, the user data, and deletes both when destroyed.
 */
#include "tel/rtp/RTP_Session.h"

#include "pbase/core/random.h"
#include "pbase/core/thread/process.h"
#include "pbase/core/trace.h"
#include "tel/rtp/ByteOrder.h"
#include "tel/rtp/RTP_JitterBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Seconds between the NTP epoch (1900) and 1970.
const DWORD SecondsFrom1900To1970 = 2208988800u;
// Base RTCP report interval; the timer is re-armed to a random point around it after each report.
const DWORD ReportIntervalSeconds = 12;
// Number of timed packet gaps per statistics interval; the average, maximum and minimum are
// published when this count is reached.
const DWORD StatisticsInterval = 1000;
// Sequence gaps larger than this are taken as disorder, not loss.
const unsigned MaximumLossGap = 100;
// Consecutive out-of-order packets after which the sequence is taken anew.
const int MaximumOutOfOrder = 10;

// Indexed by the source description item type code, so the order must stay END (0) through PRIV
// (8); PrintOn checks the bound before indexing.
const char * const DescriptionTypeNames[] = {
  "END", "CNAME", "NAME", "EMAIL", "PHONE", "LOC", "TOOL", "NOTE", "PRIV"
};

// Bytes of one source description item of the text.
PINDEX SourceDescriptionItemSize(const PString & text)
{
  // Two header octets (type and length) plus the text, capped at the item maximum; the report's
  // payload size is summed from this.
  return 2 + std::min<PINDEX>(text.GetLength(), RTP_ControlFrame::MaxItemLength);
}

} // namespace

void RTP_UserData::OnTxStatistics(const RTP_Session &) const
{
}

void RTP_UserData::OnRxStatistics(const RTP_Session &) const
{
}

void RTP_UserData::OnRxSenderReport(const RTP_Session &, const RTP_Session::SenderReport &,
                                    const RTP_Session::ReceiverReportArray &) const
{
}

void RTP_UserData::OnRxReceiverReport(const RTP_Session &, DWORD, const RTP_Session::ReceiverReportArray &) const
{
}


void RTP_Session::SenderReport::PrintOn(std::ostream & strm) const
{
  // The NTP time prints as a calendar date down to sub-second digits; the counters print raw.
  strm << "ssrc=" << sourceIdentifier << " ntp=" << realTimestamp.AsString("yyyy/M/d-h:m:s.uuuu")
       << " rtp=" << rtpTimestamp << " psent=" << packetsSent << " osent=" << octetsSent;
}

void RTP_Session::ReceiverReport::PrintOn(std::ostream & strm) const
{
  strm << "ssrc=" << sourceIdentifier << " fraction=" << fractionLost << " lost=" << totalLost
       << " last_seq=" << lastSequenceNumber << " jitter=" << jitter << " lsr=" << lastTimestamp
       << " dlsr=" << delay;
}

void RTP_Session::SourceDescription::PrintOn(std::ostream & strm) const
{
  strm << "ssrc=" << sourceIdentifier;
  // Items are keyed by type code, so a chunk shows at most one entry per type.
  for (PINDEX i = 0; i < items.GetSize(); ++i) {
    const unsigned type = static_cast<unsigned>(items.GetKeyAt(i));
    strm << "\n  item[" << i << "]: type=";
    // Unknown type codes print as numbers rather than indexing past the name table.
    if (type < RTP_ControlFrame::NumDescriptionTypes)
      strm << DescriptionTypeNames[type];
    else
      strm << type;
    strm << " data=\"" << items.GetDataAt(i) << '"';
  }
}


// Outgoing sync source and first sequence number start random; the incoming source stays 0 until
// the first packet sets it. The accumulator minimums start at the DWORD maximum so that the first
// gap always replaces them. The session ID keeps only its low 8 bits.
RTP_Session::RTP_Session(unsigned sessionID, RTP_UserData * userData, bool autoDeleteUserData,
                         ServiceClock & clock)
  : m_clock(clock),
    m_sessionID(sessionID & 0xFF),
    m_canonicalName(PProcess::GetUserName()),
    m_toolName(PProcess::Current().GetName()),
    m_userData(userData),
    m_autoDeleteUserData(autoDeleteUserData),
    m_jitter(nullptr),
    m_eventPayloadType(-1),
    m_ignoreOutOfOrderPackets(true),
    m_syncSourceOut(PRandom::Number()),
    m_syncSourceIn(0),
    m_reportTimeInterval(0, ReportIntervalSeconds),
    m_txStatisticsInterval(StatisticsInterval),
    m_rxStatisticsInterval(StatisticsInterval),
    m_lastSentSequenceNumber(static_cast<WORD>(PRandom::Number())),
    m_expectedSequenceNumber(0),
    m_lastSentTimestamp(0),
    m_lastRRSequenceNumber(0),
    m_consecutiveOutOfOrderPackets(0),
    m_packetsSent(0),
    m_rtcpPacketsSent(0),
    m_octetsSent(0),
    m_packetsReceived(0),
    m_octetsReceived(0),
    m_packetsLost(0),
    m_packetsOutOfOrder(0),
    m_averageSendTime(0),
    m_maximumSendTime(0),
    m_minimumSendTime(0),
    m_averageReceiveTime(0),
    m_maximumReceiveTime(0),
    m_minimumReceiveTime(0),
    m_jitterLevel(0),
    m_maximumJitterLevel(0),
    m_txStatisticsCount(0),
    m_rxStatisticsCount(0),
    m_sendTimeAccumulator(0),
    m_maximumSendTimeAccumulator(0),
    m_minimumSendTimeAccumulator(0xFFFFFFFF),
    m_receiveTimeAccumulator(0),
    m_maximumReceiveTimeAccumulator(0),
    m_minimumReceiveTimeAccumulator(0xFFFFFFFF),
    m_packetsLostSinceLastRR(0),
    m_lastTransitTime(0),
    m_oversizedDatagrams(0),
    m_invalidDataPackets(0),
    m_invalidControlPackets(0),
    m_reportTimer(clock.GetTimerList(), PTimeInterval(0, ReportIntervalSeconds))
{
}

RTP_Session::~RTP_Session()
{
  // The jitter figures are shifted down by 7, turning the scaled smoothed level kept in
  // m_jitterLevel into milliseconds (see OnReceiveData).
  PTRACE_IF(2, m_packetsSent != 0 || m_packetsReceived != 0,
            "RTP\tFinal statistics:\n"
            "    packetsSent       = " << m_packetsSent << "\n"
            "    octetsSent        = " << m_octetsSent << "\n"
            "    averageSendTime   = " << m_averageSendTime << "\n"
            "    maximumSendTime   = " << m_maximumSendTime << "\n"
            "    minimumSendTime   = " << m_minimumSendTime << "\n"
            "    packetsReceived   = " << m_packetsReceived << "\n"
            "    octetsReceived    = " << m_octetsReceived << "\n"
            "    packetsLost       = " << m_packetsLost << "\n"
            "    packetsTooLate    = " << GetPacketsTooLate() << "\n"
            "    packetsOutOfOrder = " << m_packetsOutOfOrder << "\n"
            "    averageReceiveTime= " << m_averageReceiveTime << "\n"
            "    maximumReceiveTime= " << m_maximumReceiveTime << "\n"
            "    minimumReceiveTime= " << m_minimumReceiveTime << "\n"
            "    averageJitter     = " << (m_jitterLevel >> 7) << "\n"
            "    maximumJitter     = " << (m_maximumJitterLevel >> 7));

  // The jitter buffer goes first; its destructor waits for its reading thread, which reads through
  // this session.
  delete m_jitter;
  if (m_autoDeleteUserData)
    delete m_userData;
}

void RTP_Session::SetUserData(RTP_UserData * userData, bool autoDeleteUserData)
{
  // The old user data is freed only when owned and replaced by a different object; passing the
  // same pointer just changes the ownership flag.
  if (m_autoDeleteUserData && userData != m_userData)
    delete m_userData;
  m_userData = userData;
  m_autoDeleteUserData = autoDeleteUserData;
}

void RTP_Session::SetJitterBufferSize(unsigned minJitterDelay, unsigned maxJitterDelay,
                                      unsigned timeUnits, PINDEX stackSize)
{
  // Two zero delays mean "no buffering": reads then go straight to ReadData.
  if (minJitterDelay == 0 && maxJitterDelay == 0) {
    delete m_jitter;
    m_jitter = nullptr;
  }
  else if (m_jitter != nullptr)
    m_jitter->SetDelay(minJitterDelay, maxJitterDelay);
  else {
    // With a buffer ordering by timestamp, late packets are worth keeping, so OnReceiveData stops
    // dropping them.
    m_ignoreOutOfOrderPackets = false;
    m_jitter = new RTP_JitterBuffer(*this, minJitterDelay, maxJitterDelay, timeUnits, stackSize);
  }
}

DWORD RTP_Session::GetJitterBufferDiscards() const
{
  return m_jitter != nullptr ? m_jitter->GetFramesDiscarded() : 0;
}

DWORD RTP_Session::GetPacketsTooLate() const
{
  return m_jitter != nullptr ? m_jitter->GetPacketsTooLate() : 0;
}

void RTP_Session::WaitForJitterBufferThread()
{
  if (m_jitter != nullptr)
    m_jitter->WaitForTermination(PTimeInterval(10000));
}

bool RTP_Session::ReadBufferedData(DWORD timestamp, RTP_DataFrame & frame)
{
  // Without a buffer, the timestamp is not used and the next packet is read directly.
  if (m_jitter != nullptr)
    return m_jitter->ReadData(timestamp, frame);
  return ReadData(frame);
}

bool RTP_Session::ModifyQOS(RTP_QOS *)
{
  return false;
}

void RTP_Session::TraceFirstPacket(const char * what, const RTP_DataFrame & frame)
{
  PTRACE(2, "RTP\tFirst " << what << " data: ver=" << frame.GetVersion() << " pt=" << RTP_PayloadTypeName{frame.GetPayloadType()} << " psz=" << frame.GetPayloadSize() << " m=" << frame.GetMarker()
         << " x=" << frame.GetExtension() << " seq=" << frame.GetSequenceNumber()
         << " ts=" << frame.GetTimestamp() << " src=" << frame.GetSyncSource()
         << " ccnt=" << frame.GetContribSrcCount());
}

DWORD RTP_Session::ElapsedSince(const PTimeInterval & then, const PTimeInterval & now) const
{
  // A clock that steps back would give a negative difference; it is clamped to 0 so the DWORD gap
  // does not wrap to a huge value.
  const PInt64 elapsed = (now - then).GetMilliSeconds();
  return elapsed > 0 ? static_cast<DWORD>(elapsed) : 0;
}

void RTP_Session::AddGap(DWORD gap, DWORD & sum, DWORD & maximum, DWORD & minimum, DWORD & count)
{
  // The minimum only resets in CloseInterval, so it holds the smallest gap of the current
  // interval.
  sum += gap;
  if (gap > maximum)
    maximum = gap;
  if (gap < minimum)
    minimum = gap;
  ++count;
}

bool RTP_Session::CloseInterval(DWORD interval, DWORD & count, DWORD & sum, DWORD & maximum, DWORD & minimum,
                                DWORD & average, DWORD & maximumOut, DWORD & minimumOut)
{
  // Nothing is published until the interval is full. For example, with 1000 gaps summing to 20000
  // ms, the average is 20 ms. The running values are then reset for the next interval.
  if (count < interval)
    return false;
  count = 0;
  average = sum / interval;
  maximumOut = maximum;
  minimumOut = minimum;
  sum = 0;
  maximum = 0;
  minimum = 0xFFFFFFFF;
  return true;
}

RTP_Session::SendReceiveStatus RTP_Session::OnSendData(RTP_DataFrame & frame)
{
  const PTimeInterval now = m_clock.GetTick();

  // Pre-increment: the first packet carries the random start number plus one, and the WORD wraps
  // from 65535 to 0.
  frame.SetSequenceNumber(++m_lastSentSequenceNumber);
  frame.SetSyncSource(m_syncSourceOut);

  // The first packet has no previous send time to measure from. Marker packets are left out so
  // that a pause before them does not count as a send gap.
  if (m_packetsSent == 0)
    TraceFirstPacket("sent", frame);
  else if (!frame.GetMarker())
    AddGap(ElapsedSince(m_lastSentPacketTime, now), m_sendTimeAccumulator, m_maximumSendTimeAccumulator,
           m_minimumSendTimeAccumulator, m_txStatisticsCount);

  m_lastSentTimestamp = frame.GetTimestamp();
  m_lastSentPacketTime = now;
  m_octetsSent += frame.GetPayloadSize();
  ++m_packetsSent;

  // The user data hears about the first packet at once, then only at each closed interval.
  if (m_packetsSent == 1 && m_userData != nullptr)
    m_userData->OnTxStatistics(*this);

  // A report that fails to write aborts the transport, even though the data packet itself was
  // fine.
  if (!SendReport())
    return e_AbortTransport;

  if (CloseInterval(m_txStatisticsInterval, m_txStatisticsCount, m_sendTimeAccumulator,
                    m_maximumSendTimeAccumulator, m_minimumSendTimeAccumulator,
                    m_averageSendTime, m_maximumSendTime, m_minimumSendTime)) {
    PTRACE(2, "RTP\tTransmit statistics:  packets=" << m_packetsSent << " octets=" << m_octetsSent
           << " avgTime=" << m_averageSendTime << " maxTime=" << m_maximumSendTime
           << " minTime=" << m_minimumSendTime);
    if (m_userData != nullptr)
      m_userData->OnTxStatistics(*this);
  }
  return e_ProcessPacket;
}

RTP_Session::SendReceiveStatus RTP_Session::OnSendControl(RTP_ControlFrame &, PINDEX &)
{
  ++m_rtcpPacketsSent;
  return e_ProcessPacket;
}

void RTP_Session::ResynchroniseSequence(WORD sequenceNumber, DWORD timestamp)
{
  // The out-of-order packet is taken as the new point of reference, and counting continues from
  // the number after it.
  m_expectedSequenceNumber = static_cast<WORD>(sequenceNumber + 1);
  PTRACE(1, "RTP\tAbnormal change of sequence numbers, adjusting to expect " << m_expectedSequenceNumber
         << " ssrc=" << m_syncSourceIn << ", ts=" << timestamp);
}

RTP_Session::SendReceiveStatus RTP_Session::OnReceiveData(const RTP_DataFrame & frame)
{
  // Packets of another RTP version are counted and dropped before they can touch the sequence
  // state.
  if (frame.GetVersion() != RTP_DataFrame::ProtocolVersion) {
    ++m_invalidDataPackets;
    return e_IgnorePacket;
  }

  const PTimeInterval now = m_clock.GetTick();
  // The first packet's source is kept for reports and traces; later packets from other sources are
  // not checked against it.
  if (m_syncSourceIn == 0)
    m_syncSourceIn = frame.GetSyncSource();

  const WORD sequenceNumber = frame.GetSequenceNumber();
  const DWORD timestamp = frame.GetTimestamp();

  // The first packet only sets the expected number; there is no earlier arrival to time against.
  if (m_packetsReceived == 0) {
    m_expectedSequenceNumber = static_cast<WORD>(sequenceNumber + 1);
    TraceFirstPacket("receive", frame);
  }
  else if (sequenceNumber == m_expectedSequenceNumber) {
    ++m_expectedSequenceNumber;
    m_consecutiveOutOfOrderPackets = 0;
    // Gaps before marker packets are skipped, as on the send side, so a pause does not count as
    // jitter.
    if (!frame.GetMarker()) {
      const DWORD gap = ElapsedSince(m_lastReceivedPacketTime, now);
      AddGap(gap, m_receiveTimeAccumulator, m_maximumReceiveTimeAccumulator,
             m_minimumReceiveTimeAccumulator, m_rxStatisticsCount);
      // The inter-arrival gap in milliseconds times 8 serves as the transit value.
      const int transit = static_cast<int>(gap * 8);
      const int difference = transit - m_lastTransitTime;
      m_lastTransitTime = transit;
      // Adds |D| minus about a sixteenth of the level, so m_jitterLevel settles at 16 times the
      // mean |D|. For example, a steady |D| of 40 (5 ms) settles near 640: (640+8)>>4 is 40, so
      // the change is 0. Then >>4 gives 40 units and >>7 gives 5 ms.
      m_jitterLevel += static_cast<DWORD>(std::abs(difference)) - ((m_jitterLevel + 8) >> 4);
      if (m_jitterLevel > m_maximumJitterLevel)
        m_maximumJitterLevel = m_jitterLevel;
    }
  }
  else if (sequenceNumber < m_expectedSequenceNumber) {
    PTRACE(3, "RTP\tOut of order packet, received " << sequenceNumber << " expected "
           << m_expectedSequenceNumber << " ssrc=" << m_syncSourceIn << ", ts=" << timestamp);
    ++m_packetsOutOfOrder;
    // An isolated late packet is dropped (or passed on with a jitter buffer). More than
    // MaximumOutOfOrder late packets in a row mean the sender's numbering has moved back, so the
    // expected number is reset to follow it.
    if (++m_consecutiveOutOfOrderPackets > MaximumOutOfOrder)
      ResynchroniseSequence(sequenceNumber, timestamp);
    else if (m_ignoreOutOfOrderPackets)
      return e_IgnorePacket;
  }
  else {
    // Both numbers are WORDs and the packet's number is the larger one here, so the difference is
    // positive. For example, expecting 10 and receiving 13 counts 3 lost and then expects 14.
    const unsigned gap = sequenceNumber - m_expectedSequenceNumber;
    if (gap <= MaximumLossGap) {
      m_packetsLost += gap;
      m_packetsLostSinceLastRR += gap;
      PTRACE(3, "RTP\tDropped " << gap << " packet(s) at " << sequenceNumber << ", ssrc="
             << m_syncSourceIn << ", ts=" << timestamp);
      m_expectedSequenceNumber = static_cast<WORD>(sequenceNumber + 1);
      m_consecutiveOutOfOrderPackets = 0;
    }
    else {
      PTRACE(3, "RTP\tExcessive out of order packet, received " << sequenceNumber << " expected "
             << m_expectedSequenceNumber << " ssrc=" << m_syncSourceIn << ", ts=" << timestamp);
      // A jump larger than MaximumLossGap is at first ignored as a stray packet. Only a run of
      // them re-syncs the sequence, and the jump is not counted as loss.
      if (++m_consecutiveOutOfOrderPackets <= MaximumOutOfOrder)
        return e_IgnorePacket;
      ResynchroniseSequence(sequenceNumber, timestamp);
    }
  }

  // Any packet that reaches here updates the arrival time, including late ones, so the next gap is
  // measured from it.
  m_lastReceivedPacketTime = now;
  m_octetsReceived += frame.GetPayloadSize();
  ++m_packetsReceived;

  if (m_packetsReceived == 1 && m_userData != nullptr)
    m_userData->OnRxStatistics(*this);

  if (!SendReport())
    return e_AbortTransport;

  if (CloseInterval(m_rxStatisticsInterval, m_rxStatisticsCount, m_receiveTimeAccumulator,
                    m_maximumReceiveTimeAccumulator, m_minimumReceiveTimeAccumulator,
                    m_averageReceiveTime, m_maximumReceiveTime, m_minimumReceiveTime)) {
    PTRACE(2, "RTP\tReceive statistics:  packets=" << m_packetsReceived << " octets=" << m_octetsReceived
           << " lost=" << m_packetsLost << " tooLate=" << GetPacketsTooLate()
           << " order=" << m_packetsOutOfOrder << " avgTime=" << m_averageReceiveTime
           << " maxTime=" << m_maximumReceiveTime << " minTime=" << m_minimumReceiveTime
           << " jitter=" << (m_jitterLevel >> 7) << " maxJitter=" << (m_maximumJitterLevel >> 7));
    if (m_userData != nullptr)
      m_userData->OnRxStatistics(*this);
  }
  return e_ProcessPacket;
}

void RTP_Session::AddReceiverReport(BYTE * block)
{
  WriteBigEndian32(block, m_syncSourceIn);

  DWORD fraction = 0;
  // The fraction is lost packets times 256 over packets expected since the last report. For
  // example, 5 lost of 100 gives 1280/100 = 12, which is 12/256 or about 4.7%. When the expected
  // number has wrapped below the last report's mark, the fraction stays 0.
  if (m_expectedSequenceNumber > m_lastRRSequenceNumber)
    fraction = (m_packetsLostSinceLastRR << 8) / static_cast<DWORD>(m_expectedSequenceNumber - m_lastRRSequenceNumber);
  m_packetsLostSinceLastRR = 0;
  // Fraction lost in the first octet, the cumulative count in the other three.
  WriteBigEndian32(block + 4, ((fraction & 0xFF) << 24) | (m_packetsLost & 0xFFFFFF));

  // This field carries the sequence mark from the previous report; the mark then moves to the
  // current expected number for the next fraction.
  WriteBigEndian32(block + 8, m_lastRRSequenceNumber);
  m_lastRRSequenceNumber = m_expectedSequenceNumber;

  // The interarrival jitter field gets the smoothed level divided by 16, in the units of transit
  // (milliseconds times 8).
  WriteBigEndian32(block + 12, m_jitterLevel >> 4);
  // Last-sender-report and delay fields are sent as 0: no received sender report time is kept.
  WriteBigEndian32(block + 16, 0);
  WriteBigEndian32(block + 20, 0);

  PTRACE(3, "RTP\tSentReceiverReport: ssrc=" << m_syncSourceIn << " fraction=" << (fraction & 0xFF)
         << " lost=" << (m_packetsLost & 0xFFFFFF) << " last_seq=" << ReadBigEndian32(block + 8)
         << " jitter=" << (m_jitterLevel >> 4) << " lsr=0 dlsr=0");
}

bool RTP_Session::SendReport()
{
  // Both the send and receive paths call this; the lock keeps one report from being built twice at
  // the same time.
  PScopedLock lock(m_reportMutex);

  // A running timer means the interval has not passed, which counts as success.
  if (m_reportTimer.IsRunning())
    return true;

  // With no traffic yet there is nothing to report; arming the timer delays the first report by a
  // full interval.
  if (m_packetsSent == 0 && m_packetsReceived == 0) {
    m_reportTimer = m_reportTimeInterval;
    return true;
  }

  RTP_ControlFrame report;
  // Anyone who has sent data sends a sender report; a receive-only session sends a receiver report
  // instead.
  if (m_packetsSent != 0) {
    report.SetPayloadType(RTP_ControlFrame::e_SenderReport);
    report.SetPayloadSize(RTP_ControlFrame::SenderInfoSize);
    BYTE * payload = report.GetPayloadPtr();
    const PTime now = m_clock.Now();
    // NTP seconds count from 1900, so the Unix-epoch seconds are shifted; the DWORD wraps as the
    // NTP field does.
    const DWORD ntpSeconds = static_cast<DWORD>(now.GetTimeInSeconds()) + SecondsFrom1900To1970;
    // Microseconds times 4294 approximate the 32-bit NTP fraction of a second; OnReceiveControl
    // divides by the same factor.
    const DWORD ntpFraction = static_cast<DWORD>(now.GetMicrosecond()) * 4294u;
    WriteBigEndian32(payload, m_syncSourceOut);
    WriteBigEndian32(payload + 4, ntpSeconds);
    WriteBigEndian32(payload + 8, ntpFraction);
    WriteBigEndian32(payload + 12, m_lastSentTimestamp);
    WriteBigEndian32(payload + 16, m_packetsSent);
    WriteBigEndian32(payload + 20, m_octetsSent);
    PTRACE(3, "RTP\tSentSenderReport:  ssrc=" << m_syncSourceOut << " ntp=" << ntpSeconds << "."
           << ntpFraction << " rtp=" << m_lastSentTimestamp << " psent=" << m_packetsSent
           << " osent=" << m_octetsSent);

    // A receiver block is added only once some source has been heard, and the count field is set
    // to 1 to match.
    if (m_syncSourceIn != 0) {
      report.SetPayloadSize(RTP_ControlFrame::SenderInfoSize + RTP_ControlFrame::ReportBlockSize);
      report.SetCount(1);
      AddReceiverReport(report.GetPayloadPtr() + RTP_ControlFrame::SenderInfoSize);
    }
  }
  else {
    report.SetPayloadType(RTP_ControlFrame::e_ReceiverReport);
    report.SetPayloadSize(4 + RTP_ControlFrame::ReportBlockSize);
    report.SetCount(1);
    WriteBigEndian32(report.GetPayloadPtr(), m_syncSourceOut);
    AddReceiverReport(report.GetPayloadPtr() + 4);
  }

  PTRACE(2, "RTP\tSending SDES: " << m_canonicalName);
  // The source description goes into the same compound packet, after the report.
  report.WriteNextCompound();
  const BYTE * start = report;
  // Kept as an offset because the item additions may reallocate the frame and leave a pointer
  // stale.
  const PINDEX chunkOffset = report.AddSourceDescription(m_syncSourceOut) - start;
  report.AddSourceDescriptionItem(report.GetPointer() + chunkOffset, RTP_ControlFrame::e_CNAME, m_canonicalName);
  // The array may have grown (and moved) for the first item.
  report.AddSourceDescriptionItem(report.GetPointer() + chunkOffset, RTP_ControlFrame::e_TOOL, m_toolName);
  // Items added one by one may leave a spare zero word after the end item,
  // which receivers take for a malformed packet: the exact length goes out.
  report.SetPayloadSize(4 + SourceDescriptionItemSize(m_canonicalName) + SourceDescriptionItemSize(m_toolName) + 1);

  // The next report between 8 and 16 seconds from now.
  const DWORD interval = static_cast<DWORD>(m_reportTimeInterval.GetMilliSeconds());
  const DWORD third = interval / 3;
  // With the 12 s interval, third is 4000 ms, and Number() % 8000 + 8000 gives 8000 to 15999 ms.
  m_reportTimer = PTimeInterval((PRandom::Number() % (2 * third)) + interval - third);

  return WriteControl(report);
}

bool RTP_Session::SendBYE()
{
  // A session that has sent neither data nor control has nothing to say goodbye for.
  if (m_packetsSent == 0 && m_rtcpPacketsSent == 0)
    return true;

  static const char reason[] = "session ending";
  const PINDEX reasonLength = sizeof(reason) - 1;

  // Receivers take only compounds that open with a report: an empty
  // receiver report goes first.
  RTP_ControlFrame bye;
  bye.SetPayloadType(RTP_ControlFrame::e_ReceiverReport);
  bye.SetPayloadSize(4);
  WriteBigEndian32(bye.GetPayloadPtr(), m_syncSourceOut);
  bye.WriteNextCompound();
  bye.SetPayloadType(RTP_ControlFrame::e_Goodbye);
  bye.SetCount(1);
  // Source word, length octet and reason, rounded up to whole words: 4 + 1 + 14 = 19 becomes 20
  // bytes.
  bye.SetPayloadSize((4 + 1 + reasonLength + 3) / 4 * 4);
  BYTE * payload = bye.GetPayloadPtr();
  WriteBigEndian32(payload, m_syncSourceOut);
  payload[4] = static_cast<BYTE>(reasonLength);
  memcpy(payload + 5, reason, reasonLength);
  return WriteControl(bye);
}

void RTP_Session::ReadReceiverReports(ReceiverReportArray & reports, const BYTE * blocks,
                                      unsigned count, PINDEX room)
{
  // Stops at the advertised count or at the first block that would run past the bytes left,
  // whichever comes first; a short packet yields fewer reports without any error.
  for (unsigned i = 0; i < count && (static_cast<PINDEX>(i) + 1) * RTP_ControlFrame::ReportBlockSize <= room; ++i) {
    const BYTE * block = blocks + i * RTP_ControlFrame::ReportBlockSize;
    ReceiverReport * report = new ReceiverReport;
    report->sourceIdentifier = ReadBigEndian32(block);
    report->fractionLost = block[4];
    // The cumulative loss is the low 24 bits of the second word, whose top octet is the fraction
    // just read.
    report->totalLost = ReadBigEndian32(block + 4) & 0xFFFFFF;
    report->lastSequenceNumber = ReadBigEndian32(block + 8);
    report->jitter = ReadBigEndian32(block + 12);
    report->lastTimestamp = PTimeInterval(ReadBigEndian32(block + 16));
    // The delay arrives in 1/65536 s units and is turned into milliseconds: 65536 gives 1000 ms.
    // It is widened to 64 bits first, so the multiply cannot overflow.
    report->delay = PTimeInterval(static_cast<PInt64>(ReadBigEndian32(block + 20)) * 1000 / 65536);
    reports.Append(report);
  }
}

RTP_Session::SendReceiveStatus RTP_Session::OnReceiveControl(RTP_ControlFrame & frame)
{
  // The whole datagram is dropped when the compound structure fails, before any part reaches a
  // handler.
  if (!frame.IsValidCompound()) {
    ++m_invalidControlPackets;
    PTRACE(2, "RTCP\tSession " << m_sessionID << ", invalid compound packet of " << frame.GetSize()
           << " bytes dropped");
    return e_IgnorePacket;
  }

  do {
    const BYTE * payload = frame.GetPayloadPtr();
    // Padding is subtracted so the parsers never read it as content. A sub-packet that is empty or
    // runs past the datagram stops the loop, which drops the rest of the compound.
    const PINDEX size = frame.GetPayloadSize() - frame.GetPaddingSize();
    if (payload == nullptr || size == 0 || payload + size > static_cast<const BYTE *>(frame) + frame.GetSize()) {
      PTRACE(2, "RTCP\tOnReceiveControl invalid frame");
      break;
    }

    // The header's count field means report blocks, chunks or sources, depending on the type; for
    // ApplDefined it is the subtype.
    const unsigned count = frame.GetCount();
    switch (frame.GetPayloadType()) {
      case RTP_ControlFrame::e_SenderReport:
        if (size >= RTP_ControlFrame::SenderInfoSize) {
          SenderReport sender;
          sender.sourceIdentifier = ReadBigEndian32(payload);
          // The reverse of SendReport's conversion: the NTP seconds go back to the Unix epoch, and
          // the fraction divided by 4294 goes back to microseconds.
          sender.realTimestamp = PTime(static_cast<DWORD>(ReadBigEndian32(payload + 4) - SecondsFrom1900To1970),
                                       static_cast<long>(ReadBigEndian32(payload + 8) / 4294u));
          sender.rtpTimestamp = ReadBigEndian32(payload + 12);
          sender.packetsSent = ReadBigEndian32(payload + 16);
          sender.octetsSent = ReadBigEndian32(payload + 20);
          ReceiverReportArray reports;
          ReadReceiverReports(reports, payload + RTP_ControlFrame::SenderInfoSize, count,
                              size - RTP_ControlFrame::SenderInfoSize);
          OnRxSenderReport(sender, reports);
        }
        else
          PTRACE(2, "RTCP\tSenderReport packet truncated");
        break;

      case RTP_ControlFrame::e_ReceiverReport:
        if (size >= 4) {
          ReceiverReportArray reports;
          ReadReceiverReports(reports, payload + 4, count, size - 4);
          OnRxReceiverReport(ReadBigEndian32(payload), reports);
        }
        else
          PTRACE(2, "RTCP\tReceiverReport packet truncated");
        break;

      case RTP_ControlFrame::e_SourceDescription:
        // Each chunk needs at least a source word, an END octet and padding, so a size below 7
        // bytes per chunk cannot hold them.
        if (size >= static_cast<PINDEX>(7 * count)) {
          SourceDescriptionArray descriptions;
          PINDEX offset = 0;
          bool ended = false;
          for (unsigned chunk = 0; chunk < count && !ended && offset + 4 <= size; ++chunk) {
            SourceDescription * description = new SourceDescription(ReadBigEndian32(payload + offset));
            descriptions.Append(description);
            offset += 4;
            while (offset < size && payload[offset] != RTP_ControlFrame::e_END) {
              // Without room for a length octet, the length is set to the whole size, so the next
              // check fails and parsing ends.
              const PINDEX length = offset + 2 <= size ? payload[offset + 1] : size;
              if (offset + 2 + length > size) {
                ended = true;
                break;
              }
              // A repeated item type in one chunk overwrites the earlier text.
              description->items.SetAt(payload[offset],
                                       PString(reinterpret_cast<const char *>(payload + offset + 2), length));
              offset += length + 2;
              if (offset >= size) {
                PTRACE(2, "RTCP\tSourceDescription end of items");
                ended = true;
              }
            }
            // The next chunk starts at the word after the END octet.
            offset = (offset + 4) & ~static_cast<PINDEX>(3);
          }
          OnRxSourceDescription(descriptions);
        }
        else
          PTRACE(2, "RTCP\tSourceDescription packet truncated");
        break;

      case RTP_ControlFrame::e_Goodbye:
        // The count source words must fit; any bytes after them hold an optional reason with a
        // leading length octet.
        if (size >= 4 && count >= 1 && static_cast<PINDEX>(4 * count) <= size) {
          PString reason;
          const PINDEX reasonOffset = 4 * count;
          if (size > reasonOffset) {
            const PINDEX length = payload[reasonOffset];
            // A reason whose length runs past the packet is traced and left empty; the goodbye is
            // still delivered.
            if (reasonOffset + 1 + length <= size)
              reason = PString(reinterpret_cast<const char *>(payload + reasonOffset + 1), length);
            else
              PTRACE(2, "RTCP\tGoodbye packet invalid");
          }
          PDWORDArray sources(count);
          for (unsigned i = 0; i < count; ++i)
            sources[i] = ReadBigEndian32(payload + 4 * i);
          OnRxGoodbye(sources, reason);
        }
        else
          PTRACE(2, "RTCP\tGoodbye packet truncated");
        break;

      case RTP_ControlFrame::e_ApplDefined:
        // The source word comes first, then the four-character name, then application data from
        // offset 8; the count field passes on as the subtype.
        if (size >= 8)
          OnRxApplDefined(PString(reinterpret_cast<const char *>(payload + 4), 4), count,
                          ReadBigEndian32(payload), payload + 8, size - 8);
        else
          PTRACE(2, "RTCP\tApplDefined packet truncated");
        break;

      default:
        PTRACE(2, "RTCP\tUnknown control payload type: " << frame.GetPayloadType());
    }
  } while (frame.ReadNextCompound());

  return e_ProcessPacket;
}

void RTP_Session::OnRxSenderReport(const SenderReport & sender, const ReceiverReportArray & reports)
{
  PTRACE(3, "RTCP\tReceived Tx Report: " << sender);
  for (PINDEX i = 0; i < reports.GetSize(); ++i)
    PTRACE(3, "RTCP\tReceived Tx Report RR: " << reports[i]);
  // The report is always traced and handed to the user data only when there is one; the same holds
  // for receiver reports.
  if (m_userData != nullptr)
    m_userData->OnRxSenderReport(*this, sender, reports);
}

void RTP_Session::OnRxReceiverReport(DWORD source, const ReceiverReportArray & reports)
{
  PTRACE(3, "RTCP\tReceived Rx Report: ssrc=" << source);
  for (PINDEX i = 0; i < reports.GetSize(); ++i)
    PTRACE(3, "RTCP\tReceived Rx Report RR: " << reports[i]);
  if (m_userData != nullptr)
    m_userData->OnRxReceiverReport(*this, source, reports);
}

void RTP_Session::OnRxSourceDescription(const SourceDescriptionArray & descriptions)
{
  // Source descriptions, goodbyes and application packets stop at a trace here; none is passed to
  // the user data.
  for (PINDEX i = 0; i < descriptions.GetSize(); ++i)
    PTRACE(3, "RTCP\tReceived SourceDescription: " << descriptions[i]);
}

void RTP_Session::OnRxGoodbye(const PDWORDArray & sources, const PString & reason)
{
  PTRACE(3, "RTCP\tReceived Goodbye: \"" << reason << "\" srcs=" << sources);
}

void RTP_Session::OnRxApplDefined(const PString & type, unsigned subtype, DWORD source,
                                  const BYTE *, PINDEX size)
{
  PTRACE(3, "RTCP\tReceived ApplDefined: \"" << type << "\"-" << subtype << " " << source << " [" << size << "]");
}
