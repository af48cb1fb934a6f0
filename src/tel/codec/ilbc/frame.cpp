/*
 * Looks up a mode's fixed frame sizes in a two-entry table by its millisecond value.
 */
#include "tel/codec/ilbc/frame.h"

namespace ilbc {

bool SetModeInfo(ILbcModeInfo & info, int mode)
{
  static const ILbcModeInfo modes[] = {
    { 20, 160, 4, 2, 38, 19, 1, 57, kBitClasses20ms },
    { 30, 240, 6, 4, 50, 25, 2, 58, kBitClasses30ms },
  };
  for (const ILbcModeInfo & candidate : modes) {
    if (candidate.mode == mode) {
      info = candidate;
      return true;
    }
  }
  // A zeroed info fails IsValidMode.
  info = ILbcModeInfo();
  return false;
}

} // namespace ilbc
