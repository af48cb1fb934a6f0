/*
 * Wraps G.729 for the codec engine in both directions, with a coded frame of 10 bytes against a
 * PCM frame of 80 16-bit samples, 160 bytes.
 */
#include "tel/codec/g729codec_dsp.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

namespace {

enum
{
  FrameBytes = 10,
  SilenceFrameBytes = 2,
  FrameSamples = 80
};

} // namespace

Tel_DSP_G729_PCM::Tel_DSP_G729_PCM()
  : Tel_DspCodec(GetTelG729(), GetTelPCM16(), FrameBytes, FrameSamples * 2, false, 0)
{
  PTRACE(3, "Codec\tG.729 decoder created");
}

bool Tel_DSP_G729_PCM::ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created)
{
  // A frame of any other size is refused before the engine sees it, and nothing is created.
  if (consumed != FrameBytes && consumed != SilenceFrameBytes) {
    PTRACE(3, "G.729 Decoder\tUnsupported frame size: " << consumed << ". Packet is ignored");
    created = 0;
    return false;
  }
  return Tel_DspCodec::ConvertFrame(input, consumed, output, created);
}

Tel_DSP_PCM_G729::Tel_DSP_PCM_G729()
  : Tel_DspCodec(GetTelPCM16(), GetTelG729(), FrameSamples * 2, FrameBytes, false, 0)
{
  PTRACE(3, "Codec\tG.729 encoder created");
}
