/*
 * Walks argv once from index 1. Flags set their booleans, while "--call" and "--length" each
 * consume the next argument. The first bad option stops parsing and leaves its message in error. A
 * repeated option overwrites the earlier value.
 */
#include "headless/HostOptions.h"

#include <cstdlib>
#include <cstring>

const char HostOptions::Usage[] = "usage: VarnelHeadless [--call NUMBER] [--length SECONDS] [--answer] [--loopback]";


bool HostOptions::Parse(int argc, const char * const * argv, std::string & error)
{
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--answer" || option == "--loopback") {
      (option == "--answer" ? answer : loopbackOnly) = true;
      continue;
    }
    if (option != "--call" && option != "--length") {
      error = "unknown option '" + option + "'";
      return false;
    }
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      error = option + " needs a value";
      return false;
    }
    const char * value = argv[++i];
    if (option == "--call") {
      number = value;
      continue;
    }
    char * end = nullptr;
    const unsigned long seconds = std::strtoul(value, &end, 10);
    // strtoul stops at the first non-digit, so "1.5" leaves end at "." and fails. "-1" is caught
    // by the sign test, because strtoul would accept it.
    if (*end != '\0' || value[0] == '-' || seconds > 86400) {
      error = "--length takes whole seconds from 0 to 86400, not '" + std::string(value) + "'";
      return false;
    }
    callSeconds = unsigned(seconds);
  }
  return true;
}
