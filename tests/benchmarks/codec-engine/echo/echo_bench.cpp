// The echo canceller under Wine, for scripts/bench-echo.sh:
//   echo_bench time                 microseconds per 10 ms frame per slot, the
//                                   media configuration, tails 128 and 200 ms,
//                                   modes 0, 1 and 2
//   echo_bench run SLOT RATE CONFIG FAR NEAR OUT
//                                   cancels the echo in NEAR (16-bit raw) with
//                                   FAR as the reference into OUT; CONFIG is
//                                   "linear" (preset 0, residual stage off)
//                                   or "media", mode 0, or "linear1",
//                                   "linear2" for modes 1 and 2
#include "../bench_timing.h"
#include "codec-engine/core/dispatch.h"
#include "codec-engine/echo/canceller/canceller_table.h"
#include "codec-engine/realfft/signal_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Wraps the canceller's function table. The constructor takes the defaults EcGetInfo reports
// without a handle, overrides them, then sizes and allocates the banks and initialises the handle.
// Chunk feeds it 10 ms at a time, and the destructor frees the banks.
class Canceller
{
  public:
    Canceller(int32_t rate, int32_t tail, bool linear, int32_t mode = 0)
    {
      const EcFunctionTable & table = *EcCancellerTable();
      EcInfo info = {};
      table.EcGetInfo(nullptr, &info);
      EcConfig config = info.config;
      config.mode = mode;
      config.rate = rate;
      config.tail = tail;
      config.adaptation = 1;
      config.clearFilters = 1;
      config.residualLevel = 0;
      config.residualEnable = linear ? 0 : 1;
      config.toneCheck = 0;
      config.subMode = 1;
      config.preset = linear ? 0 : 4;
      config.presetKind = 0;
      // The bank sizes depend on the finished configuration, so they are asked for after every
      // field is set and before EcInit.
      table.EcGetBankSizes(&config, banks);
      for (EcMemoryBank & bank : banks)
        bank.pointer = SignalMalloc(bank.size);
      // A failed set-up ends the whole program with status 1.
      if (table.EcInit(&config, banks, &handle) != EcNoError) {
        std::fprintf(stderr, "canceller set-up failed\n");
        std::exit(1);
      }
      // Samples in 10 ms: 80 at 8000 Hz, 160 at 16000 Hz.
      chunk = rate / 100;
    }
    ~Canceller()
    {
      for (EcMemoryBank & bank : banks)
        SignalFree(bank.pointer);
    }

    // One 10 ms chunk: one or two frame calls.
    void Chunk(const int16_t * nearEnd, const int16_t * farEnd, int16_t * out)
    {
      // Frames are 80 samples, so a chunk takes one call at 8000 Hz and two at 16000 Hz.
      for (int32_t at = 0; at < chunk; at += 80)
        EcCancellerTable()->EcProcessFrame(handle, nearEnd + at, farEnd + at, out + at);
    }
    int32_t ChunkSamples() const { return chunk; }

  private:
    EcMemoryBank banks[4] = {};
    EcHandle handle = nullptr;
    int32_t chunk;
};

// Reads raw 16-bit samples in the host's byte order. A file that cannot be opened gives no
// samples, and fread drops a last odd byte.
std::vector<int16_t> ReadSamples(const char * path)
{
  std::vector<int16_t> samples;
  if (FILE * f = std::fopen(path, "rb")) {
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 2, 4096, f)) > 0)
      samples.insert(samples.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return samples;
}

int Run(int slot, int32_t rate, const std::string & kind, const char * farPath, const char * nearPath,
        const char * outPath)
{
  const std::vector<int16_t> farEnd = ReadSamples(farPath), nearEnd = ReadSamples(nearPath);
  const size_t n = std::min(farEnd.size(), nearEnd.size());
  CpuSlot = slot;
  // Any kind but "media" is linear, and kinds other than linear1 and linear2 use mode 0.
  const bool linear = kind != "media";
  const int32_t mode = kind == "linear1" ? 1 : kind == "linear2" ? 2 : 0;
  Canceller canceller(rate, 200, linear, mode);
  std::vector<int16_t> out(n);
  const size_t chunk = size_t(canceller.ChunkSamples());
  // Only whole chunks of the shorter input are cancelled, and the rest of the output stays zero.
  // For example, 1000 samples at 8000 Hz give 12 chunks (960 samples) and 40 zeros.
  for (size_t at = 0; at + chunk <= n; at += chunk)
    canceller.Chunk(nearEnd.data() + at, farEnd.data() + at, out.data() + at);
  FILE * f = std::fopen(outPath, "wb");
  if (!f)
    return 1;
  std::fwrite(out.data(), 2, out.size(), f);
  std::fclose(f);
  return 0;
}

void Time()
{
  // One second of 16 kHz input in 100 chunks of 160 samples. out holds a single chunk and is
  // written over on each call.
  std::vector<int16_t> farEnd(160 * 100), nearEnd(160 * 100), out(160);
  uint32_t state = 1;
  for (size_t i = 0; i < farEnd.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    // A linear congruential generator gives the noise: the top 16 bits shifted to -32768..32767,
    // then divided by 8 into about ±4096.
    farEnd[i] = int16_t(int32_t(state >> 16) - 32768) / 8;
    // The near end is the far end 40 samples later at half level, as an echo. The first 41 samples
    // repeat farEnd[0].
    nearEnd[i] = int16_t(farEnd[i > 40 ? i - 40 : 0] / 2);
  }
  for (int slot = 0; slot < CpuSlotCount; ++slot) {
    if (!engine_bench::HostRunsSlot(slot))
      continue;
    CpuSlot = slot;
    for (int32_t mode : { 0, 1, 2 })
    for (int32_t rate : { 8000, 16000 })
      for (int32_t tail : { 128, 200 }) {
        Canceller canceller(rate, tail, false, mode);
        const size_t chunk = size_t(canceller.ChunkSamples());
        size_t at = 0;
        // at moves one chunk per call and wraps modulo the length less one chunk, so reads never
        // pass the end of the buffers.
        const double ns = engine_bench::NanosecondsPerCall([&] {
          canceller.Chunk(nearEnd.data() + at, farEnd.data() + at, out.data());
          at = (at + chunk) % (farEnd.size() - chunk);
        });
        // Nanoseconds over 1000 print microseconds per 10 ms chunk, labelled for example
        // "mode1-media-8000-128ms Sse2".
        std::printf("result %smedia-%d-%dms %s %.2f\n", mode == 0 ? "" : mode == 1 ? "mode1-" : "mode2-", rate,
                    tail, engine_bench::SlotName(slot), ns / 1000.0);
      }
  }
}

} // namespace

// Any other argument list prints the usage and returns 2.
int main(int argc, char ** argv)
{
  if (argc == 2 && std::string(argv[1]) == "time") {
    std::printf("# echo canceller, microseconds per 10 ms frame, %s\n",
                sizeof(void *) == 4 ? "i686" : "x86_64");
    Time();
    return 0;
  }
  if (argc == 8 && std::string(argv[1]) == "run")
    return Run(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5], argv[6], argv[7]);
  std::fprintf(stderr, "usage: echo_bench time | run SLOT RATE linear|media|linear1|linear2 FAR NEAR OUT\n");
  return 2;
}
