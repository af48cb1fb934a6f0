/*
 * Implements the codec-engine double. Three adapters, each a table of template functions
 * instantiated per AdapterIndex, record every call into the shared EngineDouble instance. They
 * answer the status set in its failures map and write fill bytes of the configured lengths. Init
 * stores an Instance in bank 0 and returns it as the handle, so Encode and Decode can check the
 * direction it was set up for. Bind installs SelectCpuSlot and FindAdapter as the engine.
 */
#include "tel/codec/engine_double.h"

#include <cstring>

namespace {

// These values index adapters and serve as the template argument A of every operation.
enum AdapterIndex { G7231, G729, G726 };

struct AdapterData
{
  const char * name;
  int kind;
  int32_t bitRates[4];
  int bitRateCount;
  int pcmFrameBytes;
  int codedFrameBytes;
};

// bitRates[0] is each adapter's default rate. pcmFrameBytes and codedFrameBytes are one frame's
// sizes, used whenever a configured length is -1.
const AdapterData adapters[3] = {
  { "DSP_G723.1", 48, { 6300, 5300 }, 2, 480, 24 },
  { "DSP_G729A_FP", 15, { 8000 }, 1, 160, 10 },
  { "DSP_G726", 50, { 40000, 32000, 24000, 16000 }, 4, 160, 40 },
};

const CodecPcmFormat pcmFormat = { 8000, 16, 1 };

// What an instance keeps in bank 0.
struct Instance
{
  int adapter;
  // 0 for encoding and 1 for decoding, as Encode and Decode check.
  int direction;
};

// The returned reference points into calls and is valid only until the next push, so callers fill
// its fields immediately.
AdapterCall & Record(int adapter, const char * operation)
{
  EngineDouble & engine = EngineDouble::Instance();
  AdapterCall call = {};
  call.adapter = adapters[adapter].name;
  call.operation = operation;
  engine.calls.push_back(call);
  return engine.calls.back();
}

// The status the operation answers: a chosen failure, else 0.
int Status(const char * operation)
{
  const EngineDouble & engine = EngineDouble::Instance();
  const auto failure = engine.failures.find(operation);
  return failure != engine.failures.end() ? failure->second : 0;
}

template <int A>
int32_t GetInfo(CodecHandle, CodecInfo * info)
{
  Record(A, "GetInfo");
  if (Status("GetInfo") != 0)
    return Status("GetInfo");
  *info = CodecInfo();
  info->name = adapters[A].name;
  info->kind = adapters[A].kind;
  info->pcmFormatCount = 1;
  info->pcmFormats = &pcmFormat;
  info->bitRateCount = adapters[A].bitRateCount;
  info->bitRates = adapters[A].bitRates;
  // Direction 1 and law 2 are not what wrappers set, so tests can see the wrapper override them.
  info->options.direction = 1;
  info->options.law = 2;
  info->options.pcmFrameBytes = adapters[A].pcmFrameBytes;
  info->options.pcmFormat = pcmFormat;
  info->options.modeCount = 6;
  info->options.modes.bitRate = adapters[A].bitRates[0];
  info->options.modes.vad = 1;
  info->options.modes.highPassFilter = 1;
  info->options.modes.postFilter = 1;
  return 0;
}

template <int A>
int32_t GetBankCount(const CodecOptions * options, int32_t * count)
{
  Record(A, "GetBankCount").options = *options;
  *count = EngineDouble::Instance().bankCount;
  return Status("GetBankCount");
}

template <int A>
int32_t GetBankSizes(const CodecOptions * options, CodecMemoryBank * banks)
{
  AdapterCall & call = Record(A, "GetBankSizes");
  call.options = *options;
  const EngineDouble & engine = EngineDouble::Instance();
  for (int i = 0; i < engine.bankCount; ++i) {
    // Bank 0 holds at least one Instance, and each later bank is 100 bytes larger; for example,
    // bank 2 is sizeof(Instance) + 200.
    banks[i].size = static_cast<int32_t>(sizeof(Instance)) + 100 * i;
    banks[i].alignment = engine.bankAlignment;
    banks[i].kind = i == 0 ? 0 : 1;
  }
  return Status("GetBankSizes");
}

template <int A>
int32_t Init(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle)
{
  AdapterCall & call = Record(A, "Init");
  call.options = *options;
  const EngineDouble & engine = EngineDouble::Instance();
  // The banks are recorded before the status check, so a failing Init still shows what it was
  // given.
  call.banks.assign(banks, banks + engine.bankCount);
  if (Status("Init") != 0)
    return Status("Init");
  for (int i = 0; i < engine.bankCount; ++i) {
    // Any bank left without memory makes Init fail with -1.
    if (banks[i].pointer == nullptr)
      return -1;
  }
  Instance * instance = static_cast<Instance *>(banks[0].pointer);
  instance->adapter = A;
  instance->direction = options->direction;
  *handle = instance;
  return 0;
}

int FrameLength(int chosen, int frame)
{
  // A negative chosen length selects the adapter's own frame size; 0 or more overrides it.
  return chosen >= 0 ? chosen : frame;
}

template <int A>
int32_t Encode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream)
{
  AdapterCall & call = Record(A, "Encode");
  call.speech = *speech;
  call.bitstream = *bitstream;
  const BYTE * input = static_cast<const BYTE *>(speech->data);
  call.input.assign(input, input + speech->bytes);
  // The call is recorded first, so a decoder handle refused here with -1 still appears in calls.
  if (static_cast<Instance *>(handle)->direction != 0)
    return -1;
  if (Status("Encode") != 0)
    return Status("Encode");
  const int bytes = FrameLength(EngineDouble::Instance().encodedBytes, adapters[A].codedFrameBytes);
  // The fill byte is 0xC0 plus the Encode count, this call included, so the first Encode writes
  // 0xC1.
  std::memset(bitstream->data, 0xC0 + static_cast<int>(EngineDouble::Instance().CallsOf("Encode").size()), bytes);
  bitstream->bytes = bytes;
  return 0;
}

