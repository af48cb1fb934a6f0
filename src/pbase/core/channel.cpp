/*
 * Implements the channel I/O layer: the plain channel's error bookkeeping and block and string
 * helpers, the stream buffer that lets a channel be read and written as an iostream, and the
 * indirect channel that forwards to other channels. The stream buffer fills its get area and
 * empties its put area through the owning channel's virtual Read and Write, so any derived channel
 * is usable as a stream. Errors are kept per group as a code plus a number, and the AnyGroup slot
 * always holds the latest pair. The indirect channel holds its read and write channels in safe
 * pointers under a read/write mutex, and every read, write or reopen first syncs its own stream
 * buffer.
 */
#include "pbase/core/channel.h"

#include "pbase/core/file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The buffer size taken on first use when none was set with SetBufferSize.
const PINDEX DefaultStreamBufferSize = 1024;
// ReadString with PMaxIndex grows its buffer and reads in steps of this many bytes.
const PINDEX ReadStringStep = 1000;

// The number whose text stands for a code when none is stored.
int DefaultNumberForCode(PChannel::ErrorCode code)
{
  // Win32/Winsock numbers carry the mark.
  static const int numbers[PChannel::NumErrors] = {
    0,                                                    // ErrNone
    ENOENT,                                               // ErrNotFound
    EEXIST,                                               // ErrExists
    ENOSPC,                                               // ErrDiskFull
    EACCES,                                               // ErrAccessDenied
    EBUSY,                                                // ErrDeviceBusy
    EINVAL,                                               // ErrBadParameter
    ENOMEM,                                               // ErrNoMemory
    EBADF,                                                // ErrNotOpen
    EAGAIN,                                               // ErrTimeout
    EINTR,                                                // ErrInterrupted
    WSAEMSGSIZE | PChannel::Win32ErrorMark,               // ErrBufferTooSmall
    EIO,                                                  // ErrMiscellaneous
    PChannel::ProtocolFailureNumber | PChannel::Win32ErrorMark  // ErrProtocolFailure
  };
  // A code outside the enumeration falls back to EIO.
  return code >= 0 && code < PChannel::NumErrors ? numbers[code] : EIO;
}

// Texts of the marked numbers: Win32 and Winsock errors, and the protocol failure.
const char * Win32ErrorText(int number)
{
  static const struct {
    int number;
    const char * text;
  } texts[] = {
    { ERROR_FILE_NOT_FOUND, "File not found" },
    { ERROR_PATH_NOT_FOUND, "Path not found" },
    { ERROR_ACCESS_DENIED, "Access denied" },
    { ERROR_NOT_ENOUGH_MEMORY, "Not enough memory" },
    { ERROR_INVALID_FUNCTION, "Invalid function" },
    { WSAEADDRINUSE, "Address in use" },
    { WSAENETDOWN, "Network subsystem failed" },
    { WSAEISCONN, "Socket is already connected" },
    { WSAENETUNREACH, "Network unreachable" },
    { WSAEHOSTUNREACH, "Host unreachable" },
    { WSAECONNREFUSED, "Connection refused" },
    { WSAEINVAL, "Invalid operation" },
    { WSAENOTCONN, "Socket not connected" },
    { WSAECONNABORTED, "Connection aborted" },
    { WSAECONNRESET, "Connection reset" },
    { WSAESHUTDOWN, "Connection shutdown" },
    { WSAENOTSOCK, "Socket closed or invalid" },
    { WSAETIMEDOUT, "Timed out" },
    { WSAEMSGSIZE, "Message larger than buffer" },
    { WSAEWOULDBLOCK, "Would block" },
    { PChannel::ProtocolFailureNumber, "High level protocol failure" }
  };
  // Linear search; a number not in the table gives null, and the caller then prints the number
  // instead.
  for (const auto & entry : texts) {
    if (entry.number == number)
      return entry.text;
  }
  return nullptr;
}

