// Arrays of fixed-size elements in one contiguous buffer, shared between
// copies: resizing to another size makes the array private, writes through
// GetPointer or the element accessors do not (call MakeUnique first).
#pragma once

#include "pbase/core/object.h"

#include <istream>
#include <ostream>

class PAbstractArray : public PContainer
{
  PCLASSINFO(PAbstractArray, PContainer)

  public:
    // A zero-filled owned buffer of initialSize elements.
    PAbstractArray(PINDEX elementSizeInBytes, PINDEX initialSize = 0);

    // Count elements of the caller's buffer: copied into an owned buffer when
    // dynamic, else used in place and never freed by the array.
    PAbstractArray(PINDEX elementSizeInBytes, const void * buffer, PINDEX bufferSizeInElements,
                   bool dynamicAllocation);

    PAbstractArray(const PAbstractArray & array);
    PAbstractArray & operator=(const PAbstractArray & array);
    ~PAbstractArray() override;

    Comparison Compare(const PObject & obj) const override;

    // Elements separated by the stream's fill character (none for NUL), each in
    // the stream's width; a newline fill also ends the output with a newline.
    void PrintOn(std::ostream & strm) const override;

    // Elements read with ReadElementFrom until the stream fails.
    void ReadFrom(std::istream & strm) override;

    bool SetSize(PINDEX newSize) override;
    bool MakeUnique() override;

  protected:
    void DestroyContents() override;

  public:
    void AssignContents(const PContainer & cont) override;

    virtual void PrintElementOn(std::ostream & strm, PINDEX index) const;
    virtual void ReadElementFrom(std::istream & strm, PINDEX index);

    // Grows to at least minSize elements (through SetSize); never shrinks.
    bool SetMinSize(PINDEX minSize);

    // The buffer after SetMinSize(minSize), for writing directly into storage;
    // null when that size cannot be had.
    void * GetPointer(PINDEX minSize = 1);

    PINDEX GetElementSize() const { return elementSize; }

  protected:
    // Cloning constructor: an owned private copy of the source's elements.
    PAbstractArray(int dummy, const PAbstractArray * array);

    // An owned buffer of initialSize elements beginning with a copy of
    // initialByteCount bytes, zero-filled after them.
    PAbstractArray(PINDEX elementSizeInBytes, PINDEX initialSize, const void * initialBytes, PINDEX initialByteCount);

    // Resizes to newSize elements (zero-filling growth); a shared array gets a
    // private copy when the byte size changes or when forced. False only when
    // memory cannot be had, leaving the array as it was.
    bool InternalSetSize(PINDEX newSize, bool force);

    // Takes the other array's element size and buffer (shared with it).
    void CopyContents(const PAbstractArray & array);

    // A new owned buffer holding a copy of GetSize() elements of the source.
    void CloneContents(const PAbstractArray * array);

    // SetMinSize(index + 1) for a valid index; false for a negative one.
    bool SetMinSizeForIndex(PINDEX index);

    // The byte size of the buffer as allocated: what it is freed with.
    size_t BufferBytes() const;

    // GetSize without the virtual call, for the element accessors.
    PINDEX ElementCount() const { return reference != nullptr ? reference->size : 0; }

    PINDEX elementSize;
    char * theArray;
    bool allocatedDynamically;
};


// Typed array; every instance answers the class name "PBaseArray".
template <class T>
class PBaseArray : public PAbstractArray
{
  PCLASSINFO_TEMPLATE(PBaseArray, PAbstractArray)

  public:
    explicit PBaseArray(PINDEX initialSize = 0)
      : PAbstractArray(sizeof(T), initialSize) { }

    PBaseArray(const T * buffer, PINDEX length, bool dynamic = true)
      : PAbstractArray(sizeof(T), buffer, length, dynamic) { }

    PBaseArray(const PBaseArray & array) : PAbstractArray(array) { }
    PBaseArray & operator=(const PBaseArray & array) { AssignContents(array); return *this; }

    PObject * Clone() const override { return new PBaseArray(0, this); }

    // The element, or the zero value at or past the end (or before the start).
    T GetAt(PINDEX index) const
      { return index >= 0 && index < ElementCount() ? reinterpret_cast<const T *>(theArray)[index] : T(); }

    // Stores the value, growing the array to hold the index; false for a
    // negative index or when the array cannot grow.
    bool SetAt(PINDEX index, T value)
    {
      if (!SetMinSizeForIndex(index))
        return false;
      reinterpret_cast<T *>(theArray)[index] = value;
      return true;
    }

    T operator[](PINDEX index) const { return GetAt(index); }

    // Writable element, growing the array to hold the index. A negative index,
    // or a size that cannot be had, yields a scratch element instead of touching
    // the array.
    T & operator[](PINDEX index)
    {
      if (SetMinSizeForIndex(index))
        return reinterpret_cast<T *>(theArray)[index];
      return Scratch();
    }

