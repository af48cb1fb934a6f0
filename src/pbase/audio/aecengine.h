// The codec engine's echo canceller as the echo-canceller front end sees it:
// its records, its table of operations, and the one binding through which
// the engine offers the table, its processor-copy selection and its aligned
// allocator. The engine fills the binding in at start-up; until it does,
// there is no canceller and audio passes unchanged.
#pragma once

#include <cstdint>

// Status codes of the canceller operations.
enum EcStatus
{
  EcNoError = 0,
  EcStateNotChanged = 1,
  EcBadDataPointer = -1,
  EcUnsupportedVADType = -2,
  EcUnsupportedFrameType = -3,
  EcUnsupportedBitRate = -4,
  EcUnsupportedPCMType = -5,
  EcNoOperation = -6,
  EcInvalidHandler = -7,
  EcNotInitialized = -8,
  EcUnsupportedEchoTail = -9
};

// The status's name for traces; "UnknownError" for any other code.
const char * EcStatusName(int32_t status);

// The canceller's configuration, word by word.
struct EcConfig
{
  int32_t mode;            // EcMode: 0, 1, or anything else for mode 2
  int32_t rate;            // 8000 or 16000
  int32_t bits;            // 16
  int32_t channels;        // positive
  int32_t tail;            // echo tail, 1 to 200 ms
  int32_t frameBytes;
  int32_t frameDuration;   // ms
  int32_t adaptation;
  int32_t clearFilters;
  int32_t residualLevel;
  int32_t residualEnable;
  int32_t toneCheck;
  int32_t subMode;
  int32_t modeArgument;
  int32_t preset;
  int32_t presetKind;
  int32_t spare;
};

struct EcInfo
{
  const char * name;
  int32_t rateCount;
  const int32_t * rates;
  EcConfig config;
};

// A block of memory the canceller lives in; the caller allocates it.
struct EcMemoryBank
{
  void * pointer;
  int32_t size;
  int32_t alignment;
  int32_t reserved[2];
};

typedef void * EcHandle;

// The canceller's operations; each answers an EcStatus. Frames hold 80
// samples.
struct EcFunctionTable
{
  int32_t kind;            // 1
  int32_t (*EcGetInfoSize)(int32_t * size);
  int32_t (*EcGetInfo)(EcHandle handle, EcInfo * info);
  int32_t (*EcGetBankCount)(const EcConfig * config, int32_t * count);
  int32_t (*EcGetBankSizes)(const EcConfig * config, EcMemoryBank * banks);
  int32_t (*EcInit)(const EcConfig * config, EcMemoryBank * banks, EcHandle * handle);
  int32_t (*EcReinit)(const EcConfig * settings, EcHandle handle);
  int32_t (*EcControl)(const EcConfig * settings, EcHandle handle);
  int32_t (*EcProcessFrame)(EcHandle handle, const int16_t * nearEnd, const int16_t * farEnd,
                            int16_t * output);
};

// What the engine offers the echo-canceller front end.
struct PAecEngine
{
  // Selects the engine's primitive copies for this processor; the answer
  // is ignored.
  int32_t (*selectCpuSlot)();
  // Blocks aligned to 32 bytes; null for a size of 0 or less or when memory
  // runs out. SignalFree ignores null.
  void * (*signalMalloc)(int32_t size);
  void (*signalFree)(void * block);
  const EcFunctionTable * table;
};

// Binds the engine (null unbinds it); the binding is not copied. Cancellers
// that already hold an engine keep using it until they release it.
void PAecBindEngine(const PAecEngine * engine);

// The bound engine, or null.
const PAecEngine * PAecBoundEngine();
