/*
 * Sets up the shared engine-test fixture. Before the suite and before each test, the INI store
 * beside the test program is recreated empty, and the test sound devices are registered once per
 * suite. GuiLog owns every GUI message the engine posts to its queue and lets tests poll until a
 * condition holds over all messages seen so far. EngineTest writes the audio devices and blank
 * credentials into the store before it builds the engine. Run and ShutDownEngine keep step with
 * the engine's request thread: Run posts a marker behind the request, and ShutDownEngine waits for
 * the completion report.
 */
#include "phone/engine/engine_support.h"

#include "common/test_main.h"
#include "common/wait_until.h"
#include "phone/Settings.h"
#include "phone/engine/PhoneApiMessages.h"
#include "tel/call/call_doubles.h"

#include "pbase/core/config.h"
#include "pbase/core/thread/process.h"
#include "pbase/core/thread/sync.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace engine_test {

namespace {

// Builds the store's path from the program's directory and title with ".INI" appended, so each
// test program gets its own store beside it.
PString IniPath()
{
  const PFilePath & exe = PProcess::Current().GetFile();
  return exe.GetDirectory() + exe.GetTitle() + ".INI";
}

// An empty INI file: the store the settings open.
void EmptyStore()
{
  // Removing the file and then opening it with "w" leaves a zero-length file whether or not one
  // existed. A failed open is ignored.
  std::remove(IniPath());
  FILE * file = std::fopen(IniPath(), "w");
  if (file != nullptr)
    std::fclose(file);
}

// Runs once before any test of the suite, so even the first fixture finds an empty store and the
// TestSound devices registered.
void SetUpSuite()
{
  EmptyStore();
  TestSound::Register();
}

const TestSuiteSetUp setUpSuite(&SetUpSuite);

// Sets the sync point when the engine's thread reaches it.
class Marker : public PMessage
{
  public:
    explicit Marker(PSyncPoint & reached) : PMessage("Marker"), reached(reached) { }
    // Runs on the engine's request thread behind the request posted just before it, so the signal
    // means that request has been processed.
    void Process(PObject *) override { reached.Signal(); }

  private:
    PSyncPoint & reached;
};

} // namespace


void SetSetting(const char * section, const char * key, const PString & value)
{
  // Each call opens the application configuration anew and writes one string. A value set before a
  // request is posted is therefore in the store when the engine handles it.
  PConfig(PConfig::Application, "Varnel", "Quorbell").SetString(section, key, value);
}


std::string Registrar()
{
  // An unset variable gives an empty string.
  const char * value = std::getenv("PBASE_TEST_SIP");
  return value != nullptr ? value : "";
}


void GuiLog::Drain()
{
  // A zero timeout makes GetMsg return at once. The loop stops at the first null and takes
  // ownership of each message, in arrival order.
  while (PMessage * message = queue.GetMsg(PTimeInterval(0)))
    messages.emplace_back(message);
}


bool GuiLog::WaitFor(const std::function<bool(const GuiLog &)> & condition)
{
  // The condition is checked after each drain, so a condition that already holds returns at once.
  // The deadline is only tested after a failed check.
  const auto end = std::chrono::steady_clock::now() + WaitLimit;
  for (;;) {
    Drain();
    if (condition(*this))
      return true;
    if (std::chrono::steady_clock::now() > end)
      return false;
    // Blocks up to 50 ms for the next message instead of spinning. A message taken here is stored,
    // and the next pass drains and checks again.
    if (PMessage * message = queue.GetMsg(PTimeInterval(50)))
      messages.emplace_back(message);
  }
}


bool GuiLog::WaitForCallState(int state)
{
  return WaitFor([state](const GuiLog & log) {
    for (const GuiCallStateMessage * message : log.All<GuiCallStateMessage>())
      if (message->callState == state)
        return true;
    return false;
  });
}


bool GuiLog::WaitForRegistrationState(int state, int code)
{
  return WaitFor([state, code](const GuiLog & log) {
    for (const GuiRegistrationStateMessage * message : log.All<GuiRegistrationStateMessage>())
      if (message->state == state && (code < 0 || message->statusCode == code))
        return true;
    return false;
  });
}


std::vector<int> GuiLog::CallStates() const
{
  std::vector<int> states;
  for (const GuiCallStateMessage * message : All<GuiCallStateMessage>())
    states.push_back(message->callState);
  return states;
}


std::vector<std::string> GuiLog::RegistrationStates() const
{
  std::vector<std::string> states;
  for (const GuiRegistrationStateMessage * message : All<GuiRegistrationStateMessage>())
    states.push_back(std::to_string(message->state) + "/" + std::to_string(message->statusCode));
  return states;
}


EngineTest::EngineTest()
{
  // The store is emptied, then the test devices and blank credentials are written, all before the
  // engine is created. No setting from an earlier test can reach the new engine.
  EmptyStore();
  SetSetting("Audio", "SoundPlayDevice", TestSound::SpeakerA);
  SetSetting("Audio", "SoundRecordDevice", TestSound::MicA);
  Settings::Instance()->SetSipRegistrarLogin(PString());
  Settings::Instance()->SetSipRegistrarPassword(PString());
  engine.reset(new TestEngine(gui.Queue(), clock));
}


EngineTest::~EngineTest()
{
  // Destroys the engine inside the destructor body, before the members clock and gui that it was
  // given are destroyed.
  engine.reset();
}


void EngineTest::Run(PMessage * request)
{
  PSyncPoint done;
  engine->PostRequest(request);
  engine->PostRequest(new Marker(done));
  // The wait is bounded at 15 s. In a void helper, ASSERT_TRUE only returns from Run, so the
  // calling test carries on after a failure here.
  ASSERT_TRUE(done.Wait(PTimeInterval(15000))) << "the engine's thread did not get to the end of the request";
}

bool EngineTest::ShutDownEngine()
{
  engine->PostRequest(new UnInitializeMsg);
  // True once an UnInitializeCompletedMessage arrives within WaitLimit. The engine object itself
  // lives on until the fixture is destroyed.
  return gui.WaitFor([](const GuiLog & log) { return !log.All<UnInitializeCompletedMessage>().empty(); });
}

} // namespace engine_test
