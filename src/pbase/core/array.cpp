/*
 * Implements reference-counted arrays of fixed-size elements, and the char and byte arrays built
 * on them. The elements live in one of three places: in the same heap block as the reference
 * (holdsElements), in a separate heap buffer, or in a buffer lent by the caller
 * (allocatedDynamically false), which is never freed. MakeUnique, ReadFrom and a resize of a
 * shared array give an array elements of its own first. InternalSetSize chooses its path by these
 * cases, and DestroyContents frees each case in the matching way.
 */
#include "pbase/core/array.h"

#include <algorithm>
#include <iomanip>

namespace {

// Byte count of an array, or -1 when it cannot be addressed.
PInt64 ByteCount(PINDEX elementSize, PINDEX elements)
{
  // Negative counts count as none. Example: PMaxIndex elements of 4 bytes exceed PMaxIndex bytes
  // and give -1.
  const PInt64 bytes = static_cast<PInt64>(elementSize) * (elements < 0 ? 0 : elements);
  return bytes > PMaxIndex ? -1 : bytes;
}

// An owned buffer lives in one allocation with its reference block: one
// allocation per string instead of two. The elements start at the heap's
// alignment after the block.
constexpr size_t BlockHeaderBytes =
    (sizeof(PContainerReference) + PBlockHeap::Granularity - 1) / PBlockHeap::Granularity * PBlockHeap::Granularity;

char * ElementsOf(PContainerReference * block)
{
  // The elements start after the reference, rounded up to the heap's granularity. Were the
  // reference 24 bytes and the granularity 16, they would start 32 bytes in.
  return reinterpret_cast<char *>(block) + BlockHeaderBytes;
}

// A block of size elements taking bytes, the elements uninitialised, or
// null when no memory can be had.
PContainerReference * NewBlockWithElements(PINDEX size, size_t bytes)
{
  void * memory = PBlockHeap::Allocate(BlockHeaderBytes + bytes);
  if (memory == nullptr)
    return nullptr;
  // Placement new builds the reference inside the allocation. holdsElements tells InternalSetSize
  // and DestroyContents to reallocate or free the block and its elements together.
  PContainerReference * block = ::new (memory) PContainerReference(size);
  block->holdsElements = true;
  return block;
}

// The block of a new array of size elements: with its elements when there
// are any and memory can be had, else an empty one. The elements begin with
// a copy of the given bytes (as many as fit), zeros after them.
PContainerReference * NewArrayBlock(PINDEX elementSize, PINDEX size, const void * initial = nullptr,
                                    PINDEX initialBytes = 0)
{
  const PInt64 bytes = ByteCount(elementSize, size);
  if (bytes > 0) {
    PContainerReference * block = NewBlockWithElements(size, static_cast<size_t>(bytes));
    if (block != nullptr) {
      // Example: 5 elements of 2 bytes with 4 initial bytes make 10 bytes; the first 4 are copied
      // and the other 6 zeroed.
      const size_t copied = initial != nullptr && initialBytes > 0 ? std::min(static_cast<size_t>(initialBytes), static_cast<size_t>(bytes)) : 0;
      if (copied > 0)
        std::memcpy(ElementsOf(block), initial, copied);
      std::memset(ElementsOf(block) + copied, 0, static_cast<size_t>(bytes) - copied);
      return block;
    }
  }
  // No bytes, too many bytes or no memory all end in an elementless reference of size 0, which
  // leaves theArray null.
  return new PContainerReference(0);
}

} // namespace

// ---------------------------------------------------------------- PAbstractArray

PAbstractArray::PAbstractArray(PINDEX elementSizeInBytes, PINDEX initialSize)
  : PContainer(NewArrayBlock(elementSizeInBytes, initialSize)), elementSize(elementSizeInBytes),
    theArray(reference->holdsElements ? ElementsOf(reference) : nullptr), allocatedDynamically(true)
{
}

