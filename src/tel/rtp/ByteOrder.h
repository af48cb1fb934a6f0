// Multi-byte fields of RTP and RTCP packets are big-endian on the wire; they
// are read and written byte by byte where they stand, whatever the host order.
// The forms on a byte array read 0 past its end and grow it to write.
#pragma once

#include "pbase/core/array.h"

inline WORD ReadBigEndian16(const BYTE * bytes)
{
  return static_cast<WORD>((bytes[0] << 8) | bytes[1]);
}

inline DWORD ReadBigEndian32(const BYTE * bytes)
{
  return (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
         (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
}

inline void WriteBigEndian16(BYTE * bytes, WORD value)
{
  bytes[0] = static_cast<BYTE>(value >> 8);
  bytes[1] = static_cast<BYTE>(value);
}

inline void WriteBigEndian32(BYTE * bytes, DWORD value)
{
  bytes[0] = static_cast<BYTE>(value >> 24);
  bytes[1] = static_cast<BYTE>(value >> 16);
  bytes[2] = static_cast<BYTE>(value >> 8);
  bytes[3] = static_cast<BYTE>(value);
}

inline WORD ReadBigEndian16(const PBYTEArray & bytes, PINDEX offset)
{
  return static_cast<WORD>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline DWORD ReadBigEndian32(const PBYTEArray & bytes, PINDEX offset)
{
  return (static_cast<DWORD>(ReadBigEndian16(bytes, offset)) << 16) | ReadBigEndian16(bytes, offset + 2);
}

// False when the array cannot grow to hold the field.
inline bool WriteBigEndian16(PBYTEArray & bytes, PINDEX offset, WORD value)
{
  BYTE * buffer = bytes.GetPointer(offset + 2);
  if (buffer == nullptr)
    return false;
  WriteBigEndian16(buffer + offset, value);
  return true;
}

inline bool WriteBigEndian32(PBYTEArray & bytes, PINDEX offset, DWORD value)
{
  BYTE * buffer = bytes.GetPointer(offset + 4);
  if (buffer == nullptr)
    return false;
  WriteBigEndian32(buffer + offset, value);
  return true;
}
