// The engine's call: remembers whether it came in and makes the text the
// window shows for the remote party.
#pragma once

#include "tel/call.h"

#include <atomic>

class MyTelCall : public TelCall
{
  PCLASSINFO(MyTelCall, TelCall)

  public:
    explicit MyTelCall(TelManager & manager);

    void SetIncoming(bool incoming) { this->incoming = incoming; }
    bool IsIncoming() const { return incoming; }

    // "name (address)" of the remote party, the address's user part alone
    // when the name is empty or the same.
    PString GetRemotePartyText() const;

  private:
    std::atomic<bool> incoming;
};
