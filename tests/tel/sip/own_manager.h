// A SIP endpoint (or a subclass) with a call manager of its own, for tests:
// when it goes, the calls still up are cleared first, while the endpoint
// can still end them, and the endpoint leaves the manager before either is
// destroyed. The endpoint is the test's, not the manager's to delete.
#pragma once

#include "tel/call.h"
#include "tel/manager.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"

#include <utility>

struct OwnCallManager
{
  TelManager manager;
};

template <class EndPoint>
class WithOwnManager : private OwnCallManager, public EndPoint
{
  public:
    template <class... Args>
    explicit WithOwnManager(Args &&... args) : EndPoint(OwnCallManager::manager, std::forward<Args>(args)...)
    {
      // The test owns the endpoint, not the manager.
      this->SetAutoDelete(false);
    }
    ~WithOwnManager() override
    {
      OwnCallManager::manager.ShutDown();
      OwnCallManager::manager.DetachEndPoint(this);
    }
};

// A connection of a new call of the endpoint's manager: the call holds it
// until the manager clears its calls.
template <class Connection = SIPConnection>
Connection & NewConnection(SIPEndPoint & endpoint, const char * token, const char * destination)
{
  return *new Connection(*endpoint.GetManager().CreateCall(), endpoint, token, SIPURL(destination), nullptr);
}
