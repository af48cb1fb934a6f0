/*
 * Computes the 145-point hybrid window at compile time, exposes it under C linkage, and defines
 * the family dispatch from the .def list.
 */
#include "codec-engine/g729/hybrid_window/hybrid_window.h"

namespace {

struct Window
{
  float w[G729HybridWindowLength];
};

constexpr double Arc(int32_t n)
{
  return __builtin_sin(0.047783 * n);
}

constexpr Window MakeWindow()
{
  Window t{};
  for (int32_t n = 0; n < G729HybridWindowLength; ++n) {
    // Example: n = 109 gives sin(36 c) with exponent 0, next to the arc's sin(35 c) at n = 110.
    const double v = n <= 109 ? Arc(36) * __builtin_pow(0.75, (109 - n) / 40.0) : Arc(145 - n);
    // Rounded to six decimals in double, then to float.
    t.w[n] = static_cast<float>(__builtin_round(v * 1e6) / 1e6);
  }
  return t;
}

constexpr Window window = MakeWindow();

} // namespace

extern "C" {
const float * const G729HybridWindow = window.w;

#define ENGINE_FAMILY ENGINE_DEFINE_FAMILY
#include "codec-engine/g729/hybrid_window/hybrid_window.def"
}
