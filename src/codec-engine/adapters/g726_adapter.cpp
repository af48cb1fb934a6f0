/*
 * Wraps the engine's G.726 coder in the adapter's function table. One bank holds a four-word
 * header (direction, bit rate, law) followed by the encoder or decoder record, and the handle
 * points at that header. Init checks the options, fills the header and starts the coder through
 * Restart. Encode and Decode then move 16-bit PCM or packed code words in groups of eight samples,
 * at most one 80-sample frame per call. A record whose bit rate differs from the header's switches
 * the header to it and restarts the coder before any samples are coded.
 */
#include "codec-engine/adapters/g726_adapter.h"

#include "codec-engine/g726/g726.h"
#include "codec-engine/primitives/shifts.h"

#include <string.h>

namespace {

enum
{
  KindCode = 50,
  FrameSamples = 80,
  PcmFrameBytes = 2 * FrameSamples,
  GroupSamples = 8,
  GroupPcmBytes = 2 * GroupSamples,
  // Ten groups of eight samples make one 80-sample frame.
  FrameGroups = FrameSamples / GroupSamples,
  BankAlignment = 32,
  DirectionEncode = 0,
  DirectionDecode = 1,
  DirectionBoth = 2,
  LawCount = 3,
  // 16-bit PCM to the coder's 14-bit samples and back.
  InputShift = 2
};

// GetInfo hands this list out as the supported rates, highest first.
const int32_t bitRates[] = { 40000, 32000, 24000, 16000 };
// Eighty zero code words, fed to the decoder in place of a frame that did not arrive.
const uint8_t silentCodes[FrameSamples] = {};

// One rate: the coder's rate code and the code-word width, which is also the
// bytes of a packed group of eight code words.
struct Rate
{
  int32_t bitRate;
  int32_t rateCode;
  int32_t bits;
};

// RateOf searches this table linearly. For example, 24000 gives 3-bit code words, so a group of
// eight fills 24 bits (3 bytes) and a frame fills 30 bytes.
const Rate rates[] = {
  { 16000, G726Rate16k, 2 }, { 24000, G726Rate24k, 3 }, { 32000, G726Rate32k, 4 }, { 40000, G726Rate40k, 5 }
};

// The decoder's output code of each adapter law (linear, A-law, µ-law).
const int32_t outputLaws[LawCount] = { G726OutputLinear, G726OutputALaw, G726OutputMuLaw };

// The words at the start of bank 0, in front of the coder's record.
struct Header
{
  // Only DirectionEncode and DirectionDecode have a coder record behind the header. Init refuses
  // any other direction without returning a handle.
  int32_t direction;
  int32_t bitRate;
  int32_t law;
  int32_t reserved;
};

// The coder record starts right after these 16 bytes, and StateBankBytes adds the same 16 to the
// coder's size.
static_assert(sizeof(Header) == 16, "the header is four words");

Header * HeaderOf(CodecHandle handle)
{
  return static_cast<Header *>(handle);
}

G726EncoderState * EncoderOf(CodecHandle handle)
{
  // EncoderOf and DecoderOf view the same bytes; the header's direction decides which view is
  // live.
  return reinterpret_cast<G726EncoderState *>(HeaderOf(handle) + 1);
}

G726DecoderState * DecoderOf(CodecHandle handle)
{
  return reinterpret_cast<G726DecoderState *>(HeaderOf(handle) + 1);
}

// The rate of a bit rate, or null when the adapter has none.
const Rate * RateOf(int32_t bitRate)
{
  for (const Rate & r : rates)
    if (r.bitRate == bitRate)
      return &r;
  return nullptr;
}

int32_t FrameBytesOf(const Rate & r)
{
  // Groups per frame times code-word width, e.g. 40000 gives 10 × 5 = 50 bytes per frame.
  return FrameGroups * r.bits;
}

// Bank 0's bytes for a direction, 0 for another direction.
int32_t StateBankBytes(int32_t direction)
{
  int32_t size = 0;
  // The coder reports its record size, and the header is added on top; any other direction yields
  // 0.
  if (direction == DirectionEncode)
    G726GetEncoderStateSize(&size);
  else if (direction == DirectionDecode)
    G726GetDecoderStateSize(&size);
  else
    return 0;
  return size + static_cast<int32_t>(sizeof(Header));
}

// Starts the coder of an instance over at the header's rate and law.
void Restart(CodecHandle handle)
{
  const Header & h = *HeaderOf(handle);
  // The lookup cannot fail here, because Init, Reinit and FollowBitRate store only rates that
  // RateOf knows.
  const int32_t rateCode = RateOf(h.bitRate)->rateCode;
  if (h.direction == DirectionEncode)
    G726EncoderInit(EncoderOf(handle), rateCode);
  else
    G726DecoderInit(DecoderOf(handle), rateCode, outputLaws[h.law]);
}

// Takes a frame's bit rate: a new one restarts the coder's adaptation.
int32_t FollowBitRate(CodecHandle handle, int32_t bitRate)
{
  Header & h = *HeaderOf(handle);
  // An unchanged rate keeps the coder's adaptation running from frame to frame.
  if (bitRate == h.bitRate)
    return CodecNoError;
  // An unknown rate leaves both the header and the coder untouched.
  if (!RateOf(bitRate))
    return CodecUnsupportedBitRate;
  h.bitRate = bitRate;
  Restart(handle);
  return CodecNoError;
}

// Packs groups of eight code words, code word k of a group at bits k*b of
// the group's bytes read as one little-endian number.
void Pack(const uint8_t * codes, int32_t groups, int32_t bits, uint8_t * out)
{
  // Keeps only the low b bits of each code word.
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t g = 0; g < groups; ++g, codes += GroupSamples, out += bits) {
    // Eight code words of at most 5 bits each need 40 bits, so a 64-bit word holds a group. At 2
    // bits, codes 1, 2, 3 and then zeros give 1 + 8 + 48 = 57, so the output bytes are 57 and 0.
    uint64_t word = 0;
    for (int k = 0; k < GroupSamples; ++k)
      word |= static_cast<uint64_t>(codes[k] & mask) << (k * bits);
    for (int32_t i = 0; i < bits; ++i)
      out[i] = static_cast<uint8_t>(word >> (8 * i));
  }
}

