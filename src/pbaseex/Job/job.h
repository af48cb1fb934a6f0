// A unit of work run once on a worker thread of the job pool. Jobs are shared
// between the submitter, the pool's pending list and the worker through safe
// pointers; one marked for automatic deletion is deleted with its last
// reference, whether it ran or not.
#ifndef PBASEEX_JOB_JOB_H
#define PBASEEX_JOB_JOB_H

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/string/pstring.h"

class Job : public PSafeObject
{
  PCLASSINFO(Job, PSafeObject)

  public:
    // Empty name, no references.
    Job() = default;

    // The work; runs at most once, on a worker thread.
    virtual void Execute() = 0;

    // Called, possibly on another thread while Execute still runs, when the
    // worker holding the job is stopped. Does nothing by default.
    virtual void Cancel();

    // "Job:<address>", or "Job[<name>]:<address>" when named.
    void PrintOn(std::ostream & strm) const override;

    // Set by the submitter before it submits the job; used in traces.
    void SetName(const PString & newName) { name = newName; }
    const PString & GetName() const { return name; }

  private:
    PString name;
};


// Runs a member function without arguments of an object of class T. The
// object must outlive the job's run.
template <class T>
class SimpleClassJob : public Job
{
  PCLASSINFO_TEMPLATE(SimpleClassJob, Job)

  public:
    typedef void (T::*Function)();

    SimpleClassJob(T * object, Function function) : object(object), function(function) { }

    void Execute() override { (object->*function)(); }

  private:
    T * object;
    Function function;
};

#endif // PBASEEX_JOB_JOB_H
