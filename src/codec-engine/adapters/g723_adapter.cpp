/*
 * Adapts the G.723.1 coder to the CodecFunctionTable interface. A caller asks GetBankSizes for two
 * banks, allocates them and passes them to Init. Init writes a Header at the start of bank 0,
 * places the encoder or decoder record right after it, attaches bank 1 as scratch and returns bank
 * 0 as the handle. Every later call finds its direction and modes in that Header: Encode and
 * Decode refuse a handle of the other direction, Reinit restarts the coder with new modes, Control
 * applies them to the running coder, and GetInfo reports them back. GetOutputSize needs no handle
 * and sizes buffers from the options alone.
 */
#include "codec-engine/adapters/g723_adapter.h"

#include "codec-engine/g723/bitstream.h"
#include "codec-engine/g723/decoder.h"
#include "codec-engine/g723/encoder.h"

#include <string.h>

namespace {

enum
{
  KindCode = 48,
  // 240 samples at 8000 Hz make one 30 ms frame, which as 16-bit PCM is 480 bytes.
  FrameSamples = 240,
  PcmFrameBytes = 2 * FrameSamples,
  BankAlignment = 32,
  DirectionEncode = 0,
  DirectionDecode = 1,
  // DirectionBoth is used only to size buffers in GetOutputSize. StateBankBytes gives it no bank,
  // so Init cannot create such an instance.
  DirectionBoth = 2
};

const int32_t bitRates[] = { 6300, 5300 };
// All-zero bytes handed to the decoder, with the lost flag set, when there is no usable frame.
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

// The header's thirty-two bytes equal BankAlignment, so the coder record placed after it keeps the
// bank's alignment.
static_assert(sizeof(Header) == 32, "the header is eight words");

Header * HeaderOf(CodecHandle handle)
{
  return static_cast<Header *>(handle);
}

G723DecoderState * DecoderOf(CodecHandle handle)
{
  // The decoder and encoder records occupy the same place. Only the one matching the header's
  // direction is initialised, so the other view must not be used.
  return reinterpret_cast<G723DecoderState *>(HeaderOf(handle) + 1);
}

G723EncoderState * EncoderOf(CodecHandle handle)
{
  return reinterpret_cast<G723EncoderState *>(HeaderOf(handle) + 1);
}

bool KnownBitRate(int32_t bitRate)
{
  return bitRate == 6300 || bitRate == 5300;
}

// Bank 0's bytes for a direction; 0 for a direction no coder serves.
int32_t StateBankBytes(int32_t direction)
{
  // An encoder state of S bytes gives a bank 0 of S + 32 bytes.
  int32_t size = 0;
  if (direction == DirectionEncode)
    G723GetEncoderStateSize(&size);
  else if (direction == DirectionDecode)
    G723GetDecoderStateSize(&size);
  else
    return 0;
  return size + static_cast<int32_t>(sizeof(Header));
}

int32_t DecoderFlags(const Header & h)
{
  return h.postFilter ? G723DecoderPostfilter : 0;
}

int32_t EncoderFlags(const Header & h)
{
  return (h.vad ? G723EncoderVad : 0) | (h.highPassFilter ? G723EncoderHighPass : 0);
}

// Starts (or restarts) the header's coder with the header's flags.
void InitCoder(CodecHandle handle)
{
  // Any direction other than encode starts the decoder, so each caller first makes sure the
  // direction is encode or decode.
  const Header & h = *HeaderOf(handle);
  if (h.direction == DirectionEncode)
    G723EncoderInit(EncoderOf(handle), EncoderFlags(h));
  else
    G723DecoderInit(DecoderOf(handle), DecoderFlags(h));
}

// The checks Reinit and Control share; then the header takes the modes.
int32_t TakeModes(const CodecModes * modes, CodecHandle handle)
{
  // Nothing is stored until every check passes, so a refused call leaves the running settings as
  // they were. The PCM format is not part of the modes and is not checked here.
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

} // namespace

extern "C" {

int32_t G723CodecGetInfo(CodecHandle handle, CodecInfo * info)
{
  if (!info)
    return CodecBadDataPointer;
  // Cleared first so that fields not set below, such as law, read as 0.
  memset(info, 0, sizeof(*info));
  info->name = "DSP_G723.1";
  info->kind = KindCode;
  info->pcmFormatCount = 1;
  info->pcmFormats = &CodecSpeechFormat;
  info->bitRateCount = 2;
  info->bitRates = bitRates;
  CodecOptions & o = info->options;
  o.pcmFrameBytes = PcmFrameBytes;
  o.pcmFormat = CodecSpeechFormat;
  o.modeCount = 6;
  o.direction = DirectionDecode;
  o.modes.bitRate = 6300;
  o.modes.vad = 1;
  o.modes.highPassFilter = 1;
  o.modes.postFilter = 1;
  // With a handle, the instance's own direction and modes replace the defaults. Without one, the
  // reported defaults are decoding at 6300 bit/s with VAD and both filters on.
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

int32_t G723CodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  // Bank 0 is reset first, so an unsupported direction returns with size 0 and bank 1 untouched.
  banks[0] = CodecMemoryBank{ nullptr, 0, BankAlignment, 0, 0 };
  banks[0].size = StateBankBytes(options->direction);
  if (banks[0].size == 0)
    return CodecNoOperation;
  banks[1] = CodecMemoryBank{ nullptr, G723ScratchBytes, BankAlignment, 1, 0 };
  return CodecNoError;
}

int32_t G723CodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  if (!banks[0].pointer)
    return CodecBadDataPointer;
  // Banks smaller than GetBankSizes asked for are refused like empty ones:
  // the coder would write past them.
  if (banks[0].size <= 0 || banks[0].size < StateBankBytes(options->direction))
    return CodecNotInitialized;
  if (!banks[1].pointer)
    return CodecBadDataPointer;
  if (banks[1].size < G723ScratchBytes)
    return CodecNotInitialized;
  if (options->modes.vad != 0 && options->modes.vad != 1)
    return CodecUnsupportedVADType;
  if (!CodecIsSpeechFormat(&options->pcmFormat))
    return CodecUnsupportedPCMType;
  if (!KnownBitRate(options->modes.bitRate))
    return CodecUnsupportedBitRate;
  // The header is written before the coder is set up because InitCoder reads the direction and
  // flags from it.
  Header & h = *static_cast<Header *>(banks[0].pointer);
  h = Header{ options->direction, options->modes.bitRate, options->modes.vad, options->modes.highPassFilter,
              options->modes.postFilter, { 0, 0, 0 } };
  if (options->direction == DirectionEncode) {
    G723EncoderState * encoder = EncoderOf(&h);
    encoder->scratchStart = nullptr;
    G723EncoderAttachScratch(encoder, banks[1].pointer);
  } else if (options->direction == DirectionDecode) {
    G723DecoderState * decoder = DecoderOf(&h);
    decoder->scratchStart = nullptr;
    G723DecoderAttachScratch(decoder, banks[1].pointer);
  } else {
    *handle = nullptr;
    return CodecNoOperation;
  }
  InitCoder(&h);
  *handle = &h;
  return CodecNoError;
}

int32_t G723CodecReinit(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(modes, handle);
  if (status != CodecNoError)
    return status;
  const int32_t direction = HeaderOf(handle)->direction;
  if (direction != DirectionEncode && direction != DirectionDecode)
    return CodecNoOperation;
  InitCoder(handle);
  return CodecNoError;
}

// The running coder takes the new flags without a reset.
int32_t G723CodecControl(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = TakeModes(modes, handle);
  if (status != CodecNoError)
    return status;
  const Header & h = *HeaderOf(handle);
  if (h.direction == DirectionEncode)
    G723SetFlags(&EncoderOf(handle)->head, EncoderFlags(h));
  else if (h.direction == DirectionDecode)
    G723SetFlags(&DecoderOf(handle)->head, DecoderFlags(h));
  return CodecNoError;
}

int32_t G723CodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)
{
  if (!speech || !bitstream)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  const CodecPcmFormat format = { speech->sampleRate, speech->bitsPerSample, speech->channels };
  if (!CodecIsSpeechFormat(&format))
    return CodecUnsupportedPCMType;
  // Exactly one 240-sample frame is encoded per call. Anything longer is left for the next call,
  // which the caller learns from speech->bytes being set to 480.
  if (speech->bytes < PcmFrameBytes)
    return CodecNoOperation;
  Header & h = *HeaderOf(handle);
  if (h.direction != DirectionEncode)
    return CodecNoOperation;
  if (!KnownBitRate(speech->bitRate))
    return CodecUnsupportedBitRate;
  // The bit rate travels with each frame, so the rate can change between 6300 and 5300 frame by
  // frame; the header keeps the last one used.
  h.bitRate = speech->bitRate;
  const int16_t rate = h.bitRate == 6300 ? G723Rate63 : G723Rate53;
  uint8_t * bytes = static_cast<uint8_t *>(bitstream->data);
  if (G723EncodeFrame(EncoderOf(handle), static_cast<const int16_t *>(speech->data), rate, bytes) != 0)
    return CodecNoOperation;
  bitstream->frameType = 0;
  // The frame's length is derived from its first byte, which carries the frame type, giving 24
  // bytes at 6300 and 20 at 5300.
  bitstream->bytes = G723FrameBytes(bytes[0]);
  bitstream->bitRate = speech->bitRate;
  speech->bytes = PcmFrameBytes;
  return CodecNoError;
}

