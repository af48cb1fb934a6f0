// The engine's messages posted to the headless phone's message-only window,
// as they arrive from the engine: the printed lines and the requests the
// phone hands back to the engine.
#include "headless/HeadlessPhone.h"

#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps the requests instead of handing them to an engine.
class RecordingPhone : public HeadlessPhone
{
  public:
    using HeadlessPhone::HeadlessPhone;

    std::vector<std::string> requests;

  protected:
    void PostRequest(PMessage * request) override
    {
      std::unique_ptr<PMessage> owned(request);
      if (const CallMsg * call = dynamic_cast<const CallMsg *>(request)) {
        std::ostringstream form;
        form << *call;
        requests.push_back(form.str().substr(0, form.str().rfind(':')));
      }
      else
        requests.push_back(request->GetClassName());
    }
};

class HostWindowTest : public ::testing::Test
{
  protected:
    void Open(HostOptions options)
    {
      phone.reset(new RecordingPhone(options, out));
      ASSERT_TRUE(phone->IsOpen()) << "no message window: is there a display?";
    }

    // Posts to the window as the engine does and runs what is queued.
    void Post(PMessage * message)
    {
      ASSERT_TRUE(phone->GuiQueue().SendMsg(message));
      Pump();
    }

    void Pump()
    {
      MSG message;
      while (PeekMessageA(&message, phone->GetWindow(), 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    }

    std::vector<std::string> Lines() const
    {
      std::vector<std::string> lines;
      std::istringstream text(out.str());
      for (std::string line; std::getline(text, line);)
        lines.push_back(line);
      return lines;
    }

    static GuiCallStateMessage * CallState(int state, const char * remote = "sip:1001@127.0.0.1", int code = 0)
    {
      return new GuiCallStateMessage("call-1", state, remote, 0, code, PString());
    }

    std::ostringstream out;
    std::unique_ptr<RecordingPhone> phone;
};


TEST_F(HostWindowTest, RegistrationPlacesTheCallOnceAndItsEndShutsThePhoneDown)
{
  HostOptions options;
  options.number = "1001";
  options.callSeconds = 5;
  Open(options);
  Post(new GuiRegistrationStateMessage(MyTelManager::Registering, false, true, 200));
  EXPECT_TRUE(phone->requests.empty());
  Post(new GuiRegistrationStateMessage(MyTelManager::Registered, false, true, 200));
  // A refresh reports the state again: no second call.
  Post(new GuiRegistrationStateMessage(MyTelManager::Registered, true, true, 200));
  EXPECT_EQ(phone->requests, std::vector<std::string>{ "MakeCall(1001)" });

  Post(CallState(MyTelManager::CallRinging));
  Post(CallState(MyTelManager::CallConnected));
  // The call length is up: the window's timer fires.
  ASSERT_TRUE(PostMessageA(phone->GetWindow(), WM_TIMER, 1, 0));
  Pump();
  Post(CallState(MyTelManager::CallDisconnected, "sip:1001@127.0.0.1", 487));
  Post(new GuiRegistrationStateMessage(MyTelManager::Unregistering, true, true, 200));
  Post(new GuiErrorMessage(200));
  EXPECT_FALSE(phone->HasEnded());
  Post(new UnInitializeCompletedMessage);
  EXPECT_TRUE(phone->HasEnded());
  EXPECT_EQ(phone->requests, (std::vector<std::string>{ "MakeCall(1001)", "HangupCall()", "UnInitializeMsg" }));

  const std::vector<std::string> expected = {
    "registration: Registering",
    "registration: Registered",
    "calling 1001",
    "registration: Registered",
    "call: Ringing sip:1001@127.0.0.1",
    "call: Connected sip:1001@127.0.0.1",
    "hanging up after 5 s",
    "call: Disconnected sip:1001@127.0.0.1 (487 Fail: Request Terminated)",
    "registration: Unregistering",
    "status: 200",
    "engine stopped",
  };
  EXPECT_EQ(Lines(), expected);
  // After the shut-down the loop returns at once.
  EXPECT_EQ(phone->RunMessageLoop(), 0);
}

TEST_F(HostWindowTest, IncomingCallsAreAnsweredOnlyWhenAsked)
{
  Open(HostOptions());
  Post(new GuiRegistrationStateMessage(MyTelManager::Registered, false, true, 200));
  Post(CallState(MyTelManager::CallIncoming));
  Post(CallState(MyTelManager::CallDisconnected));
  // Without a call of its own the phone stays up after a call.
  EXPECT_TRUE(phone->requests.empty());

  HostOptions answering;
  answering.answer = true;
  Open(answering);
  Post(CallState(MyTelManager::CallIncoming));
  EXPECT_EQ(phone->requests, std::vector<std::string>{ "AnswerCall(call-1)" });
  EXPECT_EQ(Lines().back(), "answering");
}

TEST_F(HostWindowTest, FailuresAndBillingValuesArePrintedOneLineEach)
{
  Open(HostOptions());
  phone->RequestShutDown();
  phone->RequestShutDown();
  Post(new GuiRegistrationStateMessage(MyTelManager::NotRegistered, false, true, 401));
  Post(new GuiErrorMessage(700));
  Post(new GuiBalanceMessage(12.5, "EUR"));
  Post(new GuiCreditTimeMessage(300, true));
  Post(new GuiCreditTimeMessage(0, false));
  Post(new GuiRateMessage(0.25, true));
  Post(new InitializeCompletedMessage);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].rfind("registration: Not registered (401", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("status: 700 (700", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "balance: 12.5 EUR");
  EXPECT_EQ(lines[3], "credit time: 300 s");
  EXPECT_EQ(lines[4], "credit time: none");
  EXPECT_EQ(lines[5], "rate: 0.25");
  EXPECT_EQ(lines[6], "engine started");
  // Asked twice, the engine is told once.
  EXPECT_EQ(phone->requests, std::vector<std::string>{ "UnInitializeMsg" });
}

} // namespace
