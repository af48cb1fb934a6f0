// A request passed along a media path to its codecs (through streams, the
// patch and its transcoders). No kind of request is defined yet.
#pragma once

#include "pbase/core/object.h"

class TelMediaCommand : public PObject
{
  PCLASSINFO(TelMediaCommand, PObject)
};
