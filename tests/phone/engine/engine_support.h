// What the engine tests share: the settings store (the INI file beside the
// test program, emptied for each test), the window's queue of GUI messages,
// and an engine on a manual clock whose message box only counts.
#pragma once

#include "pbase/services/manual_clock.h"
#include "phone/engine/GuiMessages.h"
#include "phone/engine/MyTelManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace engine_test {

// Writes one key of the settings store.
void SetSetting(const char * section, const char * key, const PString & value);

// The registrar of the test run ("127.0.0.1:port"), empty without one.
std::string Registrar();

// The GUI messages the engine posted, in order; each kept as it came.
class GuiLog
{
  public:
    PMsgQueue & Queue() { return queue; }

    // Takes what arrived until the condition holds on the messages seen so
    // far (false after a few seconds).
    bool WaitFor(const std::function<bool(const GuiLog &)> & condition);
    bool WaitForCallState(int state);
    bool WaitForRegistrationState(int state, int code = -1);

    // Takes what is in the queue now.
    void Drain();

    template <class T>
    std::vector<const T *> All() const
    {
      std::vector<const T *> found;
      for (const auto & message : messages)
        if (const T * typed = dynamic_cast<const T *>(message.get()))
          found.push_back(typed);
      return found;
    }

    std::vector<int> CallStates() const;
    // "state/code" of every registration report.
    std::vector<std::string> RegistrationStates() const;
    void Clear() { Drain(); messages.clear(); }

  private:
    PMsgQueue queue;
    std::vector<std::unique_ptr<PMessage>> messages;
};

class TestEngine : public MyTelManager
{
  public:
    using MyTelManager::MyTelManager;

    std::atomic<int> listenerErrors{ 0 };

  protected:
    void ShowListenerError(const PString &) override { ++listenerErrors; }
};

// A fresh store, the GUI log and the engine; the tests' sound devices.
class EngineTest : public ::testing::Test
{
  protected:
    EngineTest();
    ~EngineTest() override;

    // Runs a request on the engine's thread and waits until it was done.
    void Run(PMessage * request);
    // Shuts the engine down and waits for its last report.
    bool ShutDownEngine();

    ManualClock clock;
    GuiLog gui;
    std::unique_ptr<TestEngine> engine;
};

} // namespace engine_test
