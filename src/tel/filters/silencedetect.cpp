/*
 * Decides frame by frame whether the microphone carries talk by comparing each frame's level with
 * a threshold, and empties the frames that fall outside a talk burst. A change of state must
 * persist for a deadband of timestamp units before it takes effect, and the first frame of each
 * burst gets the marker bit. In the adaptive mode, AdaptThreshold gathers the quietest signal and
 * the loudest silence over each period and moves the threshold. The subclass supplies the level
 * measure.
 */
#include "tel/filters/silencedetect.h"

#include "pbase/core/trace.h"
#include "tel/filters/TonesGenerator.h"

#include <algorithm>

TelSilenceDetector::TelSilenceDetector()
  : receiveHandler(PCREATE_NOTIFIER(ReceivedPacket))
  , inTalkBurst(false)
  , lastTimestamp(0)
  , receivedTime(0)
  , levelThreshold(0)
  , signalMinimum(0xFFFFFFFF)
  , silenceMaximum(0)
  , signalReceivedTime(0)
  , silenceReceivedTime(0)
{
  // The defaults select the adaptive mode, so the threshold starts at 0 and is learnt from the
  // first audible frame.
  SetParameters(Params());
  PTRACE(3, "Silence\tHandler created");
}

void TelSilenceDetector::SetParameters(const Params & params)
{
  param = params;
  if (param.m_mode != AdaptiveSilenceDetection) {
    levelThreshold = param.m_threshold;
    return;
  }
  levelThreshold = 0;
  ResetStatistics();
  inTalkBurst = false;
  lastTimestamp = 0;
  receivedTime = 0;
}

void TelSilenceDetector::ResetStatistics()
{
  signalMinimum = 0xFFFFFFFF;
  silenceMaximum = 0;
  signalReceivedTime = 0;
  silenceReceivedTime = 0;
}

void TelSilenceDetector::ReceivedPacket(RTP_DataFrame & frame, int)
{
  if (frame.GetPayloadSize() == 0 || param.m_mode == NoSilenceDetection)
    return;

  const DWORD timestamp = frame.GetTimestamp();
  // The first frame only records its timestamp, since no elapsed time is known yet; it passes
  // unchanged.
  if (lastTimestamp == 0) {
    lastTimestamp = timestamp;
    return;
  }
  const unsigned elapsed = timestamp - lastTimestamp;
  lastTimestamp = timestamp;

  const unsigned mean = GetAverageSignalLevel(frame.GetPayloadPtr(), frame.GetPayloadSize());
  if (mean == TelUnmeasurable)
    return;
  const unsigned level = TelSignalLevel(mean);

  const bool haveSignal = level > levelThreshold;
  if (haveSignal == inTalkBurst)
    receivedTime = 0;
  else {
    receivedTime += elapsed;
    // Time counts only while the level disagrees with the current state, and it resets at any
    // agreeing frame. With 20 ms frames of 160 units, one loud frame (160 >= 80) starts a burst,
    // while 20 quiet frames in a row (3200) end it.
    if (receivedTime >= (inTalkBurst ? param.m_silenceDeadband : param.m_signalDeadband)) {
      inTalkBurst = !inTalkBurst;
      PTRACE(4, "Silence\tDetector transition: " << (inTalkBurst ? "Talk" : "Silent")
             << " level=" << level << " threshold=" << levelThreshold);
      ResetStatistics();
      if (inTalkBurst)
        frame.SetMarker(true);
    }
  }

  if (param.m_mode == FixedSilenceDetection) {
    if (!inTalkBurst)
      frame.SetPayloadSize(0);
    return;
  }

  // Until a threshold is learnt, every frame is emptied. The first level above 1 sets the
  // threshold to half of it, so 9 gives 4.
  if (levelThreshold == 0) {
    if (level > 1) {
      levelThreshold = level / 2;
      PTRACE(4, "Silence\tThreshold initialised to: " << levelThreshold);
    }
    frame.SetPayloadSize(0);
    return;
  }

  AdaptThreshold(haveSignal, level, elapsed);
  if (!inTalkBurst)
    frame.SetPayloadSize(0);
}

void TelSilenceDetector::AdaptThreshold(bool haveSignal, unsigned level, unsigned elapsed)
{
  if (haveSignal) {
    signalMinimum = std::min(signalMinimum, level);
    signalReceivedTime += elapsed;
  }
  else {
    silenceMaximum = std::max(silenceMaximum, level);
    silenceReceivedTime += elapsed;
  }

  // Nothing moves until the period's total exceeds m_adaptivePeriod, which defaults to 4800 units.
  if (signalReceivedTime + silenceReceivedTime <= param.m_adaptivePeriod)
    return;

  if (signalReceivedTime >= param.m_adaptivePeriod) {
    // A whole period of signal: a quarter of the way up to its quietest frame.
    const unsigned delta = (signalMinimum - levelThreshold) >> 2;
    if (delta != 0) {
      levelThreshold += delta;
      PTRACE(4, "Silence\tThreshold increased to: " << levelThreshold);
    }
  }
  else if (silenceReceivedTime >= param.m_adaptivePeriod) {
    // A whole period of silence: halfway down to its loudest frame.
    const unsigned newThreshold = (levelThreshold + silenceMaximum) / 2 + 1;
    // For example, threshold 20 and loudest silence 10 give (20 + 10) / 2 + 1 = 16.
    if (newThreshold != levelThreshold) {
      levelThreshold = newThreshold;
      PTRACE(4, "Silence\tThreshold decreased to: " << levelThreshold);
    }
  }
  else if (signalReceivedTime > silenceReceivedTime) {
    // A mixed period with more signal than silence raises the threshold by one; otherwise it
    // stays.
    ++levelThreshold;
    PTRACE(4, "Silence\tThreshold incremented to: " << levelThreshold
           << " signal=" << signalReceivedTime << ' ' << signalMinimum
           << " silence=" << silenceReceivedTime << ' ' << silenceMaximum);
  }
  // The statistics restart after every completed period, whichever branch ran.
  ResetStatistics();
}

unsigned TelPCM16SilenceDetector::GetAverageSignalLevel(const BYTE * buffer, PINDEX size)
{
  return TelTonesGenerator::GetAverageAmplitude(reinterpret_cast<const short *>(buffer), size);
}
