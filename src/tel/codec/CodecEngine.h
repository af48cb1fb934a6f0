// The signal-processing codec engine as the media path sees it: the records
// that pass through a codec adapter, the adapter's table of operations, and
// the one binding through which the engine offers its adapters and its
// processor-copy selection. The engine fills the binding in at start-up;
// until it does, no adapter is found.
#pragma once

#include "pbase/core/object.h"

#include <cstdint>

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
  CodecUnsupportedEchoTail = -9
};

struct CodecPcmFormat
{
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
};

struct CodecModes
{
  int32_t bitRate;
  int32_t reserved1;
  int32_t vad;             // voice-activity detection: 0 off, 1 on
  int32_t highPassFilter;
  int32_t postFilter;
  int32_t reserved2;
};

struct CodecOptions
{
  int32_t direction;       // 0 encode, 1 decode
  int32_t law;             // 0 linear PCM, 1 A-law, 2 µ-law
  int32_t pcmFrameBytes;
  CodecPcmFormat pcmFormat;
  int32_t modeCount;       // always 6
  CodecModes modes;
};

struct CodecInfo
{
  const char * name;
  int32_t kind;
  int32_t pcmFormatCount;
  const CodecPcmFormat * pcmFormats;
  int32_t bitRateCount;
  const int32_t * bitRates;  // highest first
  CodecOptions options;
};

// A block of memory an instance lives in; the caller allocates it.
struct CodecMemoryBank
{
  void * pointer;
  int32_t size;
  int32_t alignment;
  int32_t kind;            // 0 instance state, 1 scratch
  int32_t reserved;
};

struct CodecSpeech
{
  void * data;             // 16-bit PCM samples
  int32_t bytes;
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
  int32_t bitRate;
};

struct CodecBitstream
{
  void * data;
  int32_t bytes;
  int32_t frameType;
  int32_t bitRate;
};

typedef void * CodecHandle;

// One adapter's operations; each answers a CodecStatus.
struct CodecFunctionTable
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
};

// What the engine offers the media path.
struct TelCodecEngine
{
  // Selects the engine's primitive copies for this processor; the media
  // path ignores its answer.
  int32_t (*selectCpuSlot)();
  // The adapter of that name ("DSP_G723.1", "DSP_G729A_FP", "DSP_G726"), or null.
  const CodecFunctionTable * (*findAdapter)(const char * name);
};

// Binds the engine (null unbinds it). The engine calls it at start-up,
// before any transcoder is made; the binding is not copied.
void TelBindCodecEngine(const TelCodecEngine * engine);

// The bound engine, or null.
const TelCodecEngine * TelBoundCodecEngine();
