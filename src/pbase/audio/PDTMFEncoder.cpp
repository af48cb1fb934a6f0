/*
 * Builds sample buffers from segments. Each segment checks its operation and frequencies, picks a
 * sample count, and appends samples from two phase accumulators read through a quarter-wave sine
 * table. The accumulators and the last operation and frequencies persist, so a segment with the
 * same settings continues the waveform. Generate parses descriptor text into segments;
 * PDTMFEncoder maps each digit to a '+' segment of its two frequencies.
 */
#include "pbase/audio/PDTMFEncoder.h"

#include "pbase/core/string/strlists.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

namespace {

// 2000 entries: one quarter of the 8000 angle steps in a full cycle.
const int QuarterWave = PTones::SampleRate / 4;

// A quarter sine wave: entry i is 1000 × sin(2π × i / 8000), truncated.
struct SineTable
{
  SineTable()
  {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < QuarterWave; ++i)
      entry[i] = static_cast<int32_t>(1000.0 * std::sin(2.0 * pi * i / PTones::SampleRate));
  }
  int32_t entry[QuarterWave];
};

const SineTable & Sines()
{
  static const SineTable table;
  return table;
}

bool IsToneFrequency(unsigned frequency)
{
  return frequency >= PTones::MinFrequency && frequency <= PTones::MaxFrequency;
}

