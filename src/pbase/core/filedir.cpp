/*
 * Directory paths kept as canonical text ending in "\", each able to walk its entries with one
 * Win32 find handle. Open starts the walk with FindFirstFileA over "*.*", Next continues it with
 * FindNextFileA, and Filtered decides after each step whether the current entry is skipped.
 * Copying, assigning, unsharing and destroying all close the handle, so no two objects share one;
 * copies keep only the mask and the last entry data.
 */
#include "pbase/core/file.h"

#include <cstring>
#include <io.h>

PDirectory::PDirectory(const char * cstr)
  : PDirectory(PString(cstr))
{
}

PDirectory::PDirectory(const PString & str)
  : PCaselessString(CreateFullPath(str, true))
  , scanMask(PFileInfo::TypeAnyMask)
  , hFindFile(INVALID_HANDLE_VALUE)
  , fileinfo()
{
}

// The handle starts invalid so the Close inside CopyContents finds nothing to close.
PDirectory::PDirectory(const PDirectory & dir)
  : PCaselessString(dir)
  , scanMask(PFileInfo::TypeAnyMask)
  , hFindFile(INVALID_HANDLE_VALUE)
  , fileinfo()
{
  CopyContents(dir);
}

PDirectory & PDirectory::operator=(const PDirectory & dir)
{
  AssignContents(dir);
  return *this;
}

PDirectory::~PDirectory()
{
  Close();
  ReleaseReference();
}

PObject * PDirectory::Clone() const
{
  return new PDirectory(*this);
}

bool PDirectory::MakeUnique()
{
  if (PCaselessString::MakeUnique())
    return true;
  Close();
  return false;
}

void PDirectory::DestroyContents()
{
  Close();
  PCaselessString::DestroyContents();
}

void PDirectory::AssignContents(const PContainer & cont)
{
  // Closed first so a handle opened by this object is not left behind when the text is replaced; a
  // source that is not a PDirectory brings only its text.
  Close();
  PCaselessString::AssignContents(cont);
  const PDirectory * dir = dynamic_cast<const PDirectory *>(&cont);
  if (dir != nullptr)
    CopyContents(*dir);
}

void PDirectory::CopyContents(const PDirectory & dir)
{
  if (&dir == this)
    return;
  Close();
  scanMask = dir.scanMask;
  fileinfo = dir.fileinfo;
}

bool PDirectory::Open(int newScanMask)
{
  Close();
  scanMask = newScanMask;

  const PString pattern = *this + "*.*";
  hFindFile = FindFirstFileA(pattern, &fileinfo);
  if (hFindFile == INVALID_HANDLE_VALUE)
    return false;

  // The first entry counts unless Filtered rejects it, and then Next moves on: for ".", ".." and
  // "a.txt", "." is rejected and Next skips ".." to stop at "a.txt".
  return !Filtered() || Next();
}

bool PDirectory::Restart(int newScanMask)
{
  return Open(newScanMask);
}

void PDirectory::Close()
{
  if (hFindFile == INVALID_HANDLE_VALUE)
    return;
  FindClose(hFindFile);
  hFindFile = INVALID_HANDLE_VALUE;
}

PCaselessString PDirectory::GetEntryName() const
{
  return PCaselessString(fileinfo.cFileName);
}

bool PDirectory::IsSubDir() const
{
  return (fileinfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PDirectory::GetInfo(PFileInfo & info) const
{
  return PFile::GetInfo(*this + GetEntryName(), info);
}

bool PDirectory::Next()
{
  if (hFindFile == INVALID_HANDLE_VALUE)
    return false;

  // The handle stays open when the entries run out; Close or the destructor ends it.
  while (FindNextFileA(hFindFile, &fileinfo)) {
    if (!Filtered())
      return true;
  }
  return false;
}

bool PDirectory::Filtered() const
{
  const char * name = fileinfo.cFileName;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
    return true;
  // With the full mask no file facts are needed, so no GetInfo call is made per entry.
  if (scanMask == PFileInfo::TypeAnyMask)
    return false;

  // An entry whose type cannot be told is left out.
  PFileInfo info;
  if (!GetInfo(info))
    return true;
  return (info.type & scanMask) == 0;
}

PString PDirectory::CreateFullPath(const PString & path, bool isDirectory)
{
  // GetFullPathNameA fails on an empty text, whatever the platform version.
  if (path.IsEmpty())
    return PString();

  PString source = path;
  const PINDEX length = source.GetLength();
  // Three leading backslashes lose one, leaving a server path such as "\\server"; a backslash
  // before a drive, as in "\C:\x", is dropped too.
  if (std::strncmp(source, "\\\\\\", 3) == 0)
    source = source.Mid(1);
  else if (length > 3 && source[0] == '\\' && source[2] == ':')
    source = source.Mid(1);

  // MAX_PATH suffices for every supported path; a longer one is given whole
  // rather than cut, and fails where it is used.
  PCharArray buffer;
  DWORD size = MAX_PATH;
  DWORD fullLength = 0;
  // GetFullPathNameA returns the length without the terminator on success, or the size it needs
  // when the buffer is too small, so a result below size means success; a second too-small or
  // failed call leaves fullLength 0 and an empty result.
  for (int attempt = 0; attempt < 2; ++attempt) {
    char * chars = buffer.GetPointer(static_cast<PINDEX>(size));
    if (chars == nullptr)
      return PString();
    fullLength = GetFullPathNameA(source, size, chars, nullptr);
    if (fullLength < size)
      break;
    size = fullLength + 1;
    fullLength = 0;
  }
  if (fullLength == 0)
    return PString();

  PString full(static_cast<const char *>(buffer), static_cast<PINDEX>(fullLength));
  if (isDirectory && full[full.GetLength() - 1] != '\\')
    full += '\\';
  full.Replace("/", "\\", true);
  return full;
}

bool PDirectory::IsSeparator(char c)
{
  return c == '/' || c == ':' || c == '\\';
}

bool PDirectory::Exists(const PString & path)
{
  // Appending "." names the directory itself, so "C:\dir\" is checked as "C:\dir\."; mode 0 asks
  // only whether it exists.
  return _access(path + ".", 0) == 0;
}
