// The request messages and GUI messages as values: printed forms, what each
// kind does when processed, the dial-character test and the state texts.
#include "phone/engine/engine_support.h"

#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"
#include "pbase/runtime/trace_capture.h"

#include "common/wait_until.h"
#include "pbaseex/MsgQueue/msgqueueprocessor.h"

#include <atomic>
#include <sstream>
#include <utility>
#include <vector>

using namespace engine_test;

namespace {

// The printed form without the ":<address>" every form ends with.
std::string Printed(const PMessage & message)
{
  // Prints the message and then cuts off the ":<address>" suffix.
  std::ostringstream strm;
  message.PrintOn(strm);
  const std::string text = strm.str();
  std::ostringstream address;
  address << ":" << static_cast<const void *>(&message);
  // Searches from the end, and the address must end the text exactly. For example,
  // "MakeCall(1001):0x1f0" becomes "MakeCall(1001)". If the address is missing, rfind gives npos
  // and the expectation fails.
  const size_t at = text.rfind(address.str());
  EXPECT_EQ(at + address.str().size(), text.size()) << text;
  return text.substr(0, at);
}

struct PrintCase
{
  // A shared_ptr lets gtest copy the parameter freely while the message is still deleted only
  // once.
  std::shared_ptr<PMessage> message;
  const char * form;
};

class RequestPrintTest : public ::testing::TestWithParam<PrintCase>
{
};

TEST_P(RequestPrintTest, PrintsItsFormAndAddress)
{
  EXPECT_EQ(Printed(*GetParam().message), GetParam().form);
}

// Kinds without a name print their number in hex, so -1 appears as 0xffffffff. ClearAllCalls
// prints no argument, and a password always prints as "****" whatever its length, including empty.
INSTANTIATE_TEST_SUITE_P(
  Requests, RequestPrintTest,
  ::testing::Values(
    PrintCase{ std::make_shared<CallMsg>(CallMsg::AnswerCall, ""), "AnswerCall()" },
    PrintCase{ std::make_shared<CallMsg>(CallMsg::RejectCall, "7"), "RejectCall(7)" },
    PrintCase{ std::make_shared<CallMsg>(CallMsg::MakeCall, "1001"), "MakeCall(1001)" },
    PrintCase{ std::make_shared<CallMsg>(CallMsg::HangupCall, "x"), "HangupCall(x)" },
    PrintCase{ std::make_shared<CallMsg>(CallMsg::ClearAllCalls, "ignored"), "ClearAllCalls" },
    PrintCase{ std::make_shared<CallMsg>(5, "1"), "Unknown(0x5)" },
    PrintCase{ std::make_shared<CallMsg>(-1, "1"), "Unknown(0xffffffff)" },
    PrintCase{ std::make_shared<SendDTMFMsg>('#'), "SendDTMF(#)" },
    // Not one character of the password reaches the trace.
    PrintCase{ std::make_shared<SIPRegisterMsg>("a;b", "1000", "auth", "secret", "", 5080),
               "SipRegister('a;b', '1000', 'auth', '****', '')" },
    PrintCase{ std::make_shared<SIPRegisterMsg>("a", "1000", "1000", "", "realm", 0),
               "SipRegister('a', '1000', '1000', '****', 'realm')" },
    PrintCase{ std::make_shared<SIPUnRegisterMsg>("host", "1000", 5060), "SipUnregister(host, 1000)" },
    PrintCase{ std::make_shared<SIPSetStunMsg>("s1;s2"), "SIPSetStunMsg(s1;s2)" }));

// The initialise requests keep the base PMessage form, with the class name and address inside
// brackets.
TEST(RequestMessages, InitialiseRequestsKeepTheMessageForm)
{
  InitializeMsg init;
  UnInitializeMsg uninit;
  std::ostringstream strm;
  init.PrintOn(strm);
  std::ostringstream expected;
  expected << "PMessage[InitializeMsg:" << static_cast<const void *>(&init) << "]";
  EXPECT_EQ(strm.str(), expected.str());
  EXPECT_STREQ(uninit.GetClassName(), "UnInitializeMsg");
  EXPECT_TRUE(uninit.IsDescendantOf("PMessage"));
}

// A request that counts its deletion.
template <class Request>
class Counted : public Request
{
  public:
    // Forwards the remaining arguments unchanged to the request's constructor. The counter is held
    // by reference, so it must outlive the request.
    template <class... Args>
    explicit Counted(std::atomic<int> & deleted, Args &&... args)
      : Request(std::forward<Args>(args)...)
      , deleted(deleted)
    {
    }
    // Counting in the destructor shows the test exactly when each request was deleted.
    ~Counted() override { ++deleted; }

