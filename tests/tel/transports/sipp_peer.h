// Runs sipp, the SIP test tool, as a peer on loopback: a program of the host
// started in the background from this Windows test, in a folder of its own,
// and ended by its time limit at the latest.
#pragma once

#include "common/temp_directory.h"

#include <future>
#include <string>

namespace transport_test {

class SippPeer
{
  public:
    // sipp with the arguments (which must keep it on 127.0.0.0/8) and
    // "-nostdin"; its control and media ports are free ones.
    explicit SippPeer(const std::string & arguments);

    // Waits for sipp to end.
    ~SippPeer();

    SippPeer(const SippPeer &) = delete;
    SippPeer & operator=(const SippPeer &) = delete;

    // sipp's exit status; -1 when it could not start or had to be killed.
    int WaitForExit();

    // What sipp wrote, for failure messages.
    std::string Output() const;

    // The test's scenario file of that name, as sipp finds it.
    static std::string Scenario(const char * name);

  private:
    TempDirectory folder;
    std::future<int> exitStatus;
    int exitCode = -1;
};

} // namespace transport_test
