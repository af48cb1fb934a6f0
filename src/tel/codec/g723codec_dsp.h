// G.723.1 over the codec engine: 6.3 kbit/s frames out, frames of every kind
// in (6.3 and 5.3 kbit/s speech, silence descriptions).
#pragma once

#include "tel/codec/dsp_codec.h"

#include <atomic>

class Tel_DSP_G723_PCM : public Tel_DspCodec
{
  public:
    Tel_DSP_G723_PCM();

    // A payload that is not whole frames, or holds a frame of the reserved
    // type, is refused whole (and counted) before anything is decoded: the
    // packet is lost, not turned into audio. A silence description ends a
    // payload: frames after it are dropped (and the payload counted).
    bool Convert(const RTP_DataFrame & input, RTP_DataFrame & output) override;

    // Each frame is as long as its first byte says, so a packet of mixed
    // frame kinds decodes frame by frame.
    bool ConvertFrame(const BYTE * input, PINDEX & consumed, BYTE * output, PINDEX & created) override;

    // Payloads refused as malformed, or cut after a silence description,
    // so far.
    DWORD GetInvalidPayloads() const { return m_invalidPayloads; }

  private:
    std::atomic<DWORD> m_invalidPayloads;
};

class Tel_DSP_PCM_G723 : public Tel_DspCodec
{
  public:
    Tel_DSP_PCM_G723();
};
