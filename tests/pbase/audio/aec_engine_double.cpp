/*
 * Implements the echo-canceller test double as a function table and an engine structure of plain
 * functions, bound through PAecBindEngine. Each operation logs an EcCall into the AecEngineDouble
 * singleton and answers with the status a test put in failures for that operation name. Init
 * stores the configuration in bank 0 and hands that bank out as the handle, so GetInfo and
 * ProcessFrame read the configuration back from it. SignalMalloc and SignalFree count blocks, so a
 * test can check for leaks and fail a chosen allocation by its number.
 */
#include "pbase/audio/aec_engine_double.h"

#include <cstdint>
#include <cstdlib>

namespace {

AecEngineDouble & Double() { return AecEngineDouble::Instance(); }

// The handle the double gives: the first bank.
int32_t Record(const char * operation, const EcConfig * config, bool withHandle)
{
  // Value-initialised so that config stays zeroed when no configuration is given.
  EcCall call = EcCall();
  call.operation = operation;
  if (config != nullptr)
    call.config = *config;
  call.withHandle = withHandle;
  Double().calls.push_back(call);
  const auto failure = Double().failures.find(operation);
  // An operation without a set failure answers EcNoError; a failure stays in force for every later
  // call of that name.
  return failure != Double().failures.end() ? failure->second : EcNoError;
}

// Static storage keeps the rates pointer handed out by GetInfo valid for the whole run.
const int32_t Rates[] = { 8000, 16000 };

int32_t GetInfoSize(int32_t * size)
{
  *size = sizeof(EcInfo);
  return Record("EcGetInfoSize", nullptr, false);
}

int32_t GetInfo(EcHandle handle, EcInfo * info)
{
  const int32_t status = Record("EcGetInfo", nullptr, handle != nullptr);
  if (status != EcNoError)
    return status;
  info->name = "EchoDouble";
  info->rateCount = 2;
  info->rates = Rates;
  // Without a handle the engine's defaults are reported; with one, the configuration Init stored
  // in bank 0.
  if (handle == nullptr) {
    // Defaults a front end must keep where it sets nothing.
    EcConfig defaults = { 2, 16000, 8, 1, 64, 160, 10, 2, 0, 5, 0, 1, 3, 7, 4, 1, 9 };
    info->config = defaults;
  }
  else
    info->config = *static_cast<const EcConfig *>(handle);
  return EcNoError;
}

int32_t GetBankCount(const EcConfig * config, int32_t * count)
{
  const int32_t status = Record("EcGetBankCount", config, false);
  // On failure the count is left untouched.
  if (status == EcNoError)
    *count = Double().bankCount;
  return status;
}

int32_t GetBankSizes(const EcConfig * config, EcMemoryBank * banks)
{
  const int32_t status = Record("EcGetBankSizes", config, false);
  if (status != EcNoError)
    return status;
  // Pointers are left null for the caller to fill, and Init refuses any bank still null.
  for (int i = 0; i < Double().bankCount; ++i) {
    banks[i].pointer = nullptr;
    banks[i].size = Double().bankSize;
    banks[i].alignment = 32;
  }
  return EcNoError;
}

int32_t Init(const EcConfig * config, EcMemoryBank * banks, EcHandle * handle)
{
  // The status is recorded first but returned last. A failure set for EcInit still checks the
  // banks and writes the handle, while a null or empty bank returns EcNotInitialized before
  // anything is written.
  const int32_t status = Record("EcInit", config, false);
  for (int i = 0; i < Double().bankCount; ++i)
    if (banks[i].pointer == nullptr || banks[i].size <= 0)
      return EcNotInitialized;
  // The handle lives in bank 0 and remembers the configuration.
  *static_cast<EcConfig *>(banks[0].pointer) = *config;
  *handle = banks[0].pointer;
  return status;
}

int32_t Unused(const EcConfig *, EcHandle)
{
  return EcNoOperation;
}

int32_t ProcessFrame(EcHandle handle, const int16_t * nearEnd, const int16_t * farEnd, int16_t * output)
{
  // The handle is bank 0, so the call records the configuration Init stored.
  const int32_t status = Record("EcProcessFrame", static_cast<const EcConfig *>(handle), true);
  EcCall & call = Double().calls.back();
  // Both 80-sample frames are kept even when the call is made to fail.
  call.nearEnd.assign(nearEnd, nearEnd + 80);
  call.farEnd.assign(farEnd, farEnd + 80);
  if (status != EcNoError)
    return status;
  // Each output sample is near minus far, narrowed to 16 bits: 100 and 30 give 70.
  for (int i = 0; i < 80; ++i)
    output[i] = static_cast<int16_t>(nearEnd[i] - farEnd[i]);
  return EcNoError;
}

int32_t SelectCpuSlot()
{
  // Returns 1, 2, 3 and so on for successive calls.
  return ++Double().selectCalls;
}

// Aligned to 32 bytes; the raw block's address sits in the word below.
void * SignalMalloc(int32_t size)
{
  AecEngineDouble & engine = Double();
  // A non-positive size returns before the counter moves, so only real requests are numbered; a
  // number listed in failingAllocations gets null.
  if (size <= 0 || engine.failingAllocations.count(++engine.allocations) != 0)
    return nullptr;
  // 32 spare bytes cover the alignment, and one pointer-sized word holds the raw address.
  char * raw = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 32 + sizeof(void *)));
  if (raw == nullptr)
    return nullptr;
  // Rounds up past the hidden word to a multiple of 32. With raw at 0x1004 and 8-byte pointers,
  // 0x1004 + 8 + 31 = 0x1033 masks to 0x1020, and the raw address goes at 0x1018.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void *) + 31) & ~uintptr_t(31);
  reinterpret_cast<void **>(start)[-1] = raw;
  ++engine.liveBlocks;
  return reinterpret_cast<void *>(start);
}

void SignalFree(void * block)
{
  if (block == nullptr)
    return;
  --Double().liveBlocks;
  // Frees the raw block whose address sits in the word below the aligned one.
  std::free(static_cast<void **>(block)[-1]);
}

// Both Unused slots answer EcNoOperation.
const EcFunctionTable Table = {
  1, GetInfoSize, GetInfo, GetBankCount, GetBankSizes, Init, Unused, Unused, ProcessFrame
};

const PAecEngine Engine = { SelectCpuSlot, SignalMalloc, SignalFree, &Table };

} // namespace

// Four banks of 256 bytes by default, the same values Reset restores.
AecEngineDouble::AecEngineDouble()
  : allocations(0)
  , liveBlocks(0)
  , bankCount(4)
  , bankSize(256)
  , selectCalls(0)
{
}

AecEngineDouble & AecEngineDouble::Instance()
{
  // A function-local static, built on first use.
  static AecEngineDouble engine;
  return engine;
}

void AecEngineDouble::Bind()
{
  // Engine is a namespace-scope constant, so the address passed here stays valid for the whole
  // run.
  PAecBindEngine(&Engine);
}

void AecEngineDouble::Reset()
{
  calls.clear();
  failures.clear();
  failingAllocations.clear();
  allocations = 0;
  bankCount = 4;
  bankSize = 256;
}

std::vector<std::string> AecEngineDouble::Operations() const
{
  std::vector<std::string> operations;
  // Operation names in call order.
  for (const EcCall & call : calls)
    operations.push_back(call.operation);
  return operations;
}

std::vector<EcCall> AecEngineDouble::CallsOf(const std::string & operation) const
{
  std::vector<EcCall> found;
  // Copies of the matching calls, in call order.
  for (const EcCall & call : calls)
    if (call.operation == operation)
      found.push_back(call);
  return found;
}
