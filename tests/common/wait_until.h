// Test helper: waits for a condition that another thread brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// How long a test waits for an outcome that another thread or process brings
// about: far beyond what it takes on a loaded machine, so that only a fault
// reaches it. A wait that succeeds costs nothing.
constexpr std::chrono::seconds WaitLimit(30);
constexpr unsigned WaitLimitMs = 30000;

// True once the condition holds; false when it still does not after the
// limit. It looks again every millisecond: a busy wait would take the time
// of the threads it waits for on a loaded machine.
inline bool WaitUntil(const std::function<bool()> & done, std::chrono::steady_clock::duration limit = WaitLimit)
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