// Euclid's algorithm. For 440 and 480 the remainders are 440, 40 and 0, giving 40. A zero b
// returns a unchanged.
uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b)
{
  while (b != 0) {
    const uint64_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// Seconds of a descriptor, at most the limit, as whole milliseconds
// (truncated); false for a negative, non-numeric or larger value.
bool ToMilliseconds(const PString & text, double limit, unsigned & milliseconds)
{
  const double seconds = text.AsReal();
  // The range test is negated so that a NaN fails as well.
  if (!(seconds >= 0.0 && seconds <= limit))
    return false;
  milliseconds = static_cast<unsigned>(seconds * 1000.0);
  return true;
}

struct DTMFDigit
{
  char digit;
  unsigned low;
  unsigned high;
};

const DTMFDigit DTMFDigits[] = {
  { '0', 941, 1336 }, { '1', 697, 1209 }, { '2', 697, 1336 }, { '3', 697, 1477 },
  { '4', 770, 1209 }, { '5', 770, 1336 }, { '6', 770, 1477 }, { '7', 852, 1209 },
  { '8', 852, 1336 }, { '9', 852, 1477 }, { 'A', 697, 1633 }, { 'B', 770, 1633 },
  { 'C', 852, 1633 }, { 'D', 941, 1633 }, { '*', 941, 1209 }, { '#', 941, 1477 }
};

} // namespace

PTones::PTones(int masterVolume)
  : masterVolume(masterVolume)
  , lastOperation(0)
  , lastFrequency1(0)
  , lastFrequency2(0)
  , angle1(0)
  , angle2(0)
{
}

// The quadrant is angle / 2000. Quadrants 0 and 2 read the table forwards, 1 and 3 read it
// backwards, and 2 and 3 negate. An angle of 8000 or more would land in the default branch, which
// is why the oscillators keep angles below 8000.
int PTones::ToneSine(int angle)
{
  const int32_t * table = Sines().entry;
  const int x = angle % QuarterWave;
  switch (angle / QuarterWave) {
    case 0: return table[x];
    case 1: return table[QuarterWave - 1 - x];
    case 2: return -table[x];
    default: return -table[QuarterWave - 1 - x];
  }
}

// For 440+480 at 0 ms, the divisor is 40, so periods is 11 and span is 88000; gcd(440, 88000) is
// 440, giving 200 samples. That is 25 ms, holding 11 and 12 whole cycles. A lone 1000 Hz tone
// gives 8 samples, and 2000 ms gives 16000.
uint64_t PTones::SampleCount(unsigned milliseconds, unsigned frequency1, unsigned frequency2)
{
  if (milliseconds > 0)
    return uint64_t(milliseconds) * SampleRate / 1000;
  // A zero frequency gives no samples; without this, both divisors below would be zero.
  if (frequency1 == 0)
    return 0;
  // d periods of frequency1 hold whole cycles of frequency2; n samples hold
  // whole cycles of d periods.
  const uint64_t periods = frequency2 == 0 ? 1 : frequency1 / GreatestCommonDivisor(frequency1, frequency2);
  const uint64_t span = uint64_t(SampleRate) * periods;
  return span / GreatestCommonDivisor(frequency1, span);
}

int PTones::NextSine1()
{
  const int value = ToneSine(angle1);
  // Advancing by the frequency each sample, with 8000 steps per cycle, gives that many cycles per
  // second. The modulo keeps the angle within ToneSine's range.
  angle1 = (angle1 + static_cast<int>(lastFrequency1)) % SampleRate;
  return value;
}

int PTones::NextSine2()
{
  const int value = ToneSine(angle2);
  angle2 = (angle2 + static_cast<int>(lastFrequency2)) % SampleRate;
  return value;
}

template <class Synth>
bool PTones::AppendSamples(uint64_t count, int volume, Synth sample)
{
  const PINDEX start = GetSize();
  // The count is checked before the narrowing cast. A count beyond the index range left after
  // start fails with the buffer untouched.
  if (count > uint64_t(PMaxIndex - start))
    return false;
  if (count == 0)
    return true;
  if (!SetSize(start + static_cast<PINDEX>(count)))
    return false;
  short * samples = GetPointer() + start;
  const int64_t scale = int64_t(volume) * masterVolume;
  for (uint64_t i = 0; i < count; ++i)
    samples[i] = static_cast<short>(static_cast<int32_t>(sample() * scale / 305));
  return true;
}

bool PTones::AddSegment(char operation, unsigned frequency1, unsigned frequency2,
                        unsigned milliseconds, int volume)
{
  switch (operation) {
    case ' ':
      break;
    case '-':
      if (!IsToneFrequency(frequency1))
        return false;
      break;
    case '+':
      if (!IsToneFrequency(frequency1) || !IsToneFrequency(frequency2))
        return false;
      break;
    case 'x':
      // With a 100 Hz carrier, a 49 Hz modulator passes and a 50 Hz one fails.
      if (!IsToneFrequency(frequency1) || frequency2 < MinModulation || frequency2 >= frequency1 / 2)
        return false;
      break;
    default:
      return false;
  }

  // Any change of operation or of either frequency restarts both oscillators at angle 0. A silence
  // in between counts as a change, so tone, silence, tone starts the second tone at phase 0.
  if (operation != lastOperation || frequency1 != lastFrequency1 || frequency2 != lastFrequency2) {
    lastOperation = operation;
    lastFrequency1 = frequency1;
    lastFrequency2 = frequency2;
    angle1 = 0;
    angle2 = 0;
  }

  switch (operation) {
    case ' ':
      return AppendSamples(uint64_t(milliseconds) * SampleRate / 1000, volume, [] { return 0; });
    case '-':
      return AppendSamples(SampleCount(milliseconds, frequency1, 0), volume,
                           [this] { return NextSine1(); });
    case '+':
      return AppendSamples(SampleCount(milliseconds, frequency1, frequency2), volume,
                           [this] { const int a = NextSine1(); return (a + NextSine2()) / 2; });
    default:
      return AppendSamples(SampleCount(milliseconds, frequency1, frequency2), volume,
                           [this] { const int a = NextSine1(); return a * (NextSine2() + 1000) / 2000; });
  }
}

bool PTones::Generate(const PString & descriptor)
{
  if (descriptor.IsEmpty())
    return false;

  const PStringArray items = descriptor.Split("/");
  for (PINDEX item = 0; item < items.GetSize(); ++item) {
    const PString & text = items[item];
    const PINDEX colon = text.Find(':');
    // Find reports no match as PMaxIndex, so an item without a colon fails.
    if (colon == PMaxIndex)
      return false;
    PString frequencies = text.Left(colon).Trim();
    const PString durations = text.Mid(colon + 1).Trim();
    if (durations.IsEmpty())
      return false;

    int volume = MaxVolume;
    // An optional volume prefix: "50%440:1" plays at 50, while "0%" or anything above "100%" fails
    // the descriptor.
    const PINDEX percent = frequencies.Find('%');
    if (percent != PMaxIndex) {
      const DWORD requested = frequencies.Left(percent).AsUnsigned();
      if (requested < 1 || requested > MaxVolume)
        return false;
      volume = static_cast<int>(requested);
      frequencies = frequencies.Mid(percent + 1).Trim();
    }
    if (frequencies.IsEmpty())
      return false;

    char operation = '-';
    unsigned frequency1;
    unsigned frequency2;
    // The first '+', '-' or 'x' splits two frequencies: "440+480" gives operation '+', 440 and
    // 480. A lone number keeps operation '-' and sets both frequencies to it.
    const PINDEX join = frequencies.FindOneOf("+-x");
    if (join != PMaxIndex) {
      operation = frequencies[join];
      frequency1 = frequencies.Left(join).AsUnsigned();
      frequency2 = frequencies.Mid(join + 1).AsUnsigned();
    }
    else
      frequency1 = frequency2 = frequencies.AsUnsigned();

    // Durations alternate tone and silence: "2-4-2" gives 2 s of tone, 4 s of silence, then 2 s of
    // tone restarted at phase 0.
    const PStringArray times = durations.Split("-");
    for (PINDEX t = 0; t < times.GetSize(); ++t) {
      unsigned milliseconds;
      // The first duration is limited only by what 32 bits of milliseconds hold.
      const double limit = t == 0 ? std::numeric_limits<unsigned>::max() / 1000.0 : 60.0;
      if (!ToMilliseconds(times[t], limit, milliseconds))
        return false;
      const char segment = t % 2 == 1 ? ' ' : operation;
      if (!AddSegment(segment, frequency1, frequency2, milliseconds, volume))
        return false;
    }
  }
  return true;
}

void PTones::PrintElementOn(std::ostream & strm, PINDEX index) const
{
  // Printed through unsigned short, a sample of -1 shows as 65535.
  strm << static_cast<unsigned short>(GetAt(index));
}

void PTones::ReadElementFrom(std::istream & strm, PINDEX index)
{
  long value;
  strm >> value;
  if (strm.fail())
    return;
  // The value is read as a long and range-checked, so 40000 fails the stream instead of wrapping
  // into a short.
  if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max()) {
    strm.setstate(std::ios::failbit);
    return;
  }
  SetAt(index, static_cast<short>(value));
}

PDTMFEncoder::PDTMFEncoder(const char * digits, unsigned milliseconds)
  : PTones(MaxVolume)
{
  for (const char * digit = digits; digit != nullptr && *digit != '\0'; ++digit)
    AddTone(*digit, milliseconds);
}

void PDTMFEncoder::AddTone(char digit, unsigned milliseconds)
{
  // 'a' becomes 'A', and a character with no row is skipped. A repeated digit continues the
  // previous digit's waveform, because AddSegment sees the same operation and frequencies.
  const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  for (const DTMFDigit & row : DTMFDigits)
    if (row.digit == key) {
      AddSegment('+', row.low, row.high, milliseconds, MaxVolume);
      return;
    }
}
