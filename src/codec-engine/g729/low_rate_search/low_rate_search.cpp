#include "codec-engine/g729/low_rate_search/low_rate_search.h"

extern "C" {
const int8_t G729LowRatePulse0Positions[16] = { 1, 3, 6, 8, 11, 13, 16, 18, 21, 23, 26, 28, 31, 33, 36, 38 };
const int8_t G729LowRatePulse1Positions[32] = { 0,  2,  4,  5,  7,  9,  10, 12, 14, 15, 17, 19, 20, 22, 24, 25,
                                                27, 29, 30, 32, 34, 35, 37, 39, 1,  6,  11, 16, 21, 26, 31, 36 };

#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g729/low_rate_search/low_rate_search.def"
}
