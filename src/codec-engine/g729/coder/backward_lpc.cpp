/*
 * Derives the backward LPC filter and keeps three carried records in step with it: the last stable
 * recursion result, its first two reflection coefficients, and the last filter that passed the
 * coefficient check.
 */
#include "codec-engine/g729/coder/backward_lpc.h"

#include "codec-engine/g729/coder/coder_steps.h"
#include "codec-engine/g729/coder/coder_tables.h"
#include "codec-engine/g729/coder/lpc_mode.h"
#include "codec-engine/g729/hybrid_window/hybrid_window.h"
#include "codec-engine/g729/levinson/levinson.h"

#include <string.h>

extern "C" {

void G729BackwardLpc(const float * history, float * window, float * recursion, float * reflection, float * accepted,
                     float * filter)
{
  const int32_t length = G729BackwardOrder + 1;
  float r[G729BackwardOrder + 1], k[G729BackwardOrder], error;
  G729BackwardLpcWindow(history, r, window);
  // The lag window starts at r[1], so r[0] is left unwindowed.
  for (int32_t i = 1; i < length; ++i)
    r[i] *= G729BackwardLagWindow[i - 1];
  if (r[0] < 1.0f)
    r[0] = 1.0f;
  // An unstable recursion is replaced by the carried result, and a stable one refreshes it.
  if (G729LevinsonDurbin(r, G729BackwardOrder, filter, k, &error) == EngineUnstableFilter) {
    memcpy(filter, recursion, length * sizeof(float));
  } else {
    memcpy(recursion, filter, length * sizeof(float));
    memcpy(reflection, k, 2 * sizeof(float));
  }
  bool saturated = false;
  for (int32_t i = 1; i < length; ++i)
    saturated = saturated || filter[i] >= 8.0f;
  // One copy in the direction the check picks: restore from accepted, or store into it.
  memcpy(saturated ? filter : accepted, saturated ? accepted : filter, length * sizeof(float));
  G729WeightLpc(filter, 0.98f, filter, G729BackwardOrder);
}

} // extern "C"
