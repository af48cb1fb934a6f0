// iLBC transcoders: "iLBC-15k2" (20 ms frames of 38 bytes) and "iLBC-13k3"
// (30 ms frames of 50 bytes) to and from "PCM-16". Each keeps its coder
// state for its whole life.
#pragma once

#include "tel/codec/Transcoder.h"
#include "tel/codec/ilbc/ilbc.h"

// Decodes one frame per conversion, concealing frames the coder cannot
// read. Mode 30 frames have 50 bytes and 480 bytes of samples, other modes'
// 38 and 320. A state that cannot be allocated, or a mode other than 20 or
// 30, makes every conversion fail.
class Tel_iLBC_Decoder : public TelFramedTranscoder
{
  public:
    Tel_iLBC_Decoder(const TelMediaFormat & inputFormat, int mode);
    ~Tel_iLBC_Decoder() override;

    Tel_iLBC_Decoder(const Tel_iLBC_Decoder &) = delete;
    Tel_iLBC_Decoder & operator=(const Tel_iLBC_Decoder &) = delete;

    using TelFramedTranscoder::ConvertFrame;
    // A final piece shorter than a frame comes padded with zeros (the
    // framed base pads it).
    bool ConvertFrame(const BYTE * input, BYTE * output) override;

  private:
    ILbcDecoderState * m_state;
};

// Encodes one frame per conversion; sizes and failures as the decoder's.
class Tel_iLBC_Encoder : public TelFramedTranscoder
{
  public:
    Tel_iLBC_Encoder(const TelMediaFormat & outputFormat, int mode);
    ~Tel_iLBC_Encoder() override;

    Tel_iLBC_Encoder(const Tel_iLBC_Encoder &) = delete;
    Tel_iLBC_Encoder & operator=(const Tel_iLBC_Encoder &) = delete;

    using TelFramedTranscoder::ConvertFrame;
    // A final piece shorter than a frame comes padded with silence (the
    // framed base pads it).
    bool ConvertFrame(const BYTE * input, BYTE * output) override;

  private:
    ILbcEncoderState * m_state;
};

class Tel_iLBC_13k3_PCM : public Tel_iLBC_Decoder
{
  public:
    Tel_iLBC_13k3_PCM();
};

class Tel_iLBC_15k2_PCM : public Tel_iLBC_Decoder
{
  public:
    Tel_iLBC_15k2_PCM();
};

class Tel_PCM_iLBC_13k3 : public Tel_iLBC_Encoder
{
  public:
    Tel_PCM_iLBC_13k3();
};

class Tel_PCM_iLBC_15k2 : public Tel_iLBC_Encoder
{
  public:
    Tel_PCM_iLBC_15k2();
};
