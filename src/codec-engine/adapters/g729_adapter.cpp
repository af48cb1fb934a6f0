/*
 * Builds two adapters, G729ACodec and G729ICodec, from one set of routines driven by a Variant
 * that gives the name, coder kind and accepted rates. Bank 0 holds a four-word header (direction,
 * bit rate, VAD) followed by the coder record, and bank 1 is scratch memory that Init attaches to
 * that record. The handle points at the header. Init validates the options and starts the coder.
 * Encode and Decode then move one 80-sample frame per call and store each record's bit rate in the
 * header. The G729_ADAPTER macro turns each variant into extern "C" functions and a function
 * table.
 */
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
  FrameSamples = 80,
  PcmFrameBytes = 2 * FrameSamples,
  // The largest frameBytes in the rate tables; lostPayload is sized to it.
  MaxFrameBytes = 15,
  BankAlignment = 32,
  DirectionEncode = 0,
  DirectionDecode = 1,
  DirectionBoth = 2
};

// A bit rate an adapter takes: the encoder mode it codes with and the bytes
// of its speech frames.
struct Rate
{
  int32_t bitRate;
  // Passed to G729EncodeFrame for every frame coded at this rate.
  int32_t mode;
  // Used only by GetOutputSize. Encode sizes its output from the frame type instead.
  int32_t frameBytes;
};

// What sets the two G.729 adapters apart.
struct Variant
{
  const char * name;
  int32_t coderKind;
  const int32_t * bitRates;   // highest first, as GetInfo lists them
  const Rate * rates;
  // Must equal the length of both rates and bitRates, since RateOf and GetInfo trust it.
  int32_t rateCount;
};

const int32_t reducedRates[] = { 8000 };
const Rate reducedModes[] = { { 8000, 1, 10 } };
const int32_t fullRates[] = { 11800, 8000, 6400 };
const Rate fullModes[] = { { 11800, 3, 15 }, { 8000, 0, 10 }, { 6400, 2, 8 } };
// The reduced variant takes 8000 only, and the full variant takes three rates with their own
// modes.
const Variant reduced = { "DSP_G729A_FP", 1, reducedRates, reducedModes, 1 };
const Variant full = { "DSP_G729I_FP", 4, fullRates, fullModes, 3 };
// The payload of a lost frame: the decoder reads none of it.
const uint8_t lostPayload[MaxFrameBytes] = {};

// The words at the start of bank 0, in front of the coder's record.
struct Header
{
  int32_t direction;
  int32_t bitRate;
  // 0 or 1, as Init, Reinit and Control enforce.
  int32_t vad;
  int32_t reserved;
};

// The coder record starts 16 bytes into bank 0, and StateBankBytes counts the same 16.
static_assert(sizeof(Header) == 16, "the header is four words");

Header * HeaderOf(CodecHandle handle)
{
  return static_cast<Header *>(handle);
}

void * CoderOf(CodecHandle handle)
{
  // The coder record lies right after the header. The header's direction decides whether it is an
  // encoder or a decoder.
  return HeaderOf(handle) + 1;
}

// The entry of a bit rate, null for a rate the adapter does not take.
const Rate * RateOf(const Variant & v, int32_t bitRate)
{
  for (int32_t i = 0; i < v.rateCount; ++i)
    if (v.rates[i].bitRate == bitRate)
      return &v.rates[i];
  return nullptr;
}

bool KnownBitRate(const Variant & v, int32_t bitRate)
{
  return RateOf(v, bitRate) != nullptr;
}

// Bank 0's bytes for a direction, 0 for a direction the adapter lacks.
int32_t StateBankBytes(const Variant & v, int32_t direction)
{
  // The coder kind selects the record size; a direction without a coder yields 0.
  int32_t size = 0;
  if (direction == DirectionEncode)
    G729GetEncoderStateSize(v.coderKind, &size);
  else if (direction == DirectionDecode)
    G729GetDecoderStateSize(v.coderKind, &size);
  else
    return 0;
  return size + static_cast<int32_t>(sizeof(Header));
}

