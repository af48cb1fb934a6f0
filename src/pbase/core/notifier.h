// Reference-counted objects shared through smart pointers, and notifiers: the
// callback mechanism of the library, calling one virtual operation of one
// owner object with the firing object and an integer.
#pragma once

#include "pbase/core/object.h"

#include <atomic>

// An object carrying an atomic reference count, deleted by the last
// PSmartPointer that lets go of it.
class PSmartObject : public PObject
{
  PCLASSINFO(PSmartObject, PObject)

  public:
    PSmartObject() : referenceCount(0) { }
    // A copy is a new object: nobody refers to it yet.
    PSmartObject(const PSmartObject &) : PObject(), referenceCount(0) { }
    PSmartObject & operator=(const PSmartObject &) { return *this; }

    int GetReferenceCount() const { return referenceCount; }

  private:
    std::atomic<int> referenceCount;

    friend class PSmartPointer;
};


// Shares a PSmartObject; the pointer that drops the last reference deletes
// the object, in its own thread. One instance must not be assigned in one
// thread while another uses it; distinct copies may live in any threads.
class PSmartPointer : public PObject
{
  PCLASSINFO(PSmartPointer, PObject)

  public:
    PSmartPointer(PSmartObject * obj = nullptr);
    PSmartPointer(const PSmartPointer & ptr);
    ~PSmartPointer() override;

    PSmartPointer & operator=(PSmartObject * obj);
    PSmartPointer & operator=(const PSmartPointer & ptr);

    // Orders by the address of the held object only; equal when both hold
    // the same object or both none. Anything else ranks below a pointer.
    Comparison Compare(const PObject & obj) const override;

    bool IsNULL() const { return object == nullptr; }
    PSmartObject * GetObject() const { return object; }

  protected:
    PSmartObject * object;

  private:
    void Release();
};


// Calls one operation of its target, the owner object that made it. The
// target is neither counted nor kept alive: the owner stops whatever holds
// its notifiers before it goes away.
class PNotifierFunction : public PSmartObject
{
  PCLASSINFO(PNotifierFunction, PSmartObject)

  public:
    explicit PNotifierFunction(void * target) : target(target) { }

    // notifier: the firing object; extra: a value whose meaning is the
    // firing object's.
    virtual void Call(PObject & notifier, int extra) const = 0;

    void * GetTarget() const { return target; }

  private:
    void * target;
};


// A shared pointer to a PNotifierFunction; calling an empty one does nothing.
class PNotifier : public PSmartPointer
{
  PCLASSINFO(PNotifier, PSmartPointer)

  public:
    PNotifier(PNotifierFunction * func = nullptr) : PSmartPointer(func) { }

    void operator()(PObject & notifier, int extra) const;
};


// Declares, inside class owner, the virtual target operation
//   virtual void func(fromType & notifier, int extra)
// and the nested notifier class func_PNotifier that calls it. A class derived
// from the owner may override func; the override is what notifiers run.
// Both take the access of the section the macro stands in. fromType must be
// complete where the macro is used. End the macro with ';' (or an inline body).
#define PDECLARE_NOTIFIER(fromType, owner, func) \
    class func##_PNotifier : public PNotifierFunction \
    { \
      public: \
        explicit func##_PNotifier(owner * obj) : PNotifierFunction(obj) { } \
        void Call(PObject & note, int extra) const override \
          { static_cast<owner *>(GetTarget())->func(static_cast<fromType &>(note), extra); } \
    }; \
    virtual void func(fromType & notifier, int extra)

// A notifier calling func of this object (inside a member of its owner).
#define PCREATE_NOTIFIER(func) PNotifier(new func##_PNotifier(this))

