// The version resource of one module file, as the crash report lists it:
// file and product version and three texts. Reading it takes the one heap
// block of the crash reporter, freed by Release (or the destructor).
#pragma once

#include "pbase/core/platform.h"

#include <cstddef>

class ModuleVersionInfo
{
  public:
    static constexpr size_t PathSize = 520;
    // The callers' buffers for the texts: 199 bytes, at most 197 kept.
    static constexpr size_t TextBufferSize = 199;

    // Reads everything at once; a file without version information leaves
    // the numbers 0 and the texts empty.
    explicit ModuleVersionInfo(const char * path);
    ~ModuleVersionInfo();

    ModuleVersionInfo(const ModuleVersionInfo &) = delete;
    ModuleVersionInfo & operator=(const ModuleVersionInfo &) = delete;

    // Four numbers each, most significant first.
    void GetFileVersion(WORD version[4]) const;
    void GetProductVersion(WORD version[4]) const;

    // Copy a text into a buffer of TextBufferSize bytes.
    void GetCompanyName(char * text) const;
    void GetProductName(char * text) const;
    void GetFileDescription(char * text) const;

    // Frees the version block.
    void Release();

  private:
    void ReadFixedPart();
    void ReadText(WORD language, WORD codePage, const char * key, char * text);

    char path[PathSize];
    BYTE * block;
    WORD fileVersion[4];
    WORD productVersion[4];
    char companyName[PathSize];
    char productName[PathSize];
    char fileDescription[PathSize];
};
