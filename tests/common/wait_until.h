// Test helper: waits for a condition that another thread brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once the condition holds; false when it still does not after ten
// seconds.
inline bool WaitUntil(const std::function<bool()> & done)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}
