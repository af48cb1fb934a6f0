/*
 * Reorders received RTP frames and releases them on a delay that adapts to arrival jitter. The
 * Main thread takes a pooled Entry and reads a frame from the session into it without holding
 * m_bufferMutex. It then either queues the frame as an event or inserts it into a list sorted by
 * timestamp. The caller's ReadData hands out events first, then decides on each call whether to
 * prebuffer, wait or hand out the oldest frame. Entries pass between the free pool, the frame
 * list, the event queue and m_currentWriteFrame under m_bufferMutex. Delays are in timestamp
 * units, m_timeUnits of them per millisecond.
 */
#include "tel/rtp/RTP_JitterBuffer.h"

#include "pbase/core/trace.h"
#include "tel/rtp/RTP_Session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned MaxConsecutiveMarkerBits = 10;
// Overruns in a row after which the whole buffer is dropped.
const unsigned MaxBufferOverruns = 20;
const PTimeInterval ThreadEndWait(10000);
// A measurement period must last this long and see this many frames before
// the target may shrink.
const PInt64 DecreasePeriodMilliseconds = 5000;
const unsigned DecreasePeriodFrames = 50;

} // namespace

RTP_JitterBufferAnalyser::RTP_JitterBufferAnalyser(const PTimeInterval & now)
  : m_inPos(1),
    m_outPos(1)
{
  // Slot 0 holds the start tick, so the first real sample, stored at index 1, has a previous
  // record to subtract from.
  m_in[0].tick = now;
  m_out[0].tick = now;
}

void RTP_JitterBufferAnalyser::In(const PTimeInterval & now, DWORD timestamp, int depth, const char * mode)
{
  if (m_inPos >= MaxSamples)
    return;
  Info & info = m_in[m_inPos++];
  info.tick = now;
  info.time = timestamp;
  info.depth = depth;
  info.extra = mode;
}

void RTP_JitterBufferAnalyser::Out(const PTimeInterval & now, DWORD timestamp, int depth, const char * mode)
{
  if (m_outPos >= MaxSamples)
    return;
  Info & info = m_out[m_outPos];
  info.tick = now;
  // An output with no frame (timestamp 0) repeats the previous time, so its step prints as 0.
  info.time = timestamp != 0 ? timestamp : m_out[m_outPos - 1].time;
  info.depth = depth;
  info.extra = mode;
  ++m_outPos;
}

void RTP_JitterBufferAnalyser::PrintOn(std::ostream & strm) const
{
  strm << "Detailed Jitter Analyzing of first " << MaxSamples << " samples. Input samples: " << m_inPos
       << " Output samples: " << m_outPos << "\n"
          "Dir: In or Out; RTPTime: RTP timestamp; InDiff, OutDiff: timestamp step;\n"
          "InMode, OutMode: buffer state; InDepth, OutDep: frames buffered;\n"
          "InTick, OutTick: time since start; InDelay, OutDel: time since the previous record;\n"
          "IODelay: time between in and out\n"
          "Dir\tRTPTime\tInDiff\tOutDiff\tInMode\tOutMode\tInDepth\tOutDep\tInTick\tInDelay\tOutTick\tOutDel\tIODelay\n";
  PINDEX in = 1;
  PINDEX out = 1;
  while (in < m_inPos || out < m_outPos) {
    // Merges the two records by tick; on equal ticks the output comes first. A backward timestamp
    // step prints as a negative number through the int cast.
    if (out >= m_outPos || (in < m_inPos && m_in[in].tick < m_out[out].tick)) {
      strm << "In\t" << m_in[in].time << '\t' << static_cast<int>(m_in[in].time - m_in[in - 1].time)
           << "\t\t" << m_in[in].extra << "\t\t" << m_in[in].depth << "\t\t" << (m_in[in].tick - m_in[0].tick)
           << '\t' << (m_in[in].tick - m_in[in - 1].tick) << "\t\t\t\n";
      ++in;
    }
    else {
      strm << "Out\t" << m_out[out].time << "\t\t" << static_cast<int>(m_out[out].time - m_out[out - 1].time)
           << "\t\t" << m_out[out].extra << "\t\t" << m_out[out].depth << "\t\t\t"
           << (m_out[out].tick - m_out[0].tick) << '\t' << (m_out[out].tick - m_out[out - 1].tick) << "\t\n";
      ++out;
    }
  }
}


