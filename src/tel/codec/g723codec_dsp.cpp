/*
 * The engine's G.723.1 adapter as a decoder and an encoder, both framed at 24 code bytes per 240
 * samples (480 PCM bytes), without VAD and at rate index 0. The decoder vets and trims the whole
 * RTP payload in Convert before ConvertPayload, and cuts each frame to the length its first byte
 * gives.
 */
#include "tel/codec/g723codec_dsp.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

namespace {

enum
{
  FrameBytes = 24,     // a 6.3 kbit/s frame, the longest
  FrameSamples = 240
};

} // namespace

Tel_DSP_G723_PCM::Tel_DSP_G723_PCM()
  : Tel_DspCodec(GetTelG7231(), GetTelPCM16(), FrameBytes, FrameSamples * 2, false, 0)
  , m_invalidPayloads(0)
{
  PTRACE(3, "Codec\tG.723.1 decoder created");
}

bool Tel_DSP_G723_PCM::Convert(const RTP_DataFrame & input, RTP_DataFrame & output)
{
  const BYTE * payload = input.GetPayloadPtr();
  const PINDEX size = input.GetPayloadSize();
  if (!IsValidG7231Payload(payload, size)) {
    ++m_invalidPayloads;
    PTRACE(2, "Codec\tG.723.1 payload of " << size << " bytes refused: not whole frames of the defined types");
    return false;
  }
  // Each frame decodes to 30 ms however short it is: silence descriptions
  // packed after the first would stretch one packet into seconds of noise.
  const PINDEX audio = G7231AudioLength(payload, size);
  if (audio < size) {
    ++m_invalidPayloads;
    PTRACE(2, "Codec\tG.723.1 payload of " << size << " bytes: " << size - audio
           << " bytes after a silence description dropped");
  }
  return ConvertPayload(payload, audio, output);
}

bool Tel_DSP_G723_PCM::ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created)
{
  // A 4-byte silence description offered with 24 bytes left is cut to 4, so the next frame starts
  // right after it; a reserved first byte refuses the frame.
  const PINDEX frameLength = G7231FrameLength(input[0]);
  if (frameLength == 0)
    return false;
  if (consumed > frameLength)
    consumed = frameLength;
  return Tel_DspCodec::ConvertFrame(input, consumed, output, created);
}

Tel_DSP_PCM_G723::Tel_DSP_PCM_G723()
  : Tel_DspCodec(GetTelPCM16(), GetTelG7231(), FrameSamples * 2, FrameBytes, false, 0)
{
  PTRACE(3, "Codec\tG.723.1 encoder created");
}