void Unpack(const uint8_t * in, int32_t groups, int32_t bits, uint8_t * codes)
{
  // Reverses Pack: reads b bytes little-endian, then takes 8 fields of b bits from the bottom up.
  const uint32_t mask = (1u << bits) - 1;
  for (int32_t g = 0; g < groups; ++g, codes += GroupSamples, in += bits) {
    uint64_t word = 0;
    for (int32_t i = 0; i < bits; ++i)
      word |= static_cast<uint64_t>(in[i]) << (8 * i);
    for (int k = 0; k < GroupSamples; ++k)
      codes[k] = static_cast<uint8_t>((word >> (k * bits)) & mask);
  }
}

// Encodes and packs count samples (a whole number of groups) as one call.
bool EncodeRun(CodecHandle handle, const int16_t * pcm, int32_t count, int32_t bits, uint8_t * out)
{
  // The buffers hold one frame, so count can be at most 80.
  int16_t input[FrameSamples];
  uint8_t codes[FrameSamples];
  // PCM is shifted right by two bits to the coder's 14-bit scale before encoding.
  if (ShiftRightI16(pcm, InputShift, input, count) != EngineOk ||
      G726Encode(EncoderOf(handle), input, codes, count) != EngineOk)
    return false;
  Pack(codes, count / GroupSamples, bits, out);
  return true;
}

