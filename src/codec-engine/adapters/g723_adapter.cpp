#include "codec-engine/adapters/g723_adapter.h"

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/decoder.h"

#include <string.h>

namespace {

enum
{
  KindCode = 48,
  FrameSamples = 240,
  PcmFrameBytes = 2 * FrameSamples,
  BankAlignment = 32,
  DirectionEncode = 0,
  DirectionDecode = 1,
  DirectionBoth = 2
};

const CodecPcmFormat pcmFormat = { 8000, 16, 1 };
const int32_t bitRates[] = { 6300, 5300 };
const uint8_t lostPayload[G723MaxFrameBytes] = {};

// The words at the start of bank 0, in front of the coder's record.
struct Header
{
  int32_t direction;
  int32_t bitRate;
  int32_t vad;
  int32_t highPassFilter;
  int32_t postFilter;
  int32_t reserved[3];
};

static_assert(sizeof(Header) == 32, "the header is eight words");

Header * HeaderOf(CodecHandle handle)
{
  return static_cast<Header *>(handle);
}

G723DecoderState * DecoderOf(CodecHandle handle)
{
  return reinterpret_cast<G723DecoderState *>(HeaderOf(handle) + 1);
}

bool KnownBitRate(int32_t bitRate)
{
  return bitRate == 6300 || bitRate == 5300;
}

bool KnownPcmFormat(const CodecPcmFormat & f)
{
  return f.sampleRate == pcmFormat.sampleRate && f.bitsPerSample == pcmFormat.bitsPerSample &&
         f.channels == pcmFormat.channels;
}

int32_t DecoderBankBytes()
{
  int32_t size = 0;
  G723GetDecoderStateSize(&size);
  return size + static_cast<int32_t>(sizeof(Header));
}

int32_t DecoderFlags(const Header & h)
{
  return h.postFilter ? G723DecoderPostfilter : 0;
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
  h.highPassFilter = modes->highPassFilter;
  h.postFilter = modes->postFilter;
  h.vad = modes->vad;
  h.bitRate = modes->bitRate;
  return CodecNoError;
}

int32_t GetInfo(CodecHandle handle, CodecInfo * info)
{
  if (!info)
    return CodecBadDataPointer;
  memset(info, 0, sizeof(*info));
  info->name = "DSP_G723.1";
  info->kind = KindCode;
  info->pcmFormatCount = 1;
  info->pcmFormats = &pcmFormat;
  info->bitRateCount = 2;
  info->bitRates = bitRates;
  CodecOptions & o = info->options;
  o.pcmFrameBytes = PcmFrameBytes;
  o.pcmFormat = pcmFormat;
  o.modeCount = 6;
  o.direction = DirectionDecode;
  o.modes.bitRate = 6300;
  o.modes.vad = 1;
  o.modes.highPassFilter = 1;
  o.modes.postFilter = 1;
  if (handle) {
    const Header & h = *HeaderOf(handle);
    o.direction = h.direction;
    o.modes.bitRate = h.bitRate;
    o.modes.vad = h.vad;
    o.modes.highPassFilter = h.highPassFilter;
    o.modes.postFilter = h.postFilter;
  }
  return CodecNoError;
}

int32_t GetBankSizes(const CodecOptions * options, CodecMemoryBank * banks)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  banks[0] = CodecMemoryBank{ nullptr, 0, BankAlignment, 0, 0 };
  // The encoder arrives with the coder's encoding half.
  if (options->direction != DirectionDecode)
    return CodecNoOperation;
  banks[0].size = DecoderBankBytes();
  banks[1] = CodecMemoryBank{ nullptr, G723ScratchBytes, BankAlignment, 1, 0 };
  return CodecNoError;
}