// A time unit of 0 is taken as 8 per millisecond.
RTP_JitterBuffer::RTP_JitterBuffer(RTP_Session & session, unsigned minJitterDelay, unsigned maxJitterDelay,
                                   unsigned timeUnits, PINDEX stackSize)
  : PThread(stackSize, NoAutoDeleteThread, HighestPriority, "RTP Jitter:%x"),
    m_session(session),
    m_bufferSize(0),
    m_minJitterTime(minJitterDelay),
    m_maxJitterTime(maxJitterDelay),
    m_maxConsecutiveMarkerBits(MaxConsecutiveMarkerBits),
    m_timeUnits(timeUnits != 0 ? timeUnits : 8),
    m_currentDepth(0),
    m_currentJitterTime(minJitterDelay),
    m_packetsTooLate(0),
    m_framesDiscarded(0),
    m_bufferOverruns(0),
    m_consecutiveMarkerBits(0),
    m_lastWriteTimestamp(0),
    m_jitterCalc(0),
    m_targetJitterTime(minJitterDelay),
    m_jitterCalcPacketCount(0),
    m_oldestFrame(nullptr),
    m_newestFrame(nullptr),
    m_freeFrames(nullptr),
    m_firstEvent(nullptr),
    m_lastEvent(nullptr),
    m_currentWriteFrame(nullptr),
    m_shuttingDown(false),
    m_preBuffering(true),
    m_doneFirstWrite(false),
    m_analyser(new RTP_JitterBufferAnalyser(session.GetClock().GetTick()))
{
  // One entry per 5 ms of the maximum delay, and one more.
  m_bufferSize = maxJitterDelay / (m_timeUnits * 5) + 1;
  // Pushes m_bufferSize + 1 entries: a maximum of 2000 at 8 units gives a size of 51 and 52
  // entries.
  for (PINDEX i = 0; i <= m_bufferSize; ++i)
    PushFree(new Entry);

  PTRACE(2, "RTP\tJitter buffer created: size=" << m_bufferSize << " delay=" << m_minJitterTime << "-"
         << m_maxJitterTime << "/" << m_currentJitterTime << " (" << m_currentJitterTime / m_timeUnits
         << "ms) obj=" << static_cast<const void *>(this));

  Resume();
}

RTP_JitterBuffer::~RTP_JitterBuffer()
{
  PTRACE(3, "RTP\tRemoving jitter buffer " << static_cast<const void *>(this) << ' ' << GetThreadName());

  m_shuttingDown = true;
  // Main checks the flag only between reads, so the wait is bounded by ThreadEndWait. The lists
  // are freed after it, under the lock.
  WaitForTermination(ThreadEndWait);

  {
    PScopedLock lock(m_bufferMutex);
    DeleteList(m_oldestFrame);
    DeleteList(m_freeFrames);
    DeleteList(m_firstEvent);
    delete m_currentWriteFrame;
    m_oldestFrame = m_newestFrame = m_freeFrames = m_currentWriteFrame = nullptr;
    m_firstEvent = m_lastEvent = nullptr;
  }

  PTRACE(5, "Jitter buffer analysis: size=" << m_bufferSize << " time=" << m_currentJitterTime << '\n'
         << *m_analyser);
  delete m_analyser;
}

void RTP_JitterBuffer::DeleteList(Entry * first)
{
  while (first != nullptr) {
    Entry * next = first->next;
    delete first;
    first = next;
  }
}

void RTP_JitterBuffer::PushFree(Entry * entry)
{
  entry->prev = nullptr;
  entry->next = m_freeFrames;
  if (m_freeFrames != nullptr)
    m_freeFrames->prev = entry;
  m_freeFrames = entry;
}

