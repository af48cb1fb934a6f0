/*
 * Runs the balance polling loop on its own thread. It waits on the shared balance event with a
 * timeout; a signal that is not quiet switches to the short period for a series of polls, and
 * otherwise polls follow the long period. Each poll picks a server from the configured list and
 * builds the address from stored templates. Basic authorization is added only over https. The
 * answer is fetched and any balance found is posted to the sink. Shared flags end the loop and
 * skip polls while unregistered.
 */
#include "gui/BalanceRefresh.h"

#include <algorithm>

#include "gui/WebAnswer.h"
#include "winframe/trace.h"

BalancePeriods BalancePeriods::Read(RefreshSettings & settings)
{
  BalancePeriods periods;
  // Short is at least 5 s, long at least 120 s and repeat within 0..10; short is then cut to long,
  // so 600 and 300 give 300.
  periods.shortPeriod = std::max(5, settings.GetInteger("BalanceRefreshTimeShort", 30));
  periods.longPeriod = std::max(120, settings.GetInteger("BalanceRefreshTimeLong", 3600));
  periods.repeat = std::max(0, std::min(10, settings.GetInteger("BalanceRefreshTimeShortRepeat", 3)));
  periods.shortPeriod = std::min(periods.shortPeriod, periods.longPeriod);
  return periods;
}


BalanceRefresh::BalanceRefresh(std::shared_ptr<RefreshShared> shared, RefreshClock & clock)
  : shared(std::move(shared)), clock(clock)
{
}


void BalanceRefresh::Run()
{
  // With no window to post to, the thread ends at once.
  if (!shared->Sink().HasWindow())
    return;
  const BalancePeriods periods = BalancePeriods::Read(shared->Settings());
  int period = periods.longPeriod;
  int series = periods.repeat;
  while (!shared->closing) {
    // Seconds become milliseconds; signalled is true when the event fired before the timeout.
    const bool signalled = clock.Wait(shared->balanceEvent, unsigned(period) * 1000u);
    // A quiet wake still polls now but keeps the current period and series.
    if (signalled && !shared->quietWake) {
      period = periods.shortPeriod;
      series = 0;
    }
    if (shared->closing)
      break;
    // While unregistered, nothing is polled and the series does not advance.
    if (shared->notRegistered)
      continue;
    // With repeat 3, a signal polls at once (series 1), again after one short period (series 2),
    // then a third time while switching to the long period; a repeat of 0 or 1 switches at the
    // first poll.
    if (series + 1 < periods.repeat)
      ++series;
    else
      period = periods.longPeriod;
    Poll();
  }
}


void BalanceRefresh::Poll()
{
  RefreshSettings & settings = shared->Settings();
  // Only a stored empty format disables polling; the default is not empty.
  if (settings.GetStored("BalanceFormat", "Balance: {BALANCE}").IsEmpty())
    return;
  const std::vector<std::string> servers =
    SplitServerList(static_cast<const char *>(settings.ExpandUrlTemplate(settings.GetStored("BalanceServer", ""))));
  if (servers.empty())
    return;
  // A shrunken list restarts at 0; otherwise the index moves on unless the last poll kept it. With
  // 3 servers, index 2 not kept gives 0.
  if (serverIndex >= servers.size())
    serverIndex = 0;
  else if (!keepServer)
    serverIndex = (serverIndex + 1) % servers.size();
  // Cleared before the request, so any early return below means the next poll moves to the next
  // server.
  keepServer = false;

  WebAddress address = ParseServerEntry(servers[serverIndex]);
  address.path = static_cast<const char *>(settings.ExpandUrlTemplate(settings.GetStored("BalancePage", "")));
  if (address.host.empty() || address.path.empty())
    return;
  // The address must be allowed under both the server and the page setting.
  if (!shared->MaySend(address, "BalanceServer") || !shared->MaySend(address, "BalancePage"))
    return;

  std::wstring headers;
  if (settings.GetBoolean("BalanceBasicAuthorization", false)) {
    // Credentials are never sent over plain http; the poll is dropped with a trace.
    if (!address.secure) {
      winframe::Trace(2, std::string("Web\tNo request: BalanceBasicAuthorization needs an https balance server"));
      return;
    }
    const std::string credentials =
      std::string(settings.GetAccount()) + ":" + std::string(settings.GetAccountPassword());
    headers = L"Authorization: Basic " + Base64Encode(Widen(credentials)) + L"\r\n";
  }

  std::string answer;
  if (!shared->Fetch(address, headers, answer))
    return;
  const std::string pattern = static_cast<const char *>(settings.GetStored("BalancePattern", ""));
  const BalanceAnswer balance = TakeBalance(answer, pattern);
  // Without a pattern, a value of 404 or 500 is neither posted nor keeps the server.
  if (pattern.empty() && (balance.value == 404 || balance.value == 500))
    return;
  // Only a non-zero balance keeps this server; a zero is still posted, but the next poll rotates.
  if (balance.found && balance.value != 0)
    keepServer = true;
  if (balance.found)
    shared->Sink().PostBalance(balance.value, balance.prefix.c_str());
}
