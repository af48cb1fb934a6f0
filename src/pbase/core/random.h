// Pseudo-random numbers (the ISAAC generator) and the pacing of loops that
// must run once per period.
#pragma once

#include "pbase/core/object.h"
#include "pbase/core/ptime.h"
#include "pbase/core/timeinterval.h"

// ISAAC: 32-bit results, 256 words of state. One object belongs to one
// thread; PRandom::Number serves any thread.
class PRandom
{
  public:
    enum { RandSizeLog = 8, RandSize = 1 << RandSizeLog };

    // Seeded from the current time and the process's clock ticks.
    PRandom();

    // Restarts the generator from the seed: the same seed gives the same
    // sequence.
    void SetSeed(DWORD seed);

    // The next result; a block of 256 is handed out from its last word down.
    DWORD Generate();

    // The next number of the one process-wide generator.
    static DWORD Number();

  private:
    void Initialise();
    void GenerateBlock();

    DWORD randcnt;
    DWORD randrsl[RandSize];
    DWORD randmem[RandSize];
    DWORD randa;
    DWORD randb;
    DWORD randc;
};


// Paces a loop to one run per period: sleeps just long enough to keep the
// average rate, and starts a new schedule when it falls too far behind.
class PAdaptiveDelay : public PObject
{
  PCLASSINFO(PAdaptiveDelay, PObject)

  public:
    // maximumSlip: how far (ms) the caller may fall behind before the
    // schedule restarts (0: never); minimumDelay: shorter sleeps are skipped.
    explicit PAdaptiveDelay(unsigned maximumSlip = 0, unsigned minimumDelay = 0);

    // The next Delay starts a new schedule.
    void Restart();

    // Waits until one period (ms) after the previous call's target time. True
    // when the caller is at least one whole period late (and on the first
    // call of a schedule).
    bool Delay(int time);

  protected:
    // The clock and the sleep; tests replace them.
    virtual PTime Now() const;
    virtual void Sleep(const PTimeInterval & delay);

  private:
    bool firstTime;
    PTime targetTime;
    PTimeInterval maximumSlip;
    PTimeInterval minimumDelay;
};
