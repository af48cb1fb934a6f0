// The codec adapter interface: the records that pass through an adapter, its
// table of operations, the status codes, and the operations every adapter
// shares. An adapter keeps all of an instance in memory banks the caller
// allocates after asking for their sizes; it never allocates.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Status codes of the adapter operations.
enum CodecStatus
{
  CodecNoError = 0,
  CodecStateNotChanged = 1,
  CodecBadDataPointer = -1,
  CodecUnsupportedVADType = -2,
  CodecUnsupportedFrameType = -3,
  CodecUnsupportedBitRate = -4,
  CodecUnsupportedPCMType = -5,
  CodecNoOperation = -6,
  CodecInvalidHandler = -7,
  CodecNotInitialized = -8,
  CodecUnsupportedEchoTail = -9,
  CodecValueOutOfRange = -10   // a G.726 law or a count out of range; has no name
};

// The one PCM format every adapter accepts: 8000 Hz, 16 bits, 1 channel.
typedef struct CodecPcmFormat
{
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
} CodecPcmFormat;

typedef struct CodecModes
{
  int32_t bitRate;
  int32_t reserved1;
  int32_t vad;             // voice-activity detection: 0 off, 1 on
  int32_t highPassFilter;
  int32_t postFilter;
  int32_t reserved2;
} CodecModes;

typedef struct CodecOptions
{
  int32_t direction;       // 0 encode, 1 decode
  int32_t law;             // 0 linear PCM, 1 A-law, 2 µ-law
  int32_t pcmFrameBytes;
  CodecPcmFormat pcmFormat;
  int32_t modeCount;       // always 6
  CodecModes modes;
} CodecOptions;

typedef struct CodecInfo
{
  const char * name;
  int32_t kind;
  int32_t pcmFormatCount;
  const CodecPcmFormat * pcmFormats;
  int32_t bitRateCount;
  const int32_t * bitRates;  // highest first
  CodecOptions options;      // the defaults, or an instance's settings
} CodecInfo;

// A block of memory an instance lives in; the caller allocates it.
typedef struct CodecMemoryBank
{
  void * pointer;
  int32_t size;
  int32_t alignment;
  int32_t kind;            // 0 instance state, 1 scratch
  int32_t reserved;
} CodecMemoryBank;

typedef struct CodecSpeech
{
  void * data;             // 16-bit PCM samples
  int32_t bytes;
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
  int32_t bitRate;
} CodecSpeech;

typedef struct CodecBitstream
{
  void * data;
  int32_t bytes;
  int32_t frameType;
  int32_t bitRate;
} CodecBitstream;

// The start of bank 0.
typedef void * CodecHandle;

// One adapter's operations; each answers a CodecStatus.
typedef struct CodecFunctionTable
{
  int32_t kind;            // 0 for a speech codec
  int32_t (*GetInfoSize)(int32_t * size);
  int32_t (*GetInfo)(CodecHandle handle, CodecInfo * info);
  int32_t (*GetBankCount)(const CodecOptions * options, int32_t * count);
  int32_t (*GetBankSizes)(const CodecOptions * options, CodecMemoryBank * banks);
  int32_t (*Init)(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle);
  int32_t (*Reinit)(const CodecModes * modes, CodecHandle handle);
  int32_t (*Control)(const CodecModes * modes, CodecHandle handle);
  int32_t (*Encode)(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream);
  int32_t (*Decode)(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech);
  int32_t (*GetOutputSize)(const CodecOptions * options, int32_t bitRate, int32_t inputBytes, int32_t * outputBytes);
  int32_t (*Reserved)(void * pointer, CodecHandle handle, int32_t count);
} CodecFunctionTable;

// Writes the size of a CodecInfo (76 bytes on 32-bit Windows).
int32_t CodecGetInfoSize(int32_t * size);

// Checks its arguments and does nothing else: CodecNoOperation when they are
// sound.
int32_t CodecReserved(void * pointer, CodecHandle handle, int32_t count);

// Bank count of the coders that need a state bank and a scratch bank.
int32_t CodecGetBankCountTwo(const CodecOptions * options, int32_t * count);

// The PCM format every adapter takes and gives, whether a format is it, and
// decoded speech marked as being in it.
extern const CodecPcmFormat CodecSpeechFormat;
int32_t CodecIsSpeechFormat(const CodecPcmFormat * format);
void CodecSetSpeechFormat(CodecSpeech * speech);

#ifdef __cplusplus
}
#endif
