// Root of the class library: class information, ordering, printing, cloning
// and hashing for every object, and the reference-shared container base.
#pragma once

// First of all: the Windows headers with their name macros withdrawn, so that
// a file which included <windows.h> itself still sees the library's names.
#include "pbase/core/platform.h"

#include "pbase/core/blockheap.h"

#include <atomic>
#include <cstring>
#include <iosfwd>
#include <new>

// Sizes, indexes and counts are signed 32-bit integers throughout.
typedef int PINDEX;

typedef long long PInt64;
typedef unsigned long long PUInt64;

// Answer of every search that finds nothing; as a length it means "to the end".
constexpr PINDEX PMaxIndex = 2147483647;

// Result of every three-way ordering in the system.
enum Comparison
{
  LessThan = -1,
  EqualTo = 0,
  GreaterThan = 1
};

// Class information for a class whose parent may be a template instance
// (commas allowed in the parent). Inside a template, pass the template's own
// name as cls: every instance then answers the plain template name.
// Also supplies CompareMemory over the class's own extent, the class identity
// (vtable pointer) included.
#define PCLASSINFO_TEMPLATE(cls, ...) \
  public: \
    typedef __VA_ARGS__ P_ParentClass; \
    static const char * Class() { return #cls; } \
    const char * GetClassName(unsigned ancestor = 0) const override \
      { return ancestor > 0 ? P_ParentClass::GetClassName(ancestor - 1) : cls::Class(); } \
    bool IsDescendantOf(const char * clsName) const override \
      { return (clsName != nullptr && std::strcmp(clsName, cls::Class()) == 0) || \
               P_ParentClass::IsDescendantOf(clsName); } \
    Comparison CompareMemory(const PObject & obj) const override \
      { const cls * other = dynamic_cast<const cls *>(&obj); \
        return other != nullptr ? PObject::CompareBytes(this, other, sizeof(cls)) \
                                : PObject::CompareMemory(obj); } \
  public:

// Class information: every class of the library starts with PCLASSINFO(cls, parent).
#define PCLASSINFO(cls, par) PCLASSINFO_TEMPLATE(cls, par)

// True when the object pointed to is of the class or one of its descendants.
#define PIsDescendant(ptr, cls) (dynamic_cast<const cls *>(ptr) != nullptr)

class PObject
{
  public:
    virtual ~PObject() = default;

    static const char * Class() { return "PObject"; }

    // Level 0 is the object's own class name, level n the n-th ancestor's;
    // "PObject" for every level at and beyond the root.
    virtual const char * GetClassName(unsigned ancestor = 0) const;

    // Exact, case-sensitive comparison with the class names of the chain.
    virtual bool IsDescendantOf(const char * clsName) const;

    // Three-way ordering; the root orders by CompareMemory.
    virtual Comparison Compare(const PObject & obj) const;

    // Byte-wise (unsigned) comparison of the objects' stored representation
    // over the extent of the class supplying it.
    virtual Comparison CompareMemory(const PObject & obj) const;

    // The root writes its class name.
    virtual void PrintOn(std::ostream & strm) const;

    // The root reads nothing.
    virtual void ReadFrom(std::istream & strm);

    // A new object equal to this one, owned by the caller; the root gives none.
    virtual PObject * Clone() const;

    // Signed hash for hash tables; the root gives 0.
    virtual PINDEX HashValue() const;

    bool operator==(const PObject & obj) const { return Compare(obj) == EqualTo; }
    bool operator!=(const PObject & obj) const { return Compare(obj) != EqualTo; }
    bool operator<(const PObject & obj) const { return Compare(obj) == LessThan; }
    bool operator>(const PObject & obj) const { return Compare(obj) == GreaterThan; }
    bool operator<=(const PObject & obj) const { return Compare(obj) != GreaterThan; }
    bool operator>=(const PObject & obj) const { return Compare(obj) != LessThan; }

    // Objects live on the block heap; the virtual destructor hands delete
    // the size of the whole object. Over-aligned classes use the global heap.
    PBLOCKHEAP_NEW_DELETE
    static void * operator new(size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
    static void operator delete(void * object, size_t size, std::align_val_t alignment)
      { ::operator delete(object, size, alignment); }

  protected:
    // Unsigned byte-wise comparison of two memory areas of the same length.
    static Comparison CompareBytes(const void * a, const void * b, size_t length);
};

std::ostream & operator<<(std::ostream & strm, const PObject & obj);
std::istream & operator>>(std::istream & strm, PObject & obj);


// The contents block shared by every copy of a container.
struct PContainerReference
{
  PBLOCKHEAP_NEW_DELETE

  explicit PContainerReference(PINDEX initialSize)
    : size(initialSize < 0 ? 0 : initialSize), count(1), deleteObjects(true), holdsElements(false) { }

  PINDEX size;              // element or entry count
  std::atomic<int> count;   // number of containers sharing the block
  bool deleteObjects;       // collections: removing an entry deletes its object
  bool holdsElements;       // arrays: the elements follow the block in one
                            // allocation, which the array frees
};

// A container whose contents are shared between copies (copy-on-write):
// a holder that changes contents in place calls MakeUnique first.
// Every class that defines DestroyContents must call ReleaseReference() in its
// destructor, so the last holder destroys the contents with that class's code.
class PContainer : public PObject
{
  PCLASSINFO(PContainer, PObject)

  public:
    explicit PContainer(PINDEX initialSize = 0);
    PContainer(const PContainer & cont);
    PContainer & operator=(const PContainer & cont);
    ~PContainer() override;

    virtual PINDEX GetSize() const;
    virtual bool SetSize(PINDEX newSize) = 0;
    virtual bool IsEmpty() const;

    // Gives this container its own block; true when it already had one that
    // nobody else shares. On false the derived class copies its contents.
    virtual bool MakeUnique();

  protected:
    // Frees what the contents hold; called once, by the last holder.
    virtual void DestroyContents() = 0;

  public:
    // Makes this container share the other's contents.
    virtual void AssignContents(const PContainer & cont);

    bool IsUnique() const;

  protected:
    // Cloning constructor: a new block with the source's size and
    // delete-objects flag; the derived class then copies the contents.
    PContainer(int dummy, const PContainer * cont);

    // Takes the block made by the derived class.
    explicit PContainer(PContainerReference * block);

    // Gives up this container's share; the last holder destroys the contents.
    void ReleaseReference();

    PContainerReference * reference;
};
