/*
 * Wraps a C runtime file descriptor as a channel. Open turns a mode and option bits into open
 * flags and a sharing mode, then opens either the stored path or a fresh temporary name. Read,
 * Write, Close and the length and position calls act on that descriptor and record failures
 * through the channel's error values. Static helpers remove, test and describe files by name, and
 * PTextFile differs only in opening in text mode.
 */
#include "pbase/core/file.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace {

// New names are tried until one is free; a collision on each of these many
// fresh names means something else is wrong.
const int TemporaryFileAttempts = 16;

bool IsValidOrigin(int origin)
{
  return origin == PFile::Start || origin == PFile::Current || origin == PFile::End;
}

// Seconds since 1970 of a file time; times before 1970 count as 1970.
PTime FileTime(__time64_t seconds)
{
  return PTime(seconds < 0 ? 0 : seconds, 0);
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// PFileInfo

PFileInfo::PFileInfo()
  : type(0)
  , size(0)
  , permissions(0)
  , hidden(false)
{
}


/////////////////////////////////////////////////////////////////////////////
// PFile

PFile::PFile()
  : removeOnClose(false)
{
}

PFile::~PFile()
{
  if (IsOpen())
    Close();
}

Comparison PFile::Compare(const PObject & obj) const
{
  const PFile * other = dynamic_cast<const PFile *>(&obj);
  if (other == nullptr)
    return PChannel::Compare(obj);
  return path.Compare(other->path);
}

PString PFile::GetName() const
{
  return path;
}

bool PFile::Read(void * buffer, PINDEX length)
{
  SyncStream();

  lastReadCount = 0;
  // A null buffer is accepted only with length 0; a negative length, or a null buffer with data,
  // is rejected before the handle is checked.
  if (length < 0 || (buffer == nullptr && length > 0))
    return SetErrorValues(ErrBadParameter, EINVAL, ReadGroup);
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, ReadGroup);

  const int result = _read(os_handle, buffer, static_cast<unsigned>(length));
  if (result > 0)
    lastReadCount = result;
  // A read of 0 bytes at end of file raises no OS error, yet it returns false here because
  // lastReadCount stays 0.
  return ConvertOSError(result, ReadGroup) && lastReadCount > 0;
}

bool PFile::Write(const void * buffer, PINDEX length)
{
  SyncStream();

  lastWriteCount = 0;
  if (length < 0 || (buffer == nullptr && length > 0))
    return SetErrorValues(ErrBadParameter, EINVAL, WriteGroup);
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, WriteGroup);

  const int result = _write(os_handle, buffer, static_cast<unsigned>(length));
  if (result > 0)
    lastWriteCount = result;
  // A short write, such as 3 of 10 bytes, returns false although no OS error occurred;
  // lastWriteCount still holds 3.
  return ConvertOSError(result, WriteGroup) && lastWriteCount >= length;
}

bool PFile::Close()
{
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);

  SyncStream();

  const int result = _close(os_handle);
  const bool ok = ConvertOSError(result, GeneralGroup);
  // The handle is cleared even when _close fails, so IsOpen is false afterwards and the destructor
  // does not close it again.
  os_handle = -1;

  // The removal uses the path as it stands at close, and its outcome does not change the value
  // returned.
  if (removeOnClose)
    Remove(path);
  return ok;
}

bool PFile::Open(const PFilePath & newPath, OpenMode mode, int options)
{
  // Closed first because SetFilePath changes the path of a closed file only.
  Close();
  SetFilePath(newPath);
  return Open(mode, options);
}

