// Records of the G.723.1 encoder's analysis primitives.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The DC-removal filter's memory: the last input sample and the last output
// with 16 extra fraction bits.
typedef struct G723RemoveDcState
{
  int32_t prevInput;
  int32_t prevOutput;
} G723RemoveDcState;

#ifdef __cplusplus
}
#endif
