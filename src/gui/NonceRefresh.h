// The "NonceRefresh" thread: keeps the login nonce of the provider's web
// addresses fresh, fetching it at every registration change and period.
#pragma once

#include <memory>

#include "gui/RefreshShared.h"

class NonceRefresh
{
  public:
    explicit NonceRefresh(std::shared_ptr<RefreshShared> shared, RefreshClock & clock = RefreshClock::System());

    // Milliseconds between fetches: "NonceRefreshTime", at least an hour.
    static unsigned ReadPeriod(RefreshSettings & settings);

    // The thread's body: returns when the window closes.
    void Run();

  private:
    void Fetch();

    std::shared_ptr<RefreshShared> shared;
    RefreshClock & clock;
};