RTP_JitterBuffer::Entry * RTP_JitterBuffer::PopOldest()
{
  Entry * oldest = m_oldestFrame;
  if (oldest == nullptr)
    return nullptr;
  m_oldestFrame = oldest->next;
  if (m_oldestFrame != nullptr)
    m_oldestFrame->prev = nullptr;
  else
    m_newestFrame = nullptr;
  oldest->next = oldest->prev = nullptr;
  --m_currentDepth;
  return oldest;
}

void RTP_JitterBuffer::QueueEvent(Entry * entry)
{
  entry->next = nullptr;
  entry->prev = m_lastEvent;
  if (m_lastEvent != nullptr)
    m_lastEvent->next = entry;
  else
    m_firstEvent = entry;
  m_lastEvent = entry;
  // Events count in the depth the same way frames do.
  ++m_currentDepth;
}

RTP_JitterBuffer::Entry * RTP_JitterBuffer::PopEvent()
{
  Entry * first = m_firstEvent;
  if (first == nullptr)
    return nullptr;
  m_firstEvent = first->next;
  if (m_firstEvent != nullptr)
    m_firstEvent->prev = nullptr;
  else
    m_lastEvent = nullptr;
  first->next = first->prev = nullptr;
  --m_currentDepth;
  return first;
}

void RTP_JitterBuffer::SetDelay(unsigned minJitterDelay, unsigned maxJitterDelay)
{
  // Lets a thread that is ending finish before its state is reset below.
  if (m_shuttingDown)
    WaitForTermination(ThreadEndWait);

  PScopedLock lock(m_bufferMutex);
  m_minJitterTime = minJitterDelay;
  m_maxJitterTime = maxJitterDelay;
  m_currentJitterTime = minJitterDelay;
  m_targetJitterTime = minJitterDelay;

  // One entry per 40 units of the new maximum, plus one; the pool only grows. A maximum of 4000
  // gives 101.
  const PINDEX newBufferSize = static_cast<PINDEX>(maxJitterDelay / 40 + 1);
  while (m_bufferSize < newBufferSize) {
    PushFree(new Entry);
    ++m_bufferSize;
  }

  // Only a finished thread is reset and restarted: statistics are cleared, every entry goes back
  // to the pool and prebuffering starts again.
  if (IsTerminated()) {
    m_packetsTooLate = 0;
    m_framesDiscarded = 0;
    m_bufferOverruns = 0;
    m_consecutiveMarkerBits = 0;
    m_earlyPacketPeriodStart = PTimeInterval();
    while (Entry * entry = PopOldest())
      PushFree(entry);
    while (Entry * entry = PopEvent())
      PushFree(entry);
    if (m_currentWriteFrame != nullptr) {
      PushFree(m_currentWriteFrame);
      m_currentWriteFrame = nullptr;
    }
    m_currentDepth = 0;
    m_shuttingDown = false;
    m_preBuffering = true;
    PTRACE(2, "RTP\tJitter buffer restarted: size=" << m_bufferSize << " delay=" << m_minJitterTime << "-"
           << m_maxJitterTime << "/" << m_currentJitterTime << " (" << m_currentJitterTime / m_timeUnits << "ms)");
    Restart();
  }
}

RTP_JitterBuffer::Entry * RTP_JitterBuffer::TakeEntryToRead()
{
  if (m_freeFrames != nullptr) {
    Entry * entry = m_freeFrames;
    m_freeFrames = entry->next;
    if (m_freeFrames != nullptr)
      m_freeFrames->prev = nullptr;
    entry->next = entry->prev = nullptr;
    // A free entry ends a run of overruns; the run is traced when it dropped more than one frame.
    if (m_bufferOverruns > 1)
      PTRACE(2, "RTP\tJitter buffer full, threw away " << m_bufferOverruns << " oldest frames");
    m_bufferOverruns = 0;
    return entry;
  }

  // Full: the oldest frame makes room, or the oldest event when the pool
  // holds nothing else.
  Entry * entry = PopOldest();
  if (entry == nullptr)
    entry = PopEvent();
  if (entry == nullptr)
    return nullptr;
  // Each stolen entry counts as both a discarded frame and an overrun.
  ++m_framesDiscarded;
  ++m_bufferOverruns;

  // After more than 20 overruns in a row, every other buffered frame goes back to the pool and
  // prebuffering starts over. The stolen entry is still returned for reading.
  if (m_bufferOverruns > MaxBufferOverruns) {
    PTRACE(2, "RTP\tJitter buffer continuously full, throwing away entire buffer.");
    while (Entry * dropped = PopOldest())
      PushFree(dropped);
    m_currentDepth = 0;
    m_preBuffering = true;
  }
  else if (m_bufferOverruns == 1)
    PTRACE(2, "RTP\tJitter buffer full, throwing away oldest frame (" << entry->GetTimestamp() << ")");
  return entry;
}

