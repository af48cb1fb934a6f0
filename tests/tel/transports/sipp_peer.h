// Runs sipp, the SIP test tool, as a peer on loopback: a Unix program started
// from this Windows test through Wine, in a scratch folder of its own, ended
// by its own time limit at the latest.
#pragma once

#include "pbase/core/object.h"

#include <string>

namespace transport_test {

class SippPeer
{
  public:
    // sipp with the arguments (which must keep it on 127.0.0.0/8) and
    // "-nostdin"; the control and media ports are free ones of its own.
    explicit SippPeer(const std::string & arguments);
    ~SippPeer();

    SippPeer(const SippPeer &) = delete;
    SippPeer & operator=(const SippPeer &) = delete;

    bool IsStarted() const { return started; }

    // sipp's exit code, or -1 when it did not end within the time.
    int WaitForExit(PInt64 milliseconds = 30000);

    // What sipp wrote, for failure messages.
    std::string Output() const;

    // The test's scenario file of that name, as sipp finds it.
    static std::string Scenario(const char * name);

  private:
    std::string folder;      // Windows path
    std::string unixFolder;  // the same for sipp
    bool started = false;
    int exitCode = -1;
};

} // namespace transport_test
