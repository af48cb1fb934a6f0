// Shared by the protocol, HTTP and updater tests: a channel over memory and
// the address of the HTTP test server (tests/peers/http_server.py).
#pragma once

#include "pbase/core/channel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace http_test {

// Reads hand out the input, at most chunk bytes at a time, then report the
// end as a closed connection does (false without an error). Writes collect
// the output.
class MemoryChannel : public PChannel
{
  PCLASSINFO(MemoryChannel, PChannel)

  public:
    explicit MemoryChannel(const std::string & input = std::string()) : input(input) { os_handle = 1; }

    bool Read(void * buffer, PINDEX length) override
    {
      lastReadCount = 0;
      SetErrorValues(ErrNone, 0, ReadGroup);
      if (length <= 0 || position >= input.size())
        return false;
      const size_t count = std::min({ input.size() - position, static_cast<size_t>(length), chunk });
      std::memcpy(buffer, input.data() + position, count);
      position += count;
      lastReadCount = static_cast<PINDEX>(count);
      return true;
    }

    bool Write(const void * buffer, PINDEX length) override
    {
      output.append(static_cast<const char *>(buffer), static_cast<size_t>(length));
      lastWriteCount = length;
      return SetErrorValues(ErrNone, 0, WriteGroup);
    }

    bool Close() override { os_handle = -1; return true; }
    bool Shutdown(ShutdownValue) override { return true; }

    std::string input;
    size_t position = 0;
    size_t chunk = static_cast<size_t>(-1);
    std::string output;
};

// "http://host:port" of the HTTP test server, or empty when PBASE_TEST_HTTP
// is not set.
inline std::string ServerBase()
{
  const char * peer = std::getenv("PBASE_TEST_HTTP");
  return peer != nullptr && *peer != '\0' ? std::string("http://") + peer : std::string();
}

} // namespace http_test

// Skips the test when the HTTP test server is not running.
#define REQUIRE_HTTP_SERVER(base) \
  const std::string base = http_test::ServerBase(); \
  if (base.empty()) \
    GTEST_SKIP() << "PBASE_TEST_HTTP is not set: start tests/peers/http_server.py --port N " \
                    "and set PBASE_TEST_HTTP=127.0.0.1:N"
