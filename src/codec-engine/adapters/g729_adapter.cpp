#include "codec-engine/adapters/g729_adapter.h"

#include "codec-engine/g729/coder/bitstream.h"
#include "codec-engine/g729/coder/coder_state.h"
#include "codec-engine/g729/coder/decoder.h"
#include "codec-engine/g729/coder/encoder.h"

#include <string.h>

namespace {

enum
{
  KindCode = 15,
  CoderKind = 1,
  EncoderMode = 1,
  FrameSamples = 80,
  PcmFrameBytes = 2 * FrameSamples,
  FrameBytes = 10,
  BankAlignment = 32,
  DirectionEncode = 0,
  DirectionDecode = 1,
  DirectionBoth = 2
};

const CodecPcmFormat pcmFormat = { 8000, 16, 1 };
const int32_t bitRates[] = { 8000 };
const uint8_t lostPayload[FrameBytes] = {};

// The words at the start of bank 0, in front of the coder's record.
struct Header
{
  int32_t direction;
  int32_t bitRate;
  int32_t vad;
  int32_t reserved;
};

static_assert(sizeof(Header) == 16, "the header is four words");

Header * HeaderOf(CodecHandle handle)
{
  return static_cast<Header *>(handle);
}

void * CoderOf(CodecHandle handle)
{
  return HeaderOf(handle) + 1;
}

bool KnownBitRate(int32_t bitRate)
{
  return bitRate == 8000;
}

bool KnownPcmFormat(const CodecPcmFormat & f)
{
  return f.sampleRate == pcmFormat.sampleRate && f.bitsPerSample == pcmFormat.bitsPerSample &&
         f.channels == pcmFormat.channels;
}

// Bank 0's bytes for a direction, 0 for another direction.
int32_t StateBankBytes(int32_t direction)
{
  int32_t size = 0;
  if (direction == DirectionEncode)
    G729GetEncoderStateSize(CoderKind, &size);
  else if (direction == DirectionDecode)
    G729GetDecoderStateSize(CoderKind, &size);
  else
    return 0;
  return size + static_cast<int32_t>(sizeof(Header));
}

// Restarts the coder of an instance from the header's settings.
void Restart(CodecHandle handle)
{
  const Header & h = *HeaderOf(handle);
  if (h.direction == DirectionEncode)
    G729EncoderInit(static_cast<G729EncoderState *>(CoderOf(handle)), CoderKind, h.vad);
  else
    G729DecoderInit(static_cast<G729DecoderState *>(CoderOf(handle)), CoderKind);
}

// The checks Reinit and Control share; then the header takes the modes.
int32_t TakeModes(const CodecModes * modes, CodecHandle handle)
{
  if (!modes)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  if (modes->vad != 0 && modes->vad != 1)
    return CodecUnsupportedVADType;
  if (!KnownBitRate(modes->bitRate))
    return CodecUnsupportedBitRate;
  Header & h = *HeaderOf(handle);
  h.vad = modes->vad;
  h.bitRate = modes->bitRate;
  return CodecNoError;
}

} // namespace

extern "C" {

int32_t G729ACodecGetInfo(CodecHandle handle, CodecInfo * info)
{
  if (!info)
    return CodecBadDataPointer;
  memset(info, 0, sizeof(*info));
  info->name = "DSP_G729A_FP";
  info->kind = KindCode;
  info->pcmFormatCount = 1;
  info->pcmFormats = &pcmFormat;
  info->bitRateCount = 1;
  info->bitRates = bitRates;
  CodecOptions & o = info->options;
  o.pcmFrameBytes = PcmFrameBytes;
  o.pcmFormat = pcmFormat;
  o.modeCount = 6;
  o.direction = DirectionDecode;
  o.modes.bitRate = 8000;
  o.modes.vad = 1;
  if (handle) {
    const Header & h = *HeaderOf(handle);
    o.direction = h.direction;
    o.modes.bitRate = h.bitRate;
    o.modes.vad = h.vad;
  }
  return CodecNoError;
}

int32_t G729ACodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  banks[0] = CodecMemoryBank{ nullptr, 0, BankAlignment, 0, 0 };
  if (!KnownBitRate(options->modes.bitRate))
    return CodecUnsupportedBitRate;
  banks[0].size = StateBankBytes(options->direction);
  if (banks[0].size == 0)
    return CodecNoOperation;
  int32_t scratch = 0;
  G729GetScratchSize(&scratch);
  banks[1] = CodecMemoryBank{ nullptr, scratch, BankAlignment, 1, 0 };
  return CodecNoError;
}

int32_t G729ACodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)
{
  if (!options || !banks || !banks[0].pointer)
    return CodecBadDataPointer;
  // Banks smaller than GetBankSizes asked for are refused like empty ones:
  // the coder would write past them.
  const int32_t stateBytes = StateBankBytes(options->direction);
  if (banks[0].size <= 0 || banks[0].size < stateBytes)
    return CodecNotInitialized;
  if (!banks[1].pointer)
    return CodecBadDataPointer;
  if (banks[1].size < G729ScratchBytes)
    return CodecNotInitialized;
  if (!handle)
    return CodecInvalidHandler;
  if (options->modes.vad != 0 && options->modes.vad != 1)
    return CodecUnsupportedVADType;
  if (!KnownPcmFormat(options->pcmFormat))
    return CodecUnsupportedPCMType;
  if (!KnownBitRate(options->modes.bitRate))
    return CodecUnsupportedBitRate;
  Header & h = *static_cast<Header *>(banks[0].pointer);
  h = Header{ options->direction, options->modes.bitRate, options->modes.vad, 0 };
  if (stateBytes == 0) {
    *handle = nullptr;
    return CodecNoOperation;
  }
  G729AttachScratch(CoderOf(&h), banks[1].pointer);
  Restart(&h);
  *handle = &h;
  return CodecNoError;
}

