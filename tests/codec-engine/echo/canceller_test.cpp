// The canceller's table, mode 0 and its block filter, through the table's
// operations in every slot.
#include "codec-engine/echo/block_filter/block_filter.h"
#include "codec-engine/echo/canceller_support.h"
#include "codec-engine/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace engine_test;

namespace {

// Every test reaches the canceller only through this table.
const EcFunctionTable & Table()
{
  return *EcCancellerTable();
}

EcConfig Defaults()
{
  EcInfo info = {};
  Table().EcGetInfo(nullptr, &info);
  return info.config;
}

} // namespace

TEST(EcTable, InformationAndDefaults)
{
  EcInfo info;
  // The 0x5A fill shows which fields EcGetInfo leaves untouched, since they read back as
  // 0x5A5A5A5A.
  memset(&info, 0x5A, sizeof info);
  int32_t size = 0;
  EXPECT_EQ(Table().kind, 1);
  EXPECT_EQ(Table().EcGetInfoSize(nullptr), EcBadDataPointer);
  ASSERT_EQ(Table().EcGetInfoSize(&size), EcNoError);
  EXPECT_EQ(size, 80);
  EXPECT_EQ(Table().EcGetInfo(nullptr, nullptr), EcBadDataPointer);
  ASSERT_EQ(Table().EcGetInfo(nullptr, &info), EcNoError);
  EXPECT_EQ(std::string(info.name), "RAV_UZ_OR");
  ASSERT_EQ(info.rateCount, 2);
  EXPECT_EQ(info.rates[0], 8000);
  EXPECT_EQ(info.rates[1], 16);
  EXPECT_EQ(info.rates[3], 16000);
  const EcConfig & c = info.config;
  const int32_t expected[] = { 0, 8000, 16, 1, 16, 160 };
  // Compares the first six int32_t fields as one block, so it holds only while the config starts
  // with six such fields in this order.
  EXPECT_EQ(memcmp(&c, expected, sizeof expected), 0);
  EXPECT_EQ(c.frameDuration, 0x5A5A5A5A);   // left as it was without a handle
  EXPECT_EQ(c.adaptation, 1);
  EXPECT_EQ(c.clearFilters, 0);
  EXPECT_EQ(c.residualLevel, 1);
  EXPECT_EQ(c.residualEnable, 1);
  EXPECT_EQ(c.toneCheck, 1);
  EXPECT_EQ(c.subMode, 0);
  EXPECT_EQ(c.modeArgument, 0);
  EXPECT_EQ(c.preset, 4);
  EXPECT_EQ(c.presetKind, 0x5A5A5A5A);
  int32_t count = 0;
  EXPECT_EQ(Table().EcGetBankCount(&c, nullptr), EcBadDataPointer);
  ASSERT_EQ(Table().EcGetBankCount(&c, &count), EcNoError);
  // Four banks, the length of the bank arrays the tests pass.
  EXPECT_EQ(count, 4);
}

TEST(EcTable, BankSizesAndTheirChecks)
{
  ForEachSlot([](int) {
    EcMemoryBank banks[4];
    // The tail must lie within 1 to 200, since 0 and 201 fail while 1 and 200 pass; 12 bits or
    // 11025 Hz fail the PCM check.
    const struct
    {
      int32_t bits, rate, tail, expected;
    } cases[] = { { 12, 8000, 16, EcUnsupportedPCMType }, { 16, 11025, 16, EcUnsupportedPCMType },
                  { 16, 8000, 0, EcUnsupportedEchoTail }, { 16, 8000, 201, EcUnsupportedEchoTail },
                  { 16, 8000, 1, EcNoError },           { 16, 16000, 200, EcNoError } };
    for (const auto & c : cases) {
      EcConfig config = Defaults();
      config.bits = c.bits;
      config.rate = c.rate;
      config.tail = c.tail;
      // The 0x77 fill exposes fields the call never writes; bank 3's alignment is expected for
      // every outcome except a PCM failure.
      memset(banks, 0x77, sizeof banks);
      EXPECT_EQ(Table().EcGetBankSizes(&config, banks), c.expected) << c.rate << " " << c.tail;
      if (c.expected != EcUnsupportedPCMType) {
        EXPECT_EQ(banks[3].alignment, 32);
      }
      if (c.expected != EcNoError)
        continue;
      int32_t state = 0, shared = 0, scratch = 0, core = 0;
      // Bank 0 holds mode 0's state plus the handle record, bank 1 its shared part, bank 2 its
      // scratch, and bank 3 the residual core record for the rate.
      ASSERT_EQ(EcMode0GetSize(c.rate, c.tail, &state, &shared, &scratch, 0), 0);
      EcCoreGetSize(c.rate, &core);
      EXPECT_EQ(banks[0].size, state + EcHandleSize());
      EXPECT_EQ(banks[1].size, shared);
      EXPECT_EQ(banks[2].size, scratch);
      EXPECT_EQ(banks[3].size, core);
    }
    EXPECT_EQ(Table().EcGetBankSizes(nullptr, banks), EcBadDataPointer);
  });
}

