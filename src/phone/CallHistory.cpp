/*
 * Orders call records newest first and adds them to named groups.
 */
#include "phone/CallHistory.h"

CCallRecord::CCallRecord(const PString & name, const PString & number, const PTime & time,
                         const PTimeInterval & duration)
  : name(name)
  , number(number)
  , time(time)
  , duration(duration)
{
}


Comparison CCallRecord::Compare(const PObject & obj) const
{
  const CCallRecord * other = dynamic_cast<const CCallRecord *>(&obj);
  if (other == nullptr)
    return PSafeObject::Compare(obj);
  // Comparing the other's time with this one reverses the order: this call at 10 and the other at
  // 12 give GreaterThan, so this call sorts after the other.
  return other->time.Compare(time);
}


bool CCallHistory::AddRecord(const PString & group, CCallRecord * record)
{
  return AddToGroup(group, record, [](CCallHistoryGroup & target, CCallRecord * added) {
    return target.records.Append(added) != PMaxIndex;
  });
}
