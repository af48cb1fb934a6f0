/*
 * Measures the mean absolute amplitude of each incoming frame, leaving the frame unchanged. The
 * first time the level exceeds the threshold, it latches detected and tells the listener through
 * OnAudioSignalDetected.
 */
#include "tel/filters/signaldetect.h"

#include "pbase/core/trace.h"
#include "tel/filters/TonesGenerator.h"

TelSignalDetector::TelSignalDetector(TelAudioSignalListener & connection, unsigned threshold)
  : receiveHandler(PCREATE_NOTIFIER(ReceivedPacket))
  , threshold(threshold)
  , detected(false)
  , connection(connection)
{
  PTRACE(3, "SignalDetector\tHandler created");
}

TelSignalDetector::~TelSignalDetector()
{
  PTRACE(3, "SignalDetector\tHandler destroyed");
}

void TelSignalDetector::ReceivedPacket(RTP_DataFrame & frame, int)
{
  // Once detected is set, every later frame returns here, so the listener hears of the signal only
  // once per detector.
  if (frame.GetPayloadSize() == 0 || detected)
    return;
  const unsigned mean = TelTonesGenerator::GetAverageAmplitude(
      reinterpret_cast<const short *>(frame.GetPayloadPtr()), frame.GetPayloadSize());
  if (mean == TelUnmeasurable || TelSignalLevel(mean) <= threshold)
    return;
  PTRACE(3, "SignalDetector\tThere is a signal inside incoming voice stream.");
  detected = true;
  connection.OnAudioSignalDetected();
}