void RTP_JitterBuffer::InsertByTimestamp(Entry * entry)
{
  const DWORD timestamp = entry->GetTimestamp();
  const WORD sequence = entry->GetSequenceNumber();
  // Orders by timestamp, then by sequence number, comparing them as plain unsigned numbers. An
  // entry with an equal key goes after the frames already there, so duplicates keep their arrival
  // order.
  auto before = [&](const Entry & other) {
    return timestamp < other.GetTimestamp() ||
           (timestamp == other.GetTimestamp() && sequence < other.GetSequenceNumber());
  };

  if (m_oldestFrame == nullptr) {
    entry->next = entry->prev = nullptr;
    m_oldestFrame = m_newestFrame = entry;
  }
  else if (!before(*m_newestFrame)) {
    entry->prev = m_newestFrame;
    entry->next = nullptr;
    m_newestFrame->next = entry;
    m_newestFrame = entry;
  }
  else if (before(*m_oldestFrame)) {
    entry->prev = nullptr;
    entry->next = m_oldestFrame;
    m_oldestFrame->prev = entry;
    m_oldestFrame = entry;
  }
  else {
    // Reached only when the entry belongs strictly inside the list. It goes after the last frame
    // whose key is not above its own.
    Entry * after = m_newestFrame->prev;
    while (before(*after))
      after = after->prev;  // the oldest is not after the entry: the walk stops there
    entry->prev = after;
    entry->next = after->next;
    after->next->prev = entry;
    after->next = entry;
  }
  ++m_currentDepth;
}

void RTP_JitterBuffer::Main()
{
  PTRACE(3, "RTP\tJitter RTP receive thread started: " << static_cast<const void *>(this));

  Entry * entry = nullptr;
  for (;;) {
    {
      PScopedLock lock(m_bufferMutex);
      entry = TakeEntryToRead();
    }
    // Null means no entry could be taken from the pool, the frames or the events.
    if (entry == nullptr || m_shuttingDown)
      break;

    // The read runs without the lock, so ReadData is not held up while this read is in progress.
    if (!m_session.ReadData(*entry))
      break;

    // Frames of the session's event type skip ordering and timing, so they get no tick.
    if (entry->GetPayloadType() == m_session.GetEventPayloadType()) {
      PScopedLock lock(m_bufferMutex);
      QueueEvent(entry);
      entry = nullptr;
      continue;
    }

    const PTimeInterval now = m_session.GetClock().GetTick();
    entry->tick = now;

    // Counts markers in a row. Once the count reaches 10, markers are cleared from every frame
    // that follows. This also switches ReadData to its timestamp-based wait.
    if (m_consecutiveMarkerBits < m_maxConsecutiveMarkerBits) {
      if (entry->GetMarker()) {
        PTRACE(3, "RTP\tReceived start of talk burst: " << entry->GetTimestamp());
        ++m_consecutiveMarkerBits;
      }
      else
        m_consecutiveMarkerBits = 0;
    }
    else {
      if (entry->GetMarker())
        entry->SetMarker(false);
      PTRACE(3, "RTP\tEvery packet has Marker bit, ignoring them from this client!");
    }

    PScopedLock lock(m_bufferMutex);
    m_analyser->In(now, entry->GetTimestamp(), m_currentDepth, m_preBuffering ? "PreBuf" : "");
    InsertByTimestamp(entry);
    entry = nullptr;
  }

  {
    PScopedLock lock(m_bufferMutex);
    if (entry != nullptr)
      PushFree(entry);  // kept for a restart, unlike a deleted one
    // Makes ReadData return false from now on.
    m_shuttingDown = true;
  }
  PTRACE(3, "RTP\tJitter RTP receive thread ended");
}

