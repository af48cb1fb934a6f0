/*
 * Checks PChannel's base behaviour and PIndirectChannel's forwarding, using channels over memory.
 * MemoryChannel serves reads from a string in pieces of at most maxChunk bytes and appends writes
 * to a string. Byte thresholds make either side fail, and call counters show how many Read and
 * Write calls the base helpers made (block, string, vector, stream buffer). TrackedChannel counts
 * its deletions through an outside counter, to observe how sub-channels set to auto-delete are
 * released. StuckChannel reports success with zero bytes, and TimeoutRecordingChannel records the
 * read time-out it was given. Error tests cover how errno and Windows codes become an ErrorCode, a
 * number and a text.
 */
#include "pbase/core/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A channel over memory: reads hand out the input in pieces of at most
// maxChunk bytes, writes append to the output. Either side can be made to
// fail once a number of bytes has passed.
class MemoryChannel : public PChannel
{
  PCLASSINFO(MemoryChannel, PChannel)

  public:
    explicit MemoryChannel(const std::string & input = std::string(), const char * name = "mem")
      : input(input), name(name)
    {
      // A non-negative handle makes the channel count as open and gives Compare something to
      // order. Close sets it back to -1.
      os_handle = 1;
    }

    // Fails with EIO once readPos reaches readFailAfter. At the end of the input it returns false
    // but stores ErrNone, which the helpers treat as the end of data rather than an error.
    bool Read(void * buffer, PINDEX length) override
    {
      ++readCalls;
      // Reset first, so a failed read or one at the end of the input reports zero bytes.
      lastReadCount = 0;
      if (readPos >= readFailAfter)
        return SetErrorValues(ErrMiscellaneous, EIO, ReadGroup);
      // Bytes still readable before the failure point. With input "ab" and readFailAfter 1, the
      // first read gets min(2,1) - min(2,0) = 1 byte, and the next read fails.
      const size_t left = std::min(input.size(), readFailAfter) - std::min(input.size(), readPos);
      if (left == 0) {
        SetErrorValues(ErrNone, 0, ReadGroup);
        return false;  // end of input
      }
      // maxChunk lets a test force short reads, so the looping helpers must call Read again.
      const size_t count = std::min<size_t>({ left, static_cast<size_t>(length), maxChunk });
      std::memcpy(buffer, input.data() + readPos, count);
      readPos += count;
      lastReadCount = static_cast<PINDEX>(count);
      return SetErrorValues(ErrNone, 0, ReadGroup);
    }

    bool Write(const void * buffer, PINDEX length) override
    {
      ++writeCalls;
      lastWriteCount = 0;
      // Bytes still accepted before writeFailAfter, never below zero once output has reached it.
      // With a limit of 6 and maxChunk 4, ten bytes go out as 4, then 2 with room 2.
      const size_t room = writeFailAfter - std::min(writeFailAfter, output.size());
      const size_t count = std::min<size_t>({ room, static_cast<size_t>(length), maxChunk });
      output.append(static_cast<const char *>(buffer), count);
      lastWriteCount = static_cast<PINDEX>(count);
      // Only a write cut short by the limit fails. One shortened by maxChunk succeeds, so callers
      // keep going.
      if (count < static_cast<size_t>(length) && count == room)
        return SetErrorValues(ErrDiskFull, ENOSPC, WriteGroup);
      return SetErrorValues(ErrNone, 0, WriteGroup);
    }

    bool Close() override
    {
      ++closeCalls;
      os_handle = -1;
      return true;
    }

    bool Shutdown(ShutdownValue) override
    {
      ++shutdownCalls;
      // Lets a test make one side of a shutdown fail.
      return shutdownResult;
    }

    PString GetName() const override { return name; }

    // Marks the channel open again after a Close, without resetting its input or output.
    void SetOpen() { os_handle = 1; }

    std::string input;
    size_t readPos = 0;
    std::string output;
    PString name;
    // These defaults move everything in one call and never fail, since size_t(-1) is the largest
    // size.
    size_t maxChunk = 1000000;
    size_t readFailAfter = static_cast<size_t>(-1);
    size_t writeFailAfter = static_cast<size_t>(-1);
    int readCalls = 0;
    int writeCalls = 0;
    int closeCalls = 0;
    int shutdownCalls = 0;
    bool shutdownResult = true;
};

// Counts its deletions in a counter that outlives it.
class TrackedChannel : public MemoryChannel
{
  public:
    // Holds the counter by reference, so the counter must outlive the channel. It records
    // deletions done by an indirect channel that owns this one.
    explicit TrackedChannel(std::atomic<int> & deletions) : deletions(deletions) { }
    ~TrackedChannel() override { ++deletions; }

  private:
    std::atomic<int> & deletions;
};

