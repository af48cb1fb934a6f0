/*
 * Exercises the hidden command window that CPhoneAPI runs on a thread of its own, sending it what
 * another program or a second copy of the application would send: WM_COPYDATA commands,
 * WM_DEVICECHANGE, the registered single-instance messages and WM_CLOSE. Each window message is
 * handled through calls into RecordingHost, which keeps one text line per call under a mutex. Take
 * hands those lines over and empties the list, so each check sees only what the last message
 * caused. TraceCapture collects the trace lines written meanwhile, which tell a received command
 * from a refused or oversized one.
 */
#include "phone/PhoneAPI.h"

#include "pbase/runtime/trace_capture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Stands in for the main window: records what the command window asks of it
// ("show", "exit", "device <event> <data>", "dial <number>",
// "request <mode> <token>").
class RecordingHost : public CPhoneApiHost
{
  public:
    void ShowMainWindow() override { Record("show"); }
    void ExitApplication() override { Record("exit"); }
    void OnDeviceChange(WPARAM event, LPARAM data) override
    {
      // WPARAM and LPARAM print as decimal numbers, so SendMessageW(window, WM_DEVICECHANGE, 7,
      // 42) is recorded as "device 7 42".
      Record("device " + std::to_string(event) + " " + std::to_string(data));
    }
    void PostMakeCall(const PString & number) override { Record("dial " + std::string(number)); }
    void PostCallRequest(CallRequest mode, const PString & callToken) override
    {
      // The mode is printed as its number: the command table expects 0 for ANSWER, 1 for REJECT, 3
      // for HANGUP and 4 with an empty token for HANGUP 0.
      Record("request " + std::to_string(int(mode)) + " " + std::string(callToken));
    }

    // Swapping under the mutex empties the list in one step, so a call the window thread records
    // meanwhile lands either in the lines returned or in the next Take, never in both.
    std::vector<std::string> Take()
    {
      std::lock_guard<std::mutex> guard(mutex);
      std::vector<std::string> taken;
      taken.swap(calls);
      return taken;
    }

  private:
    // mainThread is taken when the host is built on the test's thread, so a host call made
    // directly on that thread fails the test.
    void Record(const std::string & call)
    {
      // Every call comes on the window's thread.
      EXPECT_NE(mainThread, GetCurrentThreadId());
      std::lock_guard<std::mutex> guard(mutex);
      calls.push_back(call);
    }

    const DWORD mainThread = GetCurrentThreadId();
    std::mutex mutex;
    std::vector<std::string> calls;
};

class PhoneApiTest : public ::testing::Test
{
  protected:
    // host is declared before api, so it is built first and outlives api, whose destructor closes
    // the window.
    PhoneApiTest() : api(host) { }

    // An assertion failing in SetUp skips the test body, so no test runs without a window.
    void SetUp() override { ASSERT_TRUE(api.StartWindowThread()); }

    // FindWindowW answers null once no window of that class and title exists, which the stop and
    // close tests check.
    static HWND Window() { return FindWindowW(L"QuorbellApi", L"QuorbellApi"); }

    // Sends the bytes as another program would; answers the window's reply.
    static LRESULT Send(const std::string & bytes)
    {
      COPYDATASTRUCT data = {};
      data.dwData = 12345;
      // cbData counts only the string's bytes: no terminating zero is sent, and any zero bytes
      // inside the string are sent as they are.
      data.cbData = DWORD(bytes.size());
      data.lpData = const_cast<char *>(bytes.data());
      // SendMessageW returns only after the window procedure has finished on the window's thread,
      // so the host calls are already recorded when the test calls Take.
      return SendMessageW(Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }

    RecordingHost host;
    CPhoneAPI api;
};

TEST_F(PhoneApiTest, TheHiddenWindowHasItsClassAndName)
{
  HWND window = Window();
  ASSERT_NE(nullptr, window);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(nullptr, GetParent(window));
  wchar_t className[32] = L"";
  GetClassNameW(window, className, 32);
  EXPECT_STREQ(L"QuorbellApi", className);
  // The window belongs to the thread that created it, which must not be the test's thread.
  EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(window, nullptr));
}