TEST(EcTable, InitChecksInOrder)
{
  ForEachSlot([](int) {
    {
      // Each failure comes from a single change to a working configuration, so the status shows
      // which check fires.
      EcConfig config = Canceller::MediaConfig(8000);
      config.channels = 0;
      EXPECT_EQ(Canceller(config).status(), EcUnsupportedPCMType);
      config.channels = 1;
      config.preset = -1;
      // A bad preset gives the raw code −10, the same code the control call gives below for a bad
      // tone check.
      EXPECT_EQ(Canceller(config).status(), -10);
      config.preset = 4;
      config.adaptation = -1;   // not checked: adaptation codes 3 and 4
      Canceller stopped(config);
      ASSERT_EQ(stopped.status(), EcNoError);
      // Init still succeeds, with the adapt flag clear.
      EXPECT_EQ(stopped.mode0()->flags & EcFlagAdapt, 0);
    }
    EcConfig config = Canceller::MediaConfig(8000);
    Canceller good(config);
    ASSERT_EQ(good.status(), EcNoError);
    EcMemoryBank banks[4];
    ASSERT_EQ(Table().EcGetBankSizes(&config, banks), EcNoError);
    std::vector<std::vector<uint8_t>> memory;
    // These buffers are not rounded to any boundary; every init call below on these banks is
    // expected to fail.
    for (EcMemoryBank & bank : banks) {
      memory.emplace_back(size_t(bank.size) + 32);
      bank.pointer = memory.back().data();
    }
    EcHandle handle = nullptr;
    // A zero scratch size is refused before the null handle pointer is looked at; with a size set,
    // the null pointer gives the invalid-handler status.
    banks[2].size = 0;
    EXPECT_EQ(Table().EcInit(&config, banks, nullptr), EcNotInitialized);
    banks[2].size = 64;
    EXPECT_EQ(Table().EcInit(&config, banks, nullptr), EcInvalidHandler);
    EXPECT_EQ(Table().EcInit(nullptr, banks, &handle), EcBadDataPointer);
    config.tail = 0;
    EXPECT_EQ(Table().EcInit(&config, banks, &handle), EcUnsupportedEchoTail);
    EXPECT_EQ(handle, banks[0].pointer);   // written before the second tail check

    // Modes 1 and 2 initialise; mode 7 is mode 2.
    config = Canceller::MediaConfig(8000);
    config.mode = 1;
    Canceller timeDomain(config);
    EXPECT_EQ(timeDomain.status(), EcNoError);
    config.mode = 7;
    Canceller subband(config);
    EXPECT_EQ(subband.status(), EcNoError);
    EcInfo info = {};
    ASSERT_EQ(Table().EcGetInfo(subband.handle(), &info), EcNoError);
    // Read back through the handle, mode 7 reports as mode 2.
    EXPECT_EQ(info.config.mode, 2);
  });
}

