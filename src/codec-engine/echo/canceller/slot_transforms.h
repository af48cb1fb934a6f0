// The real-transform specification copies of the running slot: a
// specification is read only by the copy that built it, so the canceller
// builds its specifications with the copies of the slot whose entries will
// run the transforms.
#pragma once

#include "codec-engine/realfft/real_spec.h"

#include <stdint.h>

struct EcRealSpecCopy
{
  int32_t (*getSize)(int32_t order, int32_t flag, int32_t hint, int32_t * specSize,
                     int32_t * initSize, int32_t * workBufSize);
  int32_t (*init)(FftRealSpec ** spec, int32_t order, int32_t flag, int32_t hint, void * specMem,
                  void * initMem);
};

const EcRealSpecCopy & EcRealSpecCopyOfSlot();
