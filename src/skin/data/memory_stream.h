// A growable byte buffer with one position for reading and writing, through
// which skins are unpacked, read and written.
#pragma once

#include <cstddef>
#include <cstdint>

class CMemoryStream
{
  public:
    // The growth step of every stream the engine makes.
    static const uint32_t DefaultGrowth = 10240;

    explicit CMemoryStream(uint32_t growth = DefaultGrowth);
    // A stream holding a copy of the bytes (or length uninitialised bytes
    // when data is null), positioned at the start.
    CMemoryStream(const void * data, uint32_t length, uint32_t growth = DefaultGrowth);
    ~CMemoryStream();

    CMemoryStream(const CMemoryStream &) = delete;
    CMemoryStream & operator=(const CMemoryStream &) = delete;

    // Replaces the buffer with an empty one of the capacity.
    bool Allocate(uint32_t capacity);

    // Copies up to length bytes from the position; returns how many.
    uint32_t Read(void * destination, uint32_t length);
    // Writes at the position, growing the buffer; returns length, or 0 when
    // memory runs out.
    uint32_t Append(const void * source, uint32_t length);

    enum Origin { FromStart = 0, FromPosition = 1, FromEnd = 2 };
    // Moves the position, clamped to 0..size; returns it.
    uint32_t Seek(int64_t offset, int origin);
    void Rewind() { Seek(0, FromStart); }

    // Reads a whole file; true only when every byte was read.
    bool LoadFile(const char * path);

    const uint8_t * GetData() const { return data; }
    uint32_t GetSize() const { return size; }
    uint32_t GetPosition() const { return position; }
    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetRemaining() const { return size - position; }

  private:
    uint8_t * data;
    uint32_t size;
    uint32_t position;
    uint32_t capacity;
    uint32_t growth;
};
