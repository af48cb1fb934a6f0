/*
 * Carries DTMF digits as telephone-event packets inside the RTP stream, in both directions, with
 * all state guarded by one mutex. On receive, ReceivedPacket takes packets of the negotiated
 * payload type out of the patch. It reports a start when a new timestamp appears, and an end on
 * the end-of-event bit or after 150 ms without packets. On send, BeginTransmit starts a digit or
 * queues it, and TransmitPacket rewrites each outgoing frame into an event packet. The transmit
 * timer ends the digit, and the next timer then starts the following queued digit or returns the
 * handler to idle.
 */
#include "tel/filters/rfc2833.h"

#include "pbase/core/trace.h"
#include "tel/rtp/ByteOrder.h"
#include "tel/streams/MediaPatch.h"

#include <cstring>

namespace {

// The payload type no packet carries: no events before negotiation.
const int NoPayloadType = 128;
// Codes 0 to 16 index the 17 characters of EventCharacters; a higher code is dropped.
const BYTE HighestEventCode = 16;
// Byte 0 is the event code, byte 1 holds the end bit plus volume, and bytes 2 and 3 hold the
// big-endian duration.
const PINDEX EventPayloadSize = 4;
const BYTE EndOfEventBit = 0x80;
const BYTE TransmitVolume = 10;
// Silence after the last packet that ends a received event.
const PTimeInterval ReceiveTimeoutInterval(150);
// The pause after an end packet before the next pending digit.
const PTimeInterval InterDigitPause(120);

} // namespace

TelRFC2833Proto::TelRFC2833Proto(const PNotifier & receiveNotifier, ServiceClock & clock)
  : m_payloadType(NoPayloadType),
    m_receiveNotifier(receiveNotifier),
    m_receiveComplete(true),
    m_receivedTone(0),
    m_receivedDuration(0),
    m_receiveTimestamp(0),
    m_receiveTimer(clock.GetTimerList(), PTimeInterval()),
    m_receiveHandler(PCREATE_NOTIFIER(ReceivedPacket)),
    m_transmitState(StateIdle),
    m_transmitCode(0),
    m_transmitTimestamp(0),
    m_transmitDuration(0),
    m_transmitTimer(clock.GetTimerList(), PTimeInterval()),
    m_nextTimer(clock.GetTimerList(), PTimeInterval()),
    m_transmitHandler(PCREATE_NOTIFIER(TransmitPacket))
{
  PTRACE(3, "RFC2833\tHandler created");
  // The timers are built with an empty interval and are armed later by assigning one; their
  // notifiers are set once here.
  m_receiveTimer.SetNotifier(PCREATE_NOTIFIER(ReceiveTimeout));
  m_transmitTimer.SetNotifier(PCREATE_NOTIFIER(TransmitEnded));
  m_nextTimer.SetNotifier(PCREATE_NOTIFIER(TransmitNext));
}

TelRFC2833Proto::~TelRFC2833Proto()
{
  // The timers' notifiers take the mutex: stop them before anything goes.
  m_nextTimer.Stop();
  m_transmitTimer.Stop();
  m_receiveTimer.Stop();
}

TelRFC2833Proto::TransmitState TelRFC2833Proto::GetTransmitState() const
{
  PScopedLock lock(m_mutex);
  return m_transmitState;
}

bool TelRFC2833Proto::SendTone(char tone, unsigned duration)
{
  return BeginTransmit(tone, duration);
}

void TelRFC2833Proto::StartTransmit(BYTE code, unsigned duration)
{
  m_transmitCode = code;
  m_transmitState = StateStarting;
  m_transmitTimestamp = 0;
  // Assigning the interval arms the timer in milliseconds, and TransmitEnded then moves the state
  // to StateEnding. A zero timestamp lets the next outgoing frame fix the event's timestamp.
  m_transmitTimer = PTimeInterval(duration);
}

bool TelRFC2833Proto::BeginTransmit(char tone, unsigned duration)
{
  PScopedLock lock(m_mutex);

  // The code is the character's index, so '#' gives 11 and 'A' gives 12. The '\0' test is needed
  // because strchr would find the terminator.
  const char * found = tone != '\0' ? strchr(EventCharacters(), tone) : nullptr;
  if (found == nullptr) {
    PTRACE(1, "RFC2833\tInvalid tone character.");
    return false;
  }
  const BYTE code = static_cast<BYTE>(found - EventCharacters());

  // A digit starts at once only when nothing is being sent and nothing waits, so queued digits
  // keep their order.
  if (m_transmitState == StateIdle && m_pendingCodes.empty()) {
    StartTransmit(code, duration);
    m_transmitDuration = duration;
    return true;
  }

  PTRACE(3, "RFC2833\tAdded DTMF char to pending list for trasmitting '" << tone << "'");
  // Queued codes keep no duration of their own; TransmitNext starts them with m_transmitDuration.
  m_pendingCodes.push_back(code);
  return true;
}

bool TelRFC2833Proto::EndTransmit()
{
  PScopedLock lock(m_mutex);
  if (m_transmitState != StateSending)
    PTRACE(1, "RFC2833\tAttempt to stop send tone while not sending.");
  // The state changes even when not sending; the end bit goes on the next outgoing frame.
  m_transmitState = StateEnding;
  return true;
}

void TelRFC2833Proto::OnStartReceive(char tone)
{
  TelRFC2833Info info(tone);
  m_receiveNotifier(info, 0);
}

void TelRFC2833Proto::OnEndReceive(char tone, unsigned duration, unsigned timestamp)
{
  TelRFC2833Info info(tone, duration, timestamp);
  m_receiveNotifier(info, 0);
}