PAbstractArray::PAbstractArray(PINDEX elementSizeInBytes, PINDEX initialSize, const void * initialBytes,
                               PINDEX initialByteCount)
  : PContainer(NewArrayBlock(elementSizeInBytes, initialSize, initialBytes, initialByteCount)),
    elementSize(elementSizeInBytes), theArray(reference->holdsElements ? ElementsOf(reference) : nullptr),
    allocatedDynamically(true)
{
}

PAbstractArray::PAbstractArray(PINDEX elementSizeInBytes, const void * buffer,
                               PINDEX bufferSizeInElements, bool dynamicAllocation)
  : PContainer(dynamicAllocation || buffer == nullptr
                 ? NewArrayBlock(elementSizeInBytes, bufferSizeInElements, buffer,
                                 static_cast<PINDEX>(ByteCount(elementSizeInBytes, bufferSizeInElements)))
                 : new PContainerReference(bufferSizeInElements)),
    elementSize(elementSizeInBytes), theArray(nullptr), allocatedDynamically(true)
{
  // A lent buffer is used in place only when its byte count is addressable and above 0. Any other
  // case that got no block ends with size 0.
  if (reference->holdsElements)
    theArray = ElementsOf(reference);
  else if (buffer != nullptr && !dynamicAllocation && ByteCount(elementSize, GetSize()) > 0) {
    theArray = static_cast<char *>(const_cast<void *>(buffer));
    // Not dynamic, so neither DestroyContents nor a resize frees the caller's buffer.
    allocatedDynamically = false;
  }
  else
    reference->size = 0;
}

// Points at the same elements as array, with no copy made.
PAbstractArray::PAbstractArray(const PAbstractArray & array)
  : PContainer(array), elementSize(array.elementSize), theArray(array.theArray),
    allocatedDynamically(array.allocatedDynamically)
{
}

PAbstractArray::PAbstractArray(int dummy, const PAbstractArray * array)
  : PContainer(dummy, array), elementSize(array->elementSize), theArray(nullptr),
    allocatedDynamically(true)
{
  // Unlike the copy constructor, this form gives the new array a copy of the elements, which Clone
  // relies on.
  CloneContents(array);
}

PAbstractArray & PAbstractArray::operator=(const PAbstractArray & array)
{
  AssignContents(array);
  return *this;
}

PAbstractArray::~PAbstractArray()
{
  ReleaseReference();
}

Comparison PAbstractArray::Compare(const PObject & obj) const
{
  const PAbstractArray * other = dynamic_cast<const PAbstractArray *>(&obj);
  if (other == nullptr)
    return PContainer::Compare(obj);

  // The same buffer, or no buffer on either side, is equal without looking further.
  if (theArray == other->theArray)
    return EqualTo;
  // Arrays are ordered by element size, then element count, then bytes.
  if (elementSize != other->elementSize)
    return elementSize < other->elementSize ? LessThan : GreaterThan;

  const PINDEX size = GetSize();
  const PINDEX otherSize = other->GetSize();
  if (size != otherSize)
    return size < otherSize ? LessThan : GreaterThan;
  if (size == 0 || theArray == nullptr || other->theArray == nullptr)
    return theArray == nullptr ? (other->theArray == nullptr ? EqualTo : LessThan) : GreaterThan;

  return CompareBytes(theArray, other->theArray, static_cast<size_t>(elementSize) * size);
}

void PAbstractArray::PrintOn(std::ostream & strm) const
{
  const char separator = strm.fill();
  // Width applies to one output only, so it is restored before each element. A NUL fill prints no
  // separator, and a newline fill also ends the last line.
  const std::streamsize width = strm.width();
  for (PINDEX i = 0; i < GetSize(); ++i) {
    if (i > 0 && separator != '\0')
      strm.put(separator);
    strm.width(width);
    PrintElementOn(strm, i);
  }
  if (separator == '\n')
    strm.put('\n');
}

