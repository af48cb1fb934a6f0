// The CPU cost of one receive path: RTP of G.711 from the network, the jitter
// buffer, decoding and a media patch into a sink that plays at the pace of a
// device and discards. scripts/bench-media.sh sends the stream with ffmpeg and
// sets ffmpeg's own cost beside it.
//
//   tel_media_bench PORT SECONDS
//       receives PCMU on PORT (RTCP on PORT + 1) of 127.0.0.1 until SECONDS
//       of audio have played, then prints "audio SECONDS", "cpu SECONDS",
//       "cpu-per-audio-second MILLISECONDS" and its user and kernel parts.

#include "benchmarks/benchmark_process.h"
#include "tel/StandardFormats.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/rtp/tone_analysis.h"
#include "tel/streams/MediaPatch.h"
#include "tel/streams/RTPMediaStream.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Plays linear audio at the pace of a device and throws it away.
class DiscardingSink : public TelMediaStream
{
  public:
    DiscardingSink() : TelMediaStream(GetTelPCM16(), 1, false) { }

    bool WritePacket(RTP_DataFrame & packet) override
    {
      const long samples = packet.GetPayloadSize() / 2;
      played += samples;
      pacer.Play(samples);
      return true;
    }
    bool IsSynchronous() const override { return true; }

    std::atomic<long> played{0};
    RealTimePacer pacer;
};

// User and kernel time of the process so far, in seconds.
struct CpuTime
{
  double user;
  double kernel;
};

CpuTime ProcessCpuTime()
{
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  auto seconds = [](const FILETIME & time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime) / 1e7;
  };
  return { seconds(user), seconds(kernel) };
}

} // namespace

int main(int argc, char ** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: tel_media_bench PORT SECONDS\n");
    return 2;
  }
  const WORD port = static_cast<WORD>(std::atoi(argv[1]));
  const long seconds = std::atol(argv[2]);

  StartBenchmarkProcess("tel_media_bench");

  RTP_UDP session(1);
  if (!session.Open(PIPSocket::Address(127, 0, 0, 1), port, port, 0)) {
    std::fprintf(stderr, "tel_media_bench: cannot open port %u\n", port);
    return 1;
  }

  PSafePtr<TelRTPMediaStream> source(new TelRTPMediaStream(GetTelG711uLaw(), true, session, 50, 250));
  source->SetAutoDelete();
  PSafePtr<DiscardingSink> sink(new DiscardingSink);
  sink->SetAutoDelete();
  PSafePtr<TelMediaPatch> patch(new TelMediaPatch(*source));
  patch->SetAutoDelete();
  if (!patch->AddSink(sink))
    return 1;
  sink->Open();

  const CpuTime before = ProcessCpuTime();
  source->Start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 30);
  while (sink->played < seconds * 8000 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const CpuTime after = ProcessCpuTime();
  source->Close();
  sink->Close();

  const double audio = sink->played / 8000.0;
  const double user = after.user - before.user;
  const double kernel = after.kernel - before.kernel;
  const double perSecond = audio > 0 ? 1000 / audio : 0.0;
  std::printf("audio %.2f\ncpu %.3f\ncpu-per-audio-second %.3f\nuser-per-audio-second %.3f\n"
              "kernel-per-audio-second %.3f\n",
              audio, user + kernel, (user + kernel) * perSecond, user * perSecond, kernel * perSecond);
  std::printf("packets %lu lost %lu late-or-overrun %lu\n", static_cast<unsigned long>(session.GetPacketsReceived()),
              static_cast<unsigned long>(session.GetPacketsLost()),
              static_cast<unsigned long>(session.GetJitterBufferDiscards()));
  return audio > 0 ? 0 : 1;
}
