/*
 * Each sample goes through nine resonators. Filters whose smoothed output beats both a floor and
 * the smoothed input become bits of a mask, and a character is reported once one mask has held
 * long enough. Filter state, levels and the current run stay in the object, so consecutive Decode
 * calls act as one stream.
 */
#include "pbase/audio/PDTMFDecoder.h"

#include "pbase/core/trace.h"

#include <cstdlib>
#include <cstring>

namespace {

// −4096 × cos(2π f / 8000) for 697, 770, 852, 941, 1209, 1336, 1477, 1633
// and 1100 Hz, truncated.
const int32_t Coefficients[PDTMFDecoder::Filters] = {
  -3497, -3369, -3212, -3027, -2384, -2040, -1635, -1164, -2660
};

const int32_t CallingToneMask = 0x100;
const int32_t MinimumLevel = 409;

struct Key
{
  int mask;
  char character;
};

const Key Keys[] = {
  { 0x11, '1' }, { 0x21, '2' }, { 0x41, '3' }, { 0x81, 'A' },
  { 0x12, '4' }, { 0x22, '5' }, { 0x42, '6' }, { 0x82, 'B' },
  { 0x14, '7' }, { 0x24, '8' }, { 0x44, '9' }, { 0x84, 'C' },
  { 0x18, '*' }, { 0x28, '0' }, { 0x48, '#' }, { 0x88, 'D' }
};

} // namespace

PDTMFDecoder::PDTMFDecoder()
  : runLength(0)
  , currentMask(0)
  , inputLevel(0)
{
  // Any mask not listed in Keys, such as a single frequency or three at once, maps to '?' and is
  // never reported.
  std::memset(keyMap, '?', sizeof(keyMap));
  for (const Key & key : Keys)
    keyMap[key.mask] = key.character;
  std::memcpy(coefficient, Coefficients, sizeof(coefficient));
  std::memset(stateK, 0, sizeof(stateK));
  std::memset(stateH, 0, sizeof(stateH));
  std::memset(level, 0, sizeof(level));
}

PString PDTMFDecoder::Decode(const short * samples, PINDEX count)
{
  PString detected;
  for (PINDEX i = 0; samples != nullptr && i < count; ++i) {
    const int32_t x = samples[i] / 8;
    inputLevel += (std::abs(x) - inputLevel) / 128;

    int32_t mask = 0;
    for (int j = 0; j < Filters; ++j) {
      // Products in 64 bits: a loud tone drives a resonator near the top of
      // 32 bits.
      const int32_t d = static_cast<int32_t>(int64_t(x - stateH[j]) * 4014 / 4096);
      const int32_t f = x + d;
      const int32_t n = static_cast<int32_t>(int64_t(f - stateK[j]) * coefficient[j] / 4096);
      const int32_t e = x - stateH[j] - d;
      stateH[j] = stateK[j] + n;
      stateK[j] = n + f;
      level[j] += (std::abs(e) - level[j]) / 64;
      // A filter counts only when its smoothed output is above both the fixed floor and the
      // smoothed magnitude of the whole input.
      if (level[j] > MinimumLevel && level[j] > inputLevel)
        mask = j < 8 ? mask | (1 << j) : CallingToneMask;
    }

    if (mask != currentMask) {
      runLength = 0;
      currentMask = mask;
      continue;
    }
    // The count stops past the minimum: a tone held for hours reports once.
    const bool report = runLength == MinimumRun - 1;
    if (runLength < MinimumRun)
      ++runLength;
    if (!report)
      continue;
    if (mask == CallingToneMask) {
      PTRACE(3, "DTMF\tDetected CNG in PCM-16 stream");
      detected += 'X';
    }
    else if (keyMap[mask] != '?') {
      PTRACE(3, "DTMF\tDetected '" << keyMap[mask] << "' in PCM-16 stream");
      detected += keyMap[mask];
    }
  }
  return detected;
}