// Restarts the coder of an instance from the header's settings.
void Restart(const Variant & v, CodecHandle handle)
{
  const Header & h = *HeaderOf(handle);
  // The encoder is started with the header's VAD, while the decoder takes only the coder kind.
  if (h.direction == DirectionEncode)
    G729EncoderInit(static_cast<G729EncoderState *>(CoderOf(handle)), v.coderKind, h.vad);
  else
    G729DecoderInit(static_cast<G729DecoderState *>(CoderOf(handle)), v.coderKind);
}

// The checks Reinit and Control share; then the header takes the modes.
int32_t TakeModes(const Variant & v, const CodecModes * modes, CodecHandle handle)
{
  if (!modes)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  // The header changes only after every check passes, and nothing here restarts the coder.
  if (modes->vad != 0 && modes->vad != 1)
    return CodecUnsupportedVADType;
  if (!KnownBitRate(v, modes->bitRate))
    return CodecUnsupportedBitRate;
  Header & h = *HeaderOf(handle);
  h.vad = modes->vad;
  h.bitRate = modes->bitRate;
  return CodecNoError;
}


int32_t CodecGetInfo(const Variant & v, CodecHandle handle, CodecInfo * info)
{
  if (!info)
    return CodecBadDataPointer;
  // Zeroes everything first. Without a handle the defaults are decoder, 8000 and VAD 1; with a
  // handle the header's values replace them.
  memset(info, 0, sizeof(*info));
  info->name = v.name;
  info->kind = KindCode;
  info->pcmFormatCount = 1;
  info->pcmFormats = &CodecSpeechFormat;
  info->bitRateCount = v.rateCount;
  info->bitRates = v.bitRates;
  CodecOptions & o = info->options;
  o.pcmFrameBytes = PcmFrameBytes;
  o.pcmFormat = CodecSpeechFormat;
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

int32_t CodecGetBankSizes(const Variant & v, const CodecOptions * options, CodecMemoryBank * banks)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  // Bank 0 is reset first, so an unknown rate returns with size 0. The caller must supply two
  // banks, because banks[1] is written below.
  banks[0] = CodecMemoryBank{ nullptr, 0, BankAlignment, 0, 0 };
  if (!KnownBitRate(v, options->modes.bitRate))
    return CodecUnsupportedBitRate;
  banks[0].size = StateBankBytes(v, options->direction);
  if (banks[0].size == 0)
    return CodecNoOperation;
  int32_t scratch = 0;
  G729GetScratchSize(&scratch);
  // The scratch bank is second in the array, with its size taken from the coder.
  banks[1] = CodecMemoryBank{ nullptr, scratch, BankAlignment, 1, 0 };
  return CodecNoError;
}

int32_t CodecInit(const Variant & v, const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)
{
  if (!options || !banks || !banks[0].pointer)
    return CodecBadDataPointer;
  // Banks smaller than GetBankSizes asked for are refused like empty ones:
  // the coder would write past them.
  const int32_t stateBytes = StateBankBytes(v, options->direction);
  // Checks the state bank first, then the scratch bank against G729ScratchBytes.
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
  if (!CodecIsSpeechFormat(&options->pcmFormat))
    return CodecUnsupportedPCMType;
  if (!KnownBitRate(v, options->modes.bitRate))
    return CodecUnsupportedBitRate;
  Header & h = *static_cast<Header *>(banks[0].pointer);
  h = Header{ options->direction, options->modes.bitRate, options->modes.vad, 0 };
  // Reached only for a direction without a coder. The header is written, but no handle is
  // returned.
  if (stateBytes == 0) {
    *handle = nullptr;
    return CodecNoOperation;
  }
  // The scratch memory is attached to the coder record before Restart runs.
  G729AttachScratch(CoderOf(&h), banks[1].pointer);
  Restart(v, &h);
  *handle = &h;
  return CodecNoError;
}