int32_t G723CodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)
{
  if (!speech || !speech->data)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  Header & h = *HeaderOf(handle);
  if (h.direction != DirectionDecode)
    return CodecNoOperation;
  // Without a bitstream or its data, the decoder is fed the zero payload as a lost frame, and the
  // last bit rate is kept.
  const uint8_t * payload = lostPayload;
  int16_t lost = 1;
  int32_t bitRate = h.bitRate;
  if (bitstream && bitstream->data) {
    if (!KnownBitRate(bitstream->bitRate))
      return CodecUnsupportedBitRate;
    h.bitRate = bitRate = bitstream->bitRate;
    const uint8_t * bytes = static_cast<const uint8_t *>(bitstream->data);
    const int32_t available = bitstream->bytes;
    // With no bytes there is no frame type to read, so frameBytes stays 0 and the frame is decoded
    // as lost.
    const int32_t frameBytes = available > 0 ? G723FrameBytes(bytes[0]) : 0;
    // A payload shorter than its frame type says is a lost frame: nothing
    // past its end is read.
    if (available > 0 && available >= frameBytes) {
      payload = bytes;
      // The caller's frameType becomes the decoder's lost flag, so 0 decodes the payload normally.
      lost = static_cast<int16_t>(bitstream->frameType);
    }
    // Reports the bytes consumed. With 30 bytes and a 24-byte frame it reports 24, leaving 6 for
    // the next call. A 10-byte remnant of a 24-byte frame is consumed whole and decoded as lost.
    bitstream->bytes = available > 0 ? (frameBytes < available ? frameBytes : available) : 0;
  }
  if (G723DecodeFrame(DecoderOf(handle), payload, lost, static_cast<int16_t *>(speech->data)) != 0)
    return CodecNoOperation;
  // Decoding yields one full frame of 480 bytes, lost or not.
  speech->bytes = PcmFrameBytes;
  CodecSetSpeechFormat(speech);
  speech->bitRate = bitRate;
  return CodecNoError;
}

int32_t G723CodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes, int32_t * outputBytes)
{
  if (!options || !outputBytes)
    return CodecBadDataPointer;
  if (inputBytes <= 0)
    return CodecNoOperation;
  if (!KnownBitRate(bitRate))
    return CodecUnsupportedBitRate;
  // Bytes per transmitted frame at each rate.
  const int64_t frameBytes = bitRate == 6300 ? 24 : 20;
  const int32_t samples = inputBytes / 2;
  // A partial frame is rounded up. For example, 1,000 input bytes are 500 samples, which is two
  // full frames and 20 samples over, so 3 frames, or 72 bytes at 6300.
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
  // For both directions, the output is the decoded PCM of the input PCM, with frames rounded up as
  // for encoding.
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

// The entries follow CodecFunctionTable's field order. Kind 0 marks a speech codec, and the bank
// count comes from the shared two-bank function.
const CodecFunctionTable G723CodecTable = {
  0, CodecGetInfoSize, G723CodecGetInfo, CodecGetBankCountTwo, G723CodecGetBankSizes, G723CodecInit,
  G723CodecReinit, G723CodecControl, G723CodecEncode, G723CodecDecode, G723CodecGetOutputSize, CodecReserved
};

} // extern "C"
