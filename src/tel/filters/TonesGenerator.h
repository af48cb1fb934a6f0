// Keypad feedback: the DTMF tones of the digits the local user sends,
// mixed at half amplitude into the remote party's audio on its way to the
// loudspeaker, a filter of the loudspeaker patch. While a tone plays it
// also notes whether the incoming audio carries a voice signal.
#pragma once

#include "pbase/audio/PDTMFEncoder.h"
#include "pbase/core/notifier.h"
#include "pbase/core/thread/sync.h"
#include "tel/rtp/RTP_DataFrame.h"

// The mean absolute amplitude of the 16-bit samples in bytes, or
// TelUnmeasurable when they hold no whole sample.
const unsigned TelUnmeasurable = 0xFFFFFFFF;

// The level of a mean amplitude (0 to 32768): its µ-law code inverted, 0
// for silence up to 127 for full scale.
unsigned TelSignalLevel(unsigned meanAmplitude);

// output = tone / 2 + input / 2 per sample, each half rounded toward zero;
// output may be input.
void MixTone(const short * tone, const short * input, short * output, PINDEX count);

class TelTonesGenerator : public PObject
{
  PCLASSINFO(TelTonesGenerator, PObject)

  public:
    enum
    {
      ToneMilliseconds = 120,
      PauseMilliseconds = 60,
      SignalThreshold = 10
    };

    TelTonesGenerator();
    ~TelTonesGenerator() override;

    TelTonesGenerator(const TelTonesGenerator &) = delete;
    TelTonesGenerator & operator=(const TelTonesGenerator &) = delete;

    // The filter for the loudspeaker patch.
    const PNotifier & GetReceiveHandler() const { return receiveHandler; }

    // Queues each digit: 120 ms of its dual tone and 60 ms of silence (only
    // the silence for a character that is no digit), after what still plays.
    bool PlayTones(const PString & digits);
    bool PlayTone(char digit);

    // Drops what is queued.
    bool StopTone();

    // Set once a voice signal was heard while a tone played.
    bool SignalSeen() const { return signalSeen; }

    static unsigned GetAverageAmplitude(const short * samples, PINDEX bytes);

    // Mixes the queued tone into the frame's payload; without a tone the
    // frame passes unchanged.
    PDECLARE_NOTIFIER(RTP_DataFrame, TelTonesGenerator, ReceivedPacket);

  private:
    PNotifier receiveHandler;
    PCriticalSection mutex;
    PDTMFEncoder tones;
    PINDEX playPosition;
    bool signalSeen;
    unsigned signalThreshold;
};