// A channel whose writes succeed without accepting anything.
class StuckChannel : public PChannel
{
  public:
    // Both report success with zero bytes, to check that looping helpers give up instead of
    // spinning.
    bool Write(const void *, PINDEX) override { lastWriteCount = 0; return true; }
    bool Read(void *, PINDEX) override { lastReadCount = 0; return true; }
};

// Remembers the read time-out it was given.
class TimeoutRecordingChannel : public MemoryChannel
{
  public:
    using MemoryChannel::MemoryChannel;
    bool Read(void * buffer, PINDEX length) override
    {
      // Recorded before the data is served, so a test sees what an indirect channel set on its
      // sub-channel.
      seenReadTimeout = GetReadTimeout();
      return MemoryChannel::Read(buffer, length);
    }

    PTimeInterval seenReadTimeout;
};

// Flag the tables OR into Windows codes. An expected number carrying it is a kept Windows code;
// one without it is an errno value.
const int Mark = PChannel::Win32ErrorMark;

} // namespace


TEST(ChannelTest, StartsClosedWithoutErrorsAndWaitsForever)
{
  // A default channel has handle -1, no error in any group, no transfer counts, and MaxTimeout for
  // both time-outs.
  PChannel channel;
  EXPECT_EQ(-1, channel.GetHandle());
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(-1, channel.HashValue());
  EXPECT_EQ(PString(), channel.GetName());
  EXPECT_EQ(&channel, channel.GetBaseReadChannel());
  EXPECT_EQ(&channel, channel.GetBaseWriteChannel());
  // Goes through every integer from ReadGroup to AnyGroup, each cast back to ErrorGroup.
  for (int group = PChannel::ReadGroup; group <= PChannel::AnyGroup; ++group) {
    EXPECT_EQ(PChannel::ErrNone, channel.GetErrorCode(PChannel::ErrorGroup(group)));
    EXPECT_EQ(0, channel.GetErrorNumber(PChannel::ErrorGroup(group)));
  }
  EXPECT_EQ(0, channel.GetLastReadCount());
  EXPECT_EQ(0, channel.GetLastWriteCount());
  EXPECT_EQ(PChannel::MaxTimeout, channel.GetReadTimeout().GetMilliSeconds());
  EXPECT_EQ(PChannel::MaxTimeout, channel.GetWriteTimeout().GetMilliSeconds());
}

TEST(ChannelTest, ClassInformationReachesTheRootThroughSafeObject)
{
  PIndirectChannel channel;
  // Level 0 is the class itself, and each higher level is one base further up.
  EXPECT_STREQ("PIndirectChannel", channel.GetClassName());
  EXPECT_STREQ("PChannel", channel.GetClassName(1));
  EXPECT_STREQ("PSafeObject", channel.GetClassName(2));
  EXPECT_STREQ("PObject", channel.GetClassName(3));
  EXPECT_TRUE(channel.IsDescendantOf("PSafeObject"));
}

TEST(ChannelTest, BaseOperationsFailWithoutStoringAnError)
{
  // The base class has nothing to read or write. Every operation fails and ReadChar gives -1, yet
  // no error code is stored.
  PChannel channel;
  char buffer[4];
  EXPECT_FALSE(channel.Read(buffer, 4));
  EXPECT_FALSE(channel.Write(buffer, 4));
  EXPECT_FALSE(channel.Close());
  EXPECT_FALSE(channel.Shutdown(PChannel::ShutdownReadAndWrite));
  EXPECT_EQ(-1, channel.ReadChar());
  EXPECT_EQ(PChannel::ErrNone, channel.GetErrorCode());
}

TEST(ChannelTest, ComparesByHandle)
{
  // Compare orders by handle. A closed MemoryChannel (-1) equals a default PChannel, and an open
  // one (1) is greater.
  MemoryChannel open;
  MemoryChannel closedMemory;
  PChannel closed;
  closedMemory.Close();  // handle -1
  EXPECT_EQ(EqualTo, closedMemory.Compare(closed));
  EXPECT_EQ(GreaterThan, open.Compare(closed));
  EXPECT_EQ(LessThan, closed.Compare(open));
}