void PAbstractArray::ReadFrom(std::istream & strm)
{
  MakeUnique(); // elements are stored in place, which must not reach a copy
  PINDEX i = 0;
  while (strm.good()) {
    // A failed read is not counted. The base ReadElementFrom fails at once, which leaves the array
    // at size 0.
    ReadElementFrom(strm, i);
    if (!strm.fail())
      ++i;
  }
  SetSize(i);
}

bool PAbstractArray::SetSize(PINDEX newSize)
{
  return InternalSetSize(newSize, false);
}

bool PAbstractArray::SetMinSize(PINDEX minSize)
{
  // Never shrinks: the larger of the two sizes is kept.
  if (minSize < GetSize())
    minSize = GetSize();
  return SetSize(minSize);
}

bool PAbstractArray::SetMinSizeForIndex(PINDEX index)
{
  // An index of PMaxIndex is refused, since index + 1 would overflow.
  return index >= 0 && index < PMaxIndex && SetMinSize(index + 1);
}

void * PAbstractArray::GetPointer(PINDEX minSize)
{
  // Null when the array could not reach minSize elements.
  return SetMinSize(minSize) ? theArray : nullptr;
}

bool PAbstractArray::InternalSetSize(PINDEX newSize, bool force)
{
  // Negative sizes mean 0. A byte count too large fails without touching the array.
  if (newSize < 0)
    newSize = 0;
  const PInt64 newBytes64 = ByteCount(elementSize, newSize);
  if (newBytes64 < 0)
    return false;

  const size_t newBytes = static_cast<size_t>(newBytes64);
  const size_t oldBytes = BufferBytes();
  // Equal byte counts keep the buffer unless force is set.
  if (!force && newBytes == oldBytes)
    return true;

  char * newArray = nullptr;
  // Four cases follow: unique with the elements in the block, unique with no buffer yet, unique
  // with a separate or lent buffer, and shared.
  if (IsUnique() && reference != nullptr && reference->holdsElements) {
    // The elements move with their block.
    void * moved = PBlockHeap::Reallocate(reference, BlockHeaderBytes + oldBytes, BlockHeaderBytes + newBytes);
    if (moved == nullptr)
      return false;
    reference = static_cast<PContainerReference *>(moved);
    reference->size = newSize;
    // Shrinking to 0 bytes keeps the header-only block but leaves theArray null.
    if (newBytes > 0)
      newArray = ElementsOf(reference);
  }
  else if (IsUnique() && theArray == nullptr && newBytes > 0) {
    // A first buffer goes into a block of its own with the reference.
    PContainerReference * block = NewBlockWithElements(newSize, newBytes);
    if (block == nullptr)
      return false;
    if (reference != nullptr) {
      // The old elementless reference is replaced, and its deleteObjects setting is carried over.
      block->deleteObjects = reference->deleteObjects;
      delete reference;
    }
    reference = block;
    newArray = ElementsOf(reference);
    std::memset(newArray, 0, newBytes);
  }
  else if (IsUnique()) {
    if (theArray == nullptr) {
      if (newBytes > 0 && (newArray = static_cast<char *>(PBlockHeap::AllocateZeroed(newBytes))) == nullptr)
        return false;
    }
    else if (newBytes == 0) {
      if (allocatedDynamically)
        PBlockHeap::Free(theArray, oldBytes);
    }
    else if (allocatedDynamically) {
      if ((newArray = static_cast<char *>(PBlockHeap::Reallocate(theArray, oldBytes, newBytes))) == nullptr)
        return false;
    }
    else {
      // A lent buffer is copied into a new one and is not freed.
      if ((newArray = static_cast<char *>(PBlockHeap::Allocate(newBytes))) == nullptr)
        return false;
      std::memcpy(newArray, theArray, std::min(newBytes, oldBytes));
    }
    if (reference == nullptr)
      reference = new PContainerReference(newSize);
    reference->size = newSize;
  }
  else {
    // A shared array gets a fresh block holding a copy of as many old bytes as fit.
    PContainerReference * block = newBytes > 0 ? NewBlockWithElements(newSize, newBytes) : new PContainerReference(newSize);
    if (block == nullptr)
      return false;
    if (newBytes > 0) {
      newArray = ElementsOf(block);
      if (theArray != nullptr)
        std::memcpy(newArray, theArray, std::min(newBytes, oldBytes));
      else
        std::memset(newArray, 0, std::min(newBytes, oldBytes));
    }
    --reference->count; // another holder keeps the old block and buffer
    reference = block;
  }

  allocatedDynamically = true;
  // Growth is zeroed on every path: 3 elements of 4 bytes growing to 5 zero bytes 12 to 19.
  if (newBytes > oldBytes)
    std::memset(newArray + oldBytes, 0, newBytes - oldBytes);
  theArray = newArray;
  return true;
}

