// Test helper: programs of the Linux host (sox, ffmpeg, SIP peers) run from a
// test program under Wine. Wine starts a Unix program directly but gives no
// process handle to wait on, so a shell reports the exit status in a file.
#pragma once

#include <string>

// The Unix path of a Windows path (Wine maps its drives onto the host's
// file system); empty when Wine knows no such mapping.
std::string HostPath(const std::string & windowsPath);

// Runs shell commands in the directory and waits for their end. Answers
// their exit status, or -1 when they could not be started or did not end
// within the time-out (they are then killed). Standard output and error go
// to the output text when one is given, else to "host.log" in the directory.
int RunHostCommand(const std::string & shellCommands, const std::string & directory,
                   unsigned timeoutMs = 60000, std::string * output = nullptr);

// A host program running in the background for the length of a test (a
// peer): started by a shell in the directory, killed with its process group
// when stopped or destroyed.
class HostProcess
{
  public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess &) = delete;
    HostProcess & operator=(const HostProcess &) = delete;

    // Starts the shell command line; output goes to "<name>.log" in the
    // directory. False when the shell did not report the start in time.
    bool Start(const std::string & name, const std::string & shellCommand,
               const std::string & directory);

    // Sends SIGTERM to the process group and waits (bounded) until it is gone.
    void Stop();

    bool IsRunning() const;
    const std::string & LogFile() const { return m_logFile; }

  private:
    std::string m_pidFile;
    std::string m_logFile;
    std::string m_directory;
};
