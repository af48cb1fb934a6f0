/*
 * Keeps a heap buffer with one cursor shared by Read, Append and Seek. size marks the end of
 * written data and capacity the allocated bytes. Allocate discards the contents and the cursor.
 * Append grows the buffer in whole multiples of the growth step and extends size only when writing
 * past it. LoadFile replaces the contents with a whole file.
 */
#include "skin/data/memory_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A growth of 0 is replaced by DefaultGrowth, so the division in Append never divides by zero.
CMemoryStream::CMemoryStream(uint32_t growth)
  : data(nullptr), size(0), position(0), capacity(0), growth(growth ? growth : DefaultGrowth)
{
}

CMemoryStream::CMemoryStream(const void * bytes, uint32_t length, uint32_t growth)
  : CMemoryStream(growth)
{
  // If allocation fails, the stream stays empty. With null bytes, size becomes length over
  // uninitialised memory.
  if (Allocate(length)) {
    if (bytes != nullptr && length != 0)
      memcpy(data, bytes, length);
    size = length;
  }
}

CMemoryStream::~CMemoryStream()
{
  free(data);
}

bool CMemoryStream::Allocate(uint32_t request)
{
  free(data);
  size = position = 0;
  // A zero request still allocates one byte so data is non-null. capacity records 0, so the first
  // Append grows the buffer.
  data = static_cast<uint8_t *>(malloc(request ? request : 1));
  capacity = data != nullptr ? request : 0;
  return data != nullptr;
}

uint32_t CMemoryStream::Read(void * destination, uint32_t length)
{
  if (data == nullptr)
    return 0;
  // Copies the smaller of length and the bytes left after the position. At the end, it copies 0.
  uint32_t count = length < size - position ? length : size - position;
  memcpy(destination, data + position, count);
  position += count;
  return count;
}

uint32_t CMemoryStream::Append(const void * source, uint32_t length)
{
  // The first Append on an empty stream allocates exactly length bytes.
  if (data == nullptr && !Allocate(length))
    return 0;
  if (capacity - position < length) {
    // Grows by at least one step beyond the shortfall. For example, capacity 100, position 95,
    // length 20 and growth 10240 give needed 15 and grown 100 + 10240 × (0 + 1) = 10340.
    uint64_t needed = uint64_t(length) + position - capacity;
    uint64_t grown = capacity + uint64_t(growth) * (needed / growth + 1);
    // The sum is computed in 64 bits so that a capacity past 32 bits is refused instead of
    // wrapping.
    if (grown > UINT32_MAX)
      return 0;
    uint8_t * larger = static_cast<uint8_t *>(realloc(data, size_t(grown)));
    if (larger == nullptr)
      return 0;
    data = larger;
    capacity = uint32_t(grown);
  }
  memcpy(data + position, source, length);
  position += length;
  // Writing over existing bytes does not shrink size.
  if (position > size)
    size = position;
  return length;
}

uint32_t CMemoryStream::Seek(int64_t offset, int origin)
{
  // Any origin other than FromPosition or FromEnd counts from the start.
  int64_t base = origin == FromPosition ? position : origin == FromEnd ? size : 0;
  int64_t target = base + offset;
  // Out-of-range targets are clamped. For example, Seek(-5, FromStart) gives 0, and Seek(10,
  // FromEnd) gives size.
  if (target < 0)
    target = 0;
  if (target > size)
    target = size;
  position = uint32_t(target);
  return position;
}

bool CMemoryStream::LoadFile(const char * path)
{
  FILE * file = fopen(path, "rb");
  if (file == nullptr)
    return false;
  bool ok = false;
  if (fseek(file, 0, SEEK_END) == 0) {
    long length = ftell(file);
    // Files of UINT32_MAX bytes or more are refused, because sizes are 32-bit. Allocate also
    // resets size and position.
    if (length >= 0 && uint64_t(length) < UINT32_MAX && fseek(file, 0, SEEK_SET) == 0 &&
        Allocate(uint32_t(length))) {
      ok = fread(data, 1, size_t(length), file) == size_t(length);
      // A short read leaves size 0, so no partial contents are visible.
      size = ok ? uint32_t(length) : 0;
    }
  }
  fclose(file);
  return ok;
}