bool PAbstractArray::MakeUnique()
{
  if (PContainer::MakeUnique())
    return true;
  // When the base call answers false, the elements are copied from the buffer still shared with
  // others into one belonging to this array alone, and false is passed on.
  CloneContents(this);
  return false;
}

void PAbstractArray::DestroyContents()
{
  if (reference != nullptr && reference->holdsElements) {
    // Block and elements go together; the container then has no block to
    // free.
    PBlockHeap::Free(reference, BlockHeaderBytes + BufferBytes());
    reference = nullptr;
  }
  else if (allocatedDynamically)
    PBlockHeap::Free(theArray, BufferBytes());
  theArray = nullptr;
}

void PAbstractArray::AssignContents(const PContainer & cont)
{
  const PAbstractArray * array = dynamic_cast<const PAbstractArray *>(&cont);
  if (array == nullptr)
    return;
  PContainer::AssignContents(cont);
  if (reference == array->reference) // not when the other had nothing to share
    CopyContents(*array);
}

void PAbstractArray::CopyContents(const PAbstractArray & array)
{
  elementSize = array.elementSize;
  theArray = array.theArray;
  allocatedDynamically = array.allocatedDynamically;
}

void PAbstractArray::CloneContents(const PAbstractArray * array)
{
  const char * source = array->theArray; // may be our own, still-shared buffer
  elementSize = array->elementSize;
  allocatedDynamically = true;
  theArray = nullptr;

  const PInt64 bytes = ByteCount(elementSize, GetSize());
  // The copy goes into a separate heap buffer. When no memory can be had, the array ends empty
  // instead of pointing at another array's elements.
  if (bytes > 0 && (theArray = static_cast<char *>(PBlockHeap::Allocate(static_cast<size_t>(bytes)))) != nullptr) {
    if (source != nullptr)
      std::memcpy(theArray, source, static_cast<size_t>(bytes));
    else
      std::memset(theArray, 0, static_cast<size_t>(bytes));
  }
  if (theArray == nullptr)
    reference->size = 0;
}

size_t PAbstractArray::BufferBytes() const
{
  // 0 without a reference, as after DestroyContents has freed a combined block.
  return reference != nullptr ? static_cast<size_t>(elementSize) * static_cast<size_t>(reference->size) : 0;
}

void PAbstractArray::PrintElementOn(std::ostream &, PINDEX) const
{
}

void PAbstractArray::ReadElementFrom(std::istream & strm, PINDEX)
{
  // An element of unknown type cannot be read: report it rather than let
  // ReadFrom count endless empty elements.
  strm.setstate(std::ios::failbit);
}

// ---------------------------------------------------------------- PCharArray

void PCharArray::PrintPadded(std::ostream & strm, const char * chars, PINDEX count)
{
  const std::streamsize width = strm.width();
  // Example: width 5 and 3 characters give 2 fill characters, placed before them unless
  // left-adjusted.
  const std::streamsize fillCount = width > count ? width - count : 0;
  const bool left = (strm.flags() & std::ios::adjustfield) == std::ios::left;
  const char fill = strm.fill();

  if (!left)
    for (std::streamsize i = 0; i < fillCount; ++i)
      strm.put(fill);
  if (count > 0)
    strm.write(chars, count);
  if (left)
    for (std::streamsize i = 0; i < fillCount; ++i)
      strm.put(fill);
  // The width is reset, as the standard inserters do.
  strm.width(0);
}

