// Copy code B of slot 2.
#include "codec-engine/vector/memory/memory_cores.h"

#include "codec-engine/vector/memory/copy_bytes.h"

// Copy code B uses unaligned 16-byte loads and asks for the cache size from 512 KiB.
extern "C" void * CopyBytesCore_Sse3(const void * src, void * dst, int32_t n)
{
  return engine::ENGINE_LEVEL::CopyBytes<engine::ENGINE_LEVEL::CopyCode::B>(src, dst, n);
}
