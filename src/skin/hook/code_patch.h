// Writing into code: a scope that makes a range writable and restores its
// protection on every path, a jump writer, and the following of import
// jumps to the function behind them.
#pragma once

#include "pbase/core/platform.h"

#include <cstddef>

class SkinCodeWriteScope
{
  public:
    SkinCodeWriteScope();
    // Ends the scope when it was not ended.
    ~SkinCodeWriteScope();

    SkinCodeWriteScope(const SkinCodeWriteScope &) = delete;
    SkinCodeWriteScope & operator=(const SkinCodeWriteScope &) = delete;

    // Makes the range writable; false when it could not be.
    bool Begin(void * address, size_t size);
    // Leaves the range writable and executable when the scope ends.
    void KeepWritable() { keepWritable = true; }
    // Restores the protection; its result (0 when nothing was changed).
    BOOL End();

  private:
    HANDLE process;
    void * address;
    size_t size;
    DWORD oldProtection;
    bool changed;
    bool keepWritable;
};

// Writes a 5-byte relative jump to the destination at the place and fills
// the rest of the size with INT3; 0 when the size is below 5.
int SkinWriteJump(const void * destination, size_t size, void * place);
// The function an import jump (0xFF 0x25 through a 32-bit pointer) leads
// to, and with followRelative the destination of a relative jump; the
// address itself otherwise.
void * SkinSkipImportJump(void * address, bool followRelative);
