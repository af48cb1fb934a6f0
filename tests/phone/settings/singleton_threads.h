// Test helper: the instances that several threads get when they ask a
// singleton for it at the same moment, the first time.
#ifndef TESTS_PHONE_SINGLETON_THREADS_H
#define TESTS_PHONE_SINGLETON_THREADS_H

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// Each thread also runs use on the instance it got.
template <class T>
std::vector<T *> InstancesSeenByThreads(size_t threadCount, std::function<void(T &)> use = nullptr)
{
  std::vector<T *> seen(threadCount, nullptr);
  std::atomic<bool> go(false);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < threadCount; ++i)
    threads.emplace_back([&, i] {
      while (!go)
        std::this_thread::yield();
      seen[i] = T::Instance();
      if (use)
        use(*seen[i]);
    });
  go = true;
  for (std::thread & thread : threads)
    thread.join();
  return seen;
}

#endif // TESTS_PHONE_SINGLETON_THREADS_H
