// Test helpers for host peers on loopback: files they write, the ports they
// bind, the lines they log and their exit.
#ifndef TESTS_TEL_RTP_PEER_WAITS_H
#define TESTS_TEL_RTP_PEER_WAITS_H

#include "common/host_command.h"
#include "common/temp_directory.h"
#include "common/wait_until.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

inline std::string ReadFile(const std::string & path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits (bounded) until the host has a UDP socket bound to the port.
inline bool WaitForHostPort(WORD port, const TempDirectory & folder)
{
  const std::string command = "for i in $(seq 300); do ss -Hlnu \"sport = :" + std::to_string(port) +
                              "\" | grep -q . && exit 0; sleep 0.1; done; exit 1";
  return RunHostCommand(command, folder.Path(), 2 * WaitLimitMs) == 0;
}

inline bool WaitForLogText(const HostProcess & process, const std::string & text)
{
  return WaitUntil([&] {
    if (ReadFile(process.LogFile()).find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return false;
  });
}

inline bool WaitForExit(const HostProcess & process)
{
  return WaitUntil([&] {
    if (!process.IsRunning())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return false;
  });
}

#endif // TESTS_TEL_RTP_PEER_WAITS_H