bool RTP_JitterBuffer::YoungerThanHalfJitter(const Entry & entry, const PTimeInterval & now) const
{
  // With 8 units per millisecond and a delay of 400, a frame counts as young while its age is
  // under 25 ms.
  return (now - entry.tick).GetMilliSeconds() * m_timeUnits < m_currentJitterTime / 2;
}

void RTP_JitterBuffer::StartMeasurementPeriod(const PTimeInterval & now)
{
  m_earlyPacketPeriodStart = now;
  m_jitterCalc = 0;
  m_jitterCalcPacketCount = 0;
}

void RTP_JitterBuffer::MeasureJitter(const Entry & frame, const PTimeInterval & now)
{
  // Needs a previous write in this run. Prebuffering, waiting, a marker and a length excess each
  // clear that write.
  if (m_lastWriteTimestamp == 0 || m_lastWriteTick == PTimeInterval())
    return;

  int jitter = 0;
  // Jitter is the arrival gap in units minus the timestamp gap. Example: last write at timestamp
  // 1000 and 100 ms, this frame at 1160 and 130 ms, 8 units per ms: 240 - 160 = 80, doubled to
  // 160. A frame that is earlier by timestamp or by tick counts as 0.
  if (frame.GetTimestamp() >= m_lastWriteTimestamp && frame.tick >= m_lastWriteTick)
    jitter = static_cast<int>((frame.tick - m_lastWriteTick).GetMilliSeconds() * m_timeUnits +
                              m_lastWriteTimestamp - frame.GetTimestamp());
  const unsigned doubled = 2 * static_cast<unsigned>(std::abs(jitter));

  // A swing above 80% of the current delay pins the target to the current delay and restarts
  // measurement; this frame is not counted.
  if (static_cast<int>(doubled) > static_cast<int>(m_currentJitterTime) * 80 / 100) {
    m_targetJitterTime = m_currentJitterTime;
    PTRACE(7, "RTP\tJitter buffer target realigned to current jitter buffer");
    StartMeasurementPeriod(now);
    return;
  }

  m_jitterCalc = std::max(m_jitterCalc, doubled);
  ++m_jitterCalcPacketCount;
  // Otherwise the peak is kept, and the target rises so that the swing is 80% of it: a swing of
  // 300 against a target of 300 gives 375.
  if (static_cast<int>(doubled) > static_cast<int>(m_targetJitterTime) * 80 / 100) {
    m_targetJitterTime = doubled * 100 / 80;
    PTRACE(3, "RTP\tJitter buffer target size increased to " << m_targetJitterTime << " ("
           << m_targetJitterTime / m_timeUnits << "ms)");
  }
}