int32_t Init(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  if (!banks[0].pointer)
    return CodecBadDataPointer;
  // Banks smaller than GetBankSizes asked for are refused like empty ones:
  // the coder would write past them.
  if (banks[0].size <= 0 || (options->direction == DirectionDecode && banks[0].size < DecoderBankBytes()))
    return CodecNotInitialized;
  if (!banks[1].pointer)
    return CodecBadDataPointer;
  if (banks[1].size < G723ScratchBytes)
    return CodecNotInitialized;
  if (options->modes.vad != 0 && options->modes.vad != 1)
    return CodecUnsupportedVADType;
  if (!KnownPcmFormat(options->pcmFormat))
    return CodecUnsupportedPCMType;
  if (!KnownBitRate(options->modes.bitRate))
    return CodecUnsupportedBitRate;
  Header & h = *static_cast<Header *>(banks[0].pointer);
  h = Header{ options->direction, options->modes.bitRate, options->modes.vad, options->modes.highPassFilter,
              options->modes.postFilter, { 0, 0, 0 } };
  if (options->direction != DirectionDecode) {
    *handle = nullptr;
    return CodecNoOperation;
  }
  G723DecoderState * decoder = DecoderOf(&h);
  decoder->scratchStart = nullptr;
  G723DecoderAttachScratch(decoder, banks[1].pointer);
  G723DecoderInit(decoder, DecoderFlags(h));
  *handle = &h;
  return CodecNoError;
}

int32_t Reinit(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(modes, handle);
  if (status != CodecNoError)
    return status;
  if (HeaderOf(handle)->direction != DirectionDecode)
    return CodecNoOperation;
  G723DecoderInit(DecoderOf(handle), DecoderFlags(*HeaderOf(handle)));
  return CodecNoError;
}

int32_t Control(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(modes, handle);
  if (status == CodecNoError && HeaderOf(handle)->direction == DirectionDecode)
    G723SetFlags(&DecoderOf(handle)->head, DecoderFlags(*HeaderOf(handle)));
  return status;
}

int32_t Encode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)
{
  if (!speech || !bitstream)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  const CodecPcmFormat format = { speech->sampleRate, speech->bitsPerSample, speech->channels };
  if (!KnownPcmFormat(format))
    return CodecUnsupportedPCMType;
  // Fewer than 480 bytes, and every handle: no instance encodes yet.
  return CodecNoOperation;
}

int32_t Decode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)
{
  if (!speech || !speech->data)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  Header & h = *HeaderOf(handle);
  if (h.direction != DirectionDecode)
    return CodecNoOperation;
  const uint8_t * payload = lostPayload;
  int16_t lost = 1;
  int32_t bitRate = h.bitRate;
  if (bitstream && bitstream->data) {
    if (!KnownBitRate(bitstream->bitRate))
      return CodecUnsupportedBitRate;
    h.bitRate = bitRate = bitstream->bitRate;
    const uint8_t * bytes = static_cast<const uint8_t *>(bitstream->data);
    const int32_t available = bitstream->bytes;
    const int32_t frameBytes = available > 0 ? G723FrameBytes(bytes[0]) : 0;
    // A payload shorter than its frame type says is a lost frame: nothing
    // past its end is read.
    if (available > 0 && available >= frameBytes) {
      payload = bytes;
      lost = static_cast<int16_t>(bitstream->frameType);
    }
    bitstream->bytes = available > 0 ? (frameBytes < available ? frameBytes : available) : 0;
  }
  if (G723DecodeFrame(DecoderOf(handle), payload, lost, static_cast<int16_t *>(speech->data)) != 0)
    return CodecNoOperation;
  speech->bytes = PcmFrameBytes;
  speech->bitsPerSample = pcmFormat.bitsPerSample;
  speech->sampleRate = pcmFormat.sampleRate;
  speech->channels = pcmFormat.channels;
  speech->bitRate = bitRate;
  return CodecNoError;
}

int32_t GetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes, int32_t * outputBytes)
{
  if (!options || !outputBytes)
    return CodecBadDataPointer;
  if (inputBytes <= 0)
    return CodecNoOperation;
  if (!KnownBitRate(bitRate))
    return CodecUnsupportedBitRate;
  const int64_t frameBytes = bitRate == 6300 ? 24 : 20;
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
    result = pcmFrames * frameBytes;
    break;
  case DirectionDecode: {
    if (vad != 0 && vad != 1)
      return CodecUnsupportedVADType;
    // With VAD every byte may be a one-byte untransmitted frame.
    const int64_t frames = vad ? inputBytes : inputBytes / frameBytes;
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

} // namespace

extern "C" const CodecFunctionTable G723CodecTable = {
  0, CodecGetInfoSize, GetInfo, CodecGetBankCountTwo, GetBankSizes, Init, Reinit, Control,
  Encode, Decode, GetOutputSize, CodecReserved
};
