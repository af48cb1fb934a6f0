/*
 * Converts between GSM 06.10 full-rate frames and 16-bit PCM through libgsm, with one coder per
 * transcoder that is created at construction and destroyed with it. Ordinary payloads go to the
 * framed base with per-frame sizes of 33 and 320 bytes, and it hands each frame to ConvertFrame.
 * The decoder catches 65-byte payloads first and decodes them itself as one WAV49 block of two
 * frames. Every entry point checks the coder first, so after a failed gsm_create each conversion
 * fails with a trace.
 */
#include "tel/codec/gsmcodec.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

#include <gsm/gsm.h>

#include <cstring>

namespace {

enum
{
  FrameBytes = 33,
  FrameSamples = 160,
  PCMFrameBytes = FrameSamples * 2,
  WavBlockBytes = 65   // two frames packed as in Microsoft's GSM WAV files
};

// WAV49 is a mode of the libgsm coder itself, so Convert sets it on every call; a stream that
// mixes blocks and plain payloads switches modes each time.
void SetWav49(gsm coder, int on)
{
  gsm_option(coder, GSM_OPT_WAV49, &on);
}

// gsm_decode into a frame of the payload, which need not be aligned for
// samples.
void DecodeFrame(gsm coder, const BYTE * input, BYTE * output)
{
  gsm_signal samples[FrameSamples];
  gsm_decode(coder, const_cast<gsm_byte *>(input), samples);
  // Copies 320 bytes, 160 samples of two bytes each, which is exactly one PCM frame.
  std::memcpy(output, samples, sizeof(samples));
}

} // namespace

Tel_GSM0610::Tel_GSM0610(const TelMediaFormat & inputFormat,
                         const TelMediaFormat & outputFormat,
                         PINDEX inputBytesPerFrame,
                         PINDEX outputBytesPerFrame)
  : TelFramedTranscoder(inputFormat, outputFormat, inputBytesPerFrame, outputBytesPerFrame)
  , m_gsm(gsm_create())
{
  PTRACE_IF(1, m_gsm == nullptr, "Codec\tGSM0610 coder could not be created");
}

Tel_GSM0610::~Tel_GSM0610()
{
  if (m_gsm != nullptr)
    gsm_destroy(m_gsm);
}

bool Tel_GSM0610::HasCoder() const
{
  PTRACE_IF(1, m_gsm == nullptr, "Codec\tGSM0610 has no coder: " << m_inputFormat << " --> " << m_outputFormat
                                  << " not converted");
  return m_gsm != nullptr;
}


Tel_GSM0610_PCM::Tel_GSM0610_PCM()
  : Tel_GSM0610(GetTelGSM0610(), GetTelPCM16(), FrameBytes, PCMFrameBytes)
{
  PTRACE(3, "Codec\tGSM0610 decoder created");
}

bool Tel_GSM0610_PCM::Convert(const RTP_DataFrame & input, RTP_DataFrame & output)
{
  if (!HasCoder())
    return false;

  if (input.GetPayloadSize() == WavBlockBytes) {
    SetWav49(m_gsm, 1);
    // The output is sized for both frames, 640 bytes, before either is decoded; if that fails,
    // nothing is written.
    if (!output.SetPayloadSize(2 * PCMFrameBytes))
      return false;
    DecodeFrame(m_gsm, input.GetPayloadPtr(), output.GetPayloadPtr());
    // The second frame is read from 33 bytes into the block, and its samples land right after the
    // first frame's 320 bytes.
    DecodeFrame(m_gsm, input.GetPayloadPtr() + FrameBytes, output.GetPayloadPtr() + PCMFrameBytes);
    return true;
  }

  // WAV49 is switched off again so that a plain payload arriving after a block is not read in the
  // WAV layout.
  SetWav49(m_gsm, 0);
  return TelFramedTranscoder::Convert(input, output);
}

// libgsm's refusal of a frame (no GSM signature) is not a failure of the
// packet: the frame's samples are whatever the decoder made of it.
bool Tel_GSM0610_PCM::ConvertFrame(const BYTE * input, BYTE * output)
{
  if (!HasCoder())
    return false;
  DecodeFrame(m_gsm, input, output);
  return true;
}


Tel_PCM_GSM0610::Tel_PCM_GSM0610()
  : Tel_GSM0610(GetTelPCM16(), GetTelGSM0610(), PCMFrameBytes, FrameBytes)
{
  PTRACE(3, "Codec\tGSM0610 encoder created");
}

bool Tel_PCM_GSM0610::ConvertFrame(const BYTE * input, BYTE * output)
{
  if (!HasCoder())
    return false;
  gsm_signal samples[FrameSamples];
  // The samples are copied out of the payload for the same alignment reason as in decoding;
  // gsm_encode writes its 33 bytes straight to the output.
  std::memcpy(samples, input, sizeof(samples));
  gsm_encode(m_gsm, samples, output);
  return true;
}