TEST_F(PhoneApiTest, CommandsOfTheGrammar)
{
  const struct
  {
    const char * command;
    const char * call;   // "" for none
  } cases[] = {
    {"call 5551234", "dial 5551234"},
    {"CALL    5551234 ", "dial 5551234"},
    {"  Call +4930123456#*", "dial +4930123456#*"},
    {"CALL 1001@127.0.0.1", "dial 1001@127.0.0.1"},
    {"CALL alice.smith@sip.example-host.test", "dial alice.smith@sip.example-host.test"},
    {"SHOW", "show"},
    {"show me the window", "show"},
    {"ANSWER 12", "request 0 12"},
    {"call 12 answer", "request 0 12"},
    {"Reject abc@host", "request 1 abc@host"},
    {"CALL tok-1 REJECT", "request 1 tok-1"},
    {"HANGUP 7f3a", "request 3 7f3a"},
    {"CALL 7f3a hangup", "request 3 7f3a"},
    {"hangup 0", "request 4 "},
    {"CALL 0 HANGUP", "request 4 "},
    {"HANGUP 00", "request 3 00"},
  };
  // Each case gets its own capture, so the trace checks see only that command's lines.
  for (const auto & c : cases) {
    TraceCapture trace(5);
    EXPECT_EQ(0, Send(c.command));
    const std::vector<std::string> calls = host.Take();
    ASSERT_EQ(1u, calls.size()) << c.command;
    EXPECT_EQ(c.call, calls[0]) << c.command;
    // The received line carries the command exactly as sent, leading blanks and letter case
    // included.
    EXPECT_NE(std::string::npos, trace.Text().find(std::string("PhoneAPI\tReceived command: ") + c.command));
    EXPECT_EQ(std::string::npos, trace.Text().find("Unknown command")) << c.command;
  }
}

TEST_F(PhoneApiTest, CommandsOutsideTheGrammarAreRefused)
{
  // A 257-digit number: the refusal is checked by the start of its trace line only.
  const std::string longNumber(257, '5');
  const char * const commands[] = {
    "CALL 555 1234",           // a third word
    "ANSWER",                  // no identifier
    "CALL",
    "DIAL 123",
    "CALL\t123",               // a tab is no blank
    "HANGUP 1 2",
    "CALL 12 PARK",
    // What a number or identifier may not be: no address parts, quotes,
    // brackets, parameters or control characters.
    "CALL \"1234\"",
    "CALL <sip:1000@127.0.0.1>",
    "CALL 1000@127.0.0.1;proxy=127.0.0.9",
    "CALL sip:1000@127.0.0.1",
    "CALL alice",
    "CALL @host",
    "CALL user@",
    "CALL 12\x01" "34",
    "ANSWER a;b",
    "HANGUP <0>",
    "REJECT \"x\"",
    "ANSWER \x7f",
  };
  for (const char * command : commands) {
    TraceCapture trace(3);
    EXPECT_EQ(0, Send(command));
    EXPECT_TRUE(host.Take().empty()) << command;
    // The whole captured text must be the single Unknown command line, ending in a newline.
    EXPECT_EQ(std::string("PhoneAPI\tUnknown command: ") + command + "\n", trace.Text()) << command;
  }
  TraceCapture trace(3);
  Send("CALL " + longNumber);
  EXPECT_TRUE(host.Take().empty());
  EXPECT_NE(std::string::npos, trace.Text().find("PhoneAPI\tUnknown command: CALL 555"));
}

TEST_F(PhoneApiTest, EmptyCommandsDoNothingAndTraceOnlyTheirReceipt)
{
  // The third command starts with a zero byte, so c_str() ends before it and the expected trace
  // shows nothing after the colon; the CALL behind the zero is not run.
  for (const std::string & command : {std::string(), std::string("    "), std::string("\0CALL 1", 7)}) {
    TraceCapture trace(5);
    EXPECT_EQ(0, Send(command));
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ("PhoneAPI\tReceived command: " + std::string(command.c_str()) + "\n", trace.Text());
  }
}