// Numbers with no entry, including every marked Win32 or Winsock number, come out as
// ErrMiscellaneous.
PChannel::ErrorCode CodeForNumber(int number)
{
  switch (number) {
    case 0:      return PChannel::ErrNone;
    case ENOENT: return PChannel::ErrNotFound;
    case EINTR:  return PChannel::ErrInterrupted;
    case EBADF:  return PChannel::ErrNotOpen;
    case EAGAIN: return PChannel::ErrTimeout;
    case ENOMEM: return PChannel::ErrNoMemory;
    case EACCES: return PChannel::ErrAccessDenied;
    case EEXIST: return PChannel::ErrExists;
    case EINVAL: return PChannel::ErrBadParameter;
    case ENOSPC: return PChannel::ErrDiskFull;
    default:     return PChannel::ErrMiscellaneous;
  }
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// PChannelStreamBuffer

PChannelStreamBuffer::PChannelStreamBuffer(PChannel * channel)
  : channel(channel)
{
}

// The buffers are freed of pending data and both areas cleared first; the next overflow or
// underflow rebuilds an area over the resized array.
bool PChannelStreamBuffer::SetBufferSize(PINDEX size)
{
  // The areas point into the arrays, which resizing may move.
  sync();
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  return input.SetSize(size) && output.SetSize(size);
}

bool PChannelStreamBuffer::WritePending()
{
  // Bytes put since the put area was last emptied.
  const PINDEX count = static_cast<PINDEX>(pptr() - pbase());
  if (count <= 0)
    return true;
  // Emptied first: the channel's Write flushes this buffer again.
  setp(pbase(), epptr());
  // Without resetting the area first, the nested sync from the channel's Write would find the same
  // bytes pending and write them again.
  return channel->Write(pbase(), count);
}

PChannelStreamBuffer::int_type PChannelStreamBuffer::overflow(int_type c)
{
  // The put area is built lazily on the first character, and the output array is sized to the
  // default only when nothing was set.
  if (pbase() == nullptr) {
    if (output.GetSize() == 0 && !output.SetSize(DefaultStreamBufferSize))
      return traits_type::eof();
    char * base = output.GetPointer();
    if (base == nullptr)
      return traits_type::eof();
    setp(base, base + output.GetSize());
  }
  else if (!WritePending())
    return traits_type::eof();

  // An end-of-file argument only flushes; the not-eof answer tells the stream the flush worked.
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);

  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

PChannelStreamBuffer::int_type PChannelStreamBuffer::underflow()
{
  // Still unread bytes in the get area are served without touching the channel.
  if (gptr() != nullptr && gptr() < egptr())
    return traits_type::to_int_type(*gptr());

  if (input.GetSize() == 0 && !input.SetSize(DefaultStreamBufferSize))
    return traits_type::eof();
  char * base = input.GetPointer();
  if (base == nullptr)
    return traits_type::eof();
  const PINDEX size = input.GetSize();
  // The get area is empty while the channel reads, so a sync reached from inside Read (the
  // indirect channel's Read calls SyncStream) finds nothing to discard.
  setg(base, base + size, base + size);

  if (!channel->Read(base, size) || channel->GetErrorCode(PChannel::AnyGroup) != PChannel::ErrNone)
    return traits_type::eof();

  // A read that succeeds without bytes counts as the end of input.
  const PINDEX count = channel->GetLastReadCount();
  // Zero bytes, or a count larger than asked for, ends input.
  if (count <= 0 || count > size)
    return traits_type::eof();

  // The bytes go to the end, so the front serves for putting characters back.
  std::memmove(base + size - count, base, count);
  // For example, with a 1024-byte buffer and 100 bytes read, the bytes are moved to offsets 924 to
  // 1023 and reading starts at 924.
  setg(base, base + size - count, base + size);
  return traits_type::to_int_type(*gptr());
}

// Throws away read-ahead that the stream has not consumed. For a file the position is moved back
// by that amount: after 100 bytes read and 30 consumed, it steps back 70, so the file position
// matches what the stream has used.
void PChannelStreamBuffer::DiscardInput()
{
  const PINDEX unread = static_cast<PINDEX>(egptr() - gptr());
  if (unread <= 0)
    return;
  // Leaves the area empty but keeps its start, so the next underflow reads afresh.
  setg(eback(), egptr(), egptr());
  PFile * file = dynamic_cast<PFile *>(channel);
  if (file != nullptr)
    file->SetPosition64(-static_cast<PInt64>(unread), PFile::Current);
}

int PChannelStreamBuffer::sync()
{
  // Input is discarded before output is written, so a file's position is first brought back to the
  // consumed point.
  DiscardInput();
  return WritePending() ? 0 : -1;
}

PChannelStreamBuffer::pos_type PChannelStreamBuffer::seekoff(off_type offset,
                                                             std::ios_base::seekdir direction,
                                                             std::ios_base::openmode)
{
  // The sync brings a file's position in line with the stream before seeking from it.
  if (sync() != 0)
    return pos_type(off_type(-1));

  PFile * file = dynamic_cast<PFile *>(channel);
  // Channels other than files cannot seek, so only skipping forward through their input is
  // possible.
  if (file == nullptr)
    return SkipInput(offset);

  PFile::FilePositionOrigin origin = PFile::Start;
  if (direction == std::ios_base::cur)
    origin = PFile::Current;
  else if (direction == std::ios_base::end)
    origin = PFile::End;
  // The seek directions map onto the file's origins, with beg as Start.
  if (!file->SetPosition64(offset, origin))
    return pos_type(off_type(-1));
  return pos_type(off_type(file->GetPosition64()));
}

PChannelStreamBuffer::pos_type PChannelStreamBuffer::SkipInput(off_type count)
{
  // Skipping backwards cannot be done on a channel read only forwards.
  if (count < 0)
    return pos_type(off_type(-1));
  for (;;) {
    // The get area is refilled from the channel whenever it runs dry, until count bytes have been
    // passed over or input ends.
    if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof()))
      return pos_type(off_type(-1));
    const off_type available = egptr() - gptr();
    const off_type step = count < available ? count : available;
    gbump(static_cast<int>(step));
    count -= step;
    if (count == 0)
      return pos_type(off_type(egptr() - gptr()));
  }
}

