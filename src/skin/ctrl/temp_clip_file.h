// A module resource written to a file of its own in the user's temporary
// folder, for libraries that read only files. The file is created new under
// a unique name (never over an existing file, never outside the temporary
// folder) and deleted, with the unique name's own placeholder, when the
// object goes.
#pragma once

#include "pbase/core/platform.h"

class CTempClipFile
{
  public:
    // The resource of the type is written; GetPath is null when it could not be.
    CTempClipFile(HMODULE module, const wchar_t * name, const wchar_t * type, const wchar_t * extension);
    ~CTempClipFile();

    CTempClipFile(const CTempClipFile &) = delete;
    CTempClipFile & operator=(const CTempClipFile &) = delete;

    const wchar_t * GetPath() const { return written ? path : nullptr; }

  private:
    bool Write(HMODULE module, const wchar_t * name, const wchar_t * type);

    wchar_t unique[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 16];
    bool written;
};
