/*
 * Adapts the iLBC coder to framed transcoders between 16-bit PCM and coded frames. The mode (20 or
 * 30 ms) fixes both frame sizes, and each transcoder owns one heap state built by MakeState.
 * ConvertFrame turns exactly one frame per call and refuses every call when the state is null.
 */
#include "tel/codec/ilbccodec.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

#include <cstring>
#include <new>

namespace {

enum
{
  kBytesPerSample = 2
};

PINDEX CodedFrameBytes(int mode)
{
  // Any mode other than 30 gets the 20 ms size of 38 bytes.
  return mode == 30 ? 50 : 38;
}

PINDEX SampleFrameBytes(int mode)
{
  // Samples times two bytes: 240 x 2 = 480 and 160 x 2 = 320.
  return mode == 30 ? 480 : 320;
}

// A coder state of the plain allocator, initialised; null when it could not
// be allocated or refused the mode, with the reason traced.
template <class State, class Init>
State * MakeState(const char * coder, int mode, Init init)
{
  // nothrow makes a failed allocation a null state instead of an exception.
  State * state = new (std::nothrow) State;
  if (state == nullptr) {
    PTRACE(1, "Codec\tiLBC " << coder << " state could not be allocated");
    return nullptr;
  }
  // Both init functions answer 0 for an unsupported mode.
  if (init(state) == 0) {
    PTRACE(1, "Codec\tiLBC " << coder << " does not support mode " << mode);
    delete state;
    return nullptr;
  }
  return state;
}

} // namespace


Tel_iLBC_Decoder::Tel_iLBC_Decoder(const TelMediaFormat & inputFormat, int mode)
  : TelFramedTranscoder(inputFormat, GetTelPCM16(), CodedFrameBytes(mode), SampleFrameBytes(mode))
  , m_state(MakeState<ILbcDecoderState>("decoder", mode, [mode](ILbcDecoderState * state) {
      // The last argument, 1, turns the enhancer on.
      return ILbcInitDecoder(state, mode, 1);
    }))
{
  PTRACE(3, "Codec\tiLBC decoder created");
}

Tel_iLBC_Decoder::~Tel_iLBC_Decoder()
{
  delete m_state;
}

bool Tel_iLBC_Decoder::ConvertFrame(const BYTE * input, BYTE * output)
{
  if (m_state == nullptr) {
    PTRACE(4, "Codec\tiLBC decoder without a state, frame not converted");
    return false;
  }
  float block[ilbc::kMaxBlockLength];
  // With decodeMode 1 the bytes are decoded, and frames that cannot be valid are concealed inside
  // ILbcDecode.
  ILbcDecode(block, input, m_state, 1);
  for (int i = 0; i < m_state->info.blockLength; ++i) {
    const short sample = ILbcSampleFromFloat(block[i]);
    // Each sample goes out as two bytes in the machine's own byte order.
    std::memcpy(output + i * kBytesPerSample, &sample, kBytesPerSample);
  }
  return true;
}


Tel_iLBC_Encoder::Tel_iLBC_Encoder(const TelMediaFormat & outputFormat, int mode)
  : TelFramedTranscoder(GetTelPCM16(), outputFormat, SampleFrameBytes(mode), CodedFrameBytes(mode))
  , m_state(MakeState<ILbcEncoderState>("encoder", mode, [mode](ILbcEncoderState * state) {
      return ILbcInitEncoder(state, mode);
    }))
{
  PTRACE(3, "Codec\tiLBC encoder created");
}

Tel_iLBC_Encoder::~Tel_iLBC_Encoder()
{
  delete m_state;
}

bool Tel_iLBC_Encoder::ConvertFrame(const BYTE * input, BYTE * output)
{
  if (m_state == nullptr) {
    PTRACE(4, "Codec\tiLBC encoder without a state, frame not converted");
    return false;
  }
  float block[ilbc::kMaxBlockLength];
  for (int i = 0; i < m_state->info.blockLength; ++i) {
    short sample;
    std::memcpy(&sample, input + i * kBytesPerSample, kBytesPerSample);
    // The 16-bit value converts exactly to float, in the range ILbcEncode expects.
    block[i] = sample;
  }
  ILbcEncode(output, block, m_state);
  return true;
}


// 13.33 kbit/s is the 30 ms mode; 15.2 kbit/s is the 20 ms one.
Tel_iLBC_13k3_PCM::Tel_iLBC_13k3_PCM()
  : Tel_iLBC_Decoder(GetTeliLBC13k3(), 30)
{
}

Tel_iLBC_15k2_PCM::Tel_iLBC_15k2_PCM()
  : Tel_iLBC_Decoder(GetTeliLBC15k2(), 20)
{
}

Tel_PCM_iLBC_13k3::Tel_PCM_iLBC_13k3()
  : Tel_iLBC_Encoder(GetTeliLBC13k3(), 30)
{
}

Tel_PCM_iLBC_15k2::Tel_PCM_iLBC_15k2()
  : Tel_iLBC_Encoder(GetTeliLBC15k2(), 20)
{
}
