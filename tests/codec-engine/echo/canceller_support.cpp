/*
 * Builds cancellers for the tests through the canceller's function table and makes the signals
 * they run on. MediaConfig starts from the table's defaults, read with a null handle, and
 * overrides the media path's fields. The constructor asks the table for the bank sizes, gives each
 * bank its own buffer rounded up to a 32-byte boundary, and initialises into them, keeping the
 * status instead of failing. Run feeds 80-sample frames through the built handle, and Erle scores
 * the output with the canceller's 48-sample lag allowed for.
 */
#include "codec-engine/echo/canceller_support.h"

#include <cmath>
#include <cstring>
#include <random>

namespace engine_test {

EcConfig Canceller::MediaConfig(int32_t rate)
{
  EcInfo info = {};
  EcCancellerTable()->EcGetInfo(nullptr, &info);
  EcConfig config = info.config;
  config.mode = 0;
  config.rate = rate;
  config.bits = 16;
  config.tail = 200;
  config.adaptation = 1;
  config.clearFilters = 1;
  config.residualLevel = 0;
  config.residualEnable = 1;
  config.toneCheck = 0;
  config.subMode = 1;
  config.presetKind = 0;
  return config;
}

Canceller::Canceller(const EcConfig & config)
{
  const EcFunctionTable & table = *EcCancellerTable();
  // On a failed size query the constructor returns before allocating, so built stays nullptr and
  // status() reports the failing code.
  initStatus = table.EcGetBankSizes(&config, banks);
  if (initStatus != EcNoError)
    return;
  for (EcMemoryBank & bank : banks) {
    // The 32 spare bytes absorb the round-up below: a buffer starting at 0x…05 becomes 0x…20, 27
    // bytes in. Earlier banks' pointers stay valid as storage grows, because moving an inner
    // vector keeps its buffer.
    storage.emplace_back(size_t(bank.size) + 32);
    uint8_t * raw = storage.back().data();
    bank.pointer = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31));
  }
  initStatus = table.EcInit(&config, banks, &built);
}

std::vector<int16_t> Canceller::Run(const std::vector<int16_t> & nearEnd, const std::vector<int16_t> & farEnd)
{
  std::vector<int16_t> out(nearEnd.size());
  // A trailing part shorter than a frame is never processed, and its output samples stay zero;
  // farEnd is read at the same offsets, so it must be at least as long.
  for (size_t i = 0; i + 80 <= nearEnd.size(); i += 80)
    EcCancellerTable()->EcProcessFrame(built, nearEnd.data() + i, farEnd.data() + i, out.data() + i);
  return out;
}

std::vector<int16_t> WhiteNoise(size_t count, double rms, uint32_t seed)
{
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, rms);
  std::vector<int16_t> samples(count);
  for (int16_t & sample : samples)
    sample = int16_t(std::max(-32768.0, std::min(32767.0, std::round(normal(generator)))));
  return samples;
}

std::vector<int16_t> RoomEcho(const std::vector<int16_t> & far, int32_t delay, double gain, uint32_t seed)
{
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<double> response(400);
  for (size_t i = 0; i < response.size(); ++i)
    response[i] = normal(generator) * std::exp(-double(i) / 60.0);
  double energy = 0;
  for (double r : response)
    energy += r * r;
  // After this the taps' squared sum is gain squared, whatever the seed drew.
  for (double & r : response)
    r *= gain / std::sqrt(energy);
  std::vector<int16_t> echo(far.size());
  for (size_t n = 0; n < far.size(); ++n) {
    double sum = 0;
    // The condition keeps n − delay − i from going negative, so the first delay echo samples are
    // zero and early samples use fewer taps.
    for (size_t i = 0; i < response.size() && i + delay <= n; ++i)
      sum += response[i] * far[n - delay - i];
    echo[n] = int16_t(std::max(-32768.0, std::min(32767.0, std::round(sum))));
  }
  return echo;
}

double Erle(const std::vector<int16_t> & nearEnd, const std::vector<int16_t> & out, size_t from, size_t to)
{
  double in = 0, left = 0;
  for (size_t i = from; i < to; ++i) {
    in += double(nearEnd[i]) * nearEnd[i];
    // The canceller's output lags its input by 48 samples.
    left += double(out[i + 48]) * out[i + 48];
  }
  // The added 1 keeps the logarithm finite when either span is silent; out is read up to to + 47,
  // so that index must exist.
  return 10.0 * std::log10((in + 1.0) / (left + 1.0));
}

} // namespace engine_test