void TelRFC2833Proto::ReceivedPacket(RTP_DataFrame & frame, int continueHandle)
{
  if (frame.GetPayloadType() != m_payloadType)
    return;

  PScopedLock lock(m_mutex);

  if (frame.GetPayloadSize() < EventPayloadSize) {
    PTRACE(1, "RFC2833\tIgnoring packet, too small.");
    return;
  }

  const BYTE * payload = frame.GetPayloadPtr();
  if (payload[0] > HighestEventCode) {
    PTRACE(2, "RFC2833\tIgnoring packet, unsupported event.");
    return;
  }

  // An event packet never reaches the audio decoder.
  TelMediaPatch::StopFrame(continueHandle);
  m_receivedTone = EventCharacters()[payload[0]];
  m_receivedDuration = ReadBigEndian16(payload + 2);

  const DWORD timestamp = frame.GetTimestamp();
  // All packets of one event share its timestamp, and each one refreshes the 150 ms timer. Once
  // the end has been reported, repeats of that event are dropped here.
  if (timestamp == m_receiveTimestamp) {
    m_receiveTimer = ReceiveTimeoutInterval;
    if (m_receiveComplete) {
      PTRACE(3, "RFC2833\tIgnoring duplicate packet. Timestamp=" << timestamp << " seqnum="
             << frame.GetSequenceNumber());
      return;
    }
  }
  else {
    PTRACE(3, "RFC2833\tReceived start tone=" << m_receivedTone << ". Timestamp=" << timestamp << " seqnum="
           << frame.GetSequenceNumber());
    // A new timestamp is a new event. Its start is reported before the end bit is checked, so a
    // lone end packet yields both a start and an end.
    OnStartReceive(m_receivedTone);
    m_receiveTimestamp = timestamp;
    m_receiveComplete = false;
    m_receiveTimer = ReceiveTimeoutInterval;
  }

  if ((payload[1] & EndOfEventBit) != 0) {
    m_receiveComplete = true;
    // Not waiting for a time-out notifier running now: it needs this mutex,
    // and it finds the event complete.
    m_receiveTimer.Stop(false);
    PTRACE(3, "RFC2833\tReceived end tone=" << m_receivedTone << " duration=" << m_receivedDuration
           << ". Timestamp=" << timestamp << " seqnum=" << frame.GetSequenceNumber());
    OnEndReceive(m_receivedTone, m_receivedDuration, m_receiveTimestamp);
  }
  else
    PTRACE(1, "RFC2833\tIgnoring packet, not end of event. Timestamp=" << timestamp << " seqnum="
           << frame.GetSequenceNumber());
}

void TelRFC2833Proto::ReceiveTimeout(PTimer &, int)
{
  PScopedLock lock(m_mutex);
  if (m_receiveComplete)
    return;
  m_receiveComplete = true;
  PTRACE(3, "RFC2833\tTimeout tone=" << m_receivedTone << " duration=" << m_receivedDuration);
  // No end packet came within 150 ms of the event's last packet, so the end is reported with the
  // last duration received.
  OnEndReceive(m_receivedTone, m_receivedDuration, m_receiveTimestamp);
}

void TelRFC2833Proto::TransmitPacket(RTP_DataFrame & frame, int)
{
  if (m_transmitState == StateIdle || m_transmitState == StateEnded)
    return;

  PScopedLock lock(m_mutex);
  const DWORD arrived = frame.GetTimestamp();
  // Every packet of an event carries its first frame's timestamp, while the duration follows the
  // frames' own timestamps: a first frame at 1000 and a next at 1160 give 160.
  if (m_transmitTimestamp == 0)
    m_transmitTimestamp = arrived;
  frame.SetTimestamp(m_transmitTimestamp);

  frame.SetPayloadType(m_payloadType);
  frame.SetPayloadSize(EventPayloadSize);
  BYTE * payload = frame.GetPayloadPtr();
  payload[0] = m_transmitCode;
  payload[1] = TransmitVolume;

  DWORD duration = arrived - m_transmitTimestamp;
  switch (m_transmitState) {
    case StateStarting:
      // The first packet has duration 0 and the marker bit set.
      duration = 0;
      frame.SetMarker(true);
      m_transmitState = StateSending;
      break;
    case StateEnding:
      payload[1] |= EndOfEventBit;
      PTRACE(3, "RFC2833\tTransmit ended for DTMF char '" << EventCharacters()[m_transmitCode] << "'");
      m_transmitState = StateEnded;
      // The next queued digit waits 120 ms after the end packet.
      m_nextTimer = InterDigitPause;
      break;
    default:
      break;
  }
  WriteBigEndian16(payload + 2, static_cast<WORD>(duration));
}

void TelRFC2833Proto::TransmitEnded(PTimer &, int)
{
  EndTransmit();
}

void TelRFC2833Proto::TransmitNext(PTimer &, int)
{
  PScopedLock lock(m_mutex);
  // Only a finished event may be followed; with an empty queue the handler returns to idle.
  if (m_transmitState != StateEnded) {
    PTRACE(1, "RFC2833\tAttempt to transmit next character while not in correct state.");
    return;
  }

  if (m_pendingCodes.empty()) {
    m_transmitState = StateIdle;
    return;
  }

  StartTransmit(m_pendingCodes.front(), m_transmitDuration);
  m_pendingCodes.pop_front();
  PTRACE(3, "RFC2833\tTransmit started for pending DTMF char '" << EventCharacters()[m_transmitCode] << "'");
}