// Decodes count code words; linear output goes back to the 16-bit scale the
// encoder took its input at.
bool DecodeCodes(CodecHandle handle, const uint8_t * codes, int32_t count, int16_t * out)
{
  if (G726Decode(DecoderOf(handle), codes, out, count) != EngineOk)
    return false;
  // Only law 0 (linear) is shifted left again; A-law and µ-law output stays as the coder writes
  // it.
  return HeaderOf(handle)->law != 0 || ShiftLeftInPlaceI16(InputShift, out, count) == EngineOk;
}

// Unpacks and decodes groups code-word groups as one call.
bool DecodeRun(CodecHandle handle, const uint8_t * in, int32_t groups, int32_t bits, int16_t * out)
{
  uint8_t codes[FrameSamples];
  Unpack(in, groups, bits, codes);
  // Decodes one group's code words, or a whole frame's, in a single call.
  return DecodeCodes(handle, codes, groups * GroupSamples, out);
}

// The checks Reinit and Control share.
int32_t CheckModes(const CodecModes * modes, CodecHandle handle)
{
  // Only validates. Neither Reinit's header update nor any coder restart happens here.
  if (!modes)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  if (!RateOf(modes->bitRate))
    return CodecUnsupportedBitRate;
  return CodecNoError;
}

} // namespace

extern "C" {

int32_t G726CodecGetInfo(CodecHandle handle, CodecInfo * info)
{
  if (!info)
    return CodecBadDataPointer;
  // Zeroes every field first, so fields not set below read as 0.
  memset(info, 0, sizeof(*info));
  info->name = "DSP_G726";
  info->kind = KindCode;
  info->pcmFormatCount = 1;
  info->pcmFormats = &CodecSpeechFormat;
  info->bitRateCount = static_cast<int32_t>(sizeof(bitRates) / sizeof(bitRates[0]));
  info->bitRates = bitRates;
  CodecOptions & o = info->options;
  o.pcmFrameBytes = PcmFrameBytes;
  o.pcmFormat = CodecSpeechFormat;
  o.modeCount = 6;
  // Without a handle the defaults describe a decoder with law 2 at 16000; with a handle the
  // header's values replace them.
  o.direction = DirectionDecode;
  o.law = 2;
  o.modes.bitRate = 16000;
  if (handle) {
    const Header & h = *HeaderOf(handle);
    o.direction = h.direction;
    o.law = h.law;
    o.modes.bitRate = h.bitRate;
  }
  return CodecNoError;
}

int32_t G726CodecGetBankCount(const CodecOptions * options, int32_t * count)
{
  if (!options || !count)
    return CodecBadDataPointer;
  *count = 1;
  return CodecNoError;
}

int32_t G726CodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks)
{
  if (!options || !banks)
    return CodecBadDataPointer;
  // The bank is reset before sizing, so a caller sees zeroed fields even when CodecNoOperation is
  // returned.
  banks[0] = CodecMemoryBank{ nullptr, 0, BankAlignment, 0, 0 };
  banks[0].size = StateBankBytes(options->direction);
  // A direction without a coder gets size 0 and CodecNoOperation.
  return banks[0].size != 0 ? CodecNoError : CodecNoOperation;
}

int32_t G726CodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)
{
  if (!options || !banks || !banks[0].pointer)
    return CodecBadDataPointer;
  // A bank smaller than GetBankSizes asked for is refused like an empty one:
  // the coder would write past it.
  const int32_t stateBytes = StateBankBytes(options->direction);
  if (banks[0].size <= 0 || banks[0].size < stateBytes)
    return CodecNotInitialized;
  if (!handle)
    return CodecInvalidHandler;
  // Only VAD mode 0 is accepted.
  if (options->modes.vad != 0)
    return CodecUnsupportedVADType;
  if (!CodecIsSpeechFormat(&options->pcmFormat))
    return CodecUnsupportedPCMType;
  if (options->law < 0 || options->law >= LawCount)
    return CodecValueOutOfRange;
  if (!RateOf(options->modes.bitRate))
    return CodecUnsupportedBitRate;
  Header & h = *static_cast<Header *>(banks[0].pointer);
  h = Header{ options->direction, options->modes.bitRate, options->law, 0 };
  // Reached only for a direction without a coder. The header is written, but no handle is
  // returned.
  if (stateBytes == 0) {
    *handle = nullptr;
    return CodecNoOperation;
  }
  // The coder is started at the header's rate and law before the handle is handed out.
  Restart(&h);
  *handle = &h;
  return CodecNoError;
}

