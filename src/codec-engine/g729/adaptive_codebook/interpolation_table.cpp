#include "codec-engine/g729/adaptive_codebook/interpolation_table.h"

// Made by scripts/g729-tables.py from the G.729 data files; do not edit.

extern "C" {

alignas(16) const float G729InterpolationFilter3[31] = {
  0.898517f, 0.769271f, 0.448635f, 0.095915f, -0.134333f, -0.178528f, -0.084919f, 0.036952f, 0.095533f, 0.068936f, 0.000000f, -0.050404f, -0.050835f, -0.014169f, 0.023083f, 0.033543f, 0.016774f, -0.007466f, -0.019340f, -0.013755f, 0.000000f, 0.009400f, 0.009029f, 0.002381f, -0.003658f, -0.005027f, -0.002405f, 0.001050f, 0.002780f, 0.002145f, 0.000000f,
};

} // extern "C"