bool PFile::Open(OpenMode mode, int options)
{
  Close();
  clear();

  int flags;
  int defaultOptions;
  switch (mode) {
    case ReadOnly:
      flags = _O_RDONLY;
      defaultOptions = 0;
      break;
    case WriteOnly:
      flags = _O_WRONLY;
      defaultOptions = OptCreate | OptTruncate;
      break;
    case ReadWrite:
      flags = _O_RDWR;
      defaultOptions = OptCreate;
      break;
    default:
      return SetErrorValues(ErrBadParameter, EINVAL, GeneralGroup);
  }
  // OptDefault picks per-mode options: read-only creates nothing, write-only creates and
  // truncates, and read-write creates but keeps the contents.
  if (options == OptDefault)
    options = defaultOptions;

  flags |= IsTextFile() ? _O_TEXT : _O_BINARY;
  if ((options & OptCreate) != 0)
    flags |= _O_CREAT;
  if ((options & OptExclusive) != 0)
    flags |= _O_EXCL;
  if ((options & OptTruncate) != 0)
    flags |= _O_TRUNC;

  // Taken from each open, so a later open of another path never inherits it.
  removeOnClose = (options & OptRemoveOnClose) != 0;

  // Deny-read wins when both deny bits are set; with neither, the file stays shared.
  int share = _SH_DENYNO;
  if ((options & OptDenyRead) != 0)
    share = _SH_DENYRD;
  else if ((options & OptDenyWrite) != 0)
    share = _SH_DENYWR;

  if (path.IsEmpty())
    return OpenTemporary(flags, share);
  return OpenDescriptor(flags, share);
}

bool PFile::OpenDescriptor(int flags, int share)
{
  os_handle = _sopen(path, flags, share, _S_IREAD | _S_IWRITE);
  // Any negative descriptor is mapped to -1 for ConvertOSError, while os_handle keeps the negative
  // value, so the file stays unopened.
  return ConvertOSError(os_handle < 0 ? -1 : 0, GeneralGroup);
}

bool PFile::OpenTemporary(int flags, int share)
{
  // Created exclusively: a name taken between choosing and opening it is
  // never opened, another name is chosen instead.
  flags |= _O_CREAT | _O_EXCL;
  for (int attempt = 0; attempt < TemporaryFileAttempts; ++attempt) {
    path = PFilePath("PWL", nullptr);
    if (OpenDescriptor(flags, share))
      return true;
    // Only a name collision earns another try; any other failure ends the loop at once.
    if (GetErrorCode(GeneralGroup) != ErrExists)
      break;
  }
  // The path is cleared so that a failed temporary open leaves no name behind for a later Open to
  // reuse.
  path = PFilePath();
  return false;
}

long PFile::GetLength() const
{
  if (!IsOpen())
    return -1;
  // The current position is saved, the end is sought to learn the length, and the position is
  // restored, so the call leaves the file where it was.
  const long position = _lseek(os_handle, 0, SEEK_CUR);
  if (position < 0)
    return -1;
  const long length = _lseek(os_handle, 0, SEEK_END);
  _lseek(os_handle, position, SEEK_SET);
  return length;
}

PInt64 PFile::GetLength64() const
{
  if (!IsOpen())
    return -1;
  const PInt64 position = _lseeki64(os_handle, 0, SEEK_CUR);
  if (position < 0)
    return -1;
  const PInt64 length = _lseeki64(os_handle, 0, SEEK_END);
  _lseeki64(os_handle, position, SEEK_SET);
  return length;
}

bool PFile::SetLength(long length)
{
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);
  if (length < 0)
    return SetErrorValues(ErrBadParameter, EINVAL, GeneralGroup);
  return ConvertOSError(_chsize(os_handle, length), GeneralGroup);
}

bool PFile::SetLength64(PInt64 length)
{
  if (!IsOpen())
    return SetErrorValues(ErrNotOpen, EBADF, GeneralGroup);
  if (length < 0)
    return SetErrorValues(ErrBadParameter, EINVAL, GeneralGroup);
  // _chsize_s returns its error code instead of setting errno; copying the code into errno lets
  // ConvertOSError report it as it would for _chsize.
  const errno_t error = _chsize_s(os_handle, length);
  if (error != 0)
    errno = error;
  return ConvertOSError(error != 0 ? -1 : 0, GeneralGroup);
}

