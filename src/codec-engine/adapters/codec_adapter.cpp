/*
 * Holds the pieces that adapter tables share: the info-size query, the reserved entry, the
 * two-bank count and the one speech format. On 32-bit builds the static assertions pin each record
 * to the word count the media path exchanges, so a field added or widened there fails to compile.
 */
#include "codec-engine/adapters/codec_adapter.h"

#if UINTPTR_MAX == UINT32_MAX
// The records are the words the media path exchanges with the adapters.
static_assert(sizeof(CodecInfo) == 76, "CodecInfo is nineteen words");
static_assert(sizeof(CodecOptions) == 52, "CodecOptions is thirteen words");
static_assert(sizeof(CodecMemoryBank) == 20, "CodecMemoryBank is five words");
static_assert(sizeof(CodecSpeech) == 24, "CodecSpeech is six words");
static_assert(sizeof(CodecBitstream) == 16, "CodecBitstream is four words");
static_assert(sizeof(CodecFunctionTable) == 48, "CodecFunctionTable is twelve words");
#endif

int32_t CodecGetInfoSize(int32_t * size)
{
  if (size == nullptr)
    return CodecBadDataPointer;
  *size = static_cast<int32_t>(sizeof(CodecInfo));
  return CodecNoError;
}

// The checks run in order, so a null pointer is reported before a null handle, and both before a
// bad count.
int32_t CodecReserved(void * pointer, CodecHandle handle, int32_t count)
{
  if (pointer == nullptr)
    return CodecBadDataPointer;
  if (handle == nullptr)
    return CodecInvalidHandler;
  if (count <= 0)
    return CodecValueOutOfRange;
  return CodecNoOperation;
}

// Gives 2 for any options record; the options are checked only for null.
int32_t CodecGetBankCountTwo(const CodecOptions * options, int32_t * count)
{
  if (options == nullptr || count == nullptr)
    return CodecBadDataPointer;
  *count = 2;
  return CodecNoError;
}

const CodecPcmFormat CodecSpeechFormat = { 8000, 16, 1 };

// All three fields must match, so a stereo or 16 kHz format gives 0.
int32_t CodecIsSpeechFormat(const CodecPcmFormat * format)
{
  return format->sampleRate == CodecSpeechFormat.sampleRate &&
         format->bitsPerSample == CodecSpeechFormat.bitsPerSample &&
         format->channels == CodecSpeechFormat.channels;
}

// Writes only the format fields; data, bytes and bitRate are left to the caller.
void CodecSetSpeechFormat(CodecSpeech * speech)
{
  speech->sampleRate = CodecSpeechFormat.sampleRate;
  speech->bitsPerSample = CodecSpeechFormat.bitsPerSample;
  speech->channels = CodecSpeechFormat.channels;
}
