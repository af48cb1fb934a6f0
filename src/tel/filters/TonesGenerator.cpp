/*
 * DTMF samples are queued in a PDTMFEncoder under a mutex, and ReceivedPacket mixes them into each
 * incoming audio frame from playPosition onward. Once every queued sample has been used, the queue
 * is cleared. Digits queued while a tone is playing extend the buffer rather than restart it.
 * While samples are queued, the first frame whose level exceeds the threshold sets signalSeen, and
 * nothing resets it.
 */
#include "tel/filters/TonesGenerator.h"

#include "pbase/core/trace.h"
#include "tel/codec/g711codec.h"

#include <algorithm>
#include <cstdlib>

unsigned TelSignalLevel(unsigned meanAmplitude)
{
  // Only non-negative amplitudes are passed, so the µ-law code lies between 0x80 and 0xFF and the
  // inversion maps it to 0–127.
  return static_cast<unsigned>(G711_Linear2uLaw(static_cast<int>(meanAmplitude)) ^ 0xFF);
}

void MixTone(const short * tone, const short * input, short * output, PINDEX count)
{
  // Halving each sample before adding keeps the sum in range: 32767/2 + 32767/2 = 32766.
  for (PINDEX i = 0; i < count; ++i)
    output[i] = static_cast<short>(tone[i] / 2 + input[i] / 2);
}

TelTonesGenerator::TelTonesGenerator()
  : receiveHandler(PCREATE_NOTIFIER(ReceivedPacket))
  , tones(nullptr, 100)
  , playPosition(0)
  , signalSeen(false)
  , signalThreshold(SignalThreshold)
{
  PTRACE(3, "TonesGenerator\tHandler created");
}

TelTonesGenerator::~TelTonesGenerator()
{
  PTRACE(3, "TonesGenerator\tHandler destroyed");
}

bool TelTonesGenerator::PlayTones(const PString & digits)
{
  for (PINDEX i = 0; i < digits.GetLength(); ++i)
    PlayTone(digits[i]);
  return true;
}

bool TelTonesGenerator::PlayTone(char digit)
{
  PScopedLock lock(mutex);
  PTRACE(3, "TonesGenerator\tPlaying DTMF tone " << digit);
  tones.AddTone(digit, ToneMilliseconds);
  // The pause follows the tone, so consecutive digits stay audibly separate.
  tones.Silence(PauseMilliseconds);
  return true;
}

bool TelTonesGenerator::StopTone()
{
  PScopedLock lock(mutex);
  if (tones.GetSize() > 0) {
    PTRACE(3, "TonesGenerator\tStopped tone");
    tones.SetSize(0);
    // Resetting the position makes the next queued tone play from its first sample.
    playPosition = 0;
  }
  return true;
}

unsigned TelTonesGenerator::GetAverageAmplitude(const short * samples, PINDEX bytes)
{
  // An odd trailing byte is dropped, so 5 bytes count as 2 samples.
  const PINDEX count = bytes / 2;
  if (samples == nullptr || count <= 0)
    return TelUnmeasurable;
  // The 64-bit sum cannot overflow even for long frames at full scale.
  uint64_t sum = 0;
  for (PINDEX i = 0; i < count; ++i)
    sum += static_cast<unsigned>(std::abs(static_cast<int>(samples[i])));
  return static_cast<unsigned>(sum / static_cast<uint64_t>(count));
}

void TelTonesGenerator::ReceivedPacket(RTP_DataFrame & frame, int)
{
  const PINDEX bytes = frame.GetPayloadSize();
  if (bytes == 0)
    return;

  PScopedLock lock(mutex);
  const PINDEX toneSamples = tones.GetSize();
  // With nothing queued, the frame passes unchanged and no signal check is made.
  if (toneSamples == 0)
    return;

  short * payload = reinterpret_cast<short *>(frame.GetPayloadPtr());
  // Incoming audio is measured only until the first detection.
  if (!signalSeen) {
    const unsigned mean = GetAverageAmplitude(payload, bytes);
    if (mean != TelUnmeasurable && TelSignalLevel(mean) > signalThreshold) {
      PTRACE(3, "TonesGenerator\tThere is a signal inside incoming voice stream. Tone will be stopped.");
      signalSeen = true;
    }
  }

  const PINDEX count = bytes / 2;
  // Example: 160 samples in the frame and 100 tone samples left; 100 are mixed, the position
  // reaches the end, StopTone clears the queue, and the last 60 samples pass unchanged.
  for (PINDEX i = 0; i < count;) {
    if (playPosition >= toneSamples) {
      StopTone();
      break;
    }
    const PINDEX run = std::min(count - i, toneSamples - playPosition);
    MixTone(static_cast<const short *>(tones) + playPosition, payload + i, payload + i, run);
    i += run;
    playPosition += run;
  }
}
