// Test helpers for host peers on loopback: files they write, the ports they
// bind, the lines they log and their exit.
#ifndef TESTS_TEL_RTP_PEER_WAITS_H
#define TESTS_TEL_RTP_PEER_WAITS_H

#include "common/host_command.h"
#include "common/temp_directory.h"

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
  const std::string command = "for i in $(seq 100); do ss -Hlnu \"sport = :" + std::to_string(port) +
                              "\" | grep -q . && exit 0; sleep 0.1; done; exit 1";
  return RunHostCommand(command, folder.Path(), 20000) == 0;
}

inline bool WaitForLogText(const HostProcess & process, const std::string & text)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(process.LogFile()).find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

inline bool WaitForExit(const HostProcess & process, int seconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (process.IsRunning() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !process.IsRunning();
}

#endif // TESTS_TEL_RTP_PEER_WAITS_H