TEST(EcTable, MediaSettingsGiveTheirFlagsAndStatusCodes)
{
  ForEachSlot([](int) {
    Canceller canceller(Canceller::MediaConfig(8000));
    ASSERT_EQ(canceller.status(), EcNoError);
    EcMode0State * s = canceller.mode0();
    // Compared as a whole word, so a change in any flag bit the media settings produce shows here.
    EXPECT_EQ(s->flags, 19);
    EXPECT_EQ(s->residualEnable, 1);
    EXPECT_EQ(s->comfortNoise, 0);
    // 25 partitions is EcPartitionCount(8000, 200): 200 rounded up to multiples of 8.
    EXPECT_EQ(s->partitionCount, 25);
    // 80 samples per frame at 8000 Hz is 10 ms, which is the frameDuration read back below.
    EXPECT_EQ(canceller.record()->frameLength, 80);
    int32_t residual = 0, tone = 0, adapt = 0, mark = 0, subMode = 0;
    EcMode0GetStatus(s, &residual, &tone, &adapt, &mark, &subMode);
    EXPECT_EQ(residual, 5);
    EXPECT_EQ(tone, 8);
    EXPECT_EQ(adapt, 1);
    EXPECT_EQ(mark, 4);
    EXPECT_EQ(subMode, 9);
    EXPECT_EQ(s->shared->subMode, 2);
    int32_t delay = 0;
    EcMode0GetDelay(&delay);
    // The same 48-sample lag that Erle and the frame test allow for.
    EXPECT_EQ(delay, 48);

    EcInfo info = {};
    ASSERT_EQ(Table().EcGetInfo(canceller.handle(), &info), EcNoError);
    // With a handle, GetInfo also fills the fields it leaves alone without one, such as
    // frameDuration.
    EXPECT_EQ(info.config.tail, 200);
    EXPECT_EQ(info.config.frameDuration, 10);
    EXPECT_EQ(info.config.clearFilters, 1);

    // Control: a new preset is not applied; re-initialisation applies it.
    EcConfig settings = Canceller::MediaConfig(8000);
    settings.preset = 2;
    ASSERT_EQ(Table().EcControl(&settings, canceller.handle()), EcNoError);
    // The same state pointer is read after EcReinit, so re-initialisation works in place within
    // the handle's banks.
    EXPECT_EQ(s->shared->residualCores[0]->PresetNumber, 4);
    ASSERT_EQ(Table().EcReinit(&settings, canceller.handle()), EcNoError);
    EXPECT_EQ(s->shared->residualCores[0]->PresetNumber, 2);
    settings.adaptation = 3;
    ASSERT_EQ(Table().EcControl(&settings, canceller.handle()), EcNoError);
    // Unlike the preset, adaptation code 3 through control clears the adapt flag at once.
    EXPECT_EQ(s->flags & EcFlagAdapt, 0);
    settings.toneCheck = -1;
    EXPECT_EQ(Table().EcControl(&settings, canceller.handle()), -10);
    EXPECT_EQ(Table().EcControl(&settings, nullptr), EcInvalidHandler);
    EXPECT_EQ(Table().EcReinit(nullptr, canceller.handle()), EcBadDataPointer);
  });
}

TEST(EcMode0, PartitionsSizesAndControlCodes)
{
  // Partition counts are the tail rounded up to multiples of 8 at 8000 Hz and of 4 at 16000 Hz: 9
  // gives 2, 5 gives 2, and 200 gives 25 and 50.
  const struct
  {
    int32_t rate, tail, partitions;
  } cases[] = { { 8000, 1, 1 }, { 8000, 8, 1 }, { 8000, 9, 2 }, { 8000, 200, 25 },
                { 16000, 4, 1 }, { 16000, 5, 2 }, { 16000, 200, 50 } };
  for (const auto & c : cases)
    EXPECT_EQ(EcPartitionCount(c.rate, c.tail), c.partitions) << c.rate << " " << c.tail;
  ForEachSlot([](int) {
    int32_t plain = 0, averaged = 0, one = 0, shared = 0, scratch = 0;
    // An unsupported rate returns 1 rather than a named status.
    EXPECT_EQ(EcMode0GetSize(22050, 200, &plain, &shared, &scratch, 0), 1);
    ASSERT_EQ(EcMode0GetSize(8000, 200, &plain, &shared, &scratch, 0), 0);
    ASSERT_EQ(EcMode0GetSize(8000, 200, &one, &shared, &scratch, 1), 0);
    ASSERT_EQ(EcMode0GetSize(8000, 200, &averaged, &shared, &scratch, 2), 0);
    // A last argument of 1 changes nothing, while 2 adds 3168 bytes to the state.
    EXPECT_EQ(one, plain);
    EXPECT_EQ(averaged - plain, 3168);
    EXPECT_EQ(EcMode0Control(nullptr, 1), 1);

    Canceller canceller(Canceller::MediaConfig(8000));
    EcMode0State * s = canceller.mode0();
    EcFilterState * record = EcFilterRecord(s->filterState);
    float * power = EcFilterArray(record, EcFilterFgErrorPower);
    // A marker that shows whether a restart of adaptation clears the foreground error power.
    power[3] = 5.0f;
    EXPECT_EQ(EcMode0Control(s, 1), 0);   // already adapting: no reset
    EXPECT_EQ(power[3], 5.0f);
    // Code 3 stops adaptation, so the next code 1 counts as a restart and resets the filter
    // record.
    EcMode0Control(s, 3);
    EcMode0Control(s, 1);
    EXPECT_EQ(power[3], 0.0f);
    s->adaptCoeffs[2][7] = { 1.0f, 2.0f };
    s->outputCoeffs[0][0] = { 3.0f, 4.0f };
    // Code 0 zeroes both coefficient sets.
    EXPECT_EQ(EcMode0Control(s, 0), 0);
    EXPECT_EQ(s->adaptCoeffs[2][7].im, 0.0f);
    EXPECT_EQ(s->outputCoeffs[0][0].re, 0.0f);
    EXPECT_EQ(EcMode0Control(s, 10), 0);
    EXPECT_EQ(EcMode0Control(s, 12), 0);
  });
}

