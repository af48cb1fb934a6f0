/*
 * Canonical file paths: text becoming a PFilePath passes through PDirectory::CreateFullPath,
 * another PFilePath is taken as it is, and the parts of a path are cut out by index on "\" and
 * ".". Temporary names join a directory, a prefix and six random characters, retried until one
 * names nothing that exists.
 */
#include "pbase/core/file.h"

#include "pbase/core/random.h"

#include <io.h>

namespace {

const char TemporaryPlaceholder[] = "XXXXXX";
const PINDEX TemporaryPlaceholderLength = sizeof(TemporaryPlaceholder) - 1;
// How many random names are tried before the path is left ending in the placeholder.
const int TemporaryNameAttempts = 100;

// The value of an environment variable; empty when it is not set.
PString EnvironmentValue(const char * name)
{
  // The first call answers the size with the terminator and the second the length without it, so a
  // length not below needed, as when the value grew between calls, gives empty.
  const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0)
    return PString();
  PCharArray buffer;
  char * chars = buffer.GetPointer(static_cast<PINDEX>(needed));
  if (chars == nullptr)
    return PString();
  const DWORD length = GetEnvironmentVariableA(name, chars, needed);
  return length > 0 && length < needed ? PString(chars, static_cast<PINDEX>(length)) : PString();
}

// The directory of temporary files, ending in "\".
PString TemporaryDirectory()
{
  static const char * const variables[] = { "TMPDIR", "TMP", "TEMP" };
  for (const char * variable : variables) {
    PString dir = EnvironmentValue(variable);
    if (!dir.IsEmpty()) {
      if (dir[dir.GetLength() - 1] != '\\')
        dir += '\\';
      return dir;
    }
  }
  return "\\";
}

// Six characters for the end of a temporary name.
PString RandomNameCharacters()
{
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const PINDEX alphabetSize = sizeof(alphabet) - 1;
  PString chars;
  for (PINDEX i = 0; i < TemporaryPlaceholderLength; ++i)
    chars += alphabet[PRandom::Number() % alphabetSize];
  return chars;
}

} // namespace


PFilePath::PFilePath()
{
}

PFilePath::PFilePath(const char * cstr)
  : PCaselessString(PDirectory::CreateFullPath(cstr, false))
{
}

PFilePath::PFilePath(const PString & str)
  : PCaselessString(PDirectory::CreateFullPath(str, false))
{
}

PFilePath::PFilePath(const PFilePath & path)
  : PCaselessString(path)
{
}

PFilePath::PFilePath(const char * prefix, const char * dir)
{
  // Each assignment and each += below makes the text canonical again, so stem is already a full
  // path.
  if (dir != nullptr && *dir != '\0')
    *this = PDirectory(dir);
  else
    *this = TemporaryDirectory();

  *this += prefix != nullptr && *prefix != '\0' ? prefix : "PW";
  *this += TemporaryPlaceholder;

  // Like mktemp, but with no per-process limit on the names it can give.
  const PINDEX placeholder = GetLength() - TemporaryPlaceholderLength;
  const PString stem = Left(placeholder);
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    PString name = stem + RandomNameCharacters();
    // _access with mode 0 fails when nothing has the name; the name is stored through the base so
    // it is not made canonical a second time.
    if (_access(name, 0) != 0) {
      PCaselessString::AssignContents(name);
      return;
    }
  }
}

PFilePath & PFilePath::operator=(const PFilePath & path)
{
  AssignContents(path);
  return *this;
}

PFilePath & PFilePath::operator=(const PString & str)
{
  AssignContents(str);
  return *this;
}

PFilePath & PFilePath::operator=(const char * cstr)
{
  AssignContents(PString(cstr));
  return *this;
}

PFilePath & PFilePath::operator+=(const char * cstr)
{
  AssignContents(PString(*this) + cstr);
  return *this;
}

PObject * PFilePath::Clone() const
{
  return new PFilePath(*this);
}

void PFilePath::AssignContents(const PContainer & cont)
{
  // Another PFilePath is already canonical; a container that is neither a PFilePath nor a PString
  // leaves the path unchanged.
  if (dynamic_cast<const PFilePath *>(&cont) != nullptr) {
    PCaselessString::AssignContents(cont);
    return;
  }
  const PString * str = dynamic_cast<const PString *>(&cont);
  if (str != nullptr)
    PCaselessString::AssignContents(PDirectory::CreateFullPath(*str, false));
}

PINDEX PFilePath::LastSeparatorBeforeEnd() const
{
  // Starting at length minus 2 skips a trailing "\": for "C:\a\b\" the answer is 4, the separator
  // before "b"; an empty path gives -1.
  for (PINDEX i = GetLength() - 2; i >= 0; --i) {
    if ((*this)[i] == '\\')
      return i;
  }
  return -1;
}

PCaselessString PFilePath::GetVolume() const
{
  if ((*this)[1] == ':')
    return Left(2);

  // For "\\srv\share\x" the server ends at 5 and the share at 11, giving "\\srv\share"; without a
  // "\" after the share, the first "\" at 0 wins and the volume is empty.
  if ((*this)[0] == '\\' && (*this)[1] == '\\') {
    const PINDEX afterServer = Find('\\', 2);
    if (afterServer != PMaxIndex) {
      const PINDEX afterShare = Find('\\', afterServer + 1);
      if (afterShare != PMaxIndex)
        return Left(afterShare);
    }
  }

  const PINDEX first = Find('\\');
  return first != PMaxIndex ? Left(first) : PString();
}

PCaselessString PFilePath::GetPath() const
{
  const PINDEX start = GetVolume().GetLength();
  const PINDEX last = LastSeparatorBeforeEnd();
  // For "C:\a\b.txt" start is 2 and last is 4, giving "\a\".
  if (last < start)
    return PString();
  return Mid(start, last - start + 1);
}

PDirectory PFilePath::GetDirectory() const
{
  const PINDEX last = FindLast('\\');
  return PDirectory(last != PMaxIndex ? Left(last + 1) : PString());
}

PCaselessString PFilePath::GetTitle() const
{
  const PINDEX start = LastSeparatorBeforeEnd() + 1;
  const PINDEX dot = FindLast('.');
  // Only a dot after the last separator splits the title: "C:\a\b.tar.gz" gives "b.tar".
  if (dot != PMaxIndex && dot >= start)
    return Mid(start, dot - start);
  return Mid(start);
}

PCaselessString PFilePath::GetType() const
{
  const PINDEX dot = FindLast('.');
  const PINDEX separator = FindLast('\\');
  // In "C:\a.d\b" the dot lies before the last separator, so the type is empty.
  if (dot != PMaxIndex && (separator == PMaxIndex || dot > separator))
    return Mid(dot);
  return PString();
}