TEST(ChannelTest, SetErrorValuesAlsoFillsAnyGroupOnly)
{
  // SetErrorValues writes the named group and AnyGroup and nothing else. It returns true only for
  // ErrNone, and AnyGroup holds the latest error, here the write's.
  MemoryChannel channel;
  channel.SetErrorValues(PChannel::ErrTimeout, EAGAIN, PChannel::ReadGroup);
  EXPECT_FALSE(channel.SetErrorValues(PChannel::ErrDiskFull, ENOSPC, PChannel::WriteGroup));
  EXPECT_EQ(PChannel::ErrDiskFull, channel.GetErrorCode(PChannel::WriteGroup));
  EXPECT_EQ(PChannel::ErrDiskFull, channel.GetErrorCode(PChannel::AnyGroup));
  EXPECT_EQ(ENOSPC, channel.GetErrorNumber(PChannel::AnyGroup));
  EXPECT_EQ(PChannel::ErrTimeout, channel.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(PChannel::ErrNone, channel.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_TRUE(channel.SetErrorValues(PChannel::ErrNone, 0, PChannel::GeneralGroup));
  EXPECT_EQ(PChannel::ErrNone, channel.GetErrorCode(PChannel::AnyGroup));
}

TEST(ChannelTest, ConvertsCRunTimeResults)
{
  const struct {
    int errnoValue;
    PChannel::ErrorCode code;
  } cases[] = {
    { 0, PChannel::ErrNone },            // an errno of 0 is no error
    { ENOENT, PChannel::ErrNotFound },
    { EINTR, PChannel::ErrInterrupted },
    { EBADF, PChannel::ErrNotOpen },
    { EAGAIN, PChannel::ErrTimeout },
    { ENOMEM, PChannel::ErrNoMemory },
    { EACCES, PChannel::ErrAccessDenied },
    { EEXIST, PChannel::ErrExists },
    { EINVAL, PChannel::ErrBadParameter },
    { ENOSPC, PChannel::ErrDiskFull },
    { EPIPE, PChannel::ErrMiscellaneous },
  };
  // Status -1 makes the conversion read errno. It returns true only when there is no error, and it
  // keeps errno as the number. EPIPE has no code of its own and becomes ErrMiscellaneous.
  for (const auto & c : cases) {
    errno = c.errnoValue;
    // Preset to values no row expects, so a conversion that left them untouched would fail the
    // checks.
    PChannel::ErrorCode code = PChannel::ErrProtocolFailure;
    int number = -7;
    EXPECT_EQ(c.code == PChannel::ErrNone, PChannel::ConvertOSErrorStatic(-1, code, number)) << c.errnoValue;
    EXPECT_EQ(c.code, code) << c.errnoValue;
    EXPECT_EQ(c.errnoValue, number);
  }

  PChannel::ErrorCode code;
  int number;
  // A non-negative status is success whatever errno holds, so the EBADF here is ignored.
  errno = EBADF;
  EXPECT_TRUE(PChannel::ConvertOSErrorStatic(0, code, number));
  EXPECT_EQ(PChannel::ErrNone, code);
  EXPECT_EQ(0, number);
}

TEST(ChannelTest, ConvertsWindowsFailures)
{
  // Status -2 makes the conversion read GetLastError. A code with a C runtime equivalent is stored
  // as that errno value. Any other code keeps the Windows value ORed with Mark; its text is either
  // one of its own or, for the unlisted 12345, WIN32 error followed by the number.
  const struct {
    DWORD lastError;
    PChannel::ErrorCode code;
    int number;
    const char * text;  // null: not checked
  } cases[] = {
    { WSAETIMEDOUT, PChannel::ErrTimeout, WSAETIMEDOUT | Mark, "Timed out" },
    { WSAEWOULDBLOCK, PChannel::ErrTimeout, WSAEWOULDBLOCK | Mark, "Would block" },
    { WSAEMSGSIZE, PChannel::ErrBufferTooSmall, WSAEMSGSIZE | Mark, "Message larger than buffer" },
    { ERROR_FILE_NOT_FOUND, PChannel::ErrMiscellaneous, ERROR_FILE_NOT_FOUND | Mark, "File not found" },
    { WSAECONNRESET, PChannel::ErrMiscellaneous, WSAECONNRESET | Mark, "Connection reset" },
    { 12345, PChannel::ErrMiscellaneous, 12345 | Mark, "WIN32 error 12345" },
    { ERROR_ACCESS_DENIED, PChannel::ErrAccessDenied, EACCES, nullptr },
    { WSAEACCES, PChannel::ErrAccessDenied, EACCES, nullptr },
    { ERROR_INVALID_HANDLE, PChannel::ErrNotOpen, EBADF, nullptr },
    { WSAEBADF, PChannel::ErrNotOpen, EBADF, nullptr },
    { WSAENOTSOCK, PChannel::ErrNotOpen, EBADF, nullptr },
    { ERROR_NOT_ENOUGH_MEMORY, PChannel::ErrNoMemory, ENOMEM, nullptr },
    { ERROR_INVALID_PARAMETER, PChannel::ErrBadParameter, EINVAL, nullptr },
    { WSAEINVAL, PChannel::ErrBadParameter, EINVAL, nullptr },
    { WSAEINTR, PChannel::ErrInterrupted, EINTR, nullptr },
  };
  for (const auto & c : cases) {
    SetLastError(c.lastError);
    PChannel::ErrorCode code;
    int number;
    EXPECT_FALSE(PChannel::ConvertOSErrorStatic(-2, code, number)) << c.lastError;
    EXPECT_EQ(c.code, code) << c.lastError;
    EXPECT_EQ(c.number, number) << c.lastError;
    // Rows with a null text check only the code and the number.
    if (c.text != nullptr) {
      EXPECT_EQ(PString(c.text), PChannel::GetErrorTextStatic(code, number)) << c.lastError;
    }
  }
}

TEST(ChannelTest, ConvertOSErrorStoresInTheGroup)
{
  // ConvertOSError fills the named group and AnyGroup, and GeneralGroup stays clear. A
  // non-negative status returns true, after which the default-group text is empty.
  MemoryChannel channel;
  SetLastError(WSAETIMEDOUT);
  EXPECT_FALSE(channel.ConvertOSError(-2, PChannel::ReadGroup));
  EXPECT_EQ(PChannel::ErrTimeout, channel.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(PChannel::ErrTimeout, channel.GetErrorCode(PChannel::AnyGroup));
  EXPECT_EQ(PChannel::ErrNone, channel.GetErrorCode(PChannel::GeneralGroup));
  EXPECT_EQ(PString("Timed out"), channel.GetErrorText(PChannel::ReadGroup));
  EXPECT_TRUE(channel.ConvertOSError(5, PChannel::ReadGroup));
  EXPECT_EQ(PString(), channel.GetErrorText());
}

TEST(ChannelTest, ErrorTextsWithoutANumberComeFromTheCode)
{
  // With number 0 the text follows the code. Two codes have texts of their own, and the others use
  // strerror of a matching errno (ENOENT, EAGAIN or EIO). A non-zero number takes precedence over
  // the code.
  EXPECT_EQ(PString(), PChannel::GetErrorTextStatic(PChannel::ErrNone, 0));
  EXPECT_EQ(PString("High level protocol failure"),
            PChannel::GetErrorTextStatic(PChannel::ErrProtocolFailure, 0));
  EXPECT_EQ(PString("Message larger than buffer"),
            PChannel::GetErrorTextStatic(PChannel::ErrBufferTooSmall, 0));
  EXPECT_EQ(PString(std::strerror(ENOENT)), PChannel::GetErrorTextStatic(PChannel::ErrNotFound, 0));
  EXPECT_EQ(PString(std::strerror(EAGAIN)), PChannel::GetErrorTextStatic(PChannel::ErrTimeout, 0));
  EXPECT_EQ(PString(std::strerror(EIO)), PChannel::GetErrorTextStatic(PChannel::ErrMiscellaneous, 0));
  // A stored number wins over the code.
  EXPECT_EQ(PString(std::strerror(EACCES)), PChannel::GetErrorTextStatic(PChannel::ErrNotFound, EACCES));
  // A number strerror does not cover gives C runtime error followed by the number.
  EXPECT_EQ(PString("C runtime error 5000"), PChannel::GetErrorTextStatic(PChannel::ErrMiscellaneous, 5000));
  EXPECT_EQ(PString("High level protocol failure"),
            PChannel::GetErrorTextStatic(PChannel::ErrMiscellaneous, 0x41000000));
}

TEST(ChannelTest, ReadCharGivesBytesThenMinusOneAtTheEnd)
{
  // ReadChar returns the byte as unsigned, so 0xff is 255 and cannot be mistaken for the -1 that
  // marks the end.
  MemoryChannel channel(std::string("\xff" "a", 2));
  EXPECT_EQ(255, channel.ReadChar());
  EXPECT_EQ('a', channel.ReadChar());
  EXPECT_EQ(-1, channel.ReadChar());
}

TEST(ChannelTest, ReadBlockKeepsWhatArrivedBeforeAFailure)
{
  MemoryChannel channel("abc");
  // With one-byte reads ReadBlock loops. The input ends after 3 of the 5 bytes, so it returns
  // false, but lastReadCount keeps 3 and the buffer holds those bytes.
  channel.maxChunk = 1;
  char buffer[5];
  EXPECT_FALSE(channel.ReadBlock(buffer, 5));
  EXPECT_EQ(3, channel.GetLastReadCount());
  EXPECT_EQ(0, std::memcmp(buffer, "abc", 3));

  MemoryChannel again("abc");
  // ReadString with a length the input cannot fill returns an empty string and drops the bytes it
  // did get.
  EXPECT_EQ(PString(), again.ReadString(5));

  MemoryChannel whole("abcdef");
  // Reads of 2, 2 and 1 bytes fill the block exactly, so it succeeds.
  whole.maxChunk = 2;
  EXPECT_TRUE(whole.ReadBlock(buffer, 5));
  EXPECT_EQ(5, whole.GetLastReadCount());
  EXPECT_EQ(0, std::memcmp(buffer, "abcde", 5));
}

TEST(ChannelTest, ReadStringBoundedOrToTheEnd)
{
  MemoryChannel channel("hello world");
  // ReadString(5) joins reads of 3 and 2 bytes; with PMaxIndex it reads until the input ends.
  channel.maxChunk = 3;
  EXPECT_EQ(PString("hello"), channel.ReadString(5));
  EXPECT_EQ(PString(" world"), channel.ReadString(PMaxIndex));

  std::string big(2500, 'x');
  // A marker at a known position, so a lost or misplaced piece of the 2500 bytes would show.
  big[1999] = 'y';
  MemoryChannel large(big);
  const PString all = large.ReadString(PMaxIndex);
  EXPECT_EQ(2500, all.GetLength());
  EXPECT_EQ('y', all[1999]);

  MemoryChannel none("abc");
  // A zero or negative length gives an empty string.
  EXPECT_EQ(PString(), none.ReadString(0));
  EXPECT_EQ(PString(), none.ReadString(-4));
}

TEST(ChannelTest, WriteStringRepeatsUntilEverythingIsWritten)
{
  MemoryChannel channel;
  // Ten bytes in pieces of 4, 4 and 2 make three Write calls, and lastWriteCount is their total.
  // An empty string makes no call at all.
  channel.maxChunk = 4;
  EXPECT_TRUE(channel.WriteString("0123456789"));
  EXPECT_EQ("0123456789", channel.output);
  EXPECT_EQ(10, channel.GetLastWriteCount());
  EXPECT_EQ(3, channel.writeCalls);

  EXPECT_TRUE(channel.WriteString(PString()));
  EXPECT_EQ(3, channel.writeCalls);
}

TEST(ChannelTest, WriteStringCountsThePartOfTheFailingWrite)
{
  MemoryChannel channel;
  channel.maxChunk = 4;
  // Writes of 4 and then 2 reach the limit of 6. The failure still counts the 6 bytes in
  // lastWriteCount and leaves its code in WriteGroup.
  channel.writeFailAfter = 6;
  EXPECT_FALSE(channel.WriteString("0123456789"));
  EXPECT_EQ(6, channel.GetLastWriteCount());
  EXPECT_EQ(PChannel::ErrDiskFull, channel.GetErrorCode(PChannel::WriteGroup));
}

TEST(ChannelTest, TransfersThatSucceedWithoutBytesDoNotSpin)
{
  // Every helper here treats success with zero bytes as failure or the end, so none of them loops
  // forever.
  StuckChannel channel;
  char buffer[4];
  EXPECT_FALSE(channel.WriteString("abc"));
  EXPECT_EQ(0, channel.GetLastWriteCount());
  EXPECT_FALSE(channel.ReadBlock(buffer, 4));
  EXPECT_EQ(0, channel.GetLastReadCount());
  EXPECT_EQ(PString(), channel.ReadString(PMaxIndex));
  EXPECT_EQ(EOF, channel.get());
}

TEST(ChannelTest, VectorsAddUpTheirSlices)
{
  MemoryChannel channel("abcdefgh");
  // One Read per slice: the first slice gets 2 of its 3 bytes and the second 2 of its 4, so the
  // counts add up to 4.
  channel.maxChunk = 2;  // short reads do not stop the vector
  char first[3];
  char second[4];
  PChannel::VectorOfSlice slices = { PChannel::Slice(first, 3), PChannel::Slice(second, 4) };
  EXPECT_TRUE(channel.ReadVector(slices));
  EXPECT_EQ(4, channel.GetLastReadCount());
  EXPECT_EQ(0, std::memcmp(first, "ab", 2));
  EXPECT_EQ(0, std::memcmp(second, "cd", 2));

  // An empty vector succeeds and leaves the last count as it was.
  EXPECT_TRUE(channel.ReadVector(PChannel::VectorOfSlice()));
  EXPECT_EQ(4, channel.GetLastReadCount());

  MemoryChannel writer;
  // With a limit of 5, the first slice goes out whole and the second stops after 2 bytes with
  // ErrDiskFull. The third slice is never passed to Write.
  writer.writeFailAfter = 5;
  PChannel::VectorOfSlice out = { PChannel::Slice("abc", 3), PChannel::Slice("defg", 4),
                                  PChannel::Slice("hij", 3) };
  EXPECT_FALSE(writer.WriteVector(out));
  EXPECT_EQ(5, writer.GetLastWriteCount());
  EXPECT_EQ("abcde", writer.output);
  EXPECT_EQ(2, writer.writeCalls);  // later slices untouched
}

TEST(ChannelTest, AsyncTransfersReportCompletion)
{
  class Completing : public MemoryChannel
  {
    public:
      using MemoryChannel::MemoryChannel;
      void OnReadComplete(void *, PINDEX count) override { readCompleted = count; }
      void OnWriteComplete(const void *, PINDEX count) override { writeCompleted = count; }
      // The hooks start at -1, so a call that reports 0 bytes can be told from no call. The checks
      // right after each transfer show that completion is reported before ReadAsync and WriteAsync
      // return.
      PINDEX readCompleted = -1;
      PINDEX writeCompleted = -1;
  };
  Completing channel("xyz");
  char buffer[8];
  EXPECT_TRUE(channel.ReadAsync(buffer, 8));
  EXPECT_EQ(3, channel.readCompleted);
  EXPECT_TRUE(channel.WriteAsync("ab", 2));
  EXPECT_EQ(2, channel.writeCompleted);
}

TEST(ChannelTest, StreamOutputGoesThroughWrite)
{
  MemoryChannel channel;
  // Inserted text goes into the stream buffer; flush and endl hand it to Write.
  channel << "value " << 42 << std::flush;
  EXPECT_EQ("value 42", channel.output);
  EXPECT_TRUE(channel.good());

  channel << "abc";
  EXPECT_EQ("value 42", channel.output);  // buffered until flushed
  channel << std::endl;
  EXPECT_EQ("value 42abc\n", channel.output);
}

TEST(ChannelTest, StreamOutputIsBufferedIn1024Bytes)
{
  MemoryChannel channel;
  const std::string text(3000, 'q');
  channel << text;
  // With 1024-byte buffering, 3000 bytes overflow the buffer twice. That sends two writes of 1024
  // bytes, and the other 952 wait for flush.
  EXPECT_EQ(2, channel.writeCalls);
  EXPECT_EQ(2048u, channel.output.size());
  channel.flush();
  EXPECT_EQ(text, channel.output);
}

TEST(ChannelTest, FailingWriteFailsTheStream)
{
  MemoryChannel channel;
  // The first Write accepts nothing and fails, so the flush sets badbit.
  channel.writeFailAfter = 0;
  channel << "lost" << std::flush;
  EXPECT_TRUE(channel.bad());
}

TEST(ChannelTest, StreamInputReadsThroughRead)
{
  MemoryChannel channel("first line\nsecond 17\n");
  // Extraction refills through Read in 5-byte pieces. Once the final newline is taken, the next
  // get finds the end, returns EOF and sets eofbit.
  channel.maxChunk = 5;
  std::string line;
  std::getline(channel, line);
  EXPECT_EQ("first line", line);
  std::string word;
  int number = 0;
  channel >> word >> number;
  EXPECT_EQ("second", word);
  EXPECT_EQ(17, number);
  channel.get();
  EXPECT_EQ(EOF, channel.get());
  EXPECT_TRUE(channel.eof());
}

TEST(ChannelTest, PutBackUsesTheFrontOfTheInputArray)
{
  MemoryChannel channel("abc");
  EXPECT_EQ('a', channel.get());
  EXPECT_EQ('b', channel.get());
  // Two ungets after two gets step back over bytes still held in the input buffer.
  channel.unget();
  channel.unget();
  EXPECT_EQ('a', channel.get());
}

TEST(ChannelTest, SeekOnAPlainChannelSkipsInput)
{
  MemoryChannel channel("abcdefgh");
  // seekg on this channel reads input and throws it away, so skipping 4 bytes in pieces of 3 needs
  // a second Read. Seeking past the end sets failbit.
  channel.maxChunk = 3;  // the skip crosses a refill
  channel.seekg(4);
  EXPECT_FALSE(channel.fail());
  EXPECT_EQ('e', channel.get());

  MemoryChannel shortInput("abc");
  shortInput.seekg(10);
  EXPECT_TRUE(shortInput.fail());
}

TEST(ChannelTest, SmallerBuffersWriteInSmallerPieces)
{
  MemoryChannel channel;
  // A 4-byte buffer sends ten bytes as 4, 4 and 2.
  EXPECT_TRUE(channel.SetBufferSize(4));
  channel << "0123456789" << std::flush;
  EXPECT_EQ("0123456789", channel.output);
  EXPECT_EQ(3, channel.writeCalls);

  // Resizing after use keeps pending output and the stream usable.
  channel << "ab";
  // Resizing first writes out the pending ab.
  EXPECT_TRUE(channel.SetBufferSize(16));
  EXPECT_EQ("0123456789ab", channel.output);
  channel << "cd" << std::flush;
  EXPECT_EQ("0123456789abcd", channel.output);
}


/////////////////////////////////////////////////////////////////////////////
// PIndirectChannel

TEST(IndirectChannelTest, WithoutSubChannelReadsAndWritesAreNotOpen)
{
  // With no sub-channel, Read and Write fail as not open with EBADF, and the name shows empty R
  // and T parts. Close still succeeds.
  PIndirectChannel channel;
  char buffer[4];
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(channel.Read(buffer, 4));
  EXPECT_EQ(PChannel::ErrNotOpen, channel.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(EBADF, channel.GetErrorNumber(PChannel::ReadGroup));
  EXPECT_FALSE(channel.Write(buffer, 4));
  EXPECT_EQ(PChannel::ErrNotOpen, channel.GetErrorCode(PChannel::WriteGroup));
  EXPECT_EQ(nullptr, channel.GetBaseReadChannel());
  EXPECT_FALSE(channel.Shutdown(PChannel::ShutdownRead));
  EXPECT_EQ(PString("R<> T<>"), channel.GetName());
  EXPECT_TRUE(channel.Close());
}

TEST(IndirectChannelTest, OneChannelForBothDirections)
{
  MemoryChannel sub("data");
  PIndirectChannel channel;
  // One sub-channel serves both directions, and the name is its own.
  EXPECT_TRUE(channel.Open(sub));
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_EQ(PString("mem"), channel.GetName());
  EXPECT_EQ(&sub, channel.GetReadChannel());
  EXPECT_EQ(&sub, channel.GetBaseReadChannel());
  EXPECT_EQ(&sub, channel.GetBaseWriteChannel());

  char buffer[8];
  EXPECT_TRUE(channel.Read(buffer, 8));
  EXPECT_EQ(4, channel.GetLastReadCount());
  // The second read hits the end of the sub-channel's input, and the indirect channel reports
  // false and 0 just as it does.
  EXPECT_FALSE(channel.Read(buffer, 8));
  EXPECT_EQ(0, channel.GetLastReadCount());

  channel << "out" << std::flush;
  EXPECT_EQ("out", sub.output);
  EXPECT_EQ(3, channel.GetLastWriteCount());

  // Close closes the sub-channel once, drops the pointer and releases the reference the indirect
  // channel held.
  EXPECT_TRUE(channel.Close());
  EXPECT_EQ(1, sub.closeCalls);
  EXPECT_EQ(nullptr, channel.GetReadChannel());
  EXPECT_EQ(0u, sub.GetReferenceCount());
}

TEST(IndirectChannelTest, TwoChannelsAreNamedAndUsedSeparately)
{
  MemoryChannel reader("in", "a");
  MemoryChannel writer("", "b");
  PIndirectChannel channel;
  // Separate read and write sub-channels, with a name that shows both.
  EXPECT_TRUE(channel.Open(&reader, &writer, false, false));
  EXPECT_EQ(PString("R<a> T<b>"), channel.GetName());
  EXPECT_EQ(PString("in"), channel.ReadString(2));
  EXPECT_TRUE(channel.WriteString("xy"));
  EXPECT_EQ("xy", writer.output);
  EXPECT_EQ("", reader.output);

  // Either open sub-channel keeps the whole open.
  reader.Close();
  EXPECT_TRUE(channel.IsOpen());
  writer.Close();
  EXPECT_FALSE(channel.IsOpen());

  // Shutdown asks both; one success is enough.
  reader.shutdownResult = false;
  EXPECT_TRUE(channel.Shutdown(PChannel::ShutdownReadAndWrite));
  EXPECT_EQ(1, reader.shutdownCalls);
  EXPECT_EQ(1, writer.shutdownCalls);
}

TEST(IndirectChannelTest, CopiesTheSubChannelsErrorsAndGivesItTheTimeout)
{
  TimeoutRecordingChannel sub("ab");
  sub.readFailAfter = 1;
  PIndirectChannel channel;
  channel.Open(sub);
  // The read time-out is handed to the sub-channel before it reads. With readFailAfter 1 the
  // second read fails, and its error is copied up to the indirect channel.
  channel.SetReadTimeout(PTimeInterval(250));
  char buffer[4];
  EXPECT_TRUE(channel.Read(buffer, 4));
  EXPECT_EQ(250, sub.seenReadTimeout.GetMilliSeconds());
  EXPECT_FALSE(channel.Read(buffer, 4));
  EXPECT_EQ(PChannel::ErrMiscellaneous, channel.GetErrorCode(PChannel::ReadGroup));
  EXPECT_EQ(EIO, channel.GetErrorNumber(PChannel::AnyGroup));
  EXPECT_EQ(PString(std::strerror(EIO)), channel.GetErrorText(PChannel::ReadGroup));
}

TEST(IndirectChannelTest, ReopeningClosesThePreviousChannelsEvenWhenTheSame)
{
  MemoryChannel sub;
  PIndirectChannel channel;
  EXPECT_TRUE(channel.Open(sub));
  // Reopening on the same channel closes it first. The MemoryChannel then has handle -1, so Open
  // reports false even though the pointer stays.
  EXPECT_FALSE(channel.Open(sub));  // the close left it closed
  EXPECT_EQ(1, sub.closeCalls);
  EXPECT_EQ(&sub, channel.GetReadChannel());
}

TEST(IndirectChannelTest, AutoDeleteDeletesTheSubChannelWithTheLastReference)
{
  std::atomic<int> deletions(0);
  PIndirectChannel channel;
  // Close deletes a sub-channel set to auto-delete when the indirect channel holds the last
  // reference.
  channel.Open(new TrackedChannel(deletions), true);
  EXPECT_EQ(0, deletions.load());
  channel.Close();
  EXPECT_EQ(1, deletions.load());

  // Somebody else's reference keeps it until that goes too.
  TrackedChannel * shared = new TrackedChannel(deletions);
  {
    // The outside PSafePtr reference delays the deletion until this block ends.
    PSafePtr<PChannel> other(shared);
    channel.Open(shared, true);
    channel.Close();
    EXPECT_EQ(1, deletions.load());
  }
  EXPECT_EQ(2, deletions.load());
}

TEST(IndirectChannelTest, WithoutAutoDeleteTheSubChannelSurvives)
{
  std::atomic<int> deletions(0);
  {
    TrackedChannel sub(deletions);
    {
      PIndirectChannel channel;
      // Without auto-delete, destroying the indirect channel leaves the sub-channel alive and
      // unflagged, and it dies at the end of its own scope.
      channel.Open(&sub, false);
    }
    EXPECT_EQ(0, deletions.load());
    EXPECT_FALSE(sub.IsAutoDelete());
  }
  EXPECT_EQ(1, deletions.load());
}

TEST(IndirectChannelTest, ReopeningOnTheSameAutoDeleteChannelKeepsIt)
{
  std::atomic<int> deletions(0);
  TrackedChannel * sub = new TrackedChannel(deletions);
  PIndirectChannel channel;
  channel.Open(sub, true);
  // Opening the same auto-delete channel again closes it but does not delete it. SetOpen reopens
  // it so IsOpen can be checked, and Close then deletes it exactly once.
  channel.Open(sub, true);
  EXPECT_EQ(0, deletions.load());
  sub->SetOpen();
  EXPECT_TRUE(channel.IsOpen());
  channel.Close();
  EXPECT_EQ(1, deletions.load());
}

TEST(IndirectChannelTest, ReplacingAnAutoDeleteChannelDeletesIt)
{
  std::atomic<int> deletions(0);
  MemoryChannel next;
  PIndirectChannel channel;
  channel.Open(new TrackedChannel(deletions), true);
  // Replacing a sub-channel set to auto-delete deletes it. The one passed by reference is not
  // flagged for auto-delete.
  channel.Open(next);
  EXPECT_EQ(1, deletions.load());
  EXPECT_FALSE(next.IsAutoDelete());
}

TEST(IndirectChannelTest, DestructorClosesAndLetsGo)
{
  std::atomic<int> deletions(0);
  {
    PIndirectChannel channel;
    // Leaving the scope runs the destructor, which closes the auto-delete sub-channel and deletes
    // it.
    channel.Open(new TrackedChannel(deletions), true);
  }
  EXPECT_EQ(1, deletions.load());
}

TEST(IndirectChannelTest, ComparesTheSubChannelPointers)
{
  MemoryChannel a;
  MemoryChannel b;
  PIndirectChannel first;
  PIndirectChannel second;
  // Comparison looks at the sub-channel pointers, so the same sub-channel in both gives equal. A
  // different write channel makes first compare greater, and so does comparing against the plain
  // sub-channel.
  first.Open(a);
  second.Open(a);
  EXPECT_EQ(EqualTo, first.Compare(second));
  second.Open(&a, &b, false, false);
  EXPECT_EQ(GreaterThan, first.Compare(second));
  EXPECT_EQ(GreaterThan, first.Compare(a));
}

TEST(IndirectChannelTest, ErrorTextComesFromTheReadChannelFirst)
{
  MemoryChannel reader;
  MemoryChannel writer;
  reader.SetErrorValues(PChannel::ErrTimeout, WSAETIMEDOUT | Mark, PChannel::ReadGroup);
  writer.SetErrorValues(PChannel::ErrDiskFull, ENOSPC, PChannel::WriteGroup);
  PIndirectChannel channel;
  channel.Open(&reader, &writer, false, false);
  // GetErrorText takes the read channel's entry for any group while a read channel is present. So
  // WriteGroup gives the reader's empty entry, and only without a reader is the writer's text
  // used.
  EXPECT_EQ(PString("Timed out"), channel.GetErrorText(PChannel::ReadGroup));
  EXPECT_EQ(PString(), channel.GetErrorText(PChannel::WriteGroup));  // the reader's
  channel.Open(nullptr, &writer, false, false);
  EXPECT_EQ(PString(std::strerror(ENOSPC)), channel.GetErrorText(PChannel::WriteGroup));
}
