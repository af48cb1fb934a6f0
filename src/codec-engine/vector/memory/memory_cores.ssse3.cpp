// Copy code C and move code B, both serving slots 3 to 5.
#include "codec-engine/vector/memory/memory_cores.h"

#include "codec-engine/vector/memory/copy_bytes.h"
#include "codec-engine/vector/memory/move_bytes.h"

using namespace engine::ENGINE_LEVEL;

extern "C" {

void * CopyBytesCore_Ssse3(const void * src, void * dst, int32_t n)
{
  return CopyBytes<CopyCode::C>(src, dst, n);
}

void MoveBytesCore_Ssse3(const void * src, void * dst, int32_t n)
{
  MoveBytes<MoveCode::B>(src, dst, n);
}

} // extern "C"