TEST(EcMode0, FramesComeOutFortyEightSamplesLate)
{
  ForEachSlot([](int) {
    // The linear configuration: preset 0 (no spectral stage), residual
    // stage off. The residual step's hold and fade gains still scale the
    // first 400 samples it sees.
    EcConfig config = Canceller::MediaConfig(8000);
    config.residualEnable = 0;
    config.preset = 0;
    Canceller canceller(config);
    ASSERT_EQ(canceller.status(), EcNoError);
    EcMode0State * s = canceller.mode0();
    const std::vector<int16_t> silence(80, 0);
    std::vector<int16_t> nearEnd(800);
    for (size_t i = 0; i < nearEnd.size(); ++i)
      nearEnd[i] = int16_t(1000 + i);
    std::vector<int16_t> out(800);
    // farFill after each frame repeats every four frames.
    const int32_t fills[4] = { 0, 16, 32, 48 };
    for (int32_t frame = 0; frame < 10; ++frame) {
      ASSERT_EQ(Table().EcProcessFrame(canceller.handle(), nearEnd.data() + 80 * frame, silence.data(),
                                       out.data() + 80 * frame), EcNoError);
      EXPECT_EQ(s->farFill, fills[frame % 4]);
    }
    // The first 48 output samples are the lag's zeros.
    for (size_t i = 0; i < 48; ++i)
      EXPECT_EQ(out[i], 0) << i;
    // 448 = 400 + 48: past the 400 samples the gains touch, and shifted by the lag, the output
    // copies the near input exactly.
    for (size_t i = 448; i < out.size(); ++i)
      ASSERT_EQ(out[i], nearEnd[i - 48]) << i;

    // In place, and a null far end refused with the output untouched.
    std::vector<int16_t> inPlace(nearEnd.begin(), nearEnd.begin() + 80);
    // Near input and output may share one buffer.
    EXPECT_EQ(Table().EcProcessFrame(canceller.handle(), inPlace.data(), silence.data(), inPlace.data()),
              EcNoError);
    std::vector<int16_t> untouched(80, 7);
    EXPECT_EQ(Table().EcProcessFrame(canceller.handle(), nearEnd.data(), nullptr, untouched.data()),
              EcBadDataPointer);
    EXPECT_EQ(untouched, std::vector<int16_t>(80, 7));
    EXPECT_EQ(Table().EcProcessFrame(nullptr, nearEnd.data(), silence.data(), untouched.data()),
              EcInvalidHandler);
  });
}

TEST(EcMode0, StartupMutesTheFirst400Ms)
{
  ForEachSlot([](int) {
    Canceller canceller(Canceller::MediaConfig(8000));
    const std::vector<int16_t> farEnd(8000, 0);
    const std::vector<int16_t> nearEnd = WhiteNoise(8000, 3000, 5);
    const std::vector<int16_t> out = canceller.Run(nearEnd, farEnd);
    // 3200 samples is 400 ms at 8000 Hz.
    for (size_t i = 0; i < 3200; ++i)
      ASSERT_EQ(out[i], 0) << i;
    double energy = 0;
    // Counting from 3248, past the muted span and the lag, some signal gets through.
    for (size_t i = 3200 + 48; i < out.size(); ++i)
      energy += double(out[i]) * out[i];
    EXPECT_GT(energy, 0.0);
  });
}

TEST(EcMode0, TheLinearCancellerConvergesAlikeInEverySlot)
{
  for (int32_t rate : { 8000, 16000 }) {
    SCOPED_TRACE(rate);
    const size_t seconds = 6, n = size_t(rate) * seconds;
    const std::vector<int16_t> farEnd = WhiteNoise(n, 3000, 11);
    // The echo is delayed rate/100 samples, 10 ms at either rate, and its response has a gain of
    // 0.5.
    const std::vector<int16_t> nearEnd = RoomEcho(farEnd, rate / 100, 0.5, 3);
    double reference = 0;
    ForEachSlot([&](int slot) {
      EcConfig config = Canceller::MediaConfig(rate);
      config.residualEnable = 0;
      config.preset = 0;
      Canceller canceller(config);
      ASSERT_EQ(canceller.status(), EcNoError);
      const std::vector<int16_t> out = canceller.Run(nearEnd, farEnd);
      // Scores the last second; it stops 80 samples short because Erle reads 48 samples past `to`.
      const double erle = Erle(nearEnd, out, n - size_t(rate), n - 80);
      EXPECT_GT(erle, 25.0);
      // Slot 0 must run before the others so that reference is set; each later slot must land
      // within 0.5 dB of it.
      if (slot == 0)
        reference = erle;
      else
        EXPECT_NEAR(erle, reference, 0.5);
    });
  }
}
