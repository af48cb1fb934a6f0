// The headless phone's command line: the number to call, how long the call
// lasts once connected, whether incoming calls are answered, and whether
// the phone stays on the loopback interface.
#pragma once

#include <string>

struct HostOptions
{
  std::string number;            // empty: no call is placed
  unsigned callSeconds = 10;     // 0: the call lasts until the far end hangs up
  bool answer = false;
  bool loopbackOnly = false;     // the provider runs on this machine

  // Reads "--call NUMBER", "--length SECONDS", "--answer" and
  // "--loopback"; false with the reason in error for anything else.
  bool Parse(int argc, const char * const * argv, std::string & error);

  static const char Usage[];
};
