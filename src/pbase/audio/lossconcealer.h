// Packet-loss concealment for 16-bit linear PCM at 8000 Hz in 10 ms frames,
// after ITU-T G.711 Appendix I: a lost frame is made of repeated pitch
// periods of the audio before it, with cross-fades at every joint, fading
// out over the frames that follow; when good audio returns it is faded in.
// The output runs 30 samples (3.75 ms) behind the input.
#pragma once

#include "pbase/core/object.h"

class LossConcealer
{
  public:
    enum
    {
      FrameSamples = 80,
      MinPitch = 40,
      MaxPitch = 120,
      MaxOverlap = 30,                            // the longest cross-fade, also the output delay
      HistorySamples = 3 * MaxPitch + MaxOverlap  // three longest periods and a cross-fade
    };

    LossConcealer() { Reset(); }

    // Forgets the history: the concealer hears silence before the next frame.
    void Reset();

    // Records each whole frame of good audio and replaces it, in place, by
    // the output; a remainder shorter than a frame is left untouched.
    void AddGoodFrames(short * samples, PINDEX count);

    // Fills each whole frame with synthetic audio standing in for a lost one.
    void ConcealFrames(short * samples, PINDEX count);

    // One frame of good audio in, the delayed output back in its place.
    void RememberFrame(short * frame);

    // One synthetic frame, likewise delayed.
    void ConcealFrame(short * out);

  private:
    // The pitch period, MinPitch to MaxPitch samples, of the audio at the end
    // of the pitch buffer.
    int EstimatePitch() const;

    // The next count samples of the repeated periods.
    void GetSynthesisSamples(short * out, int count);

    // Fades a synthetic frame by 20 % per lost frame, sample by sample.
    void ScaleSynthesis(short * frame) const;

    // Cross-fade of count samples from left into right.
    static void OverlapAddFloat(const float * left, const float * right, float * out, int count);
    static void OverlapAddSamples(const short * left, const short * right, short * out, int count);

    // Fades the synthetic signal out and the good frame in at its start.
    void OverlapAddAtEnd(short * good, const short * synthetic, int count) const;

    // Appends the frame to the history and gives back the delayed output.
    void SaveFrame(short * frame);

    static void ConvertSamplesToFloat(const short * in, float * out, int count);
    static void ConvertFloatToSamples(const float * in, short * out, int count);

    int erasedCount;
    int overlapLength;
    int pitchOffset;
    int pitch;
    int pitchBufferLength;
    float * pitchBufferEnd;
    float * pitchBufferStart;
    float pitchBuffer[HistorySamples];
    float lastQuarter[MaxOverlap];
    short history[HistorySamples];
};
