// Test helper: waits for a condition that another thread brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once the condition holds; false when it still does not after the
// limit.
inline bool WaitUntil(const std::function<bool()> & done,
                      std::chrono::steady_clock::duration limit = std::chrono::seconds(30))
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}