bool RTP_JitterBuffer::HandleLengthExceeded(DWORD newestTimestamp, const PTimeInterval & now)
{
  PTRACE(4, "RTP\tJitter buffer length exceeded");
  StartMeasurementPeriod(now);
  m_lastWriteTimestamp = 0;
  m_lastWriteTick = PTimeInterval();

  // Moves the current write frame on to the next oldest; false when none.
  auto dropCurrent = [&] {
    PushFree(m_currentWriteFrame);
    m_currentWriteFrame = PopOldest();
    return m_currentWriteFrame != nullptr;
  };

  // Before the first frame is handed out, stale frames are skipped until the span fits the current
  // delay, and the delay does not grow. Returning false skips DecreaseTarget.
  if (!m_doneFirstWrite) {
    PTRACE(4, "RTP\tJitter buffer length exceed was prior to first write. Not increasing buffer size");
    while (newestTimestamp - m_currentWriteFrame->GetTimestamp() > m_currentJitterTime) {
      if (m_oldestFrame == nullptr || !dropCurrent())
        break;
    }
    return false;
  }

  // Frames more than the maximum behind the newest are dropped, and the delay is pinned to the
  // maximum. With a maximum of 1600 and newest at 5000, a frame at 3200 (1800 behind) is dropped
  // and one at 3500 (1500 behind) stays.
  while (m_newestFrame != nullptr &&
         m_newestFrame->GetTimestamp() - m_currentWriteFrame->GetTimestamp() > m_maxJitterTime) {
    PTRACE(4, "RTP\tJitter buffer oldest packet (" << m_currentWriteFrame->GetTimestamp() << " < "
           << m_newestFrame->GetTimestamp() - m_maxJitterTime << ") too late, throwing away");
    ++m_framesDiscarded;
    m_currentJitterTime = m_maxJitterTime;
    if (!dropCurrent())
      break;
  }
  // The delay then grows to cover the span that remains, and the target follows it.
  if (m_currentWriteFrame != nullptr && newestTimestamp - m_currentWriteFrame->GetTimestamp() > m_currentJitterTime)
    m_currentJitterTime = newestTimestamp - m_currentWriteFrame->GetTimestamp();
  m_targetJitterTime = m_currentJitterTime;
  PTRACE(3, "RTP\tJitter buffer size increased to " << m_currentJitterTime << " ("
         << m_currentJitterTime / m_timeUnits << "ms)");
  return true;
}

void RTP_JitterBuffer::DecreaseTarget(const PTimeInterval & now)
{
  // Shrinks only when the period has lasted more than 5 s and seen at least 50 measured frames.
  if ((now - m_earlyPacketPeriodStart).GetMilliSeconds() <= DecreasePeriodMilliseconds ||
      m_jitterCalcPacketCount < DecreasePeriodFrames)
    return;

  // A peak of 160 gives 200. With an old target of 600 and a minimum of 200, the new target is
  // 300, so each period at most halves the target.
  unsigned measured = m_jitterCalc * 100 / 80;
  measured = std::max(measured, m_targetJitterTime / 2);
  measured = std::max(measured, m_minJitterTime);
  m_targetJitterTime = measured;
  PTRACE(3, "RTP\tJitter buffer target size decreased to " << m_targetJitterTime << " ("
         << m_targetJitterTime / m_timeUnits << "ms)");
  StartMeasurementPeriod(now);
}