int32_t CodecReinit(const Variant & v, const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(v, modes, handle);
  if (status != CodecNoError)
    return status;
  // A successful TakeModes has already updated the header; the coder is restarted only when the
  // direction has one.
  const int32_t direction = HeaderOf(handle)->direction;
  if (direction != DirectionEncode && direction != DirectionDecode)
    return CodecNoOperation;
  Restart(v, handle);
  return CodecNoError;
}

int32_t CodecControl(const Variant & v, const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(v, modes, handle);
  // An encoder gets the new VAD applied to its running state without a restart. A decoder only
  // records it in the header.
  if (status == CodecNoError && HeaderOf(handle)->direction == DirectionEncode)
    G729EncoderSetVad(static_cast<G729EncoderState *>(CoderOf(handle)), modes->vad);
  return status;
}

int32_t CodecEncode(const Variant & v, CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)
{
  if (!speech || !bitstream)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  const CodecPcmFormat format = { speech->sampleRate, speech->bitsPerSample, speech->channels };
  if (!CodecIsSpeechFormat(&format))
    return CodecUnsupportedPCMType;
  // At least one frame is needed, and only the first 160 bytes are coded.
  if (speech->bytes < PcmFrameBytes)
    return CodecNoOperation;
  Header & h = *HeaderOf(handle);
  // A handle that is not an encoder is refused with CodecBadDataPointer.
  if (h.direction != DirectionEncode)
    return CodecBadDataPointer;
  if (!KnownBitRate(v, speech->bitRate))
    return CodecUnsupportedBitRate;
  // The header follows each frame's rate without restarting the coder.
  h.bitRate = speech->bitRate;
  int32_t type = 0;
  if (G729EncodeFrame(static_cast<G729EncoderState *>(CoderOf(handle)), static_cast<const int16_t *>(speech->data),
                      static_cast<uint8_t *>(bitstream->data), RateOf(v, speech->bitRate)->mode, &type) != 0)
    return CodecNoOperation;
  bitstream->frameType = type;
  // The byte count comes from the frame type the encoder chose, not from the rate table.
  bitstream->bytes = G729FrameBytes(type);
  bitstream->bitRate = speech->bitRate;
  speech->bytes = PcmFrameBytes;
  return CodecNoError;
}

int32_t CodecDecode(const Variant & v, CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)
{
  if (!speech)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  Header & h = *HeaderOf(handle);
  if (h.direction != DirectionDecode)
    return CodecNoOperation;
  // By default an erased frame is decoded from the zero payload at the header's rate.
  const uint8_t * payload = lostPayload;
  int32_t type = G729FrameErased;
  int32_t bitRate = h.bitRate;
  int32_t consumed = 0;
  if (bitstream && bitstream->data) {
    if (!KnownBitRate(v, bitstream->bitRate))
      return CodecUnsupportedBitRate;
    // A frame type the coder does not know, or a payload shorter than its
    // type's frame, is refused before the coder reads past the payload.
    consumed = G729FrameBytes(bitstream->frameType);
    if (consumed < 0 || bitstream->bytes < consumed)
      return CodecNoOperation;
    // The rate and payload are adopted only after the type and length checks pass.
    h.bitRate = bitRate = bitstream->bitRate;
    payload = static_cast<const uint8_t *>(bitstream->data);
    type = bitstream->frameType;
  }
  if (G729DecodeFrame(static_cast<G729DecoderState *>(CoderOf(handle)), payload, type,
                      static_cast<int16_t *>(speech->data)) != 0)
    return CodecNoOperation;
  // Reports the bytes consumed only when a real payload was read.
  if (bitstream && bitstream->data)
    bitstream->bytes = consumed;
  speech->bytes = PcmFrameBytes;
  CodecSetSpeechFormat(speech);
  speech->bitRate = bitRate;
  return CodecNoError;
}