  private:
    std::atomic<int> & deleted;
};

class RequestsWithoutEngine : public EngineTest
{
};

TEST_F(RequestsWithoutEngine, AreDeletedUnheardOf)
{
  // A queue of requests whose target is no engine: each request is carried
  // out and deleted, and the engine standing by hears of none of them.
  std::atomic<int> deleted{ 0 };
  const std::vector<PMessage *> requests = {
    new Counted<CallMsg>(deleted, CallMsg::MakeCall, "1"),
    new Counted<CallMsg>(deleted, CallMsg::ClearAllCalls, ""),
    new Counted<SendDTMFMsg>(deleted, '1'),
    new Counted<InitializeMsg>(deleted),
    new Counted<UnInitializeMsg>(deleted),
    new Counted<SIPRegisterMsg>(deleted, "127.0.0.1", "1000", "1000", "pw", "", 0u),
    new Counted<SIPUnRegisterMsg>(deleted, "127.0.0.1", "1000", 0u),
    new Counted<SIPSetStunMsg>(deleted, "127.0.0.1"),
  };
  // A PString is a target that is present but is not an engine.
  PString notAnEngine;
  PMsgQueueProcessor queue(nullptr);
  queue.Start();
  for (PMessage * request : requests) {
    // Each request is processed once directly and then posted. After PostMsg the test no longer
    // touches it.
    request->Process(&notAnEngine);
    queue.PostMsg(request);
  }
  // The expected count is requests.size(), so adding a request to the list needs no other change
  // here.
  EXPECT_TRUE(WaitUntil([&] { return deleted == int(requests.size()); }));
  ASSERT_TRUE(queue.Stop(PTimeInterval(10000)));
  gui.Drain();
  // All<PMessage>() matches every stored message, so an empty result means the engine posted
  // nothing at all.
  EXPECT_TRUE(gui.All<PMessage>().empty());
  EXPECT_TRUE(engine->IsIdle());
  EXPECT_EQ(engine->GetRegistrationState(), MyTelManager::NotRegistered);
}

TEST(RequestMessages, DialCharacters)
{
  // Only digits, * and # are accepted, and the empty string passes. A letter, a + or a space
  // fails.
  EXPECT_TRUE(IsDialCharacter(""));
  EXPECT_TRUE(IsDialCharacter("1234567890*#"));
  EXPECT_FALSE(IsDialCharacter("12a"));
  EXPECT_FALSE(IsDialCharacter("+1"));
  EXPECT_FALSE(IsDialCharacter(" "));
}


// Each GUI message reaches its own handler.
class Window : public PObject, public GuiMessageHandler
{
  public:
    // Each handler appends a short tag to seen, so one string records both which overload ran and
    // in what order.
    void OnGuiMessage(const GuiCallStateMessage & m) override { seen += "call " + std::string(m.callToken) + ";"; }
    void OnGuiMessage(const GuiRegistrationStateMessage & m) override { seen += "reg " + std::to_string(m.state) + ";"; }
    void OnGuiMessage(const GuiErrorMessage & m) override { seen += "error " + std::to_string(m.statusCode) + ";"; }
    void OnGuiMessage(const GuiBalanceMessage &) override { seen += "balance;"; }
    void OnGuiMessage(const GuiCreditTimeMessage &) override { seen += "credit;"; }
    void OnGuiMessage(const GuiRateMessage &) override { seen += "rate;"; }
    void OnGuiMessage(const GuiSaveRemotePartyNumberMessage & m) override { seen += "save " + std::string(m.number) + ";"; }
    void OnGuiMessage(const MakeCallMessage & m) override { seen += "dial " + std::string(m.number) + ";"; }
    void OnGuiMessage(const InitializeCompletedMessage &) override { seen += "init;"; }
    void OnGuiMessage(const UnInitializeCompletedMessage &) override { seen += "uninit;"; }

