// The "BalanceRefresh" thread: polls the provider's balance service at a
// long period, once at the first registration and in a short series after
// each call, round robin over the configured servers.
#pragma once

#include <memory>

#include "gui/RefreshShared.h"

struct BalancePeriods
{
  // Seconds; read once when the thread starts, clamped.
  int shortPeriod;
  int longPeriod;
  // Polls in a short series (0 and 1 both mean one).
  int repeat;

  static BalancePeriods Read(RefreshSettings & settings);
};

class BalanceRefresh
{
  public:
    explicit BalanceRefresh(std::shared_ptr<RefreshShared> shared, RefreshClock & clock = RefreshClock::System());

    // The thread's body: returns when the window closes.
    void Run();

  private:
    void Poll();

    std::shared_ptr<RefreshShared> shared;
    RefreshClock & clock;
    size_t serverIndex = 0;
    bool keepServer = true;
};
