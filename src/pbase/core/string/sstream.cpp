/*
 * A stream buffer that reads and writes a PStringStream's own character array directly, keeping
 * only a read and a write offset into it. Writes go through WritableAt, which unshares and grows
 * the array before handing out a pointer; reads stop at the first NUL. sync sends reading to the
 * start and writing to after the text. AssignContents and MakeEmpty resync it after changing the
 * text.
 */
#include "pbase/core/string/sstream.h"

#include <cstdint>
#include <cstring>

namespace {

const PINDEX InitialStreamSize = 256;
const PINDEX GrowthStep = 32;

} // namespace

// ---------------------------------------------------------------- PStringStream::Buffer

PStringStream::Buffer::Buffer(PStringStream & str)
  : string(str), readOffset(0), writeOffset(0)
{
  // The PString base is built before this member, so the string can already be sized here.
  string.SetMinSize(InitialStreamSize); // also makes the text private
  sync();
}

bool PStringStream::Buffer::HasTextAt(PINDEX offset) const
{
  // A NUL ends the readable text, even when more bytes follow it in the array.
  return string.theArray != nullptr && offset >= 0 && offset < string.GetSize() &&
         string.theArray[offset] != '\0';
}

PINDEX PStringStream::Buffer::WriteOffset()
{
  // A string shrunk by its own operations ends before the write offset:
  // continue after its text rather than leave a gap of NULs.
  if (writeOffset >= string.GetSize())
    writeOffset = string.GetLength();
  return writeOffset;
}

char * PStringStream::Buffer::WritableAt(PINDEX offset, PINDEX count)
{
  // The bound keeps offset + count + 1 at most PMaxIndex, so the sum below cannot overflow.
  if (offset < 0 || count < 0 || count > PMaxIndex - 1 - offset)
    return nullptr;

  // Writing into a buffer shared with a copy of the string would change the copy.
  if (!string.IsUnique()) {
    string.MakeUnique();
    if (!string.IsUnique())
      return nullptr;
  }

  // Room for the text and a NUL after it; grown in whole steps.
  const PINDEX needed = offset + count + 1;
  const PINDEX size = string.GetSize();
  if (needed > size) {
    // Rounds the shortfall up to whole steps: size 256 and needed 300 give (44 + 31) / 32 = 2
    // steps, so 320 bytes. If the rounded size passes PMaxIndex, exactly needed is asked for.
    const PInt64 steps = (PInt64(needed) - size + GrowthStep - 1) / GrowthStep;
    const PInt64 grown = size + steps * GrowthStep;
    if (!string.SetSize(grown > PMaxIndex ? needed : PINDEX(grown))) // zero-fills the new bytes
      return nullptr;
  }
  // The bytes about to be written may move the NUL, so the kept length cannot be trusted.
  string.ForgetLength();
  return string.theArray + offset;
}

PStringStream::Buffer::int_type PStringStream::Buffer::overflow(int_type c)
{
  // End-of-file is no character to write: reports success and writes nothing.
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);

  char * p = WritableAt(WriteOffset(), 1);
  if (p == nullptr)
    return traits_type::eof();
  *p = traits_type::to_char_type(c);
  ++writeOffset;
  return c;
}

std::streamsize PStringStream::Buffer::xsputn(const char * s, std::streamsize n)
{
  if (n <= 0)
    return 0;
  if (n > PMaxIndex)
    n = PMaxIndex;
  const PINDEX count = static_cast<PINDEX>(n);

  // The source may be this very text, which growing can move.
  const std::uintptr_t source = reinterpret_cast<std::uintptr_t>(s);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(string.theArray);
  const bool ownText = string.theArray != nullptr && source >= start &&
                       source < start + static_cast<std::uintptr_t>(string.GetSize());
  const std::uintptr_t sourceOffset = source - start;

  char * p = WritableAt(WriteOffset(), count);
  if (p == nullptr)
    return 0;
  // Rebuilt from the offset because WritableAt may have grown the array; memmove then allows the
  // two ranges to overlap.
  if (ownText)
    s = string.theArray + sourceOffset;
  std::memmove(p, s, static_cast<size_t>(count));
  writeOffset += count;
  return count;
}

PStringStream::Buffer::int_type PStringStream::Buffer::underflow()
{
  if (!HasTextAt(readOffset))
    return traits_type::eof();
  return traits_type::to_int_type(string.theArray[readOffset]);
}

PStringStream::Buffer::int_type PStringStream::Buffer::uflow()
{
  const int_type c = underflow();
  if (!traits_type::eq_int_type(c, traits_type::eof()))
    ++readOffset;
  return c;
}

