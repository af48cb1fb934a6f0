// Test doubles of the media path: a sound channel in memory, a source stream
// that counts out bytes, and a sink stream that keeps what it is given.
#ifndef TESTS_TEL_STREAMS_STREAM_DOUBLES_H
#define TESTS_TEL_STREAMS_STREAM_DOUBLES_H

#include "common/wait_until.h"
#include "pbase/audio/sound.h"
#include "tel/streams/RawMediaStream.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// Hands a new safe object to safe pointers, to be deleted with the last.
template <class T>
PSafePtr<T> Shared(T * object)
{
  object->SetAutoDelete();
  return PSafePtr<T>(object);
}

// Reads give a rising byte count, at most readPiece bytes at a time; writes
// are kept, at most writePiece bytes at a time.
class MemorySoundChannel : public PSoundChannel
{
  public:
    bool IsOpen() const override { return open; }
    bool Read(void * buffer, PINDEX length) override
    {
      lastReadCount = std::min(length, readPiece);
      for (PINDEX i = 0; i < lastReadCount; ++i, ++nextByte) {
        static_cast<BYTE *>(buffer)[i] = readPattern.empty()
          ? static_cast<BYTE>(nextByte) : readPattern[nextByte % readPattern.size()];
      }
      ++reads;
      return open;
    }
    PINDEX GetLastReadCount() const override { return lastReadCount; }
    bool Write(const void * buffer, PINDEX length) override
    {
      lastWriteCount = std::min(length, writePiece);
      const BYTE * bytes = static_cast<const BYTE *>(buffer);
      written.insert(written.end(), bytes, bytes + lastWriteCount);
      writeSizes.push_back(lastWriteCount);
      return open;
    }
    PINDEX GetLastWriteCount() const override { return lastWriteCount; }
    bool Close() override
    {
      ++closes;
      const bool wasOpen = open;
      open = false;
      return wasOpen;
    }
    bool SetBuffers(PINDEX size, PINDEX count) override
    {
      bufferSize = size;
      bufferCount = count;
      return acceptBuffers;
    }

    bool open = true;
    bool acceptBuffers = true;
    PINDEX readPiece = 100000;
    PINDEX writePiece = 100000;
    std::vector<BYTE> readPattern;  // empty: a rising count
    int nextByte = 0;
    int reads = 0;
    int closes = 0;
    PINDEX bufferSize = 0;
    PINDEX bufferCount = 0;
    std::vector<BYTE> written;
    std::vector<PINDEX> writeSizes;
};

// The raw stream made concrete: a channel that does not block.
class PlainRawStream : public TelRawMediaStream
{
  public:
    using TelRawMediaStream::TelRawMediaStream;
    bool IsSynchronous() const override { return false; }
};

// A source of packets whose bytes count up; reports the discards it is told.
class CountingSourceStream : public TelMediaStream
{
  public:
    explicit CountingSourceStream(const TelMediaFormat & format, bool synchronous = false)
      : TelMediaStream(format, 1, true), synchronous(synchronous) { }

    bool ReadData(BYTE * data, PINDEX size, PINDEX & length) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (failReads)
        return false;
      length = size;
      for (PINDEX i = 0; i < size; ++i)
        data[i] = static_cast<BYTE>(nextByte++);
      sizesRead.push_back(size);
      return true;
    }
    bool IsSynchronous() const override { return synchronous; }
    void EnableJitterBuffer() override { jitterBufferEnabled = true; }
    DWORD GetJitterBufferDiscards() const override { return discards; }

    std::vector<PINDEX> SizesRead()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return sizesRead;
    }

    bool synchronous;
    bool failReads = false;
    bool jitterBufferEnabled = false;
    DWORD discards = 0;
    int nextByte = 0;
    std::mutex mutex;
    std::vector<PINDEX> sizesRead;
};

// Keeps every packet written; WaitFor blocks (bounded) until enough came.
class CollectingSinkStream : public TelMediaStream
{
  public:
    explicit CollectingSinkStream(const TelMediaFormat & format, bool synchronous = false)
      : TelMediaStream(format, 1, false), synchronous(synchronous) { }

    bool WritePacket(RTP_DataFrame & packet) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      packets.emplace_back(packet);
      packets.back().MakeUnique();  // the patch reuses its frame
      changed.notify_all();
      return !failWrites;
    }
    bool IsSynchronous() const override { return synchronous; }

    bool WaitFor(size_t count)
    {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, WaitLimit, [&] { return packets.size() >= count; });
    }
    std::vector<RTP_DataFrame> Packets()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return packets;
    }

    bool synchronous;
    bool failWrites = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RTP_DataFrame> packets;
};

#endif // TESTS_TEL_STREAMS_STREAM_DOUBLES_H