PChannelStreamBuffer::pos_type PChannelStreamBuffer::seekpos(pos_type position,
                                                             std::ios_base::openmode mode)
{
  return seekoff(off_type(position), std::ios_base::beg, mode);
}


/////////////////////////////////////////////////////////////////////////////
// PChannel

PChannel::PChannel()
  : std::iostream(nullptr)
  , os_handle(-1)
  , lastErrorCode()
  , lastErrorNumber()
  , lastReadCount(0)
  , lastWriteCount(0)
  , readTimeout(MaxTimeout)
  , writeTimeout(MaxTimeout)
  , streamBuffer(new PChannelStreamBuffer(this))
{
  // With the buffer attached, every stream operation goes through the channel's Read and Write.
  rdbuf(streamBuffer);  // also clears the state set by the null buffer
}

PChannel::~PChannel()
{
  // Pending output is written through the channel while it still exists, before the buffer is
  // detached and deleted.
  SyncStream();
  rdbuf(nullptr);
  delete streamBuffer;
}

// Channels order by operating system handle; any other object is left to the base comparison.
Comparison PChannel::Compare(const PObject & obj) const
{
  const PChannel * other = dynamic_cast<const PChannel *>(&obj);
  if (other == nullptr)
    return PSafeObject::Compare(obj);
  if (os_handle < other->os_handle)
    return LessThan;
  if (os_handle > other->os_handle)
    return GreaterThan;
  return EqualTo;
}

PINDEX PChannel::HashValue() const
{
  return os_handle;
}

bool PChannel::IsOpen() const
{
  // The handle starts at -1, so a channel that was never opened reports closed.
  return os_handle >= 0;
}

PString PChannel::GetName() const
{
  return PString();
}

PChannel * PChannel::GetBaseReadChannel() const
{
  return const_cast<PChannel *>(this);
}

PChannel * PChannel::GetBaseWriteChannel() const
{
  return const_cast<PChannel *>(this);
}

// lastReadCount ends as the sum over all slices read, including a partial one. For slices of 10
// and 20 bytes, where the second read gets 5 bytes and fails, it holds 15.
bool PChannel::ReadVector(const VectorOfSlice & slices)
{
  if (slices.empty())
    return true;

  PINDEX total = 0;
  for (const Slice & slice : slices) {
    const bool ok = Read(slice.GetBase(), slice.GetLength());
    // The slice's own Read has just set lastReadCount to its count, which is read before the
    // running total replaces it.
    total += GetLastReadCount();
    lastReadCount = total;
    if (!ok)
      return false;
  }
  return true;
}

