/*
 * Runs one block of the disable-tone hold. Both detectors and both energies run on every block, so
 * the detectors' histories stay current. With no hold active, a detection in either direction
 * starts a hold and zeroes the quiet count.
 */
#include "codec-engine/echo/canceller/shared_state.h"

#include "codec-engine/echo/disable_tone/disable_tone.h"
#include "codec-engine/primitives/reductions.h"

int32_t EcCheckDisableTone(const float * far, const float * near, int32_t rate, int32_t len,
                           EcToneHold * hold)
{
  int32_t farTone = 0, nearTone = 0;
  DetectDisableToneF32(far, len, &farTone, hold->farDetector);
  DetectDisableToneF32(near, len, &nearTone, hold->nearDetector);
  float farEnergy = 0.0f, nearEnergy = 0.0f;
  DotProductF32(far, far, len, &farEnergy);
  DotProductF32(near, near, len, &nearEnergy);

  if (hold->nearHeld == 0.0f && hold->farHeld == 0.0f) {
    hold->quietMs = 0.0f;
    if (farTone)
      hold->farHeld = 1.0f;
    if (nearTone)
      hold->nearHeld = 1.0f;
    return farTone || nearTone ? 1 : 0;
  }
  // During a hold, a block loud in either direction keeps the hold and adds no quiet time.
  if (!(farEnergy < hold->quietEnergy) || !(nearEnergy < hold->quietEnergy))
    return 1;
  // Whole milliseconds of the block: 160 samples at 8000 Hz give 160 / (8000 / 1000) = 20.
  const int32_t blockMs = len / (rate / 1000);
  hold->quietMs = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(hold->quietMs) + blockMs));
  if (hold->quietMs >= hold->holdLimitMs) {
    hold->nearHeld = hold->farHeld = 0.0f;
    return 0;
  }
  return 1;
}
