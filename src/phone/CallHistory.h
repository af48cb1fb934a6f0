// The in-memory history of dialled calls, by group, newest first. It is not
// stored: the recent-calls list is what persists.
#pragma once

#include "phone/SafeGroups.h"

#include "pbase/core/ptime.h"
#include "pbase/core/timeinterval.h"

class CCallRecord : public PSafeObject
{
  PCLASSINFO(CCallRecord, PSafeObject)

  public:
    CCallRecord(const PString & name, const PString & number, const PTime & time, const PTimeInterval & duration);

    // By time, the later call first; equal times compare equal.
    Comparison Compare(const PObject & obj) const override;

    const PString & GetName() const { return name; }
    const PString & GetNumber() const { return number; }
    const PTime & GetTime() const { return time; }
    const PTimeInterval & GetDuration() const { return duration; }

  private:
    PString name;
    PString number;
    PTime time;
    PTimeInterval duration;
};

class CCallHistoryGroup : public PSafeObject
{
  PCLASSINFO(CCallHistoryGroup, PSafeObject)

  public:
    CCallHistoryGroup() { records.SetDeleteObjects(false); }

    PSafeSortedList<CCallRecord> records;
};

class CCallHistory : public SafeGroups<CCallHistoryGroup>
{
  PCLASSINFO(CCallHistory, SafeGroups<CCallHistoryGroup>)

  public:
    // Takes the record over (it deletes itself with its last reference) and
    // puts it in its place by time; false for null or a refused append.
    bool AddRecord(const PString & group, CCallRecord * record);
};
