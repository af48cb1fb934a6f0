// Tone synthesis into a growing buffer of 16-bit linear samples at 8000 Hz:
// sine tones, sums of two tones, modulated tones and silences, one segment
// at a time or from a descriptor text such as "440+480:2-4" (440 Hz plus
// 480 Hz for 2 s, then 4 s of silence); and the dual tones of DTMF digits.
// Callers read the samples out and play them.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/string/pstring.h"

#include <cstdint>

class PTones : public PShortArray
{
  PCLASSINFO(PTones, PShortArray)

  public:
    enum
    {
      SampleRate = 8000,
      MinFrequency = 30,
      MaxFrequency = 2000,
      MinModulation = 5,
      MaxVolume = 100
    };

    // masterVolume scales every sample; 100 is full scale.
    explicit PTones(int masterVolume = MaxVolume);

    // Appends the segments of a descriptor: items separated by "/", each
    //   [volume%]frequency[(+|-|x)frequency2]:seconds[-seconds...]
    // where the first duration is a segment of the item's tone and each
    // further one (0 to 60 s) alternately silence and the tone again.
    // False on the first malformed item or refused segment; the segments
    // appended before it stay.
    bool Generate(const PString & descriptor);

    // Appends one segment. Operations: ' ' silence, '+' sum of two tones,
    // '-' the single tone frequency1, 'x' frequency1 modulated by frequency2.
    // Tone frequencies lie in 30 to 2000 Hz; a modulating frequency is at
    // least 5 Hz and below half the carrier. A tone of 0 ms lasts the
    // shortest whole number of cycles. A segment that repeats the previous
    // operation and frequencies continues its waveform without a phase jump.
    // False for anything else, or when the buffer cannot hold the samples.
    bool AddSegment(char operation, unsigned frequency1, unsigned frequency2,
                    unsigned milliseconds, int volume);

    bool Silence(unsigned milliseconds) { return AddSegment(' ', 0, 0, milliseconds, MaxVolume); }

    // Samples of a tone segment: milliseconds at 8000 Hz, or for 0 ms the
    // shortest count holding whole cycles of both frequencies (frequency2 0
    // for a single tone). 64-bit, so that long segments neither wrap nor
    // come out short.
    static uint64_t SampleCount(unsigned milliseconds, unsigned frequency1, unsigned frequency2);

    // 1000 × sin(2π × angle / 8000) truncated, for an angle of 0 to 7999.
    static int ToneSine(int angle);

    // Samples print as unsigned 16-bit numbers and read as signed ones; a
    // value outside -32768 to 32767 fails the read, the sample unchanged.
    void PrintElementOn(std::ostream & strm, PINDEX index) const override;
    void ReadElementFrom(std::istream & strm, PINDEX index) override;

  private:
    // Appends count samples of sample(index) scaled by the volumes; false
    // when the buffer cannot grow that far.
    template <class Synth>
    bool AppendSamples(uint64_t count, int volume, Synth sample);

    // The next sample of each oscillator; the angle then advances.
    int NextSine1();
    int NextSine2();

    int masterVolume;
    char lastOperation;
    unsigned lastFrequency1;
    unsigned lastFrequency2;
    int angle1;
    int angle2;
};


// Appends the dual tones of DTMF digits ("0" to "9", "A" to "D", "*", "#")
// back to back, at full volume.
class PDTMFEncoder : public PTones
{
  PCLASSINFO(PDTMFEncoder, PTones)

  public:
    explicit PDTMFEncoder(const char * digits = nullptr, unsigned milliseconds = 100);

    // Appends the digit's dual tone (case ignored); other characters add nothing.
    void AddTone(char digit, unsigned milliseconds = 100);
};
