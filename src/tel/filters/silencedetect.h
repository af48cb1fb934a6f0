// Silence suppression on the microphone patch: frame by frame it decides
// whether the user is talking, empties every frame outside a talk burst (so
// that nothing is sent for it) and marks the first frame of each burst. In
// its adaptive mode it follows the background level and moves its threshold.
#pragma once

#include "pbase/core/notifier.h"
#include "tel/rtp/RTP_DataFrame.h"

class TelSilenceDetector : public PObject
{
  PCLASSINFO(TelSilenceDetector, PObject)

  public:
    enum Mode
    {
      NoSilenceDetection,
      FixedSilenceDetection,
      AdaptiveSilenceDetection
    };

    // Times in RTP timestamp units; the defaults are 10, 400 and 600 ms at
    // 8000 Hz.
    struct Params
    {
      Params(unsigned mode = AdaptiveSilenceDetection, unsigned threshold = 0,
             unsigned signalDeadband = 80, unsigned silenceDeadband = 3200,
             unsigned adaptivePeriod = 4800)
        : m_mode(mode), m_threshold(threshold), m_signalDeadband(signalDeadband)
        , m_silenceDeadband(silenceDeadband), m_adaptivePeriod(adaptivePeriod) { }

      unsigned m_mode;
      unsigned m_threshold;        // level of the fixed mode, 0 to 127
      unsigned m_signalDeadband;   // continuous signal that starts a talk burst
      unsigned m_silenceDeadband;  // continuous silence that ends one
      unsigned m_adaptivePeriod;   // statistics gathered before the threshold moves
    };

    TelSilenceDetector();

    // The adaptive mode starts the detector afresh; the others only set the
    // threshold.
    void SetParameters(const Params & params);
    const Params & GetParameters() const { return param; }

    // The filter for the microphone patch.
    const PNotifier & GetReceiveHandler() const { return receiveHandler; }

    bool IsInTalkBurst() const { return inTalkBurst; }
    unsigned GetThreshold() const { return levelThreshold; }

    // The mean absolute amplitude of the payload, or TelUnmeasurable.
    virtual unsigned GetAverageSignalLevel(const BYTE * buffer, PINDEX size) = 0;

    PDECLARE_NOTIFIER(RTP_DataFrame, TelSilenceDetector, ReceivedPacket);

  private:
    // Starts a new adaptive period.
    void ResetStatistics();
    // Moves the threshold when an adaptive period is complete.
    void AdaptThreshold(bool haveSignal, unsigned level, unsigned elapsed);

    PNotifier receiveHandler;
    Params param;
    bool inTalkBurst;
    DWORD lastTimestamp;
    unsigned receivedTime;
    unsigned levelThreshold;
    unsigned signalMinimum;
    unsigned silenceMaximum;
    unsigned signalReceivedTime;
    unsigned silenceReceivedTime;
};


// The detector for 16-bit linear PCM.
class TelPCM16SilenceDetector : public TelSilenceDetector
{
  PCLASSINFO(TelPCM16SilenceDetector, TelSilenceDetector)

  public:
    unsigned GetAverageSignalLevel(const BYTE * buffer, PINDEX size) override;
};
