/*
 * Job's default Cancel, which does nothing, and its address-based trace text.
 */
#include "pbaseex/Job/job.h"

#include <ostream>

void Job::Cancel()
{
}


void Job::PrintOn(std::ostream & strm) const
{
  if (name.IsEmpty())
    strm << "Job:";
  else
    strm << "Job[" << name << "]:";
  strm << static_cast<const void *>(this);
}