template <int A>
int32_t Decode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech)
{
  AdapterCall & call = Record(A, "Decode");
  call.speech = *speech;
  call.bitstream = *bitstream;
  const BYTE * input = static_cast<const BYTE *>(bitstream->data);
  call.input.assign(input, input + bitstream->bytes);
  if (static_cast<Instance *>(handle)->direction != 1)
    return -1;
  if (Status("Decode") != 0)
    return Status("Decode");
  const int bytes = FrameLength(EngineDouble::Instance().decodedBytes, adapters[A].pcmFrameBytes);
  // The fill value is the Decode count, this call included. After one failed Decode, the next one
  // fills with 2.
  std::memset(speech->data, static_cast<int>(EngineDouble::Instance().CallsOf("Decode").size()), bytes);
  speech->bytes = bytes;
  return 0;
}

template <int A>
int32_t GetOutputSize(const CodecOptions * options, int32_t, int32_t, int32_t * outputBytes)
{
  Record(A, "GetOutputSize").options = *options;
  // Direction 0 encodes, so the largest output is one coded frame; otherwise it is a PCM frame.
  // For G.729 that is 10 or 160 bytes.
  const int frame = options->direction == 0 ? adapters[A].codedFrameBytes : adapters[A].pcmFrameBytes;
  *outputBytes = FrameLength(EngineDouble::Instance().maxOutputBytes, frame);
  return Status("GetOutputSize");
}


template <int A>
const CodecFunctionTable & Table()
{
  // Each adapter's table is built once and returned by address. Null entries are operations the
  // double does not provide.
  static const CodecFunctionTable table = {
    0, nullptr, GetInfo<A>, GetBankCount<A>, GetBankSizes<A>, Init<A>, nullptr, nullptr,
    Encode<A>, Decode<A>, GetOutputSize<A>, nullptr,
  };
  return table;
}

int32_t SelectCpuSlot()
{
  ++EngineDouble::Instance().selectCalls;
  return 0;
}

// An unknown name gives nullptr, which the wrappers treat as no adapter.
const CodecFunctionTable * FindAdapter(const char * name)
{
  if (std::strcmp(name, adapters[G7231].name) == 0)
    return &Table<G7231>();
  if (std::strcmp(name, adapters[G729].name) == 0)
    return &Table<G729>();
  if (std::strcmp(name, adapters[G726].name) == 0)
    return &Table<G726>();
  return nullptr;
}

} // namespace

EngineDouble::EngineDouble()
  : selectCalls(0)
{
  // selectCalls is zeroed only here, once for the single instance.
  Reset();
}

EngineDouble & EngineDouble::Instance()
{
  static EngineDouble engine;
  return engine;
}

void EngineDouble::Bind()
{
  // The engine record is static, so the pointer handed to TelBindCodecEngine stays valid after
  // Bind returns.
  static const TelCodecEngine engine = { SelectCpuSlot, FindAdapter };
  TelBindCodecEngine(&engine);
}

void EngineDouble::Reset()
{
  calls.clear();
  failures.clear();
  // The defaults are two banks at 64-byte alignment, with every length at -1 meaning the adapter's
  // frame.
  bankCount = 2;
  bankAlignment = 64;
  encodedBytes = -1;
  decodedBytes = -1;
  maxOutputBytes = -1;
}

std::vector<AdapterCall> EngineDouble::CallsOf(const std::string & operation) const
{
  std::vector<AdapterCall> found;
  for (const AdapterCall & call : calls) {
    if (call.operation == operation)
      found.push_back(call);
  }
  return found;
}
