/*
 * Defines the kernels listed in codebook_kernels.def and builds the constant sign table at compile
 * time.
 */
#include "codec-engine/g723/codebook_kernels.h"

namespace {

constexpr PulseSignRows MakeSignRows()
{
  PulseSignRows t{};
  for (int m = 0; m < 256; ++m)
    for (int k = 0; k < 4; ++k) {
      // For example, m = 0x0C has bits 11 in group 1, so word 1 is -1 and the other words are +1.
      const int bits = (m >> (2 * k)) & 3;
      t.rows[m][k] = static_cast<int16_t>(bits == 3 ? -1 : bits == 0 ? 1 : 0);
    }
  return t;
}

} // namespace

extern "C" {
#define ENGINE_KERNEL ENGINE_DEFINE_KERNEL
#include "codec-engine/g723/codebook_kernels.def"

alignas(16) constexpr PulseSignRows PulseSignTable = MakeSignRows();
}