void PCharArray::PrintOn(std::ostream & strm) const
{
  PrintPadded(strm, theArray, GetSize());
}

void PCharArray::ReadFrom(std::istream & strm)
{
  MakeUnique(); // a resize to the same size would keep writing into a copy's buffer
  // The buffer grows 100 elements at a time and is cut to the count read at the end.
  if (!SetSize(100))
    return;

  PINDEX i = 0;
  while (strm.good()) {
    // >> skips white space when skipws is set, as it is by default.
    strm >> theArray[i++];
    if (i >= GetSize() && !SetSize(i + 100))
      break;
  }
  SetSize(i);
}

PObject * PCharArray::Clone() const
{
  // The copying constructor gives the clone elements of its own.
  return new PCharArray(0, this);
}

// ---------------------------------------------------------------- PBYTEArray

void PBYTEArray::PrintOn(std::ostream & strm) const
{
  // The stream's settings steer the dump. Width gives the bytes per line (16 when unset) and
  // precision the indent (6 spaces by default). Hex prints two zero-filled digits instead of
  // three-wide numbers, and fixed hides the character column.
  PINDEX lineWidth = static_cast<PINDEX>(strm.width());
  if (lineWidth <= 0)
    lineWidth = 16;
  strm.width(0);
  const std::streamsize indent = strm.precision();

  const char oldFill = strm.fill();
  const bool hex = (strm.flags() & std::ios::basefield) == std::ios::hex;
  const int valueWidth = hex ? 2 : 3;
  if (hex)
    strm.fill('0');
  const bool showChars = (strm.flags() & std::ios::floatfield) != std::ios::fixed;

  const PINDEX size = GetSize();
  const BYTE * bytes = reinterpret_cast<const BYTE *>(theArray);
  for (PINDEX i = 0; i < size; i += lineWidth) {
    if (i > 0)
      strm.put('\n');
    for (std::streamsize s = 0; s < indent; ++s)
      strm.put(' ');

    for (PINDEX j = 0; j < lineWidth; ++j) {
      // An extra space splits each line in half.
      if (j == lineWidth / 2)
        strm.put(' ');
      // Example: 20 bytes at 16 per line print 16 values, then 4, with blanks for the missing 12.
      if (j < size - i)
        strm << std::setw(valueWidth) << static_cast<unsigned>(bytes[i + j]);
      else
        for (int s = 0; s < valueWidth; ++s)
          strm.put(' ');
      strm.put(' ');
    }

    if (showChars) {
      strm << "  ";
      for (PINDEX j = 0; j < lineWidth && j < size - i; ++j) {
        const BYTE b = bytes[i + j];
        // Only printable ASCII from 0x20 to 0x7e shows as itself; other bytes show as '.'.
        strm.put(b >= 0x20 && b < 0x7f ? static_cast<char>(b) : '.');
      }
    }

    if (lineWidth >= size - i)
      break; // also guards i against overflow on the last line
  }

  strm.fill(oldFill);
}

void PBYTEArray::ReadFrom(std::istream & strm)
{
  MakeUnique(); // a resize to the same size would keep writing into a copy's buffer
  if (!SetSize(100))
    return;

  PINDEX i = 0;
  while (strm.good()) {
    unsigned value;
    strm >> value;
    // The first unreadable value ends the input.
    if (strm.fail())
      break;
    // Only the low 8 bits are kept, so 300 is stored as 44.
    theArray[i++] = static_cast<char>(value & 0xff);
    if (i >= GetSize() && !SetSize(i + 100))
      break;
  }
  SetSize(i);
}

PObject * PBYTEArray::Clone() const
{
  return new PBYTEArray(0, this);
}
