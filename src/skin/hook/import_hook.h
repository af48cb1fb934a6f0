// Import-table patching: while a record lives, every module of the process
// that imports the function from the module calls the replacement instead.
#pragma once

#include "pbase/core/platform.h"

struct SkinImportHook
{
    // Finds the real function and patches every module's import of it.
    SkinImportHook(const char * module, const char * function, void * replacement, int excludeOwn);
    // Puts the real function back into every module and leaves the list.
    ~SkinImportHook();

    SkinImportHook(const SkinImportHook &) = delete;
    SkinImportHook & operator=(const SkinImportHook &) = delete;

    SkinImportHook * next;
    const char * module;
    const char * function;
    void * real;
    void * replacement;
    int excludeOwn;
};

// The newest record; the list is process-wide.
SkinImportHook * SkinFirstImportHook();
// Patches one module's import of the module's function (current → new
// address); true when a slot was written.
bool SkinPatchModuleImport(HMODULE base, const char * module, void * current, void * replacement);
// Every record patches a module loaded after it was made.
void SkinPatchLoadedModule(HMODULE base);
// The real GetProcAddress the records look functions up with.
void SkinSetRealGetProcAddress(decltype(&::GetProcAddress) real);