// The base channel reads nothing; derived channels supply the real Read.
bool PChannel::Read(void *, PINDEX)
{
  return false;
}

PINDEX PChannel::GetLastReadCount() const
{
  return lastReadCount;
}

int PChannel::ReadChar()
{
  unsigned char c;
  // -1 on failure and also when the read succeeds without a byte.
  if (Read(&c, 1) && GetLastReadCount() == 1)
    return c;
  return -1;
}

bool PChannel::ReadAsync(void * buffer, PINDEX length)
{
  // Runs synchronously: the completion hook is called before returning, with the count even when
  // the read failed.
  const bool ok = Read(buffer, length);
  OnReadComplete(buffer, GetLastReadCount());
  return ok;
}

void PChannel::OnReadComplete(void *, PINDEX)
{
}

// Same totalling as ReadVector, applied to lastWriteCount.
bool PChannel::WriteVector(const VectorOfSlice & slices)
{
  if (slices.empty())
    return true;

  PINDEX total = 0;
  for (const Slice & slice : slices) {
    const bool ok = Write(slice.GetBase(), slice.GetLength());
    total += GetLastWriteCount();
    lastWriteCount = total;
    if (!ok)
      return false;
  }
  return true;
}

bool PChannel::Write(const void *, PINDEX)
{
  return false;
}

PINDEX PChannel::GetLastWriteCount() const
{
  return lastWriteCount;
}

bool PChannel::WriteAsync(const void * buffer, PINDEX length)
{
  const bool ok = Write(buffer, length);
  OnWriteComplete(buffer, GetLastWriteCount());
  return ok;
}

void PChannel::OnWriteComplete(const void *, PINDEX)
{
}

bool PChannel::Close()
{
  return false;
}

bool PChannel::Shutdown(ShutdownValue)
{
  return false;
}

PString PChannel::GetErrorText(ErrorGroup group) const
{
  return GetErrorTextStatic(GetErrorCode(group), GetErrorNumber(group));
}

// The result is true only when the operating system result was a success.
bool PChannel::ConvertOSError(int result, ErrorGroup group)
{
  ErrorCode code;
  int number;
  ConvertOSErrorStatic(result, code, number);
  return SetErrorValues(code, number, group);
}

// Repeats Read until length bytes are in; lastReadCount ends as the total. For example, asking 100
// with reads of 60 then 40 gives true and 100, while a read failing after 60 gives false and 60.
bool PChannel::ReadBlock(void * buffer, PINDEX length)
{
  char * bytes = static_cast<char *>(buffer);
  PINDEX total = 0;
  // A read that succeeds without bytes ends the loop rather than spin.
  while (total < length && Read(bytes + total, length - total) && GetLastReadCount() > 0)
    total += GetLastReadCount();
  lastReadCount = total;
  return total == length;
}

PString PChannel::ReadString(PINDEX length)
{
  if (length <= 0)
    return PString();

  PCharArray buffer;
  // A fixed length must arrive whole: a short read gives an empty string rather than the partial
  // data.
  if (length != PMaxIndex) {
    char * bytes = buffer.GetPointer(length);
    if (bytes == nullptr || !ReadBlock(bytes, length))
      return PString();
    return PString(bytes, length);
  }

  PINDEX total = 0;
  for (;;) {
    // The pointer is fetched again each pass because growing the array may move it. Reading stops
    // at the first failure or empty read, so reads of 1000, 300, then 0 give 1300 characters.
    char * bytes = buffer.GetPointer(total + ReadStringStep);
    if (bytes == nullptr || !Read(bytes + total, ReadStringStep) || GetLastReadCount() <= 0)
      break;
    total += GetLastReadCount();
  }
  return PString(static_cast<const char *>(buffer), total);
}

bool PChannel::WriteString(const PString & text)
{
  const char * chars = text;
  const PINDEX length = text.GetLength();
  PINDEX total = 0;
  while (total < length) {
    // A write that succeeds without accepting bytes fails rather than spin.
    if (!Write(chars + total, length - total) || GetLastWriteCount() <= 0) {
      // On failure the count includes bytes accepted by earlier writes and any the failing write
      // reported.
      lastWriteCount = total + (GetLastWriteCount() > 0 ? GetLastWriteCount() : 0);
      return false;
    }
    total += GetLastWriteCount();
  }
  lastWriteCount = total;
  return true;
}

