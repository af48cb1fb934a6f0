/*
 * Implements CDibFile over memory: either reading the caller's bytes in place without owning them,
 * or, after Open, a heap buffer that Write grows and Detach hands to the caller. position is where
 * the next Read, Write or GetC starts, and end is the length of valid data. Seek may move position
 * past end, where reads return nothing. A null buffer means closed; the other methods then fail or
 * report end of data.
 */
#include "skin/image/dib_file.h"

#include <cstdlib>
#include <cstring>

CDibMemFile::CDibMemFile(const void * data, size_t size)
  : buffer(static_cast<uint8_t *>(const_cast<void *>(data))), capacity(size), position(0), end(size),
    owns(false)
{
}

CDibMemFile::~CDibMemFile()
{
  Close();
}

bool CDibMemFile::Open()
{
  Close();
  // A one-byte block keeps the buffer non-null, so the empty file counts as open; capacity stays 0
  // so the first Write grows it.
  buffer = static_cast<uint8_t *>(malloc(1));
  capacity = position = end = 0;
  owns = buffer != nullptr;
  return owns;
}

uint8_t * CDibMemFile::Detach()
{
  uint8_t * detached = buffer;
  owns = false;
  buffer = nullptr;
  capacity = position = end = 0;
  return detached;
}

bool CDibMemFile::Close()
{
  if (buffer == nullptr)
    return false;
  if (owns)
    free(buffer);
  buffer = nullptr;
  owns = false;
  capacity = position = end = 0;
  return true;
}

// Copies what remains and returns whole items: size 4 and count 3 with 10 bytes left copy all 10
// and return 2.
size_t CDibMemFile::Read(void * target, size_t size, size_t count)
{
  if (buffer == nullptr || target == nullptr || size == 0 || count == 0 || position >= end)
    return 0;
  uint64_t wanted = uint64_t(size) * count;
  uint64_t available = end - position;
  size_t copied = size_t(wanted < available ? wanted : available);
  memcpy(target, buffer + position, copied);
  position += copied;
  return copied / size;
}

// Grows in 4096-byte steps: capacity 0 with 5000 needed gives 8192. A borrowed buffer is copied
// into a new heap block, which is then owned.
bool CDibMemFile::Grow(uint64_t needed)
{
  if (needed <= capacity)
    return true;
  uint64_t grown = capacity;
  while (grown < needed)
    grown += 4096;
  if (grown > SIZE_MAX / 2)
    return false;
  uint8_t * larger = static_cast<uint8_t *>(owns ? realloc(buffer, size_t(grown)) : malloc(size_t(grown)));
  if (larger == nullptr)
    return false;
  if (!owns && buffer != nullptr)
    memcpy(larger, buffer, size_t(end));
  buffer = larger;
  capacity = grown;
  owns = true;
  return true;
}

size_t CDibMemFile::Write(const void * source, size_t size, size_t count)
{
  if (buffer == nullptr || source == nullptr || size == 0 || count == 0)
    return 0;
  uint64_t length = uint64_t(size) * count;
  if (!Grow(position + length))
    return 0;
  memcpy(buffer + position, source, size_t(length));
  position += length;
  if (position > end)
    end = position;
  // All items or none are written.
  return count;
}

bool CDibMemFile::Seek(int64_t offset, int origin)
{
  if (buffer == nullptr)
    return false;
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = int64_t(position); break;
    case 2: base = int64_t(end); break;
    default: return false;
  }
  if (base + offset < 0)
    return false;
  position = uint64_t(base + offset);
  return true;
}

int64_t CDibMemFile::Tell()
{
  return buffer != nullptr ? int64_t(position) : -1;
}

int64_t CDibMemFile::Size()
{
  return buffer != nullptr ? int64_t(end) : -1;
}

bool CDibMemFile::Flush()
{
  return buffer != nullptr;
}

bool CDibMemFile::Eof()
{
  return buffer == nullptr || position >= end;
}

int64_t CDibMemFile::Error()
{
  // 1 when position is past end, 0 otherwise, -1 when closed.
  return buffer != nullptr ? position > end : -1;
}

int CDibMemFile::GetC()
{
  if (Eof())
    return -1;
  return buffer[position++];
}
