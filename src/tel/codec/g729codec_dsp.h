// G.729 (Annex A) over the codec engine: 10-byte speech frames and 2-byte
// silence descriptions.
#pragma once

#include "tel/codec/dsp_codec.h"

class Tel_DSP_G729_PCM : public Tel_DspCodec
{
  public:
    Tel_DSP_G729_PCM();

    // Only whole speech frames and a silence description decode; any other
    // remainder fails the packet.
    bool ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created) override;
};

class Tel_DSP_PCM_G729 : public Tel_DspCodec
{
  public:
    Tel_DSP_PCM_G729();
};