TEST_F(PhoneApiTest, CommandSizeLimitAndZeroBytes)
{
  // Exactly 1,024 bytes are executed.
  std::string command = "CALL 123";
  // Blanks after the number are allowed, so padding to MaxCommandBytes still dials 123.
  command.resize(CPhoneAPI::MaxCommandBytes, ' ');
  EXPECT_EQ(0, Send(command));
  EXPECT_EQ(std::vector<std::string>{"dial 123"}, host.Take());

  // One more is refused.
  TraceCapture trace(3);
  command += ' ';
  EXPECT_EQ(0, Send(command));
  EXPECT_TRUE(host.Take().empty());
  // The refusal names the received size: 1,025 bytes.
  EXPECT_EQ("PhoneAPI\tError: Received WM_COPYDATA is too big: 1025\n", trace.Text());

  // Text after a zero byte is ignored.
  EXPECT_EQ(0, Send(std::string("CALL 123\0CALL 456", 17)));
  EXPECT_EQ(std::vector<std::string>{"dial 123"}, host.Take());
}

TEST_F(PhoneApiTest, DeviceChangesAndTheSingleInstanceMessagesReachTheMainWindow)
{
  // RegisterSingleInstanceMessages fills the global SingleInstance, which the window reads when
  // these messages arrive.
  RegisterSingleInstanceMessages();
  ASSERT_NE(0u, SingleInstance.activateMessage);
  ASSERT_NE(0u, SingleInstance.closeMessage);
  // RegisterWindowMessageW answers the same number for the same name in every process, which is
  // how a second copy reaches the first.
  EXPECT_EQ(SingleInstance.activateMessage, RegisterWindowMessageW(L"Varnel2.4.517Activate"));
  EXPECT_EQ(SingleInstance.closeMessage, RegisterWindowMessageW(L"Varnel_Close"));
  // Initial count 0 and maximum 1: a zero-timeout wait fails until the window releases the
  // semaphore once.
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  SingleInstance.semaphore = semaphore;

  SendMessageW(Window(), WM_DEVICECHANGE, 7, 42);
  EXPECT_EQ(std::vector<std::string>{"device 7 42"}, host.Take());

  // A second copy asks the first to come to the front and waits for the
  // semaphore.
  EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
  SendMessageW(Window(), SingleInstance.activateMessage, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"show"}, host.Take());
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));

  SendMessageW(Window(), SingleInstance.closeMessage, 0, 0);
  EXPECT_EQ(std::vector<std::string>{"exit"}, host.Take());

  // The global is cleared before the handle is closed, so the window never sees a closed handle
  // there.
  SingleInstance.semaphore = nullptr;
  CloseHandle(semaphore);
}

TEST_F(PhoneApiTest, StopsAndStartsAgain)
{
  TraceCapture trace(5);
  // A running window stops with true; stopping again, with nothing running, answers false.
  EXPECT_TRUE(api.StopWindowThread());
  EXPECT_EQ(nullptr, Window());
  EXPECT_FALSE(api.StopWindowThread());
  EXPECT_NE(std::string::npos, trace.Text().find("PhoneAPI\tThread Finished"));

  ASSERT_TRUE(api.StartWindowThread());
  EXPECT_NE(nullptr, Window());
  // Starting again replaces the running window.
  ASSERT_TRUE(api.StartWindowThread());
  ASSERT_NE(nullptr, Window());
  // Searching after the found window turns up no second one: the earlier window is gone.
  EXPECT_EQ(nullptr, FindWindowExW(nullptr, Window(), L"QuorbellApi", L"QuorbellApi"));
  EXPECT_EQ(0, Send("SHOW"));
  EXPECT_EQ(std::vector<std::string>{"show"}, host.Take());
}

TEST_F(PhoneApiTest, AWindowClosedFromOutsideLeavesNothingToStop)
{
  // WM_CLOSE ends the window without the API's help, so StopWindowThread then finds nothing to
  // stop, and a new start still works.
  SendMessageW(Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(nullptr, Window());
  EXPECT_FALSE(api.StopWindowThread());
  ASSERT_TRUE(api.StartWindowThread());
  EXPECT_EQ(0, Send("SHOW"));
  EXPECT_EQ(std::vector<std::string>{"show"}, host.Take());
}

TEST(PhoneApiLifetime, TheDestructorClosesTheWindow)
{
  // host lives outside the block so it outlives api, whose destructor must close the window.
  RecordingHost host;
  {
    CPhoneAPI api(host);
    ASSERT_TRUE(api.StartWindowThread());
    EXPECT_NE(nullptr, FindWindowW(L"QuorbellApi", L"QuorbellApi"));
  }
  EXPECT_EQ(nullptr, FindWindowW(L"QuorbellApi", L"QuorbellApi"));
}

} // namespace
