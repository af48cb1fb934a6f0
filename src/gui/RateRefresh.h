// The "RateRefresh" thread: when a call connects, asks the provider's rate
// service for the rate of the dialled number.
#pragma once

#include <memory>

#include "gui/RefreshShared.h"

class RateRefresh
{
  public:
    explicit RateRefresh(std::shared_ptr<RefreshShared> shared);

    // The thread's body: returns when the window closes.
    void Run();

    // What one wake-up does: one request for the current remote number.
    void Request();

  private:
    std::shared_ptr<RefreshShared> shared;
};
