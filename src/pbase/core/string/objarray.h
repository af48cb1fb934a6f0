// Collections of objects: containers whose entries are pointers to objects,
// shared between copies (copies reach one set of entries) and, unless told
// otherwise with DisallowDeleteObjects, owning the objects they hold.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/string/pstring.h"

// The common interface of every collection of objects.
class PCollection : public PContainer
{
  PCLASSINFO(PCollection, PContainer)

  public:
    explicit PCollection(PINDEX initialSize = 0) : PContainer(initialSize) { }
    PCollection(const PCollection & coll) : PContainer(coll) { }
    PCollection & operator=(const PCollection & coll) { AssignContents(coll); return *this; }

    // Entries separated by the stream's fill character (none for a space),
    // each in the stream's width; a newline fill also ends the output with one.
    void PrintOn(std::ostream & strm) const override;

    // Adds at the end; answers the new index (PMaxIndex when refused).
    virtual PINDEX Append(PObject * obj) = 0;

    // Adds in front of the entry holding that very object; answers the index.
    virtual PINDEX Insert(const PObject & before, PObject * obj) = 0;

    // Adds at the index; answers the index (PMaxIndex when refused).
    virtual PINDEX InsertAt(PINDEX index, PObject * obj) = 0;

    // Removes the entry holding that very object; false when not found.
    virtual bool Remove(const PObject * obj) = 0;

    // Removes the entry at the index; answers its object, or null when there
    // was none or the collection deleted it.
    virtual PObject * RemoveAt(PINDEX index) = 0;

    // Removes every entry.
    virtual void RemoveAll();

    // Stores the object at the index; false when it cannot.
    virtual bool SetAt(PINDEX index, PObject * obj) = 0;

    // The object at the index, or null.
    virtual PObject * GetAt(PINDEX index) const = 0;

    // Index of the entry holding that very object, or PMaxIndex.
    virtual PINDEX FindObjectIndex(const PObject * obj) const = 0;

    // Index of the first entry whose object compares EqualTo the value, or PMaxIndex.
    virtual PINDEX FindValueIndex(const PObject & value) const = 0;

    // Whether removing or destroying entries deletes their objects; answers
    // the previous setting.
    bool SetDeleteObjects(bool deleteObjects);
    void DisallowDeleteObjects() { SetDeleteObjects(false); }

    // Appends a clone of the string; answers its index.
    PINDEX AppendString(const PString & str);

    PINDEX FindStringIndex(const PString & str) const { return FindValueIndex(str); }

  protected:
    // Cloning constructor: a new block; the derived class clones the objects.
    PCollection(int dummy, const PCollection * coll) : PContainer(dummy, coll) { }

    bool DeletesObjects() const { return reference != nullptr && reference->deleteObjects; }

    // Entry order of Compare: a null entry is less than any object.
    static Comparison CompareEntries(const PObject * a, const PObject * b);
};


// Objects kept in a contiguous array of pointers; entries may be null.
class PArrayObjects : public PCollection
{
  PCLASSINFO(PArrayObjects, PCollection)

  public:
    // initialSize null entries.
    explicit PArrayObjects(PINDEX initialSize = 0);
    PArrayObjects(const PArrayObjects & array);
    PArrayObjects & operator=(const PArrayObjects & array);
    ~PArrayObjects() override;

    // Entry by entry; when all shared entries are equal the longer array is
    // the lesser. A null entry is less than any object.
    Comparison Compare(const PObject & obj) const override;

    PINDEX GetSize() const override;

    // Growing adds null entries; shrinking deletes the dropped objects when owning.
    bool SetSize(PINDEX newSize) override;

    // A shared array takes private entries holding clones of the objects.
    bool MakeUnique() override;

    void AssignContents(const PContainer & cont) override;

    PINDEX Append(PObject * obj) override;

    // Inserts in front of the before object; appends when it is not there.
    PINDEX Insert(const PObject & before, PObject * obj) override;

    // Moves the entries from the index up by one; an index past the end
    // extends the array with null entries up to it. Negative: PMaxIndex.
    PINDEX InsertAt(PINDEX index, PObject * obj) override;

    bool Remove(const PObject * obj) override;
    PObject * RemoveAt(PINDEX index) override;
    void RemoveAll() override;

    // Grows the array to hold the index; a replaced object is deleted when
    // owning. False for a negative index or when the array cannot grow.
    bool SetAt(PINDEX index, PObject * obj) override;

    // Reading past the end grows the array with null entries up to the index
    // and answers null; a negative index answers null.
    PObject * GetAt(PINDEX index) const override;

    // A null object is never found.
    PINDEX FindObjectIndex(const PObject * obj) const override;

    // Null entries are skipped.
    PINDEX FindValueIndex(const PObject & value) const override;

  protected:
    void DestroyContents() override;

    // Cloning constructor: entries holding clones of the source's objects.
    PArrayObjects(int dummy, const PArrayObjects * array);

    // New entries holding clones of the source's objects (the source may be
    // this array itself).
    void CloneContents(const PArrayObjects * array);

    PBaseArray<PObject *> * theArray;
};


// Typed array of objects; every instance answers the class name "PArray".
template <class T>
class PArray : public PArrayObjects
{
  PCLASSINFO_TEMPLATE(PArray, PArrayObjects)

  public:
    explicit PArray(PINDEX initialSize = 0) : PArrayObjects(initialSize) { }
    PArray(const PArray & array) : PArrayObjects(array) { }
    PArray & operator=(const PArray & array) { AssignContents(array); return *this; }

    PObject * Clone() const override { return new PArray(0, this); }

    // The object at the index, or null.
    T * GetElementAt(PINDEX index) const { return static_cast<T *>(GetAt(index)); }

    // The object at the index; the entry must hold one.
    T & operator[](PINDEX index) const { return *GetElementAt(index); }

  protected:
    PArray(int dummy, const PArray * array) : PArrayObjects(dummy, array) { }
};
