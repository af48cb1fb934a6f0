// One open key of the Windows registry, named by a path text.
#pragma once

#include "pbase/core/platform.h"

#include "pbase/core/string/pstring.h"

// A path that starts with "HKEY_LOCAL_MACHINE\", "HKEY_CURRENT_USER\" or
// "HKEY_CLASSES_ROOT\" names its key exactly. Any other path belongs to the
// running product: it is looked up under the current user, then under the
// machine, first with the product's short version in place of
// "CurrentVersion" and then as written; a key that must be created goes under
// the current user (the machine when the process is machine-wide).
//
// A key that failed to open answers false to every operation, except the two
// deletions, which answer true.
class RegistryKey
{
  public:
    enum OpenMode
    {
      ReadOnly = 0,
      ReadWrite = 1,
      Create = 2
    };

    RegistryKey(const PString & path, OpenMode mode);
    ~RegistryKey();

    RegistryKey(const RegistryKey &) = delete;
    RegistryKey & operator=(const RegistryKey &) = delete;

    bool IsOpen() const { return key != nullptr; }

    // The name of the sub-key or value at the index; false past the end.
    bool EnumKey(PINDEX index, PString & name);
    bool EnumValue(PINDEX index, PString & name);

    // The registry refuses to delete a sub-key that has sub-keys of its own.
    bool DeleteKey(const PString & subKey);
    bool DeleteValue(const PString & name);

    // String, expandable string (not expanded), binary and multi-string data
    // come unchanged, always followed by a terminating zero, so the text runs
    // to the first zero and the buffer keeps what follows it; a 32-bit number
    // gives its signed decimal text. Other types give false.
    bool QueryValue(const PString & name, PString & value);

    // A 32-bit number directly, binary data of at most 4 bytes, or a string
    // converted in base 10; with booleanText a string that converts to 0 gives
    // 1 when it starts with 'T' or 'Y' (either case). Other types give false.
    bool QueryValue(const PString & name, DWORD & value, bool booleanText);

    // A string value (with its terminating zero) or a 32-bit number value.
    bool SetValue(const PString & name, const PString & value);
    bool SetValue(const PString & name, DWORD value);

    // True for a path with something after "HKEY_LOCAL_MACHINE\" or
    // "HKEY_CURRENT_USER\".
    static bool IsRegistryPath(const PString & path);

    // Creates the key with an access list giving full access to the
    // administrators, the system account, the creator-owner and the current
    // user. Answers 0 or the operating system's error code.
    static LONG CreateWithSecurity(HKEY root, const PString & subKey, HKEY & newKey);

  private:
    // Opens the key, tracing a denied access; true on success.
    bool Open(HKEY root, const char * rootText, const PString & subKey, REGSAM access);

    // Looks up a rootless path in the product's order; true when found.
    bool OpenProductKey(const PString & subKey, REGSAM access);

    HKEY key;
};
