// Test helpers: threads whose completion is awaited with a deadline, so a
// deadlock fails the test run instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace synctest {

// Long enough for any sound run on a loaded machine; only a hang reaches it.
const std::chrono::seconds Deadline(60);

// Completion flag shared with the worker thread.
class Completion
{
  public:
    void Set()
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
      changed.notify_all();
    }

    bool WaitFor(std::chrono::milliseconds timeout)
    {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, timeout, [this] { return done; });
    }

    bool IsSet()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return done;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

// A deadlock leaves threads blocked on objects the test is about to destroy:
// report it and end the run at once rather than corrupt the remaining tests.
[[noreturn]] inline void AbortOnDeadlock(const char * what)
{
  ADD_FAILURE() << "deadlock: " << what << " did not finish within the deadline";
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(3);
}

// A thread running body; Join waits for it with the deadline.
class Worker
{
  public:
    explicit Worker(std::function<void()> body, const char * name = "worker")
      : name(name), completion(std::make_shared<Completion>())
    {
      std::shared_ptr<Completion> done = completion;
      thread = std::thread([body, done] { body(); done->Set(); });
    }

    ~Worker() { Join(); }

    Worker(const Worker &) = delete;
    Worker & operator=(const Worker &) = delete;

    bool IsDone() { return completion->IsSet(); }

    // True when the thread is still running after the short wait: used only to
    // show that a thread is blocked, never to show progress.
    bool StillBlockedAfter(std::chrono::milliseconds wait = std::chrono::milliseconds(50))
      { return !completion->WaitFor(wait); }

    void Join()
    {
      if (!thread.joinable())
        return;
      if (!completion->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline)))
        AbortOnDeadlock(name);
      thread.join();
    }

  private:
    const char * name;
    std::shared_ptr<Completion> completion;
    std::thread thread;
};

// Runs body on its own thread and waits for it with the deadline.
inline void RunBounded(std::function<void()> body, const char * name)
{
  Worker worker(std::move(body), name);
  worker.Join();
}

// Spins (yielding) until the condition holds; a deadline overrun is a hang.
inline void WaitUntil(const std::function<bool()> & condition, const char * what)
{
  const auto end = std::chrono::steady_clock::now() + Deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      AbortOnDeadlock(what);
    std::this_thread::yield();
  }
}

} // namespace synctest

// A test whose body runs on a thread of its own, so that a lock the body takes
// directly is bounded by the deadline too.
#define BOUNDED_TEST(suite, name) \
  static void suite##_##name##_Body(); \
  TEST(suite, name) { synctest::RunBounded(suite##_##name##_Body, #suite "." #name); } \
  static void suite##_##name##_Body()
