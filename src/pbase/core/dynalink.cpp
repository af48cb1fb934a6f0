/*
 * Loads one library module per PDynaLink, sending a bare name to the system directory, and reports
 * the module's file name and its exported function addresses. WinSNMPLoader deletes the library it
 * was handed, under its own lock, at shut-down.
 */
#include "pbase/core/dynalink.h"

namespace {

const DWORD ModuleNameSize = 260;   // characters, the terminating zero included

bool HasPath(const PString & name)
{
  // Any backslash, slash or drive colon counts as a path, so "x/y.dll" and "c:a.dll" are loaded as
  // given.
  return name.FindOneOf("\\/:") != PMaxIndex;
}

// The library's path in the system directory; empty when the directory
// cannot be had.
PString SystemLibraryPath(const PString & name)
{
  char directory[MAX_PATH];
  const UINT length = GetSystemDirectoryA(directory, sizeof(directory));
  // A zero length means failure; a length at or past the buffer size is the size needed, so the
  // directory did not fit.
  if (length == 0 || length >= sizeof(directory))
    return PString();
  return PString(directory, PINDEX(length)) + "\\" + name;
}

} // namespace


// PDynaLink

PDynaLink::PDynaLink(const PString & name)
  : module(nullptr)
{
  Open(name);
}


PDynaLink::~PDynaLink()
{
  Close();
}


bool PDynaLink::Open(const PString & name)
{
  Close();

  const PString path = HasPath(name) ? name : SystemLibraryPath(name);
  // The name is tested separately because an empty name still gives a non-empty path, the system
  // directory followed by a backslash.
  if (name.IsEmpty() || path.IsEmpty())
    return false;

  module = LoadLibraryA(path);
  return module != nullptr;
}


void PDynaLink::Close()
{
  if (module == nullptr)
    return;
  FreeLibrary(module);
  module = nullptr;
}


PString PDynaLink::GetName(bool full) const
{
  if (module == nullptr)
    return PString();

  char buffer[ModuleNameSize];
  const DWORD length = GetModuleFileNameA(module, buffer, ModuleNameSize);
  // When the name fills the buffer the count equals its size, so the last character is dropped to
  // keep the string inside the buffer.
  PString name(buffer, PINDEX(length < ModuleNameSize ? length : ModuleNameSize - 1));
  if (full)
    return name;

  const PINDEX slash = name.FindLast('\\');
  if (slash != PMaxIndex)
    name = name.Mid(slash + 1);
  const PINDEX extension = name.ToUpper().Find(".DLL");
  if (extension != PMaxIndex)
    name = name.Left(extension);
  return name;
}


bool PDynaLink::GetFunction(const PString & name, FARPROC & function) const
{
  if (module == nullptr)
    return false;
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr)
    return false;
  function = address;
  return true;
}


// WinSNMPLoader

WinSNMPLoader::~WinSNMPLoader()
{
  delete library;
}


void WinSNMPLoader::OnShutdown()
{
  PScopedLock lock(mutex);
  delete library;
  library = nullptr;
}