    std::string seen;
};

TEST(GuiMessages, EachKindReachesItsHandler)
{
  Window window;
  // Temporaries are processed with the window as their target. The expected string shows that each
  // kind is dispatched to its own OnGuiMessage.
  GuiCallStateMessage("t1", 6, "bob", 0, 0, "").Process(&window);
  GuiRegistrationStateMessage(3, false, true, 200).Process(&window);
  GuiErrorMessage(700).Process(&window);
  GuiBalanceMessage(1.5, "EUR").Process(&window);
  GuiCreditTimeMessage(90, true).Process(&window);
  GuiRateMessage(0.1, true).Process(&window);
  GuiSaveRemotePartyNumberMessage("1001").Process(&window);
  MakeCallMessage("1002").Process(&window);
  InitializeCompletedMessage().Process(&window);
  UnInitializeCompletedMessage().Process(&window);
  EXPECT_EQ(window.seen, "call t1;reg 3;error 700;balance;credit;rate;save 1001;dial 1002;init;uninit;");
}

// A message with no window to go to leaves only a trace line naming it, at
// the level that is always written.
TEST(GuiMessages, WithoutAWindowEachWritesItsTraceLine)
{
  // Each case pairs a message with the name its trace line uses. Two differ from their class
  // names: the completion messages log as InitializeCompleted and UnInitializeCompleted.
  const struct
  {
    std::shared_ptr<PMessage> message;
    const char * processName;
  } cases[] = {
    { std::make_shared<GuiCallStateMessage>("t1", 8, "bob", 0, 503, "Service Unavailable"), "GuiCallStateMessage" },
    { std::make_shared<GuiRegistrationStateMessage>(3, false, true, 200), "GuiRegistrationStateMessage" },
    { std::make_shared<GuiBalanceMessage>(1.5, "EUR"), "GuiBalanceMessage" },
    { std::make_shared<GuiCreditTimeMessage>(90, true), "GuiCreditTimeMessage" },
    { std::make_shared<GuiRateMessage>(0.1, true), "GuiRateMessage" },
    { std::make_shared<GuiErrorMessage>(700), "GuiErrorMessage" },
    { std::make_shared<InitializeCompletedMessage>(), "InitializeCompleted" },
    { std::make_shared<UnInitializeCompletedMessage>(), "UnInitializeCompleted" },
    { std::make_shared<MakeCallMessage>("1002"), "MakeCallMessage" },
    { std::make_shared<NewVersionAvailableMessage>("2.5", "http://127.0.0.1/get", ""), "NewVersionAvailableMessage" },
    { std::make_shared<GuiNonceMessage>("n1"), "GuiNonceMessage" },
    { std::make_shared<GuiSaveRemotePartyNumberMessage>("1001"), "GuiSaveRemotePartyNumberMessage" },
  };
  for (const auto & c : cases) {
    // A fresh capture at level 0 for each case, so each expectation sees the output of exactly one
    // Process call.
    TraceCapture trace(0);
    c.message->Process(nullptr);
    EXPECT_EQ(trace.Text(), std::string("[") + c.processName + "::Process] CNubico dialog is NULL\n");
  }

  // A target that is there but no window: nothing at all.
  TraceCapture trace(0);
  // This target is non-null but is not a handler, and must produce no trace output.
  PString other;
  GuiErrorMessage(700).Process(&other);
  EXPECT_EQ(trace.Text(), "");
}

TEST(GuiMessages, PrintedFormsNameTheStates)
{
  // The state number is printed as its name, and the status code is joined with its text, so 486
  // with "Busy Here" gives "486 Busy Here".
  EXPECT_EQ(Printed(GuiCallStateMessage("t1", 8, "bob (1001)", 4, 486, "Busy Here")),
            "GuiCallState(t1, Disconnected, 'bob (1001)', 4, 486 Busy Here)");
  // State 1 prints as Registering, and the two bools print as 0 and 1.
  EXPECT_EQ(Printed(GuiRegistrationStateMessage(1, false, true, 200)), "GuiRegistrationState(Registering, 0, 1, 200)");
  EXPECT_EQ(Printed(GuiErrorMessage(701)), "GuiError(701)");
  EXPECT_EQ(Printed(GuiBalanceMessage(12.5, "USD")), "GuiBalance(12.5 USD)");
  EXPECT_EQ(Printed(GuiCreditTimeMessage(90, true)), "GuiCreditTime(90, 1)");
  EXPECT_EQ(Printed(GuiRateMessage(0.25, true)), "GuiRate(0.25, 1)");
  EXPECT_EQ(Printed(GuiSaveRemotePartyNumberMessage("1001")), "GuiSaveRemotePartyNumber(1001)");
  EXPECT_EQ(Printed(MakeCallMessage("1001")), "MakeCall(1001)");
  EXPECT_EQ(Printed(InitializeCompletedMessage()), "InitializeCompleted");
  EXPECT_EQ(Printed(UnInitializeCompletedMessage()), "UnInitializeCompleted");
}


TEST(StateTexts, CallStates)
{
  // The index equals the state number. State 7 has no name of its own and reads as the fallback
  // text.
  const char * const expected[] = { "Idle", "Incoming call", "Answering call", "Proceding", "Outgoing call",
                                     "Ringing", "Connected", "Unknown state", "Disconnected" };
  for (int state = 0; state <= 8; ++state)
    EXPECT_EQ(GetCallStateText(state), expected[state]) << state;
  // Values outside 0..8 on either side get the same fallback.
  EXPECT_EQ(GetCallStateText(-1), "Unknown state");
  EXPECT_EQ(GetCallStateText(9), "Unknown state");
}

TEST(StateTexts, RegistrationStates)
{
  // States 0 and 3 have names, while 4 and -1 fall back.
  EXPECT_EQ(GetRegistrationStateText(0), L"Not registered");
  EXPECT_EQ(GetRegistrationStateText(3), L"Registered");
  EXPECT_EQ(GetRegistrationStateText(4), L"Unknown state");
  EXPECT_EQ(GetRegistrationStateText(-1), L"Unknown state");
}

TEST(StateTexts, StatusCodes)
{
  // Codes 0 and 200 give empty text. Listed codes give their own text, and unlisted ones,
  // including 1, -5, 412 and 702, all read "Fail: Unknown error".
  const struct
  {
    int code;
    const wchar_t * text;
  } cases[] = {
    { 0, L"" }, { 200, L"" }, { 100, L"Trying" }, { 183, L"Session progress" },
    { 401, L"Fail: UnAuthorised" }, { 408, L"Fail: Request Timeout Expired" }, { 486, L"Fail: Busy Here" },
    { 606, L"Fail: Not Acceptable" }, { 699, L"Fail: Max Status Code" },
    { 700, L"Fail: All ports is use. Hangup first." }, { 701, L"Fail: Login on server first" },
    { 412, L"Fail: Unknown error" }, { 422, L"Fail: Unknown error" }, { 490, L"Fail: Unknown error" },
    { 1, L"Fail: Unknown error" }, { -5, L"Fail: Unknown error" }, { 702, L"Fail: Unknown error" },
  };
  // The code is streamed with a failure so that the failing case can be told apart.
  for (const auto & c : cases)
    EXPECT_EQ(GetSipStatusText(c.code), c.text) << c.code;
}

} // namespace
