// The echo canceller as the two filters of the local sound connection: on
// the loudspeaker patch it hands what the loudspeaker wrote to the canceller
// as the far-end reference; on the microphone patch it replaces the
// microphone audio with the echo-cancelled audio.
#pragma once

#include "pbase/audio/paec.h"
#include "pbase/core/notifier.h"
#include "tel/rtp/RTP_DataFrame.h"

class TelEchoCanceler : public PAec
{
  PCLASSINFO(TelEchoCanceler, PAec)

  public:
    enum Mode
    {
      NoCancelation,
      Cancelation
    };

    struct Params
    {
      Params(int mode = NoCancelation, int minBufferTime = 0, int maxBufferTime = 0)
        : m_mode(mode), m_minBufferTime(minBufferTime), m_maxBufferTime(maxBufferTime) { }

      int m_mode;
      int m_minBufferTime;   // ms; 0 and 0 select the canceller's defaults
      int m_maxBufferTime;
    };

    // Does nothing until SetParameters selects cancellation.
    explicit TelEchoCanceler(TickFunction tick = nullptr);

    // Stores the parameters; false when the buffer times are refused (the
    // parameters stay stored).
    bool SetParameters(const Params & params);
    const Params & GetParameters() const { return param; }

    // The microphone patch's filter and the loudspeaker patch's written-data
    // filter.
    const PNotifier & GetReceiveHandler() const { return receiveHandler; }
    const PNotifier & GetSendHandler() const { return sendHandler; }

    PDECLARE_NOTIFIER(RTP_DataFrame, TelEchoCanceler, ReceivedPacket);
    PDECLARE_NOTIFIER(RTP_DataFrame, TelEchoCanceler, SentPacket);

  private:
    PNotifier receiveHandler;
    PNotifier sendHandler;
    Params param;
};
