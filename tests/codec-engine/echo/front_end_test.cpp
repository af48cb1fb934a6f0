// The echo-canceller front end on the real canceller: the engine's binding
// drives PAec, which cancels the echo of the far end in the local stream.
#include "codec-engine/echo/canceller_support.h"
#include "codec-engine/harness/harness.h"
#include "pbase/audio/paec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

using namespace engine_test;

namespace {

std::atomic<PInt64> clockNow(0);

PTimeInterval TestTick()
{
  return PTimeInterval(clockNow.load());
}

class BoundEngine
{
  public:
    BoundEngine() { PAecBindEngine(EcEngineBinding()); }
    ~BoundEngine() { PAecBindEngine(nullptr); }
};

// Plays far audio and records its echo 10 ms at a time, as the sound
// channels do; the far end reaches the canceller 80 ms old.
std::vector<int16_t> Call(PAec & aec, unsigned rate, const std::vector<int16_t> & farEnd,
                          const std::vector<int16_t> & nearEnd)
{
  const size_t chunk = rate / 100;
  std::vector<int16_t> out;
  for (size_t at = 0; at + chunk <= farEnd.size(); at += chunk) {
    aec.Send(reinterpret_cast<const BYTE *>(farEnd.data() + at), PINDEX(chunk * 2));
    clockNow += 10;
    std::vector<int16_t> recorded(nearEnd.begin() + at, nearEnd.begin() + at + chunk);
    aec.Receive(reinterpret_cast<BYTE *>(recorded.data()), PINDEX(chunk * 2));
    out.insert(out.end(), recorded.begin(), recorded.end());
  }
  return out;
}

} // namespace

TEST(EcFrontEnd, TheLocalStreamRunsThroughTheCanceller)
{
  BoundEngine bound;
  for (unsigned rate : { 8000u, 16000u }) {
    SCOPED_TRACE(rate);
    clockNow = 1000;
    const size_t n = rate * 8;
    const std::vector<int16_t> farEnd = WhiteNoise(n, 3000, 17);
    // The echo returns 90 ms after the far audio was played.
    const std::vector<int16_t> nearEnd = RoomEcho(farEnd, int32_t(rate) * 90 / 1000, 0.5, 9);
    PAec aec(TestTick);
    ASSERT_TRUE(aec.SetClockRate(rate));
    const std::vector<int16_t> out = Call(aec, rate, farEnd, nearEnd);
    double in = 0, left = 0;
    for (size_t i = n - rate * 2; i < n; ++i) {
      in += double(nearEnd[i]) * nearEnd[i];
      left += double(out[i]) * out[i];
    }
    EXPECT_GT(10.0 * std::log10(in / (left + 1.0)), 20.0);
  }
}
