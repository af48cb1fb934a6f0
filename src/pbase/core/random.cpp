#include "pbase/core/random.h"

#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/thread.h"

#include <ctime>

namespace {

// The golden ratio, the starting value of every mixing word.
const DWORD GoldenRatio = 0x9e3779b9;

void Mix(DWORD & a, DWORD & b, DWORD & c, DWORD & d, DWORD & e, DWORD & f, DWORD & g, DWORD & h)
{
  a ^= b << 11; d += a; b += c;
  b ^= c >> 2;  e += b; c += d;
  c ^= d << 8;  f += c; d += e;
  d ^= e >> 16; g += d; e += f;
  e ^= f << 10; h += e; f += g;
  f ^= g >> 4;  a += f; g += h;
  g ^= h << 8;  b += g; h += a;
  h ^= a >> 9;  c += h; a += b;
}

// Adds eight words of the source into the mixing words, mixes them and
// stores them into the memory at the same place.
void MixInto(const DWORD * source, DWORD * memory, DWORD (&words)[8])
{
  for (int i = 0; i < 8; ++i)
    words[i] += source[i];
  Mix(words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]);
  for (int i = 0; i < 8; ++i)
    memory[i] = words[i];
}

} // namespace


PRandom::PRandom()
{
  SetSeed(static_cast<DWORD>(time(nullptr)) + static_cast<DWORD>(clock()));
}


void PRandom::SetSeed(DWORD seed)
{
  randa = randb = randc = 0;
  for (DWORD i = 0; i < RandSize; ++i)
    randrsl[i] = seed + i;
  Initialise();
}


void PRandom::Initialise()
{
  DWORD words[8];
  for (DWORD & word : words)
    word = GoldenRatio;
  for (int i = 0; i < 4; ++i)
    Mix(words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]);

  // Two passes, so that every seed word affects every memory word.
  for (int i = 0; i < RandSize; i += 8)
    MixInto(&randrsl[i], &randmem[i], words);
  for (int i = 0; i < RandSize; i += 8)
    MixInto(&randmem[i], &randmem[i], words);

  GenerateBlock();
  randcnt = RandSize;
}


void PRandom::GenerateBlock()
{
  DWORD a = randa;
  DWORD b = randb + ++randc;
  for (int i = 0; i < RandSize; ++i) {
    switch (i & 3) {
      case 0: a ^= a << 13; break;
      case 1: a ^= a >> 6;  break;
      case 2: a ^= a << 2;  break;
      case 3: a ^= a >> 16; break;
    }
    DWORD x = randmem[i];
    a += randmem[(i + RandSize / 2) & (RandSize - 1)];
    DWORD y = randmem[(x >> 2) & (RandSize - 1)] + a + b;
    randmem[i] = y;
    b = randmem[(y >> (RandSizeLog + 2)) & (RandSize - 1)] + x;
    randrsl[i] = b;
  }
  randa = a;
  randb = b;
}


DWORD PRandom::Generate()
{
  if (randcnt == 0) {
    GenerateBlock();
    randcnt = RandSize;
  }
  return randrsl[--randcnt];
}


DWORD PRandom::Number()
{
  // Never destroyed, so that numbers may still be drawn during static
  // destruction.
  static PCriticalSection * const mutex = new PCriticalSection;
  static PRandom * generator = nullptr;

  PScopedLock lock(*mutex);
  if (generator == nullptr)
    generator = new PRandom;
  return generator->Generate();
}


// PAdaptiveDelay

PAdaptiveDelay::PAdaptiveDelay(unsigned maximumSlip, unsigned minimumDelay)
  : firstTime(true)
  , maximumSlip(static_cast<PInt64>(maximumSlip))
  , minimumDelay(static_cast<PInt64>(minimumDelay))
{
}


void PAdaptiveDelay::Restart()
{
  firstTime = true;
}


bool PAdaptiveDelay::Delay(int time)
{
  if (firstTime) {
    firstTime = false;
    targetTime = Now();
    return true;
  }

  targetTime += PTimeInterval(static_cast<PInt64>(time));
  PTime now = Now();
  int delay = static_cast<int>((targetTime - now).GetMilliSeconds());

  // Too far behind: the missed periods are given up, not caught up.
  if (maximumSlip > 0 && delay < -maximumSlip.GetMilliSeconds())
    targetTime = now;

  if (delay > minimumDelay.GetMilliSeconds())
    Sleep(PTimeInterval(static_cast<PInt64>(delay)));

  return delay <= -time;
}


PTime PAdaptiveDelay::Now() const
{
  return PTime();
}


void PAdaptiveDelay::Sleep(const PTimeInterval & delay)
{
  PThread::Sleep(delay);
}
