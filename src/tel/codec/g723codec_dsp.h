// G.723.1 over the codec engine: 6.3 kbit/s frames out, frames of every kind
// in (6.3 and 5.3 kbit/s speech, silence descriptions, untransmitted frames).
#pragma once

#include "tel/codec/dsp_codec.h"

class Tel_DSP_G723_PCM : public Tel_DspCodec
{
  public:
    Tel_DSP_G723_PCM();

    // Each frame is as long as its first byte says, so a packet of mixed
    // frame kinds decodes frame by frame.
    bool ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created) override;
};

class Tel_DSP_PCM_G723 : public Tel_DspCodec
{
  public:
    Tel_DSP_PCM_G723();
};
