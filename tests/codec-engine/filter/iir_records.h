// IIR state records for the filter tests: "10II" states built through the
// public primitives, and "20II" and "92II" cascades laid out by hand as the
// record's layout describes them, for the slot that is running.
#pragma once

#include "codec-engine/filter/iir/iir_state.h"

#include <stdint.h>

#include <vector>

namespace engine_test {

// One second-order section: b0, b1, b2, a1, a2, already normalised (a0 = 1).
struct Section
{
  float b0, b1, b2, a1, a2;
};

// A "10II" state of the running slot in a buffer of the size that slot
// reports, placed at an offset from a 32-byte boundary.
class OrderNRecord
{
  public:
    // taps: b0 .. bn, a0 .. an.
    OrderNRecord(const std::vector<float> & taps, size_t offset = 0, const float * delayLine = nullptr);

    IirState * state() { return record; }
    int32_t status() const { return initStatus; }
    int32_t size() const { return bytes; }

  private:
    std::vector<uint8_t> buffer;
    IirState * record = nullptr;
    int32_t bytes = 0;
    int32_t initStatus = 0;
};

// A section cascade with zero delays for the running slot: tag IirTagBiquad
// ("20II", two delays per section) or IirTagBiquadDf1 ("92II", four history
// values per section).
class CascadeRecord
{
  public:
    CascadeRecord(uint32_t tag, const std::vector<Section> & sections);

    IirState * state() { return record; }

  private:
    std::vector<uint8_t> buffer;
    std::vector<OrderNRecord> sectionStates;
    IirState * record = nullptr;
};

// The section's coefficient block: for x[k-2], x[k-1], x[k] .. x[k+3],
// y[k-2], y[k-1], the four coefficients with which each enters y[k] ..
// y[k+3].
std::vector<float> CoefficientBlock(const Section & section);

} // namespace engine_test
