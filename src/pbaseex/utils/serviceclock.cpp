#include "pbaseex/utils/serviceclock.h"

#include "pbase/core/thread/process.h"

namespace {

class SystemClock : public ServiceClock
{
  public:
    PTime Now() const override { return PTime(); }
    PTimerList & GetTimerList() const override { return *PProcess::Current().GetTimerList(); }
};

} // namespace

ServiceClock & ServiceClock::System()
{
  // Never destroyed: singletons using it may be deleted during static
  // destruction.
  static SystemClock * clock = new SystemClock;
  return *clock;
}
