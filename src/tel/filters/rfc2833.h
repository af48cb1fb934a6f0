// DTMF digits as RFC 2833 telephone events inside the RTP stream. The receive
// handler is a filter on the patch fed by the RTP stream: it reports the start
// and end of each event and keeps event packets from the audio path. The
// transmit handler is a filter at the encoded stage of the patch feeding the
// RTP stream: while a digit is sent it turns each outgoing frame into an
// event packet. Timers run on an injectable clock.
#pragma once

#include "pbase/core/notifier.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/timer.h"
#include "pbaseex/utils/serviceclock.h"
#include "tel/rtp/RTP_DataFrame.h"

#include <deque>

// One start (duration and timestamp 0) or end of a received event.
class TelRFC2833Info : public PObject
{
  PCLASSINFO(TelRFC2833Info, PObject)

  public:
    TelRFC2833Info(char tone, unsigned duration = 0, unsigned timestamp = 0)
      : tone(tone), duration(duration), timestamp(timestamp) { }

    char GetTone() const { return tone; }
    unsigned GetDuration() const { return duration; }
    unsigned GetTimestamp() const { return timestamp; }

  private:
    char tone;
    unsigned duration;   // timestamp units
    unsigned timestamp;
};

class TelRFC2833Proto : public PObject
{
  PCLASSINFO(TelRFC2833Proto, PObject)

  public:
    // The notifier gets a TelRFC2833Info for each start and end of a
    // received event, called with the handler's mutex held.
    explicit TelRFC2833Proto(const PNotifier & receiveNotifier, ServiceClock & clock = ServiceClock::System());
    ~TelRFC2833Proto() override;

    // Sends the tone for the duration, or queues it behind the tone being
    // sent; false for a character that is no event.
    virtual bool SendTone(char tone, unsigned duration);
    virtual bool BeginTransmit(char tone, unsigned duration);
    virtual bool EndTransmit();

    virtual void OnStartReceive(char tone);
    virtual void OnEndReceive(char tone, unsigned duration, unsigned timestamp);

    // The patch filters.
    const PNotifier & GetReceiveHandler() const { return m_receiveHandler; }
    const PNotifier & GetTransmitHandler() const { return m_transmitHandler; }

    void SetPayloadType(int payloadType) { m_payloadType = payloadType; }
    int GetPayloadType() const { return m_payloadType; }

    enum TransmitState
    {
      StateIdle,
      StateStarting,   // starting: the next frame is the first event packet
      StateSending,
      StateEnding,   // the next frame is the end packet
      StateEnded     // waiting for the next timer
    };
    TransmitState GetTransmitState() const;

    // The events in code order.
    static const char * EventCharacters() { return "0123456789*#ABCD!"; }

  protected:
    PDECLARE_NOTIFIER(RTP_DataFrame, TelRFC2833Proto, ReceivedPacket);
    PDECLARE_NOTIFIER(RTP_DataFrame, TelRFC2833Proto, TransmitPacket);
    PDECLARE_NOTIFIER(PTimer, TelRFC2833Proto, ReceiveTimeout);
    PDECLARE_NOTIFIER(PTimer, TelRFC2833Proto, TransmitEnded);
    PDECLARE_NOTIFIER(PTimer, TelRFC2833Proto, TransmitNext);

    // The first event of the pending codes, for the transmit duration.
    void StartTransmit(BYTE code, unsigned duration);

    int m_payloadType;
    mutable PCriticalSection m_mutex;
    PNotifier m_receiveNotifier;
    bool m_receiveComplete;
    char m_receivedTone;
    unsigned m_receivedDuration;
    DWORD m_receiveTimestamp;
    PTimer m_receiveTimer;
    PNotifier m_receiveHandler;
    TransmitState m_transmitState;
    BYTE m_transmitCode;
    std::deque<BYTE> m_pendingCodes;
    DWORD m_transmitTimestamp;
    unsigned m_transmitDuration;
    PTimer m_transmitTimer;
    PTimer m_nextTimer;
    PNotifier m_transmitHandler;
};
