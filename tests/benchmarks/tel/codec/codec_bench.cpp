// Times the media path's G.726 and GSM transcoders: encode plus decode per
// 10 ms of audio, over a file of 8 kHz 16-bit speech, one frame of 160
// samples at a time as a call converts them. scripts/bench-codecs.sh runs
// it beside the native spandsp and libgsm figures.
//
//   tel_codec_bench SPEECH.raw
//       prints "g726-RATE NANOSECONDS" and "gsm NANOSECONDS" lines.

#include "benchmarks/benchmark_process.h"
#include "tel/StandardFormats.h"
#include "tel/codec/Transcoder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> ReadFile(const char * path)
{
  std::ifstream file(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Nanoseconds per 10 ms of audio for encoding and decoding the speech frame
// by frame: the fastest of the passes made in about a second, the one least
// disturbed by other load on the machine.
double TimePer10ms(const TelMediaFormat & format, const std::vector<BYTE> & speech)
{
  std::unique_ptr<TelTranscoder> encoder(TelTranscoder::Create(GetTelPCM16(), format));
  std::unique_ptr<TelTranscoder> decoder(TelTranscoder::Create(format, GetTelPCM16()));
  if (encoder == nullptr || decoder == nullptr)
    return -1;

  const PINDEX frameBytes = 320;   // 20 ms
  RTP_DataFrame linear(frameBytes);
  linear.SetPayloadType(GetTelPCM16().GetPayloadType());
  RTP_DataFrame coded(0);
  RTP_DataFrame decoded(0);

  typedef std::chrono::steady_clock Clock;
  const Clock::time_point start = Clock::now();
  double fastest = 1e30;
  while (std::chrono::duration<double>(Clock::now() - start).count() < 1.0) {
    const Clock::time_point passStart = Clock::now();
    long frames = 0;
    for (size_t offset = 0; offset + frameBytes <= speech.size(); offset += frameBytes) {
      std::copy(speech.begin() + offset, speech.begin() + offset + frameBytes, linear.GetPayloadPtr());
      encoder->Convert(linear, coded);
      decoder->Convert(coded, decoded);
      ++frames;
    }
    const double pass = std::chrono::duration<double, std::nano>(Clock::now() - passStart).count() / (frames * 2.0);
    fastest = std::min(fastest, pass);
  }
  return fastest;
}

} // namespace

int main(int argc, char ** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: tel_codec_bench SPEECH.raw\n");
    return 2;
  }
  const std::vector<BYTE> speech = ReadFile(argv[1]);
  if (speech.size() < 320) {
    std::fprintf(stderr, "tel_codec_bench: cannot read speech from %s\n", argv[1]);
    return 1;
  }

  StartBenchmarkProcess("tel_codec_bench");
  const struct
  {
    const char * name;
    const TelMediaFormat & (*format)();
  } codecs[] = {
    { "g726-16", GetTelG726_16k },
    { "g726-24", GetTelG726_24k },
    { "g726-32", GetTelG726_32k },
    { "g726-40", GetTelG726_40k },
    { "gsm", GetTelGSM0610 },
  };
  for (const auto & codec : codecs)
    std::printf("%s %.0f\n", codec.name, TimePer10ms(codec.format(), speech));
  return 0;
}