    T * GetPointer(PINDEX minSize = 1)
      { return static_cast<T *>(PAbstractArray::GetPointer(minSize)); }

    operator const T *() const { return reinterpret_cast<const T *>(theArray); }

    // Appends the other array's elements; false when the array cannot grow.
    bool Concatenate(const PBaseArray & array)
    {
      const PINDEX oldSize = GetSize();
      const PINDEX added = array.GetSize();
      if (added == 0)
        return true;
      const PBaseArray keep(array); // guards against concatenating to itself
      if (!SetSize(oldSize + added))
        return false;
      std::memcpy(theArray + oldSize * elementSize, keep.theArray, added * elementSize);
      return true;
    }

    // char and BYTE elements as one character, numbers in the stream's base,
    // pointers as pointer values.
    void PrintElementOn(std::ostream & strm, PINDEX index) const override { strm << GetAt(index); }

  protected:
    PBaseArray(int dummy, const PBaseArray * array) : PAbstractArray(dummy, array) { }

    // initialSize elements beginning with a copy of initialCount ones.
    PBaseArray(PINDEX initialSize, const T * initial, PINDEX initialCount)
      : PAbstractArray(sizeof(T), initialSize, initial, initialCount * static_cast<PINDEX>(sizeof(T))) { }

    // Per-thread zeroed element handed out for writes that cannot reach the array.
    static T & Scratch()
    {
      static thread_local T scratch;
      scratch = T();
      return scratch;
    }
};


// Array of numbers that can also be read from a stream.
template <class T>
class PScalarArray : public PBaseArray<T>
{
  public:
    explicit PScalarArray(PINDEX initialSize = 0) : PBaseArray<T>(initialSize) { }
    PScalarArray(const T * buffer, PINDEX length, bool dynamic = true)
      : PBaseArray<T>(buffer, length, dynamic) { }

    PObject * Clone() const override { return new PScalarArray(0, this); }

    // One value with the stream's number extraction, stored at the index
    // (growing the array) unless the extraction failed.
    void ReadElementFrom(std::istream & strm, PINDEX index) override
    {
      T value;
      strm >> value;
      if (!strm.fail())
        this->SetAt(index, value);
    }

  protected:
    PScalarArray(int dummy, const PScalarArray * array) : PBaseArray<T>(dummy, array) { }
};


// Array of characters; the base of PString.
class PCharArray : public PBaseArray<char>
{
  PCLASSINFO(PCharArray, PBaseArray<char>)

  public:
    explicit PCharArray(PINDEX initialSize = 0) : PBaseArray<char>(initialSize) { }
    PCharArray(const char * buffer, PINDEX length, bool dynamic = true)
      : PBaseArray<char>(buffer, length, dynamic) { }

    // The raw characters, padded with the fill character to the stream's width
    // (after them when left-adjusted, before them otherwise).
    void PrintOn(std::ostream & strm) const override;

    // Every character of the stream (white space skipped as the stream says).
    void ReadFrom(std::istream & strm) override;

    PObject * Clone() const override;

  protected:
    PCharArray(int dummy, const PCharArray * array) : PBaseArray<char>(dummy, array) { }

    // initialSize characters beginning with a copy of initialCount ones,
    // zeros after them.
    PCharArray(PINDEX initialSize, const char * initial, PINDEX initialCount)
      : PBaseArray<char>(initialSize, initial, initialCount) { }

    // Writes count raw characters padded to the stream's width.
    static void PrintPadded(std::ostream & strm, const char * chars, PINDEX count);
};


// Array of bytes; prints as a hex (or decimal) dump.
class PBYTEArray : public PBaseArray<BYTE>
{
  PCLASSINFO(PBYTEArray, PBaseArray<BYTE>)

  public:
    explicit PBYTEArray(PINDEX initialSize = 0) : PBaseArray<BYTE>(initialSize) { }
    PBYTEArray(const BYTE * buffer, PINDEX length, bool dynamic = true)
      : PBaseArray<BYTE>(buffer, length, dynamic) { }

    // Dump: the stream's width gives the bytes per line (16 when 0), its
    // precision the indent; the fixed float format leaves out the characters.
    void PrintOn(std::ostream & strm) const override;

    // Numbers in the stream's base, low 8 bits stored, until the stream fails.
    void ReadFrom(std::istream & strm) override;

    PObject * Clone() const override;

  protected:
    PBYTEArray(int dummy, const PBYTEArray * array) : PBaseArray<BYTE>(dummy, array) { }
};

typedef PScalarArray<short> PShortArray;
typedef PScalarArray<int> PIntArray;
typedef PScalarArray<unsigned long> PDWORDArray;
