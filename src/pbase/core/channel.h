// Channels: everything that reads or writes bytes. A channel is a thread-safe
// reference-counted object and, at the same time, a standard stream whose
// buffer reads and writes through the channel's own Read and Write. Each group
// of operations keeps its last error as a portable code plus the operating
// system's error number.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/string/pstring.h"
#include "pbase/core/timeinterval.h"

#include <iostream>
#include <vector>

class PChannel;


// The stream buffer of a channel: 1024-byte input and output arrays taken on
// first use, filled and drained through the channel's Read and Write.
class PChannelStreamBuffer : public std::streambuf
{
  public:
    explicit PChannelStreamBuffer(PChannel * channel);
    PChannelStreamBuffer(const PChannelStreamBuffer &) = delete;
    PChannelStreamBuffer & operator=(const PChannelStreamBuffer &) = delete;

    // Resizes the input array, then the output array; true when both succeed.
    // Pending output is written and unread input dropped first.
    bool SetBufferSize(PINDEX size);

  protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

  private:
    // Hands the put area's bytes to the channel, emptying it first.
    bool WritePending();
    // Drops unread input; a file is moved back over the dropped bytes.
    void DiscardInput();
    // Skips count characters of input; the characters left in the get area,
    // or -1 when input ends.
    pos_type SkipInput(off_type count);

    PChannel * channel;  // not owned
    PCharArray input;
    PCharArray output;
};


class PChannel : public PSafeObject, public std::iostream
{
  PCLASSINFO(PChannel, PSafeObject)

  public:
    enum ErrorGroup
    {
      ReadGroup = 0,
      WriteGroup = 1,
      GeneralGroup = 2,  // open, close, seek, resize and the rest
      AnyGroup = 3,      // the most recent error of any group
      NumErrorGroups = 4
    };

    enum ErrorCode
    {
      ErrNone = 0,
      ErrNotFound = 1,
      ErrExists = 2,
      ErrDiskFull = 3,
      ErrAccessDenied = 4,
      ErrDeviceBusy = 5,
      ErrBadParameter = 6,
      ErrNoMemory = 7,
      ErrNotOpen = 8,
      ErrTimeout = 9,
      ErrInterrupted = 10,
      ErrBufferTooSmall = 11,
      ErrMiscellaneous = 12,
      ErrProtocolFailure = 13,
      NumErrors = 14
    };

    // Marks a Win32 or Winsock error number, as opposed to a C run-time errno.
    static constexpr int Win32ErrorMark = 0x40000000;
    // With the mark, the OS number of ErrProtocolFailure.
    static constexpr int ProtocolFailureNumber = 0x1000000;

    // Directions of Shutdown.
    enum ShutdownValue
    {
      ShutdownRead = 0,
      ShutdownWrite = 1,
      ShutdownReadAndWrite = 2
    };

    // The largest interval: the time-out that waits forever.
    static constexpr PInt64 MaxTimeout = 0x7fffffffffffffffLL;

    // One element of a scatter/gather transfer.
    class Slice
    {
      public:
        Slice(void * base = nullptr, PINDEX length = 0) : base(base), length(length) { }
        Slice(const void * base, PINDEX length) : base(const_cast<void *>(base)), length(length) { }

        void * GetBase() const { return base; }
        PINDEX GetLength() const { return length; }

      private:
        void * base;
        PINDEX length;
    };
    typedef std::vector<Slice> VectorOfSlice;

    PChannel();
    PChannel(const PChannel &) = delete;
    PChannel & operator=(const PChannel &) = delete;
    ~PChannel() override;

    // Orders by the OS handles.
    Comparison Compare(const PObject & obj) const override;
    // The OS handle.
    PINDEX HashValue() const override;

    virtual bool IsOpen() const;
    virtual PString GetName() const;
    // The channel that really reads or writes; this one itself here.
    virtual PChannel * GetBaseReadChannel() const;
    virtual PChannel * GetBaseWriteChannel() const;

    // Reads into each slice in turn; the last read count becomes the total.
    // False at the first failing Read.
    virtual bool ReadVector(const VectorOfSlice & slices);
    // Fails without storing an error; derived channels do the reading.
    virtual bool Read(void * buffer, PINDEX length);
    virtual PINDEX GetLastReadCount() const;
    // One byte (0-255), or -1 when none could be read.
    virtual int ReadChar();
    virtual bool ReadAsync(void * buffer, PINDEX length);
    virtual void OnReadComplete(void * buffer, PINDEX count);

