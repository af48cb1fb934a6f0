// What the base library's locks cost when nobody else wants them: every
// thread-safe object takes its read/write lock around each use and builds
// one with every object, so these two figures bound the runtime's overhead.
// scripts/bench-locks.sh runs it.
//
//   pbase_lock_bench [ROUNDS]
//       prints, per operation, the median over ROUNDS (default 7) of the
//       wall-clock microseconds per call.

#include "benchmarks/benchmark_process.h"
#include "pbase/core/collections/safeobject.h"
#include "pbase/core/thread/sync.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Median over the rounds of the microseconds per call, each round long
// enough (about 20 ms) for the clock.
double MicrosecondsPerCall(const std::function<void()> & call, int rounds)
{
  typedef std::chrono::steady_clock Clock;
  auto microseconds = [](Clock::duration elapsed) {
    return std::chrono::duration<double, std::micro>(elapsed).count();
  };
  long calls = 1;
  for (;;) {
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < calls; ++i)
      call();
    if (microseconds(Clock::now() - start) > 20000)
      break;
    calls *= 2;
  }
  std::vector<double> perCall;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < calls; ++i)
      call();
    perCall.push_back(microseconds(Clock::now() - start) / calls);
  }
  std::sort(perCall.begin(), perCall.end());
  return perCall[perCall.size() / 2];
}

class Counted : public PSafeObject
{
  PCLASSINFO(Counted, PSafeObject)
};

} // namespace

int main(int argc, char ** argv)
{
  StartBenchmarkProcess("pbase_lock_bench");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  PReadWriteMutex mutex;
  Counted object;
  struct Case
  {
    const char * name;
    std::function<void()> call;
  } const cases[] = {
    { "read-lock", [&] { mutex.StartRead(); mutex.EndRead(); } },
    { "write-lock", [&] { mutex.StartWrite(); mutex.EndWrite(); } },
    { "safe-object-read-lock", [&] { PSafeReadLock lock(object); } },
    { "safe-pointer-read", [&] { PSafePtr<Counted> pointer(&object, ModeReadOnly); } },
    { "lock-construction", [] { delete new PReadWriteMutex; } },
    { "safe-object-construction", [] { delete new Counted; } },
  };

  std::printf("lock bench: wall-clock microseconds per call, median of %d rounds, uncontended\n", rounds);
  for (const Case & c : cases)
    std::printf("%-26s %10.3f\n", c.name, MicrosecondsPerCall(c.call, rounds));
  return 0;
}
