// GSM 06.10 full rate over libgsm: 33-byte frames of 160 samples, and on
// decoding also the 65-byte two-frame blocks of Microsoft's GSM WAV files.
#pragma once

#include "tel/codec/Transcoder.h"

struct gsm_state;

// One direction of GSM with a libgsm coder of its own.
class Tel_GSM0610 : public TelFramedTranscoder
{
  public:
    ~Tel_GSM0610();

  protected:
    Tel_GSM0610(const TelMediaFormat & inputFormat,
                const TelMediaFormat & outputFormat,
                PINDEX inputBytesPerFrame,
                PINDEX outputBytesPerFrame);

    // True when the coder exists; otherwise traces why nothing converts.
    bool HasCoder() const;

    gsm_state * m_gsm;
};

class Tel_GSM0610_PCM : public Tel_GSM0610
{
  public:
    Tel_GSM0610_PCM();

    // An empty payload gives one silent frame, a 65-byte payload is one WAV
    // block of two frames, any other size is a run of 33-byte frames.
    bool Convert(const RTP_DataFrame & input, RTP_DataFrame & output) override;

    bool ConvertFrame(const BYTE * input, BYTE * output) override;
};

class Tel_PCM_GSM0610 : public Tel_GSM0610
{
  public:
    Tel_PCM_GSM0610();

    bool ConvertFrame(const BYTE * input, BYTE * output) override;
};