    virtual bool WriteVector(const VectorOfSlice & slices);
    // Fails without storing an error; derived channels do the writing.
    virtual bool Write(const void * buffer, PINDEX length);
    virtual PINDEX GetLastWriteCount() const;
    virtual bool WriteAsync(const void * buffer, PINDEX length);
    virtual void OnWriteComplete(const void * buffer, PINDEX count);

    virtual bool Close();
    virtual bool Shutdown(ShutdownValue direction);

    virtual PString GetErrorText(ErrorGroup group = AnyGroup) const;

    // Converts the result of an OS call (see ConvertOSErrorStatic) and stores
    // it in the group; true when there was no error.
    virtual bool ConvertOSError(int result, ErrorGroup group = GeneralGroup);

    // Reads until length bytes arrived or a Read failed; the last read count
    // becomes the total; true only when all arrived.
    bool ReadBlock(void * buffer, PINDEX length);

    // PMaxIndex: everything until a Read fails. Any other length: exactly that
    // many bytes, or an empty text when fewer arrived.
    PString ReadString(PINDEX length);

    // Writes the whole text; the last write count becomes the bytes written.
    bool WriteString(const PString & text);

    // Resizes the stream's input and output arrays.
    bool SetBufferSize(PINDEX size);

    void SetReadTimeout(const PTimeInterval & timeout) { readTimeout = timeout; }
    PTimeInterval GetReadTimeout() const { return readTimeout; }
    void SetWriteTimeout(const PTimeInterval & timeout) { writeTimeout = timeout; }
    PTimeInterval GetWriteTimeout() const { return writeTimeout; }

    int GetHandle() const { return os_handle; }
    ErrorCode GetErrorCode(ErrorGroup group = AnyGroup) const;
    int GetErrorNumber(ErrorGroup group = AnyGroup) const;

    // Stores code and number in the group and in AnyGroup; true for ErrNone.
    bool SetErrorValues(ErrorCode code, int number, ErrorGroup group = GeneralGroup);

    // The text of an error: the C library's message for an errno, the system's
    // own text for a marked Win32/Winsock number.
    static PString GetErrorTextStatic(ErrorCode code, int number);

    // Result >= 0: no error. -2: a Win32/Winsock failure (GetLastError).
    // Other negative: a C run-time failure (errno). True when no error.
    static bool ConvertOSErrorStatic(int result, ErrorCode & code, int & number);

  protected:
    // Writes pending stream output and drops unread stream input, whatever
    // the stream's state; false when the write failed.
    bool SyncStream();

    int os_handle;  // -1 when closed
    ErrorCode lastErrorCode[NumErrorGroups];
    int lastErrorNumber[NumErrorGroups];
    PINDEX lastReadCount;
    PINDEX lastWriteCount;
    PTimeInterval readTimeout;
    PTimeInterval writeTimeout;

  private:
    PChannelStreamBuffer * streamBuffer;  // owned
};


// A channel without a handle of its own: reads go to a read channel, writes
// to a write channel (often the same object), held through safe pointers.
class PIndirectChannel : public PChannel
{
  PCLASSINFO(PIndirectChannel, PChannel)

  public:
    PIndirectChannel();
    ~PIndirectChannel() override;

    // EqualTo when both sub-channel pointers are the same, else GreaterThan.
    Comparison Compare(const PObject & obj) const override;
    bool IsOpen() const override;
    // The sub-channel's name, or "R<read> T<write>" for two of them.
    PString GetName() const override;
    PChannel * GetBaseReadChannel() const override;
    PChannel * GetBaseWriteChannel() const override;
    bool Read(void * buffer, PINDEX length) override;
    bool Write(const void * buffer, PINDEX length) override;
    bool Close() override;
    bool Shutdown(ShutdownValue direction) override;
    PString GetErrorText(ErrorGroup group = AnyGroup) const override;

    // Called at the end of every Open; true here.
    virtual bool OnOpen();

    // One channel for both directions, left its owner's.
    bool Open(PChannel & channel);
    // One channel for both directions; with autoDelete it goes away with the
    // last reference once this channel lets go of it.
    bool Open(PChannel * channel, bool autoDelete = true);
    // Closes the present sub-channels, then takes the new ones.
    bool Open(PChannel * readChannel, PChannel * writeChannel,
              bool autoDeleteRead = true, bool autoDeleteWrite = true);

    // Read without the lock.
    PChannel * GetReadChannel() const { return readChannel; }

  protected:
    PSafePtr<PChannel> readChannel;
    bool readAutoDelete;
    PSafePtr<PChannel> writeChannel;
    bool writeAutoDelete;
    mutable PReadWriteMutex channelPointerMutex;
};
