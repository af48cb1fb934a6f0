// Finds DTMF digits, and the 1100 Hz fax calling tone (reported as "X"), in
// 16-bit linear samples at 8000 Hz: one damped resonator per frequency with
// a smoothed magnitude, integer arithmetic only. A digit is reported once,
// when the same set of frequencies has stood for 521 samples (about 65 ms).
#pragma once

#include "pbase/core/string/pstring.h"

#include <cstdint>

class PDTMFDecoder : public PObject
{
  PCLASSINFO(PDTMFDecoder, PObject)

  public:
    enum
    {
      Filters = 9,        // eight DTMF frequencies and the calling tone
      MinimumRun = 521    // samples of an unchanged tone set before it counts
    };

    PDTMFDecoder();

    // The characters detected in these samples, in order (usually none). The
    // state carries over, so a digit is reported by the call in which its
    // 521st sample falls.
    PString Decode(const short * samples, PINDEX count);

  private:
    char keyMap[256];
    int32_t coefficient[Filters];
    int32_t stateK[Filters];
    int32_t stateH[Filters];
    int32_t level[Filters];
    int32_t runLength;
    int32_t currentMask;
    int32_t inputLevel;
};
