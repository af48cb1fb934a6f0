// G.726 (ITU-T): adaptive differential PCM at 40, 32, 24 and 16 kbit/s in
// its fixed-point form, one sample at a time, and the streamed transcoders
// that carry it between "PCM-16" and the four G.726 payload formats.
#pragma once

#include "tel/codec/Transcoder.h"

// The coder's adaptive state; the names are the standard's variables.
// dq and sr hold the standard's floating-point form: exponent in bits 6 to 9,
// mantissa in bits 0 to 5, and 0x400 subtracted for a negative value, so that
// 32 is the positive zero and -992 the negative one.
struct G726State
{
  int yl;        // locked (slow) quantizer scale factor
  int yu;        // unlocked (fast) quantizer scale factor
  int dms;       // short-term average of F
  int dml;       // long-term average of F
  int ap;        // speed-control parameter
  int a[2];      // pole predictor coefficients
  int b[6];      // zero predictor coefficients
  int pk[2];     // signs of the last two partial reconstructions (1 = negative)
  short dq[6];   // last six quantized differences
  int sr[2];     // last two reconstructed signals
  int td;        // delayed tone detector
};

// What an encoder takes and a decoder gives.
enum G726Coding
{
  G726_uLaw = 1,    // a µ-law byte
  G726_ALaw = 2,    // an A-law byte
  G726_Linear = 3   // a 16-bit linear sample
};

void G726InitState(G726State & state);

// One value in, one code word (5, 4, 3 or 2 bits) out; -1 for an unknown
// coding.
int G726_40_Encode(int value, int coding, G726State & state);
int G726_32_Encode(int value, int coding, G726State & state);
int G726_24_Encode(int value, int coding, G726State & state);
int G726_16_Encode(int value, int coding, G726State & state);

// One code word in (its low 5, 4, 3 or 2 bits), one value of the coding out;
// -1 for an unknown coding. Linear output is the reconstructed signal times
// 4: saturated to 16 bits at 32 kbit/s, unsaturated at the other rates.
int G726_40_Decode(int code, int coding, G726State & state);
int G726_32_Decode(int code, int coding, G726State & state);
int G726_24_Decode(int code, int coding, G726State & state);
int G726_16_Decode(int code, int coding, G726State & state);

// The standard's blocks, shared by the encoders and decoders.

// Sum of the six zero-predictor products (sezi).
int G726PredictorZero(const G726State & state);
// Sum of the two pole-predictor products.
int G726PredictorPole(const G726State & state);
// A predictor coefficient times a value in floating-point form (FMULT).
int G726FloatMultiply(int coefficient, int floatValue);
// The quantizer scale factor y: yu and yl mixed by ap.
int G726StepSize(const G726State & state);
// Code word of a difference for scale factor y, before the 16 kbit/s
// adjustment, with the rate's decision levels.
int G726Quantize(int difference, int y, const short * levels, int count);
// Quantized difference for a code's sign bit and log output: the magnitude,
// or the magnitude minus 0x8000 when the sign bit is set (sign-magnitude).
int G726Reconstruct(int sign, int logValue, int y);
// Adapts the state to one sample: scale factors, predictors, histories and
// speed control. dq is in Reconstruct's sign-magnitude form.
void G726Update(int codeSize, int y, int w, int f, int dq, int sr, int dqsez, G726State & state);
// The number of leading table entries that are not above the value.
int G726Search(int value, const short * table, int size);
// The synchronous coding adjustment: the compressed byte of sr, moved one
// law step up or down so that re-encoding it gives the received code again.
int G726TandemAdjustALaw(int sr, int se, int y, int code, int codeSize);
int G726TandemAdjustULaw(int sr, int se, int y, int code, int codeSize);


// One direction of G.726 between linear PCM and packed code words; the state
// lives as long as the transcoder and is never reset.
class Tel_G726_Transcoder : public TelStreamedTranscoder
{
  public:
    typedef int (*Coder)(int value, int coding, G726State & state);

    ~Tel_G726_Transcoder();

    // Fails, with a trace, when the state could not be allocated.
    bool Convert(const RTP_DataFrame & input, RTP_DataFrame & output) override;

    int ConvertOne(int sample) override;

  protected:
    Tel_G726_Transcoder(const TelMediaFormat & inputFormat,
                        const TelMediaFormat & outputFormat,
                        unsigned inputBits,
                        unsigned outputBits,
                        Coder coder);

    G726State * m_state;

  private:
    Coder m_coder;
};

class Tel_G726_40_PCM : public Tel_G726_Transcoder
{
  public:
    Tel_G726_40_PCM();
};

class Tel_PCM_G726_40 : public Tel_G726_Transcoder
{
  public:
    Tel_PCM_G726_40();
};

class Tel_G726_32_PCM : public Tel_G726_Transcoder
{
  public:
    Tel_G726_32_PCM();
};

class Tel_PCM_G726_32 : public Tel_G726_Transcoder
{
  public:
    Tel_PCM_G726_32();
};

class Tel_G726_24_PCM : public Tel_G726_Transcoder
{
  public:
    Tel_G726_24_PCM();
};

class Tel_PCM_G726_24 : public Tel_G726_Transcoder
{
  public:
    Tel_PCM_G726_24();
};

class Tel_G726_16_PCM : public Tel_G726_Transcoder
{
  public:
    Tel_G726_16_PCM();
};

class Tel_PCM_G726_16 : public Tel_G726_Transcoder
{
  public:
    Tel_PCM_G726_16();
};