bool PChannel::SyncStream()
{
  return streamBuffer->pubsync() == 0;
}

bool PChannel::SetBufferSize(PINDEX size)
{
  return streamBuffer->SetBufferSize(size);
}

PChannel::ErrorCode PChannel::GetErrorCode(ErrorGroup group) const
{
  // An out-of-range group reads as no error.
  return group >= 0 && group < NumErrorGroups ? lastErrorCode[group] : ErrNone;
}

int PChannel::GetErrorNumber(ErrorGroup group) const
{
  return group >= 0 && group < NumErrorGroups ? lastErrorNumber[group] : 0;
}

// The pair is stored under its group and always under AnyGroup too. Returning true only for
// ErrNone lets callers return this directly as their own success.
bool PChannel::SetErrorValues(ErrorCode code, int number, ErrorGroup group)
{
  if (group >= 0 && group < NumErrorGroups) {
    lastErrorCode[group] = code;
    lastErrorNumber[group] = number;
  }
  lastErrorCode[AnyGroup] = code;
  lastErrorNumber[AnyGroup] = number;
  return code == ErrNone;
}

PString PChannel::GetErrorTextStatic(ErrorCode code, int number)
{
  if (number == 0) {
    if (code == ErrNone)
      return PString();
    number = DefaultNumberForCode(code);
  }

  // A number inside the C run time's error range takes strerror's text; a code with no number
  // first gets its default number, so ErrNotFound yields the text for ENOENT.
  if (number > 0 && number < _sys_nerr) {
    const char * message = std::strerror(number);
    if (message != nullptr && *message != '\0')
      return message;
  }

  // Marked numbers have the mark removed before the lookup and before being printed.
  if ((number & Win32ErrorMark) != 0) {
    const unsigned win32Number = static_cast<unsigned>(number & ~Win32ErrorMark);
    const char * text = Win32ErrorText(static_cast<int>(win32Number));
    if (text != nullptr)
      return text;
    return psprintf("WIN32 error %u", win32Number);
  }

  return psprintf("C runtime error %u", static_cast<unsigned>(number));
}

bool PChannel::ConvertOSErrorStatic(int result, ErrorCode & code, int & number)
{
  // Any non-negative result is a success and clears both values.
  if (result >= 0) {
    code = ErrNone;
    number = 0;
    return true;
  }

  // -2 means the error is read from GetLastError; any other negative result reads errno.
  if (result == -2) {
    const DWORD error = GetLastError();
    switch (error) {
      case ERROR_ACCESS_DENIED:
      case WSAEACCES:
        number = EACCES;
        break;
      case ERROR_INVALID_HANDLE:
      case WSAEBADF:
      case WSAENOTSOCK:
        number = EBADF;
        break;
      case ERROR_NOT_ENOUGH_MEMORY:
        number = ENOMEM;
        break;
      case ERROR_INVALID_PARAMETER:
      case WSAEINVAL:
        number = EINVAL;
        break;
      case WSAEINTR:
        number = EINTR;
        break;
      case WSAEWOULDBLOCK:
      case WSAETIMEDOUT:
        // Timeouts and oversize messages keep their marked Windows number but get a specific code,
        // returning here without the C run time mapping.
        number = static_cast<int>(error) | Win32ErrorMark;
        code = ErrTimeout;
        return false;
      case WSAEMSGSIZE:
        number = static_cast<int>(error) | Win32ErrorMark;
        code = ErrBufferTooSmall;
        return false;
      default:
        // Unlisted errors keep their marked Windows number, which CodeForNumber then maps to
        // ErrMiscellaneous.
        number = static_cast<int>(error) | Win32ErrorMark;
    }
  }
  else
    number = errno;

  // For example, ERROR_ACCESS_DENIED becomes EACCES and then ErrAccessDenied.
  code = CodeForNumber(number);
  return code == ErrNone;
}


/////////////////////////////////////////////////////////////////////////////
// PIndirectChannel

