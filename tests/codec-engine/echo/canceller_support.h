// What the canceller tests share: a canceller set up through its table in
// banks of its own, and signals with their echoes.
#pragma once

#include "codec-engine/echo/canceller/canceller_table.h"
#include "codec-engine/echo/canceller/mode0.h"

#include <stdint.h>

#include <vector>

namespace engine_test {

// A canceller built from a configuration through the table's operations.
class Canceller
{
  public:
    // The media path's configuration at the rate.
    static EcConfig MediaConfig(int32_t rate);

    explicit Canceller(const EcConfig & config);

    int32_t status() const { return initStatus; }
    EcHandle handle() const { return built; }
    EcHandleRecord * record() const { return static_cast<EcHandleRecord *>(built); }
    EcMode0State * mode0() const { return static_cast<EcMode0State *>(EcModeState(record())); }

    // Runs whole frames of 80 samples; the output as long as the input.
    std::vector<int16_t> Run(const std::vector<int16_t> & nearEnd, const std::vector<int16_t> & farEnd);

  private:
    std::vector<std::vector<uint8_t>> storage;
    EcMemoryBank banks[4] = {};
    EcHandle built = nullptr;
    int32_t initStatus;
};

// White noise of the given RMS, the same for a seed.
std::vector<int16_t> WhiteNoise(size_t count, double rms, uint32_t seed);

// The echo of far through a room: a delay and a decaying response, scaled.
std::vector<int16_t> RoomEcho(const std::vector<int16_t> & far, int32_t delay, double gain, uint32_t seed);

// The echo return loss enhancement in dB of the output against the near
// input over [from, to).
double Erle(const std::vector<int16_t> & nearEnd, const std::vector<int16_t> & out, size_t from, size_t to);

} // namespace engine_test
