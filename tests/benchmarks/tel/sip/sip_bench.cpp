// Messages parsed per second on one core: each message read whole (headers
// and SDP body) into a fresh message object, as the transport threads do.
// scripts/bench-sip.sh runs it beside the native libosip2 figures.
//
//   tel_sip_bench DIR
//       reads DIR/register.sip, DIR/invite.sip and DIR/ok.sip and prints
//       "NAME READ_PER_SECOND FRESH_PER_SECOND" lines: the reading alone,
//       and reading into a newly made message object each time.

#include "benchmarks/benchmark_process.h"
#include "tel/sip/pdu/SIP_PDU.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::string & path)
{
  std::ifstream file(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The best rate of the passes made in about two seconds. Fresh: every
// message into a new object, as the transport threads read them; else into
// one object, which times the reading alone.
double MessagesPerSecond(const std::string & message, bool fresh)
{
  SIP_PDU reused;
  typedef std::chrono::steady_clock Clock;
  const int perPass = 2000;
  double best = 0;
  const Clock::time_point start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < 2.0) {
    const Clock::time_point passStart = Clock::now();
    for (int i = 0; i < perPass; ++i) {
      if (fresh) {
        SIP_PDU pdu;
        if (!pdu.Parse(message.data(), static_cast<PINDEX>(message.size())))
          return -1;
      }
      else if (!reused.Parse(message.data(), static_cast<PINDEX>(message.size())))
        return -1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - passStart).count();
    if (perPass / seconds > best)
      best = perPass / seconds;
  }
  return best;
}

} // namespace

int main(int argc, char * argv[])
{
  if (argc < 2) {
    fprintf(stderr, "usage: tel_sip_bench DIR\n");
    return 2;
  }
  StartBenchmarkProcess("tel_sip_bench");

  std::string dir = argv[1];
  if (!dir.empty() && dir[0] == '/')
    dir = "Z:" + dir;
  const char * const names[] = {"register", "invite", "ok"};
  for (const char * name : names) {
    const std::string message = ReadFile(dir + "/" + name + ".sip");
    printf("%s %.0f %.0f\n", name, message.empty() ? -1 : MessagesPerSecond(message, false),
           message.empty() ? -1 : MessagesPerSecond(message, true));
  }
  return 0;
}
