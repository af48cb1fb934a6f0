#include "pbase/core/deletedcheck.h"

#ifdef PBASE_CHECK_SAFE_OBJECTS

#include "pbase/core/thread/sync.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

const unsigned char PoisonByte = 0xDD;

// Deleted blocks wait here, oldest first out, until either limit is reached.
const size_t QuarantineEntries = 1 << 18;
const size_t QuarantineBytes = size_t(64) << 20;

// Never destroyed: objects are deleted during static destruction too.
struct Quarantine
{
  PCriticalSection mutex;
  void * blocks[QuarantineEntries] = {};
  size_t sizes[QuarantineEntries] = {};
  size_t first = 0;
  size_t count = 0;
  size_t bytes = 0;
};

Quarantine & GetQuarantine()
{
  static Quarantine * const quarantine = new Quarantine;
  return *quarantine;
}

} // namespace

void PDeletedCheck::Bury(void * memory, size_t size)
{
  if (memory == nullptr)
    return;
  memset(memory, PoisonByte, size);

  Quarantine & quarantine = GetQuarantine();
  PScopedLock lock(quarantine.mutex);
  // The oldest blocks go back to the heap (a plain free: it calls nothing of
  // ours, so it may run under the lock).
  while (quarantine.count > 0 &&
         (quarantine.count == QuarantineEntries || quarantine.bytes + size > QuarantineBytes)) {
    ::operator delete(quarantine.blocks[quarantine.first]);
    quarantine.bytes -= quarantine.sizes[quarantine.first];
    quarantine.first = (quarantine.first + 1) % QuarantineEntries;
    --quarantine.count;
  }
  const size_t slot = (quarantine.first + quarantine.count) % QuarantineEntries;
  quarantine.blocks[slot] = memory;
  quarantine.sizes[slot] = size;
  quarantine.bytes += size;
  ++quarantine.count;
}

void PDeletedCheck::Stop(const char * className, const void * object, const char * operation,
                         const char * problem)
{
  // Straight to the handle: the C library's stream lock may be held by the
  // thread whose object this was.
  char line[256];
  const int length = snprintf(line, sizeof(line), "%s %p: %s %s\n", className, object, operation, problem);
  DWORD written = 0;
  if (length > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line,
              static_cast<DWORD>(length < int(sizeof(line)) ? length : int(sizeof(line)) - 1), &written, nullptr);
  for (;;)
    RaiseException(UseAfterDeleteException, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

#endif // PBASE_CHECK_SAFE_OBJECTS
