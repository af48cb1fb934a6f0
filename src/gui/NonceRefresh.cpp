/*
 * Background fetch of a login nonce: Run wakes on each period or whenever nonceEvent is signalled,
 * and each wake-up that is not a close and finds the account registered calls Fetch. Fetch builds
 * the address from the stored URL template, fetches it through the shared state and posts the
 * nonce that the stored pattern pulls from the answer to the sink.
 */
#include "gui/NonceRefresh.h"

#include <algorithm>

#include "gui/WebAnswer.h"

NonceRefresh::NonceRefresh(std::shared_ptr<RefreshShared> shared, RefreshClock & clock)
  : shared(std::move(shared)), clock(clock)
{
}


unsigned NonceRefresh::ReadPeriod(RefreshSettings & settings)
{
  constexpr int hour = 3600000;
  // Smaller stored values are raised to the hour: 60000 gives 3600000.
  return unsigned(std::max(hour, settings.GetInteger("NonceRefreshTime", hour)));
}


void NonceRefresh::Run()
{
  if (!shared->Sink().HasWindow())
    return;
  const unsigned period = ReadPeriod(shared->Settings());
  while (!shared->closing) {
    clock.Wait(shared->nonceEvent, period);
    // Close also signals nonceEvent, so this check keeps a closing window from fetching once more.
    if (shared->closing)
      break;
    if (!shared->notRegistered)
      Fetch();
  }
}


void NonceRefresh::Fetch()
{
  RefreshSettings & settings = shared->Settings();
  const std::string pattern = static_cast<const char *>(settings.GetStored("NoncePattern", ""));
  if (pattern.empty())
    return;
  const WebAddress address =
    ParseUrl(static_cast<const char *>(settings.ExpandUrlTemplate(settings.GetStored("NonceUrl", ""))));
  // MaySend refuses plain http when the stored template carries a password.
  if (address.host.empty() || address.path.empty() || !shared->MaySend(address, "NonceUrl"))
    return;
  std::string answer;
  std::string nonce;
  if (shared->Fetch(address, std::wstring(), answer) && TakeNonce(answer, pattern, nonce))
    shared->Sink().PostNonce(nonce.c_str());
}
