// The headless phone's start: binds the codec engine and its echo canceller,
// takes the account's password from standard input, runs the phone engine
// behind a message-only window and ends cleanly on Ctrl-C, or on the line
// "quit" on standard input (Wine raises no Ctrl-C for a program whose
// standard handles are pipes).
#include "headless/HeadlessPhone.h"
#include "headless/LoopbackNetwork.h"

#include "codec-engine/adapters/adapter_registry.h"
#include "codec-engine/core/cpu_features.h"
#include "codec-engine/echo/canceller/canceller_table.h"
#include "phone/Settings.h"
#include "phone/engine/MyTelManager.h"
#include "tel/codec/CodecEngine.h"

#include "pbase/audio/aecengine.h"
#include "pbase/core/thread/process.h"

#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

class HeadlessProcess : public PProcess
{
  PCLASSINFO(HeadlessProcess, PProcess)

  public:
    HeadlessProcess() : PProcess("Quorbell", "Varnel", 1, 0, ReleaseCode, 1) { }
    void Main() override { }
};

std::atomic<HeadlessPhone *> runningPhone(nullptr);

BOOL WINAPI OnConsoleControl(DWORD event)
{
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
    return FALSE;
  if (HeadlessPhone * phone = runningPhone.load())
    phone->RequestShutDown();
  return TRUE;
}

// One line of standard input; typed without echo at a console.
std::string ReadPassword()
{
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = GetConsoleMode(input, &mode) != 0;
  if (console) {
    std::cerr << "password: " << std::flush;
    SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
  }
  std::string password;
  std::getline(std::cin, password);
  if (console) {
    SetConsoleMode(input, mode);
    std::cerr << std::endl;
  }
  if (!password.empty() && password.back() == '\r')
    password.pop_back();
  return password;
}

// Shuts the phone down when standard input says "quit"; its end alone
// does not (the password may be all it ever gives).
void WatchForQuit()
{
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "quit" || line == "quit\r") {
        if (HeadlessPhone * phone = runningPhone.load())
          phone->RequestShutDown();
        return;
      }
    }
  }).detach();
}

} // namespace


int main(int argc, char ** argv)
{
  HeadlessProcess process;
  HostOptions options;
  std::string error;
  if (!options.Parse(argc, argv, error)) {
    std::cerr << error << "\n" << HostOptions::Usage << std::endl;
    return 2;
  }

  std::unique_ptr<LoopbackNetwork> loopback;
  if (options.loopbackOnly)
    loopback.reset(new LoopbackNetwork);

  static const TelCodecEngine codecEngine = { SelectCpuSlot, CodecFindAdapter };
  TelBindCodecEngine(&codecEngine);
  PAecBindEngine(EcEngineBinding());

  Settings & settings = *Settings::Instance();
  if (settings.GetSipRegistrarLogin().IsEmpty()) {
    std::cerr << "no account: set SIP/SipRegistrarLogin in the settings" << std::endl;
    return 1;
  }
  const std::string password = ReadPassword();
  if (!password.empty())
    settings.SetSipRegistrarPassword(password.c_str());

  HeadlessPhone phone(options, std::cout);
  if (!phone.IsOpen()) {
    std::cerr << "cannot make the message window (is there a display?)" << std::endl;
    return 1;
  }
  MyTelManager engine(phone.GuiQueue());
  engine.ApplyTraceSettings();
  runningPhone = &phone;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
  std::cout << "account " << settings.GetSipRegistrarLogin() << " at " << settings.GetSipRegistrarAddress()
            << std::endl;
  phone.Start(engine);
  WatchForQuit();
  const int result = phone.RunMessageLoop();
  runningPhone = nullptr;
  return result;
}
