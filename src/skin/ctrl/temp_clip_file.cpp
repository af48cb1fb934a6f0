/*
 * Writes a module resource to a new file named after a unique temporary name, and removes both
 * files when the object is destroyed. The constructor gets the unique name, builds the path by
 * appending the extension, and then Write copies the resource bytes. The written flag decides what
 * GetPath returns and whether the destructor deletes the written file.
 */
#include "skin/ctrl/temp_clip_file.h"

#include <cwchar>

CTempClipFile::CTempClipFile(HMODULE module, const wchar_t * name, const wchar_t * type, const wchar_t * extension)
  : unique{}, path{}, written(false)
{
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH, folder);
  // Passing 0 makes GetTempFileNameW create an empty file under the unique name. The destructor
  // deletes that file whenever unique is non-empty.
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"SM", 0, unique) == 0) {
    unique[0] = L'\0';
    return;
  }
  // With extension L"wav" the path is the unique name followed by ".wav", which is a different
  // file from the placeholder.
  swprintf(path, sizeof path / sizeof path[0], L"%ls.%ls", unique, extension);
  written = Write(module, name, type);
}

CTempClipFile::~CTempClipFile()
{
  if (written)
    DeleteFileW(path);
  if (unique[0] != L'\0')
    DeleteFileW(unique);
}

bool CTempClipFile::Write(HMODULE module, const wchar_t * name, const wchar_t * type)
{
  HRSRC found = FindResourceW(module, name, type);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void * bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr)
    return false;
  DWORD size = SizeofResource(module, found);
  // CREATE_NEW fails when the path already exists, so an existing file is never overwritten.
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD done = 0;
  bool complete = WriteFile(file, bytes, size, &done, nullptr) && done == size;
  // A failed close counts as failure, and an incomplete file is deleted so that GetPath never
  // names partial data.
  if (!CloseHandle(file))
    complete = false;
  if (!complete)
    DeleteFileW(path);
  return complete;
}