bool RTP_JitterBuffer::ReadData(DWORD timestamp, RTP_DataFrame & frame)
{
  // False only once the thread has ended or is ending. Every other call returns true, with payload
  // size 0 when no frame is handed out.
  if (m_shuttingDown)
    return false;

  PScopedLock lock(m_bufferMutex);
  // The previous frame's entry is recycled only at the next call.
  if (m_currentWriteFrame != nullptr) {
    PushFree(m_currentWriteFrame);
    m_currentWriteFrame = nullptr;
  }

  frame.SetPayloadSize(0);
  m_currentWriteFrame = PopEvent();
  if (m_currentWriteFrame != nullptr) {
    CopyWriteFrame(frame);
    return true;
  }

  const PTimeInterval now = m_session.GetClock().GetTick();
  // An empty buffer prebuffers again and takes the target delay at once.
  if (m_oldestFrame == nullptr) {
    m_preBuffering = true;
    m_currentJitterTime = m_targetJitterTime;
    m_analyser->Out(now, 0, m_currentDepth, "Empty");
    return true;
  }

  const DWORD oldestTimestamp = m_oldestFrame->GetTimestamp();
  const DWORD newestTimestamp = m_newestFrame->GetTimestamp();

  // The delay shrinks toward the target, but never below the span already buffered.
  if (m_targetJitterTime < m_currentJitterTime && newestTimestamp - oldestTimestamp < m_currentJitterTime) {
    m_currentJitterTime = std::max(m_targetJitterTime, static_cast<unsigned>(newestTimestamp - oldestTimestamp));
    PTRACE(3, "RTP\tJitter buffer size decreased to " << m_currentJitterTime << " ("
           << m_currentJitterTime / m_timeUnits << "ms)");
  }

  if (m_preBuffering) {
    m_lastWriteTimestamp = 0;
    m_lastWriteTick = PTimeInterval();
    // Prebuffering holds output back until the oldest frame has waited half the delay.
    if (YoungerThanHalfJitter(*m_oldestFrame, now)) {
      m_analyser->Out(now, oldestTimestamp, m_currentDepth, "PreBuf");
      return true;
    }
    m_preBuffering = false;
  }

  bool wait;
  // Normally only a talk burst's first frame waits, for half the delay. With markers ignored,
  // output waits while the caller's timestamp is behind the oldest by less than the delay: with
  // the oldest at 8000 and a delay of 400, a caller at 7700 waits and one at 7500 does not.
  if (m_consecutiveMarkerBits < m_maxConsecutiveMarkerBits)
    wait = m_oldestFrame->GetMarker() && YoungerThanHalfJitter(*m_oldestFrame, now);
  else
    wait = timestamp < oldestTimestamp && timestamp > oldestTimestamp - m_currentJitterTime;
  if (wait) {
    m_analyser->Out(now, oldestTimestamp, m_currentDepth, "Wait");
    m_lastWriteTimestamp = 0;
    m_lastWriteTick = PTimeInterval();
    return true;
  }

  m_currentWriteFrame = PopOldest();
  m_analyser->Out(now, oldestTimestamp, m_currentDepth, timestamp < oldestTimestamp ? "Late" : "");
  // The first frame of a burst is not measured against the end of the previous burst.
  if (m_currentWriteFrame->GetMarker()) {
    m_lastWriteTimestamp = 0;
    m_lastWriteTick = PTimeInterval();
  }

  MeasureJitter(*m_currentWriteFrame, now);
  m_lastWriteTimestamp = m_currentWriteFrame->GetTimestamp();
  m_lastWriteTick = m_currentWriteFrame->tick;

  bool adapt = true;
  // Uses the newest timestamp taken before the pop, and checks only while frames remain.
  if (m_oldestFrame != nullptr && newestTimestamp - m_currentWriteFrame->GetTimestamp() > m_currentJitterTime)
    adapt = HandleLengthExceeded(newestTimestamp, now);
  if (adapt)
    DecreaseTarget(now);

  // Set after the check, so an excess on the first output does not grow the delay.
  m_doneFirstWrite = true;
  // HandleLengthExceeded may leave no write frame; the caller then gets payload size 0.
  if (m_currentWriteFrame != nullptr)
    CopyWriteFrame(frame);
  return true;
}

void RTP_JitterBuffer::CopyWriteFrame(RTP_DataFrame & frame) const
{
  // A private copy: the entry is read into again once it is free.
  const PINDEX length = m_currentWriteFrame->GetHeaderSize() + m_currentWriteFrame->GetPayloadSize();
  // GetPointer grows the caller's frame to hold header and payload, and the payload size is then
  // set against the copied header.
  memcpy(frame.GetPointer(length), static_cast<const BYTE *>(*m_currentWriteFrame), length);
  frame.SetPayloadSize(m_currentWriteFrame->GetPayloadSize());
}

DWORD RTP_JitterBuffer::GetPacketsTooLate() const
{
  PScopedLock lock(m_bufferMutex);
  return m_packetsTooLate;
}

DWORD RTP_JitterBuffer::GetFramesDiscarded() const
{
  PScopedLock lock(m_bufferMutex);
  return m_framesDiscarded;
}

unsigned RTP_JitterBuffer::GetCurrentJitterTime() const
{
  PScopedLock lock(m_bufferMutex);
  return m_currentJitterTime;
}

unsigned RTP_JitterBuffer::GetTargetJitterTime() const
{
  PScopedLock lock(m_bufferMutex);
  return m_targetJitterTime;
}

PINDEX RTP_JitterBuffer::GetBufferSize() const
{
  PScopedLock lock(m_bufferMutex);
  return m_bufferSize;
}

int RTP_JitterBuffer::GetCurrentDepth() const
{
  PScopedLock lock(m_bufferMutex);
  return m_currentDepth;
}
