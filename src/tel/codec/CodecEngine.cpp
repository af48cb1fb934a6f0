/*
 * Keeps the binding in one atomic pointer, which binding stores and every lookup loads.
 */
#include "tel/codec/CodecEngine.h"

#include <atomic>

namespace {

std::atomic<const TelCodecEngine *> boundEngine(nullptr);

} // namespace

void TelBindCodecEngine(const TelCodecEngine * engine)
{
  boundEngine.store(engine);
}

const TelCodecEngine * TelBoundCodecEngine()
{
  return boundEngine.load();
}
