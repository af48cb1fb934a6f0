/*
 * Runs the phone engine without a main window. The constructor makes a message-only window and
 * points its procedure at WindowProcedure, which passes EngineMessage posts to guiQueue and
 * through it to this object's OnGuiMessage overloads. Start stores the engine and posts its
 * initialisation, and it must come before RunMessageLoop. Each handler prints one line to out and
 * may post a request back: a call once registered, an answer, or a hang-up when the call-length
 * timer fires. The loop stops once the engine reports that it has uninitialised.
 */
#include "headless/HeadlessPhone.h"

#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"

namespace {

const char WindowClass[] = "VarnelHeadlessPhone";
const UINT_PTR CallLengthTimer = 1;

HWND CreateHostWindow()
{
  // The function-local static registers the class once per process on first use; if registration
  // fails it stays 0, and every later window fails too.
  static const ATOM registered = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WindowClass;
    return RegisterClassA(&windowClass);
  }();
  if (registered == 0)
    return nullptr;
  // HWND_MESSAGE makes a window that is never shown and only receives messages.
  return CreateWindowExA(0, WindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// " (code text)" for a code worth showing, else nothing.
std::string StatusSuffix(int code)
{
  // Codes 0 and 200 print nothing; code 486 prints as " (486 " plus its text and ")", or " (486)"
  // when the text is empty.
  if (code == 0 || code == 200)
    return std::string();
  const PString text = NarrowText(GetSipStatusText(code));
  return " (" + std::to_string(code) + (text.IsEmpty() ? std::string() : " " + std::string(text)) + ")";
}

} // namespace


HeadlessPhone::HeadlessPhone(const HostOptions & options, std::ostream & out)
  : options(options)
  , out(out)
  , window(CreateHostWindow())
  , guiQueue(window, EngineMessage)
  , engine(nullptr)
  , shutDownRequested(false)
  , callPlaced(false)
  , ended(false)
{
  if (window != nullptr) {
    // The object pointer is stored before the procedure is swapped in, so WindowProcedure never
    // runs on this window without it.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HeadlessPhone::WindowProcedure));
  }
}


HeadlessPhone::~HeadlessPhone()
{
  if (window != nullptr)
    DestroyWindow(window);
}


void HeadlessPhone::Start(MyTelManager & phoneEngine)
{
  engine = &phoneEngine;
  PostRequest(new InitializeMsg);
}


void HeadlessPhone::RequestShutDown()
{
  // exchange lets only the first caller, from any thread, post the request.
  if (!shutDownRequested.exchange(true))
    PostRequest(new UnInitializeMsg);
}


int HeadlessPhone::RunMessageLoop()
{
  MSG message;
  // ended is checked before each wait, so the loop leaves after the handler that set it; the
  // result is always 0.
  while (!ended && GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}


void HeadlessPhone::PostRequest(PMessage * request)
{
  // This function owns the request, so without an engine it is deleted.
  if (engine != nullptr)
    engine->PostRequest(request);
  else
    delete request;
}


LRESULT CALLBACK HeadlessPhone::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  HeadlessPhone * phone = reinterpret_cast<HeadlessPhone *>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (phone != nullptr && message == EngineMessage) {
    phone->guiQueue.ProcessMessage(wParam, lParam, phone);
    return 0;
  }
  if (phone != nullptr && message == WM_TIMER && wParam == CallLengthTimer) {
    // The timer serves as a one-shot: it is killed before hanging up so it cannot fire again.
    KillTimer(window, CallLengthTimer);
    phone->OnCallLengthReached();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}


void HeadlessPhone::OnCallLengthReached()
{
  out << "hanging up after " << options.callSeconds << " s" << std::endl;
  PostRequest(new CallMsg(CallMsg::HangupCall, PString()));
}


void HeadlessPhone::OnGuiMessage(const GuiRegistrationStateMessage & message)
{
  out << "registration: " << NarrowText(GetRegistrationStateText(message.state)) << StatusSuffix(message.statusCode)
      << std::endl;
  // Places at most one call, only with a number and not after a shut-down request; later
  // Registered reports are printed but place no call.
  if (message.state == MyTelManager::Registered && !options.number.empty() && !callPlaced && !shutDownRequested) {
    callPlaced = true;
    out << "calling " << options.number << std::endl;
    PostRequest(new CallMsg(CallMsg::MakeCall, options.number.c_str()));
  }
}


void HeadlessPhone::OnGuiMessage(const GuiCallStateMessage & message)
{
  out << "call: " << GetCallStateText(message.callState);
  if (!message.remoteParty.IsEmpty())
    out << " " << message.remoteParty;
  out << StatusSuffix(message.sipStatusCode) << std::endl;

  switch (message.callState) {
    case MyTelManager::CallIncoming:
      if (options.answer) {
        out << "answering" << std::endl;
        PostRequest(new CallMsg(CallMsg::AnswerCall, message.callToken));
      }
      break;
    case MyTelManager::CallConnected:
      if (options.callSeconds > 0)
        SetTimer(window, CallLengthTimer, options.callSeconds * 1000, nullptr);
      break;
    case MyTelManager::CallDisconnected:
      KillTimer(window, CallLengthTimer);
      // A phone started to make one call ends with it.
      if (callPlaced)
        RequestShutDown();
      break;
    default:
      break;
  }
}


void HeadlessPhone::OnGuiMessage(const GuiErrorMessage & message)
{
  out << "status: " << message.statusCode << StatusSuffix(message.statusCode) << std::endl;
}


void HeadlessPhone::OnGuiMessage(const GuiBalanceMessage & message)
{
  out << "balance: " << message.balance;
  if (!message.currency.IsEmpty())
    out << " " << message.currency;
  out << std::endl;
}


void HeadlessPhone::OnGuiMessage(const GuiCreditTimeMessage & message)
{
  out << "credit time: " << (message.valid ? std::to_string(message.creditTime) + " s" : std::string("none"))
      << std::endl;
}


void HeadlessPhone::OnGuiMessage(const GuiRateMessage & message)
{
  out << "rate: ";
  if (message.valid)
    out << message.rate;
  else
    out << "none";
  out << std::endl;
}


void HeadlessPhone::OnGuiMessage(const InitializeCompletedMessage &)
{
  out << "engine started" << std::endl;
}


void HeadlessPhone::OnGuiMessage(const UnInitializeCompletedMessage &)
{
  out << "engine stopped" << std::endl;
  // Either stops the loop: ended at its next check, or the quit message, which makes GetMessageA
  // return 0.
  ended = true;
  PostQuitMessage(0);
}