int32_t G726CodecReinit(const CodecModes * modes, CodecHandle handle)
{
  const int32_t status = CheckModes(modes, handle);
  if (status != CodecNoError)
    return status;
  Header & h = *HeaderOf(handle);
  // A handle whose direction has no coder is left unchanged.
  if (h.direction != DirectionEncode && h.direction != DirectionDecode)
    return CodecNoOperation;
  h.bitRate = modes->bitRate;
  h.reserved = 0;
  Restart(handle);
  return CodecNoError;
}

int32_t G726CodecControl(const CodecModes * modes, CodecHandle handle)
{
  // Only validates the modes. A new rate takes effect when the next Encode or Decode record
  // carries it, through FollowBitRate.
  return CheckModes(modes, handle);
}

int32_t G726CodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)
{
  if (!speech || !bitstream)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  const CodecPcmFormat format = { speech->sampleRate, speech->bitsPerSample, speech->channels };
  if (!CodecIsSpeechFormat(&format))
    return CodecUnsupportedPCMType;
  if (!speech->data || !bitstream->data || HeaderOf(handle)->direction != DirectionEncode)
    return CodecNoOperation;
  int32_t n = speech->bytes;
  if (n <= 0)
    return CodecNoOperation;
  // Input is cut to one frame or to whole groups. For example, 200 bytes becomes 160 (10 groups),
  // 100 bytes becomes 96 (6 groups), and 10 bytes becomes 0.
  n = n > PcmFrameBytes ? PcmFrameBytes : n - n % GroupPcmBytes;
  // Reports the bytes consumed, even if the rate check below fails.
  speech->bytes = n;
  const int32_t status = FollowBitRate(handle, speech->bitRate);
  if (status != CodecNoError)
    return status;
  const int32_t bits = RateOf(speech->bitRate)->bits;
  const int16_t * pcm = static_cast<const int16_t *>(speech->data);
  uint8_t * out = static_cast<uint8_t *>(bitstream->data);
  const int32_t groups = n / GroupPcmBytes;
  // A full frame is coded in one run. A shorter input is coded group by group, stepping 8 samples
  // in and b bytes out each time.
  if (groups == FrameGroups) {
    if (!EncodeRun(handle, pcm, FrameSamples, bits, out))
      return CodecNoOperation;
  } else {
    for (int32_t g = 0; g < groups; ++g)
      if (!EncodeRun(handle, pcm + g * GroupSamples, GroupSamples, bits, out + g * bits))
        return CodecNoOperation;
  }
  // For example, 6 groups at 3 bits give 18 bytes.
  bitstream->bytes = groups * bits;
  bitstream->frameType = 0;
  bitstream->bitRate = speech->bitRate;
  return CodecNoError;
}