int32_t G729ACodecReinit(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(modes, handle);
  if (status != CodecNoError)
    return status;
  const int32_t direction = HeaderOf(handle)->direction;
  if (direction != DirectionEncode && direction != DirectionDecode)
    return CodecNoOperation;
  Restart(handle);
  return CodecNoError;
}

int32_t G729ACodecControl(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(modes, handle);
  if (status == CodecNoError && HeaderOf(handle)->direction == DirectionEncode)
    G729EncoderSetVad(static_cast<G729EncoderState *>(CoderOf(handle)), modes->vad);
  return status;
}

int32_t G729ACodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)
{
  if (!speech || !bitstream)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  const CodecPcmFormat format = { speech->sampleRate, speech->bitsPerSample, speech->channels };
  if (!KnownPcmFormat(format))
    return CodecUnsupportedPCMType;
  if (speech->bytes < PcmFrameBytes)
    return CodecNoOperation;
  Header & h = *HeaderOf(handle);
  if (h.direction != DirectionEncode)
    return CodecBadDataPointer;
  if (!KnownBitRate(speech->bitRate))
    return CodecUnsupportedBitRate;
  h.bitRate = speech->bitRate;
  int32_t type = 0;
  if (G729EncodeFrame(static_cast<G729EncoderState *>(CoderOf(handle)), static_cast<const int16_t *>(speech->data),
                      static_cast<uint8_t *>(bitstream->data), EncoderMode, &type) != 0)
    return CodecNoOperation;
  bitstream->frameType = type;
  bitstream->bytes = G729FrameBytes(type);
  bitstream->bitRate = speech->bitRate;
  speech->bytes = PcmFrameBytes;
  return CodecNoError;
}

int32_t G729ACodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)
{
  if (!speech)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  Header & h = *HeaderOf(handle);
  if (h.direction != DirectionDecode)
    return CodecNoOperation;
  const uint8_t * payload = lostPayload;
  int32_t type = G729FrameErased;
  int32_t bitRate = h.bitRate;
  if (bitstream && bitstream->data) {
    if (!KnownBitRate(bitstream->bitRate))
      return CodecUnsupportedBitRate;
    h.bitRate = bitRate = bitstream->bitRate;
    const int32_t needed = G729FrameBytes(bitstream->frameType);
    // A payload shorter than its frame type needs, or a type outside the
    // known ones, is an erased frame: nothing past its end is read.
    if (needed >= 0 && bitstream->bytes >= needed) {
      payload = static_cast<const uint8_t *>(bitstream->data);
      type = bitstream->frameType;
      bitstream->bytes = needed;
    } else {
      bitstream->bytes = bitstream->bytes > 0 ? bitstream->bytes : 0;
    }
  }
  if (G729DecodeFrame(static_cast<G729DecoderState *>(CoderOf(handle)), payload, type,
                      static_cast<int16_t *>(speech->data)) != 0)
    return CodecNoOperation;
  speech->bytes = PcmFrameBytes;
  speech->bitsPerSample = pcmFormat.bitsPerSample;
  speech->sampleRate = pcmFormat.sampleRate;
  speech->channels = pcmFormat.channels;
  speech->bitRate = bitRate;
  return CodecNoError;
}

int32_t G729ACodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                                int32_t * outputBytes)
{
  if (!options || !outputBytes)
    return CodecBadDataPointer;
  if (inputBytes <= 0)
    return CodecNoOperation;
  if (!KnownBitRate(bitRate))
    return CodecUnsupportedBitRate;
  const int32_t samples = inputBytes / 2;
  const int64_t pcmFrames = samples / FrameSamples + (samples % FrameSamples != 0);
  const int32_t vad = options->modes.vad;
  int64_t result;
  switch (options->direction) {
  case DirectionEncode:
    if (vad > 1)
      return CodecUnsupportedVADType;
    if (samples / FrameSamples == 0)
      return CodecNoOperation;
    result = pcmFrames * FrameBytes;
    break;
  case DirectionDecode: {
    if (vad != 0 && vad != 1)
      return CodecUnsupportedVADType;
    const int64_t frames = vad ? static_cast<int64_t>(inputBytes / 2) * 3 : inputBytes / FrameBytes;
    if (frames == 0)
      return CodecNoOperation;
    result = frames * PcmFrameBytes;
    break;
  }
  case DirectionBoth:
    if (samples / FrameSamples == 0)
      return CodecNoOperation;
    result = pcmFrames * PcmFrameBytes;
    break;
  default:
    return CodecNoOperation;
  }
  // An answer beyond 32 bits is refused rather than wrapped.
  if (result > INT32_MAX)
    return CodecNoOperation;
  *outputBytes = static_cast<int32_t>(result);
  return CodecNoError;
}

const CodecFunctionTable G729ACodecTable = {
  0, CodecGetInfoSize, G729ACodecGetInfo, CodecGetBankCountTwo, G729ACodecGetBankSizes, G729ACodecInit,
  G729ACodecReinit, G729ACodecControl, G729ACodecEncode, G729ACodecDecode, G729ACodecGetOutputSize, CodecReserved
};

} // extern "C"
