// The headless phone as it runs: registered at the loopback registrar, fed
// a corpus of mutated datagrams (tests/phone/headless/corpus_feeder.py), it
// answers OPTIONS within a second between the batches and after them.
#include "common/host_command.h"
#include "common/temp_directory.h"
#include "common/test_paths.h"
#include "common/wait_until.h"

#include "pbase/core/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string Folder(const std::string & path)
{
  return path.substr(0, path.find_last_of('\\'));
}

std::string ReadWholeFile(const std::string & path)
{
  std::ifstream file(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The headless phone started from a folder of its own (its settings file
// lies beside it), given the password on standard input; its standard
// output is gathered.
class RunningPhone
{
  public:
    RunningPhone(const std::string & folder, const std::string & registrar) : folder(folder)
    {
      char self[MAX_PATH];
      GetModuleFileNameA(nullptr, self, sizeof(self));
      const std::string program = folder + "\\VarnelHeadless.exe";
      // The test programs lie one folder below the programs of the build.
      if (!CopyFileA((Folder(Folder(self)) + "\\VarnelHeadless.exe").c_str(), program.c_str(), FALSE))
        return;
      std::ofstream(folder + "\\VarnelHeadless.INI")
          << "[SIP]\r\nSipRegistrarLogin=1000\r\nSipRegistrarAddress=" << registrar
          << "\r\nSipProxyAddress=" << registrar << "\r\n[Trace]\r\nTraceFile=" << folder << "\\trace.txt\r\n";

      SECURITY_ATTRIBUTES inherit = { sizeof(inherit), nullptr, TRUE };
      HANDLE inputRead, outputWrite;
      CreatePipe(&inputRead, &input, &inherit, 0);
      CreatePipe(&output, &outputWrite, &inherit, 0);
      SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
      SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
      STARTUPINFOA startup = {};
      startup.cb = sizeof(startup);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = inputRead;
      startup.hStdOutput = outputWrite;
      startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
      std::string command = "\"" + program + "\" --loopback";
      started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                               &process) != 0;
      CloseHandle(inputRead);
      CloseHandle(outputWrite);
      if (!started)
        return;
      Say("pw1000");
      reader = std::thread([this] {
        char buffer[512];
        DWORD count = 0;
        while (::ReadFile(output, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
          std::lock_guard<std::mutex> lock(mutex);
          printed.append(buffer, count);
        }
      });
    }

    ~RunningPhone()
    {
      if (started) {
        Say("quit");
        if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
          TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
      CloseHandle(input);
      if (reader.joinable())
        reader.join();
      CloseHandle(output);
    }

    bool IsStarted() const { return started; }

    std::string Printed()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return printed;
    }

    // The port of the Contact it registered, from its trace: where the
    // registrar sends requests for it, read by its registration's transport.
    unsigned ContactPort() const
    {
      const std::string trace = ReadWholeFile(folder + "\\trace.txt");
      const size_t request = trace.find("\nREGISTER sip:");
      const std::string mark = "\nContact: <sip:1000@";
      const size_t at = request == std::string::npos ? request : trace.find(mark, request);
      if (at == std::string::npos)
        return 0;
      const size_t colon = trace.find(':', at + mark.size());
      return colon == std::string::npos ? 0 : static_cast<unsigned>(std::atoi(trace.c_str() + colon + 1));
    }

  private:
    void Say(const std::string & line)
    {
      DWORD written = 0;
      const std::string text = line + "\n";
      WriteFile(input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    std::string folder;
    bool started = false;
    PROCESS_INFORMATION process = {};
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    std::thread reader;
    std::mutex mutex;
    std::string printed;
};

TEST(RunningPhoneTest, AnswersOptionsWithinASecondWhileAndAfterAMutatedCorpus)
{
  const char * registrar = std::getenv("PBASE_TEST_SIP");
  if (registrar == nullptr || *registrar == '\0')
    GTEST_SKIP() << "PBASE_TEST_SIP is not set: run the suite through scripts/test.sh";

  TempDirectory folder;
  RunningPhone phone(folder.Path(), registrar);
  ASSERT_TRUE(phone.IsStarted());
  ASSERT_TRUE(WaitUntil([&] { return phone.Printed().find("registration: Registered") != std::string::npos; },
                        std::chrono::seconds(60)))
      << phone.Printed();
  unsigned port = 0;
  ASSERT_TRUE(WaitUntil([&] { return (port = phone.ContactPort()) != 0; }));

  // Twenty batches of ten datagrams, half of them INVITEs that ring on.
  std::string fed;
  const int status = RunHostCommand(std::string("python3 ") + TEL_HEADLESS_FEEDER + " " + std::to_string(port) +
                                        " 21 20 10 1.0",
                                    folder.Path(), 300000, &fed);
  EXPECT_EQ(status, 0) << fed;
  EXPECT_NE(phone.Printed().find("call: Incoming"), std::string::npos) << phone.Printed();
}

} // namespace
