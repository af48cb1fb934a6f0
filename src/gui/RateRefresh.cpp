/*
 * When rateEvent is signalled, asks the rate service about the current remote number and posts the
 * result. Run waits without a timeout, so nothing is fetched until a signal or Close.
 */
#include "gui/RateRefresh.h"

#include "gui/WebAnswer.h"
#include "winframe/trace.h"

RateRefresh::RateRefresh(std::shared_ptr<RefreshShared> shared) : shared(std::move(shared))
{
}


void RateRefresh::Run()
{
  if (!shared->Sink().HasWindow())
    return;
  while (!shared->closing) {
    shared->rateEvent.Wait();
    if (shared->closing)
      break;
    Request();
  }
}


void RateRefresh::Request()
{
  RefreshSettings & settings = shared->Settings();
  std::string url = static_cast<const char *>(settings.ExpandUrlTemplate(settings.GetStored("RateUrl", "")));
  const std::string remote = shared->GetRemoteNumber();
  // No remote number means no call to price.
  if (remote.empty())
    return;
  const std::string number = EncodeDialNumber(remote);
  if (number.empty()) {
    winframe::Trace(2, std::string("Web\tNo RateUrl request: the remote number is not made of dial characters"));
    return;
  }
  static const std::string placeholder = "{NUMBER}";
  // The search goes on after the inserted number, so every "{NUMBER}" is replaced;
  // "a={NUMBER}&b={NUMBER}" with 123 gives "a=123&b=123".
  for (size_t at = 0; (at = url.find(placeholder, at)) != std::string::npos; at += number.size())
    url.replace(at, placeholder.size(), number);

  const WebAddress address = ParseUrl(url);
  if (address.host.empty() || address.path.empty() || !shared->MaySend(address, "RateUrl"))
    return;
  std::string answer;
  if (!shared->Fetch(address, std::wstring(), answer))
    return;
  const RateAnswer rate = TakeRate(answer, static_cast<const char *>(settings.GetStored("RatePattern", "")));
  // The rate is posted even when the pattern found none; the flag says which.
  shared->Sink().PostRate(rate.value, rate.found);
}