int32_t G726CodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)
{
  if (!speech)
    return CodecBadDataPointer;
  if (!handle)
    return CodecInvalidHandler;
  if (!speech->data || HeaderOf(handle)->direction != DirectionDecode)
    return CodecNoOperation;
  int16_t * out = static_cast<int16_t *>(speech->data);
  int32_t produced = 0;
  // When there is no bitstream or no data, a full frame is decoded from zero code words, and the
  // header's rate stays as it is.
  if (!bitstream || !bitstream->data) {
    // A missing frame: the decoder carries on with code words of 0.
    if (!DecodeCodes(handle, silentCodes, FrameSamples, out))
      return CodecNoOperation;
    produced = PcmFrameBytes;
  } else {
    if (bitstream->bytes <= 0)
      return CodecNoOperation;
    const int32_t status = FollowBitRate(handle, bitstream->bitRate);
    if (status != CodecNoError)
      return status;
    const int32_t bits = RateOf(bitstream->bitRate)->bits;
    // Whole groups only, capped at one frame. For example, 17 bytes at 3 bits gives 5 groups,
    // bytes becomes 15 and 80 PCM bytes come out.
    int32_t groups = bitstream->bytes / bits;
    if (groups > FrameGroups)
      groups = FrameGroups;
    bitstream->bytes = groups * bits;
    const uint8_t * in = static_cast<const uint8_t *>(bitstream->data);
    if (groups == FrameGroups) {
      if (!DecodeRun(handle, in, FrameGroups, bits, out))
        return CodecNoOperation;
    } else {
      for (int32_t g = 0; g < groups; ++g)
        if (!DecodeRun(handle, in + g * bits, 1, bits, out + g * GroupSamples))
          return CodecNoOperation;
    }
    produced = groups * GroupPcmBytes;
  }
  speech->bytes = produced;
  CodecSetSpeechFormat(speech);
  // Reports the header's rate, which is the one just followed or the previous one for a missing
  // frame.
  speech->bitRate = HeaderOf(handle)->bitRate;
  return CodecNoError;
}

int32_t G726OutputSize(const CodecOptions * options, int32_t frameBytes, int32_t inputBytes, int32_t * outputBytes)
{
  // Any positive VAD mode is refused.
  if (options->modes.vad > 0)
    return CodecUnsupportedVADType;
  const int32_t samples = inputBytes / 2;
  // Rounds up, so a partial frame counts as one whole frame.
  const int64_t pcmFrames = samples / FrameSamples + (samples % FrameSamples != 0);
  int64_t result;
  switch (options->direction) {
  case DirectionEncode:
  case DirectionBoth:
    // At least one full frame of samples is required. Encode at 32000 with 400 input bytes gives
    // 200 samples, 3 frames and 120 bytes.
    if (samples / FrameSamples == 0)
      return CodecNoOperation;
    result = pcmFrames * (options->direction == DirectionEncode ? frameBytes : PcmFrameBytes);
    break;
  case DirectionDecode: {
    // Counts whole frames only. Decode at 24000 (30-byte frames) with 100 input bytes gives 3
    // frames and 480 bytes.
    const int64_t frames = inputBytes / frameBytes;
    if (frames == 0)
      return CodecNoOperation;
    result = frames * PcmFrameBytes;
    break;
  }
  default:
    return CodecNoOperation;
  }
  // An answer beyond 32 bits is refused rather than wrapped.
  if (result > INT32_MAX)
    return CodecNoOperation;
  *outputBytes = static_cast<int32_t>(result);
  return CodecNoError;
}

int32_t G726CodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                               int32_t * outputBytes)
{
  if (!options || !outputBytes)
    return CodecBadDataPointer;
  if (inputBytes <= 0)
    return CodecNoOperation;
  const Rate * rate = RateOf(bitRate);
  if (!rate)
    return CodecUnsupportedBitRate;
  // The bit rate is turned into the rate's frame size before the shared size rule runs.
  return G726OutputSize(options, FrameBytesOf(*rate), inputBytes, outputBytes);
}

// The entries follow the order of CodecFunctionTable's fields, because aggregate initialisation
// assigns them by position.
const CodecFunctionTable G726CodecTable = {
  0, CodecGetInfoSize, G726CodecGetInfo, G726CodecGetBankCount, G726CodecGetBankSizes, G726CodecInit,
  G726CodecReinit, G726CodecControl, G726CodecEncode, G726CodecDecode, G726CodecGetOutputSize, CodecReserved
};

} // extern "C"