PIndirectChannel::PIndirectChannel()
  : readAutoDelete(false)
  , writeAutoDelete(false)
{
}

PIndirectChannel::~PIndirectChannel()
{
  // Closes, and when the auto-delete flags ask for it, marks the held channels before the
  // references are released.
  Close();
}

Comparison PIndirectChannel::Compare(const PObject & obj) const
{
  const PIndirectChannel * other = dynamic_cast<const PIndirectChannel *>(&obj);
  // Equal only when both held channels are the same objects; any other case answers GreaterThan,
  // giving no ordering.
  if (other != nullptr &&
      readChannel.GetObject() == other->readChannel.GetObject() &&
      writeChannel.GetObject() == other->writeChannel.GetObject())
    return EqualTo;
  return GreaterThan;
}

bool PIndirectChannel::IsOpen() const
{
  PReadLock lock(channelPointerMutex);

  // One channel serving both directions is asked once; otherwise the channel is open when either
  // side is.
  if (readChannel != nullptr && readChannel.GetObject() == writeChannel.GetObject())
    return readChannel->IsOpen();

  bool open = false;
  if (readChannel != nullptr)
    open = readChannel->IsOpen();
  if (writeChannel != nullptr)
    open = writeChannel->IsOpen() || open;
  return open;
}

PString PIndirectChannel::GetName() const
{
  PReadLock lock(channelPointerMutex);

  if (readChannel != nullptr && readChannel.GetObject() == writeChannel.GetObject())
    return readChannel->GetName();

  // Names each side separately, giving for example R<a> T<b>, with an empty name inside the
  // brackets for a missing side.
  PString name = "R<";
  if (readChannel != nullptr)
    name += readChannel->GetName();
  name += "> T<";
  if (writeChannel != nullptr)
    name += writeChannel->GetName();
  name += ">";
  return name;
}

PChannel * PIndirectChannel::GetBaseReadChannel() const
{
  PReadLock lock(channelPointerMutex);
  // Follows nested indirect channels down to the channel that really reads.
  return readChannel != nullptr ? readChannel->GetBaseReadChannel() : nullptr;
}

PChannel * PIndirectChannel::GetBaseWriteChannel() const
{
  PReadLock lock(channelPointerMutex);
  return writeChannel != nullptr ? writeChannel->GetBaseWriteChannel() : nullptr;
}

bool PIndirectChannel::Read(void * buffer, PINDEX length)
{
  // The own stream buffer is synced first, so its pending output goes out and its read-ahead is
  // dropped before data is taken from the underlying channel.
  SyncStream();

  PReadLock lock(channelPointerMutex);

  if (readChannel == nullptr) {
    lastReadCount = 0;
    return SetErrorValues(ErrNotOpen, EBADF, ReadGroup);
  }

  // The indirect channel's timeout is passed down on every call, overriding whatever the inner
  // channel had.
  readChannel->SetReadTimeout(readTimeout);
  const bool ok = readChannel->Read(buffer, length);
  // The inner channel's error is copied into this channel's ReadGroup and AnyGroup, and its count
  // into lastReadCount.
  SetErrorValues(readChannel->GetErrorCode(ReadGroup), readChannel->GetErrorNumber(ReadGroup), ReadGroup);
  lastReadCount = readChannel->GetLastReadCount();
  return ok;
}

bool PIndirectChannel::Write(const void * buffer, PINDEX length)
{
  SyncStream();

  PReadLock lock(channelPointerMutex);

  if (writeChannel == nullptr) {
    lastWriteCount = 0;
    return SetErrorValues(ErrNotOpen, EBADF, WriteGroup);
  }

  writeChannel->SetWriteTimeout(writeTimeout);
  const bool ok = writeChannel->Write(buffer, length);
  SetErrorValues(writeChannel->GetErrorCode(WriteGroup), writeChannel->GetErrorNumber(WriteGroup), WriteGroup);
  lastWriteCount = writeChannel->GetLastWriteCount();
  return ok;
}

