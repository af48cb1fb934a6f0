// The checking mode of the base library (built with PBASE_CHECK_SAFE_OBJECTS,
// for a test run of its own, never for the product): thread-safe objects and
// read/write locks that were deleted are poisoned, and a lock, unlock or
// reference taken on one stops the program at once, with the caller's frames
// on the stack, instead of touching memory that may belong to another object
// by then. So does the deletion of a lock that a thread holds or waits for.
#pragma once

#ifdef PBASE_CHECK_SAFE_OBJECTS

#include "pbase/core/platform.h"

#include <cstddef>
#include <cstdint>

namespace PDeletedCheck {

// Marks of a live and of a destroyed object.
const uint32_t LiveMark = 0x5AFE0B1Eu;
const uint32_t DeadMark = 0xDEAD0B1Eu;

// Raised, never continued, when a deleted object is used.
const DWORD UseAfterDeleteException = 0xE0DE1E7Eu;

// Fills a deleted object's memory with a pattern and keeps it from the heap
// while later deletions fill a bounded quarantine, so that a late user finds
// the poison rather than a new object.
void Bury(void * memory, size_t size);

// Writes "<class> <address>: <operation> <problem>" to standard error and
// raises UseAfterDeleteException.
[[noreturn]] void Stop(const char * className, const void * object, const char * operation,
                       const char * problem = "on a deleted object");

} // namespace PDeletedCheck

#endif // PBASE_CHECK_SAFE_OBJECTS
