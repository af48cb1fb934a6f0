/*
 * Reads a module file's version resource into one heap block in the constructor and copies the
 * fixed part's file and product versions, and three texts of the first listed translation, into
 * the object's own arrays. The getters copy only from those arrays, so they give the same results
 * after Release has freed the block. A failing step stops the reading and leaves everything not
 * yet read zero or empty.
 */
#include "phone/ModuleVersionInfo.h"

namespace {

void CopyText(const char * text, char * target)
{
  // lstrcpynA counts the terminating zero: 198 leaves at most 197 characters.
  lstrcpynA(target, text, int(ModuleVersionInfo::TextBufferSize) - 1);
}

// Each double word holds two numbers, high word first: 0x00020004 and 0x00010000 give 2, 4, 1, 0.
void SplitVersion(DWORD mostSignificant, DWORD leastSignificant, WORD version[4])
{
  version[0] = HIWORD(mostSignificant);
  version[1] = LOWORD(mostSignificant);
  version[2] = HIWORD(leastSignificant);
  version[3] = LOWORD(leastSignificant);
}

} // namespace

ModuleVersionInfo::ModuleVersionInfo(const char * modulePath)
  : path{}
  , block(nullptr)
  , fileVersion{}
  , productVersion{}
  , companyName{}
  , productName{}
  , fileDescription{}
{
  lstrcpynA(path, modulePath, int(PathSize));
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  // Size 0 means no version resource can be read: no block is taken, and the numbers stay 0 and
  // the texts empty.
  if (size == 0)
    return;
  // One zeroed byte is added beyond the resource; a block whose read fails is kept and later freed
  // by Release.
  block = static_cast<BYTE *>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size + 1));
  if (block == nullptr || !GetFileVersionInfoA(path, 0, size, block))
    return;

  ReadFixedPart();

  struct Translation { WORD language; WORD codePage; };
  void * translations = nullptr;
  UINT length = 0;
  // Only the first language and code-page pair is used; without one, the texts stay empty and the
  // numbers already read are kept.
  if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", &translations, &length) || length < sizeof(Translation))
    return;
  const Translation & first = *static_cast<const Translation *>(translations);
  ReadText(first.language, first.codePage, "CompanyName", companyName);
  ReadText(first.language, first.codePage, "FileDescription", fileDescription);
  ReadText(first.language, first.codePage, "ProductName", productName);
}

ModuleVersionInfo::~ModuleVersionInfo()
{
  Release();
}

void ModuleVersionInfo::ReadFixedPart()
{
  void * fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block, "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
    return;
  const VS_FIXEDFILEINFO & info = *static_cast<const VS_FIXEDFILEINFO *>(fixed);
  SplitVersion(info.dwFileVersionMS, info.dwFileVersionLS, fileVersion);
  SplitVersion(info.dwProductVersionMS, info.dwProductVersionLS, productVersion);
}

void ModuleVersionInfo::ReadText(WORD language, WORD codePage, const char * key, char * text)
{
  char query[PathSize];
  // Language 0x0409 with code page 0x04b0 gives a path ending in 040904b0 followed by the key.
  wsprintfA(query, "\\StringFileInfo\\%04x%04x\\%s", language, codePage, key);
  void * value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block, query, &value, &length) && length > 0)
    lstrcpynA(text, static_cast<const char *>(value), int(PathSize));
}

void ModuleVersionInfo::GetFileVersion(WORD version[4]) const
{
  for (int i = 0; i < 4; ++i)
    version[i] = fileVersion[i];
}

void ModuleVersionInfo::GetProductVersion(WORD version[4]) const
{
  for (int i = 0; i < 4; ++i)
    version[i] = productVersion[i];
}

void ModuleVersionInfo::GetCompanyName(char * text) const
{
  CopyText(companyName, text);
}

void ModuleVersionInfo::GetProductName(char * text) const
{
  CopyText(productName, text);
}

void ModuleVersionInfo::GetFileDescription(char * text) const
{
  CopyText(fileDescription, text);
}

void ModuleVersionInfo::Release()
{
  if (block != nullptr)
    HeapFree(GetProcessHeap(), 0, block);
  // Nulled so that a second call, such as the destructor's after an explicit Release, frees
  // nothing twice.
  block = nullptr;
}
