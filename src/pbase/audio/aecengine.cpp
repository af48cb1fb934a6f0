/*
 * Keeps the engine binding in one atomic pointer, so the engine can bind or unbind while
 * cancellers read it from other threads without a lock, and names canceller statuses for traces.
 */
#include "pbase/audio/aecengine.h"

#include <atomic>

namespace {

std::atomic<const PAecEngine *> boundEngine(nullptr);

} // namespace

const char * EcStatusName(int32_t status)
{
  switch (status) {
    case EcNoError: return "NoError";
    case EcStateNotChanged: return "StateNotChanged";
    case EcBadDataPointer: return "BadDataPointer";
    case EcUnsupportedVADType: return "UnsupportedVADType";
    case EcUnsupportedFrameType: return "UnsupportedFrameType";
    case EcUnsupportedBitRate: return "UnsupportedBitRate";
    case EcUnsupportedPCMType: return "UnsupportedPCMType";
    case EcNoOperation: return "NoOperation";
    case EcInvalidHandler: return "InvalidHandler";
    case EcNotInitialized: return "NotInitialized";
    case EcUnsupportedEchoTail: return "UnsupportedEchoTail";
    default: return "UnknownError";
  }
}

void PAecBindEngine(const PAecEngine * engine)
{
  // Stores only the pointer, so the engine's records must outlive the binding.
  boundEngine.store(engine);
}

const PAecEngine * PAecBoundEngine()
{
  return boundEngine.load();
}