int32_t CodecGetOutputSize(const Variant & v, const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                                int32_t * outputBytes)
{
  if (!options || !outputBytes)
    return CodecBadDataPointer;
  if (inputBytes <= 0)
    return CodecNoOperation;
  if (!KnownBitRate(v, bitRate))
    return CodecUnsupportedBitRate;
  return G729OutputSize(options, RateOf(v, bitRate)->frameBytes, inputBytes, outputBytes);
}

} // namespace

extern "C" {

int32_t G729OutputSize(const CodecOptions * options, int32_t frameBytes, int32_t inputBytes, int32_t * outputBytes)
{
  const int32_t samples = inputBytes / 2;
  const int64_t pcmFrames = samples / FrameSamples + (samples % FrameSamples != 0);
  const int32_t vad = options->modes.vad;
  int64_t result;
  switch (options->direction) {
  case DirectionEncode:
    // Encode at 11800 with 320 input bytes gives 160 samples, 2 frames and 30 bytes; a partial
    // frame rounds up.
    if (vad > 1)
      return CodecUnsupportedVADType;
    if (samples / FrameSamples == 0)
      return CodecNoOperation;
    result = pcmFrames * frameBytes;
    break;
  case DirectionDecode: {
    if (vad != 0 && vad != 1)
      return CodecUnsupportedVADType;
    // With VAD the estimate is inputBytes / 2 × 3 frames, so 10 bytes give 15 frames and 2400
    // bytes. Without VAD it counts whole frames, so 25 bytes at 8000 give 2 frames and 320 bytes.
    const int64_t frames = vad ? static_cast<int64_t>(inputBytes / 2) * 3 : inputBytes / frameBytes;
    if (frames == 0)
      return CodecNoOperation;
    result = frames * PcmFrameBytes;
    break;
  }
  // PCM in, PCM out: the frame count is rounded up and each frame is 160 bytes.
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


// Expands one variant into eight extern "C" entry points that forward to the shared routines, plus
// a table that lists them in CodecFunctionTable's field order with a two-bank count.
#define G729_ADAPTER(prefix, variant)                                                                          \
  int32_t prefix##GetInfo(CodecHandle handle, CodecInfo * info) { return CodecGetInfo(variant, handle, info); } \
  int32_t prefix##GetBankSizes(const CodecOptions * options, CodecMemoryBank * banks)                         \
  {                                                                                                          \
    return CodecGetBankSizes(variant, options, banks);                                                       \
  }                                                                                                          \
  int32_t prefix##Init(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)           \
  {                                                                                                          \
    return CodecInit(variant, options, banks, handle);                                                       \
  }                                                                                                          \
  int32_t prefix##Reinit(const CodecModes * modes, CodecHandle handle) { return CodecReinit(variant, modes, handle); } \
  int32_t prefix##Control(const CodecModes * modes, CodecHandle handle)                                       \
  {                                                                                                          \
    return CodecControl(variant, modes, handle);                                                             \
  }                                                                                                          \
  int32_t prefix##Encode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)                \
  {                                                                                                          \
    return CodecEncode(variant, handle, speech, bitstream);                                                  \
  }                                                                                                          \
  int32_t prefix##Decode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)                \
  {                                                                                                          \
    return CodecDecode(variant, handle, bitstream, speech);                                                  \
  }                                                                                                          \
  int32_t prefix##GetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,            \
                                int32_t * outputBytes)                                                       \
  {                                                                                                          \
    return CodecGetOutputSize(variant, options, bitRate, inputBytes, outputBytes);                           \
  }                                                                                                          \
  const CodecFunctionTable prefix##Table = { 0,                    CodecGetInfoSize,   prefix##GetInfo,       \
                                             CodecGetBankCountTwo, prefix##GetBankSizes, prefix##Init,        \
                                             prefix##Reinit,       prefix##Control,    prefix##Encode,        \
                                             prefix##Decode,       prefix##GetOutputSize, CodecReserved };

// Each expansion defines a complete adapter whose names begin with the given prefix.
G729_ADAPTER(G729ACodec, reduced)
G729_ADAPTER(G729ICodec, full)
#undef G729_ADAPTER

} // extern "C"