bool PFile::SetPosition(long position, FilePositionOrigin origin)
{
  // The origin is handed to _lseek as it is; any value other than Start, Current or End returns
  // false without seeking.
  return IsOpen() && IsValidOrigin(origin) && _lseek(os_handle, position, origin) != -1;
}

bool PFile::SetPosition64(PInt64 position, FilePositionOrigin origin)
{
  return IsOpen() && IsValidOrigin(origin) && _lseeki64(os_handle, position, origin) != -1;
}

long PFile::GetPosition() const
{
  return IsOpen() ? _lseek(os_handle, 0, SEEK_CUR) : -1;
}

PInt64 PFile::GetPosition64() const
{
  return IsOpen() ? _lseeki64(os_handle, 0, SEEK_CUR) : -1;
}

bool PFile::IsTextFile() const
{
  return false;
}

void PFile::SetFilePath(const PFilePath & newPath)
{
  // Ignored while the file is open, so an open file's path always names its descriptor.
  if (!IsOpen())
    path = newPath;
}

bool PFile::Remove(bool force)
{
  if (IsOpen())
    Close();
  return ConvertOSError(Remove(path, force) ? 0 : -1, GeneralGroup);
}

bool PFile::Remove(const PFilePath & name, bool force)
{
  if (_unlink(name) == 0)
    return true;
  // Only an access-denied failure with force set gets a second try: the file is made writable,
  // which clears a read-only attribute, and unlinked again.
  if (errno != EACCES || !force)
    return false;
  _chmod(name, _S_IWRITE);
  return _unlink(name) == 0;
}

bool PFile::Remove(const PString & name, bool force)
{
  return Remove(PFilePath(name), force);
}

bool PFile::Remove(const char * name, bool force)
{
  return Remove(PFilePath(name), force);
}

bool PFile::Exists(const PFilePath & name)
{
  return _access(name, 0) == 0;
}

bool PFile::GetInfo(const PFilePath & name, PFileInfo & info)
{
  PINDEX length = name.GetLength();
  // Trailing separators are trimmed before _stat64, so "C:\temp\\" is looked up as "C:\temp".
  while (length > 0 && PDirectory::IsSeparator(name[length - 1]))
    --length;
  if (length == 0)
    return false;  // empty, or nothing but separators

  // The full 64-bit size: a 32-bit status fails on files beyond 2 GB.
  struct _stat64 status;
  if (_stat64(name.Left(length), &status) != 0)
    return false;

  info.created = FileTime(status.st_ctime);
  info.modified = FileTime(status.st_mtime);
  info.accessed = FileTime(status.st_atime);
  info.size = status.st_size;

  // When AccessPermissions answers -1, the mode bits give the permissions instead, each bit set
  // being granted to user, group and world alike.
  info.permissions = AccessPermissions(name);
  if (info.permissions == -1) {
    info.permissions = 0;
    if ((status.st_mode & _S_IREAD) != 0)
      info.permissions |= PFileInfo::PermUserRead | PFileInfo::PermGroupRead | PFileInfo::PermWorldRead;
    if ((status.st_mode & _S_IWRITE) != 0)
      info.permissions |= PFileInfo::PermUserWrite | PFileInfo::PermGroupWrite | PFileInfo::PermWorldWrite;
    if ((status.st_mode & _S_IEXEC) != 0)
      info.permissions |= PFileInfo::PermUserExecute | PFileInfo::PermGroupExecute | PFileInfo::PermWorldExecute;
  }

  if ((status.st_mode & _S_IFMT) == _S_IFDIR)
    info.type = PFileInfo::TypeDirectory;
  else if ((status.st_mode & _S_IFMT) == _S_IFREG)
    info.type = PFileInfo::TypeRegular;
  else
    info.type = PFileInfo::TypeOther;

  const DWORD attributes = GetFileAttributesA(name);
  // A failed attribute query counts as not hidden rather than failing the whole call.
  info.hidden = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  return true;
}


/////////////////////////////////////////////////////////////////////////////
// PTextFile

bool PTextFile::IsTextFile() const
{
  return true;
}