std::streamsize PStringStream::Buffer::xsgetn(char * s, std::streamsize n)
{
  if (n <= 0 || !HasTextAt(readOffset))
    return 0;

  const char * text = string.theArray + readOffset;
  const PINDEX limit = string.GetSize() - readOffset;
  // Copies up to n bytes but stops before the first NUL. For example, with "abc" in a 256-byte
  // array, read offset 1 and n 10, the NUL lies 2 bytes on, so "bc" is copied.
  const PINDEX wanted = n < limit ? static_cast<PINDEX>(n) : limit;
  const void * nul = std::memchr(text, '\0', static_cast<size_t>(wanted));
  const PINDEX count = nul != nullptr ? static_cast<PINDEX>(static_cast<const char *>(nul) - text) : wanted;
  std::memcpy(s, text, static_cast<size_t>(count));
  readOffset += count;
  return count;
}

std::streamsize PStringStream::Buffer::showmanyc()
{
  // -1 tells the stream that underflow would give end-of-file.
  if (!HasTextAt(readOffset))
    return -1;
  const char * text = string.theArray + readOffset;
  const size_t limit = static_cast<size_t>(string.GetSize() - readOffset);
  const void * nul = std::memchr(text, '\0', limit);
  return nul != nullptr ? static_cast<const char *>(nul) - text : static_cast<std::streamsize>(limit);
}

PStringStream::Buffer::int_type PStringStream::Buffer::pbackfail(int_type c)
{
  // Only steps back over the byte already read, since the text is never rewritten: a different
  // put-back character is refused, and end-of-file as c steps back without a check.
  if (readOffset <= 0 || readOffset > string.GetSize() ||
      (!traits_type::eq_int_type(c, traits_type::eof()) &&
       !traits_type::eq(traits_type::to_char_type(c), string.theArray[readOffset - 1])))
    return traits_type::eof();
  --readOffset;
  return traits_type::not_eof(c);
}

int PStringStream::Buffer::sync()
{
  // A stream flush, as by std::endl, also ends up here, so it too sends reading back to the start.
  readOffset = 0;
  writeOffset = string.GetLength();
  return 0;
}

PStringStream::Buffer::pos_type PStringStream::Buffer::seekoff(off_type offset,
                                                                std::ios_base::seekdir dir,
                                                                std::ios_base::openmode mode)
{
  const off_type length = string.GetLength();

  // Position reached from base by offset, kept within the text.
  auto clamp = [&](off_type base) -> PINDEX {
    // With length 10 and base 4, offset -6 gives 0 and offset 7 gives 10. Comparing offset against
    // -base and length - base saves adding the two first.
    if (offset < -base)
      return 0;
    if (offset >= length - base)
      return static_cast<PINDEX>(length);
    return static_cast<PINDEX>(base + offset);
  };

  PINDEX newRead = readOffset;
  PINDEX newWrite = writeOffset;
  if (dir == std::ios_base::beg)
    newRead = newWrite = clamp(0);
  else if (dir == std::ios_base::cur) {
    newRead = clamp(readOffset);
    newWrite = clamp(writeOffset);
  }
  else if (dir == std::ios_base::end)
    newRead = newWrite = clamp(length);

  if ((mode & std::ios_base::in) != 0)
    readOffset = newRead;
  if ((mode & std::ios_base::out) != 0)
    writeOffset = newWrite;

  if ((mode & std::ios_base::in) != 0)
    return pos_type(readOffset);
  if ((mode & std::ios_base::out) != 0)
    return pos_type(writeOffset);
  return pos_type(off_type(-1));
}

PStringStream::Buffer::pos_type PStringStream::Buffer::seekpos(pos_type pos, std::ios_base::openmode mode)
{
  return seekoff(off_type(pos), std::ios_base::beg, mode);
}

// ---------------------------------------------------------------- PStringStream

PStringStream::PStringStream()
  : std::iostream(nullptr), buffer(*this)
{
  // The buffer member is built after the iostream base, so the base starts without one and
  // receives it here.
  rdbuf(&buffer);
}

PStringStream::PStringStream(const char * cstr)
  : PString(cstr), std::iostream(nullptr), buffer(*this)
{
  rdbuf(&buffer);
}

PStringStream::PStringStream(const PString & str)
  : PString(str), std::iostream(nullptr), buffer(*this)
{
  rdbuf(&buffer);
}

PStringStream::~PStringStream()
{
}

PStringStream & PStringStream::operator=(const PString & str)
{
  PString::operator=(str);
  return *this;
}

PStringStream & PStringStream::operator=(const char * cstr)
{
  PString::operator=(cstr);
  return *this;
}

void PStringStream::AssignContents(const PContainer & cont)
{
  PString::AssignContents(cont);
  // Moves both offsets to match the new text.
  buffer.pubsync();
}

PString & PStringStream::MakeEmpty()
{
  // Clear a private buffer only: a copy of the text must keep it.
  MakeUnique();
  if (IsUnique() && theArray != nullptr)
    std::memset(theArray, 0, static_cast<size_t>(GetSize()));
  // The text is now empty but the kept length is stale, so it is dropped. pubsync then puts both
  // offsets at 0.
  ForgetLength();
  buffer.pubsync();
  return *this;
}