bool PIndirectChannel::Close()
{
  SyncStream();

  // The result is false when either close failed; a channel used for both directions is closed
  // once.
  bool result = true;
  {
    // Only the read lock while closing: a thread blocked in Read holds it too.
    PReadLock lock(channelPointerMutex);
    if (readChannel != nullptr)
      result = readChannel->Close();
    if (writeChannel != nullptr && writeChannel.GetObject() != readChannel.GetObject())
      result = writeChannel->Close() && result;
  }

  // The references go when these go, after the lock is released.
  PSafePtr<PChannel> oldRead;
  PSafePtr<PChannel> oldWrite;
  {
    // The pointers are cleared under the write lock, and the released channels are marked with
    // SetAutoDelete only when this channel was told to delete them.
    PWriteLock lock(channelPointerMutex);
    oldRead = readChannel;
    oldWrite = writeChannel;
    readChannel = nullptr;
    writeChannel = nullptr;
    if (oldRead != nullptr && readAutoDelete)
      oldRead->SetAutoDelete();
    if (oldWrite != nullptr && oldWrite.GetObject() != oldRead.GetObject() && writeAutoDelete)
      oldWrite->SetAutoDelete();
  }
  return result;
}

bool PIndirectChannel::Shutdown(ShutdownValue direction)
{
  PReadLock lock(channelPointerMutex);

  // A shared channel is shut down once; separate channels give true when either side succeeded.
  if (readChannel != nullptr && readChannel.GetObject() == writeChannel.GetObject())
    return readChannel->Shutdown(direction);

  bool result = readChannel != nullptr && readChannel->Shutdown(direction);
  if (writeChannel != nullptr)
    result = writeChannel->Shutdown(direction) || result;
  return result;
}

PString PIndirectChannel::GetErrorText(ErrorGroup group) const
{
  PReadLock lock(channelPointerMutex);

  // The read channel's text is preferred whatever the group, then the write channel's, then this
  // channel's own.
  if (readChannel != nullptr)
    return readChannel->GetErrorText(group);
  if (writeChannel != nullptr)
    return writeChannel->GetErrorText(group);
  return PChannel::GetErrorText(group);
}

bool PIndirectChannel::OnOpen()
{
  // Called after a successful Open; derived channels may override it to refuse the new channels.
  return true;
}

bool PIndirectChannel::Open(PChannel & channel)
{
  // A channel passed by reference is never marked for auto-delete.
  return Open(&channel, false);
}

bool PIndirectChannel::Open(PChannel * channel, bool autoDelete)
{
  // One channel serves both directions with a single auto-delete choice.
  return Open(channel, channel, autoDelete, autoDelete);
}

bool PIndirectChannel::Open(PChannel * newReadChannel, PChannel * newWriteChannel,
                            bool autoDeleteRead, bool autoDeleteWrite)
{
  SyncStream();

  // References to the new channels are taken before the old ones go, so a
  // channel given again survives the release of its old reference.
  PSafePtr<PChannel> newRead(newReadChannel);
  PSafePtr<PChannel> newWrite(newWriteChannel);
  PSafePtr<PChannel> oldRead;
  PSafePtr<PChannel> oldWrite;
  {
    PWriteLock lock(channelPointerMutex);

    // The old channels are closed first, the write channel only when distinct from the read one.
    if (readChannel != nullptr)
      readChannel->Close();
    if (writeChannel != nullptr && writeChannel.GetObject() != readChannel.GetObject())
      writeChannel->Close();

    // A channel kept in the new pair is not let go of, so it is not marked.
    const auto keptAgain = [&](const PSafePtr<PChannel> & old) {
      return old.GetObject() == newRead.GetObject() || old.GetObject() == newWrite.GetObject();
    };
    if (readChannel != nullptr && readAutoDelete && !keptAgain(readChannel))
      readChannel->SetAutoDelete();
    if (writeChannel != nullptr && writeChannel.GetObject() != readChannel.GetObject() &&
        writeAutoDelete && !keptAgain(writeChannel))
      writeChannel->SetAutoDelete();

    // The old references move into the locals so they are released after the write lock is
    // dropped.
    oldRead = readChannel;
    oldWrite = writeChannel;
    readChannel = newRead;
    readAutoDelete = autoDeleteRead;
    writeChannel = newWrite;
    writeAutoDelete = autoDeleteWrite;
  }

  // Opening with null channels answers false without calling OnOpen.
  return IsOpen() && OnOpen();
}
