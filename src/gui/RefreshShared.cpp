/*
 * Holds the state that the refresh threads share: their wake-up events, the closing flag, the
 * remote number and the web requests in progress. Fetch registers its request handle so that Close
 * can end it from another thread. Unregister then tells Fetch whether Close already closed the
 * handle, so that it is closed only once.
 */
#include "gui/RefreshShared.h"

#include <algorithm>

#include "pbase/core/ptime.h"
#include "winframe/trace.h"

namespace {

class SystemRefreshClock : public RefreshClock
{
  public:
    // True when the event was signalled, false when the wait timed out.
    bool Wait(PSyncPoint & event, unsigned ms) override { return event.Wait(PTimeInterval(ms)); }
};

// Longer answers are cut: no web service of the window sends more.
constexpr size_t MaxAnswer = 64 * 1024;

} // namespace


RefreshClock & RefreshClock::System()
{
  static SystemRefreshClock clock;
  return clock;
}


RefreshShared::RefreshShared(std::shared_ptr<RefreshSink> sink, std::shared_ptr<RefreshSettings> settings)
  : sink(std::move(sink)), settings(std::move(settings))
{
}


void RefreshShared::SetRemoteNumber(const PString & number)
{
  std::lock_guard<std::mutex> lock(mutex);
  remoteNumber = static_cast<const char *>(number);
}


std::string RefreshShared::GetRemoteNumber() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return remoteNumber;
}


void RefreshShared::Close()
{
  // The flag is set before the signals, so each woken thread sees it and leaves its loop.
  closing = true;
  balanceEvent.Signal();
  rateEvent.Signal();
  nonceEvent.Signal();
  std::lock_guard<std::mutex> lock(mutex);
  for (const HINTERNET request : openRequests) {
    // Closing the handle ends a blocked read; the record in closedRequests tells Fetch that the
    // handle is gone.
    InternetCloseHandle(request);
    closedRequests.push_back(request);
  }
  openRequests.clear();
}


bool RefreshShared::HasOpenRequest() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return !openRequests.empty();
}


bool RefreshShared::Register(HINTERNET request)
{
  std::lock_guard<std::mutex> lock(mutex);
  // After Close no request is registered, so none can stay open past it.
  if (closing)
    return false;
  openRequests.push_back(request);
  return true;
}


bool RefreshShared::Unregister(HINTERNET request)
{
  std::lock_guard<std::mutex> lock(mutex);
  // The handle leaves the open list whether or not Close ended it; true means it was already
  // closed.
  openRequests.erase(std::remove(openRequests.begin(), openRequests.end(), request), openRequests.end());
  const auto closed = std::find(closedRequests.begin(), closedRequests.end(), request);
  if (closed == closedRequests.end())
    return false;
  closedRequests.erase(closed);
  return true;
}


bool RefreshShared::MaySend(const WebAddress & address, const char * key)
{
  // Https always passes; over plain http the stored template must carry no password placeholder.
  if (address.secure || !HasPasswordPlaceholder(static_cast<const char *>(settings->GetStored(key, PString()))))
    return true;
  winframe::Trace(2, std::string("Web\tNot fetched over plain http: ") + key + " carries a password");
  return false;
}


bool RefreshShared::Fetch(const WebAddress & address, const std::wstring & headers, std::string & body)
{
  body.clear();
  try {
    CInternetSession session(nullptr, 1, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_DONT_CACHE);
    auto connection = session.GetHttpConnection(Widen(address.host).c_str(), address.port);
    if (!connection)
      return false;
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE;
    if (address.secure)
      flags |= INTERNET_FLAG_SECURE;
    auto request = connection->OpenRequest(CHttpConnection::HTTP_VERB_GET, Widen(address.path).c_str(), nullptr,
                                           1, nullptr, nullptr, flags);
    const HINTERNET handle = request->GetHandle();
    if (!Register(handle))
      return false;
    bool complete = false;
    try {
      if (!headers.empty())
        request->AddRequestHeaders(headers.c_str(), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
      request->SendRequest();
      char buffer[1024];
      // Reading stops on close or at MaxAnswer; the last piece is clipped, so 65000 bytes plus a
      // read of 1024 adds 536.
      for (UINT read; !closing && body.size() < MaxAnswer && (read = request->Read(buffer, sizeof(buffer))) > 0;)
        body.append(buffer, std::min<size_t>(read, MaxAnswer - body.size()));
      // A read cut short by Close counts as a failure.
      complete = !closing;
    }
    catch (const CInternetException &) {
    }
    // A request that Close ended is already closed: its handle is not ours.
    if (Unregister(handle))
      request->Detach();
    return complete;
  }
  catch (const CInternetException &) {
    // A failed connection or request gives false with an empty body.
    return false;
  }
}
