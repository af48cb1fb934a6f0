// The two refresh threads: registrations and subscriptions re-sent before
// they lapse, and keep-alives that hold NAT bindings open. Their timers only
// wake them; the network work runs on the threads.
#include "tel/sip/SIPEndPoint.h"

#include "pbase/core/trace.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/transports/Transport.h"

void SIPEndPoint::RegistrationRefreshTimer(PTimer &, int)
{
  registrationWakeUp.Signal();
}

void SIPEndPoint::NATBindingRefreshTimer(PTimer &, int)
{
  natBindingWakeUp.Signal();
}

// Loops until registrationStop is set. Each wake-up checks the stop flag first, so a signal sent
// while stopping ends the loop instead of refreshing. The endpoint is held through a PSafePtr for
// the pass, and a cleared running flag also ends the thread.
void SIPEndPoint::RegistrationRefresh(PThread &, int)
{
  PTRACE(5, "SIP\tRegistration Refresh thread started.");
  while (registrationStop == 0) {
    registrationWakeUp.Wait();
    if (registrationStop != 0)
      break;
    PSafePtr<SIPEndPoint> self(this);
    if (running == 0)
      break;
    // A zero-length wait on bindingRefreshRequest returns at once and is true only if a forced
    // refresh was signalled, which turns on refresh for every handler in this pass.
    RefreshRegistrations(bindingRefreshRequest.Wait(PTimeInterval(0)));
  }
  PTRACE(5, "SIP\tRegistration Refresh thread stopped.");
}

// Handlers are copied under the list lock and then handled one by one, so no list lock is held
// while sending. Handlers already at expire -1 are gathered and removed after the loop; one set to
// -1 during this pass stays until the next pass.
void SIPEndPoint::RefreshRegistrations(bool forced)
{
  std::vector<PSafePtr<SIPInfo>> copy;
  for (RegistrationList::LockedIterator it(handlers); it != handlers.End(); ++it)
    copy.push_back(*it);

  std::vector<PSafePtr<SIPInfo>> removals;
  for (PSafePtr<SIPInfo> & handler : copy) {
    if (handler == nullptr)
      continue;
    // A handler that cannot be locked is skipped this round and tried again on the next wake-up.
    if (!handler.SetSafetyMode(ModeReadWrite)) {
      PTRACE(3, "SIP\tRegistrationRefresh: Cannot get lock on transaction " << *handler);
      continue;
    }
    if (handler->GetExpire() == -1) {
      removals.push_back(handler);
      continue;
    }

    bool refresh = forced;
    PSafePtr<TelTransport> transport = handler->GetTransport();
    // Without a forced refresh, a closed or failed transport still triggers one; this is how a
    // keep-alive write that closed the transport leads to a re-registration.
    if (transport == nullptr)
      PTRACE(3, "SIP\tRegistrationRefresh: Transport is NULL for transaction " << *handler);
    else if (!refresh)
      refresh = !transport->IsOpen() || transport->fail();

    // A refresh still waiting for its answer is neither sent again nor given up.
    const bool awaitingAnswer = handler->GetExpire() > 0 && handler->IsRegistered() && handler->IsAwaitingAnswer();
    // Sent only for live registrations or subscriptions that have a transport, never for messages,
    // and only when the refresh is due and not already awaiting an answer, or is forced. Otherwise
    // a handler with no transport, or one that has lapsed, is marked -1 for removal.
    if (handler->GetExpire() > 0 && handler->IsRegistered() && transport != nullptr &&
        handler->GetMethod() != SIP_PDU::Method_MESSAGE &&
        ((handler->HasExpired() && !awaitingAnswer) || refresh)) {
      const TelTransportAddress address = transport->GetRemoteAddress();
      PTRACE(2, "SIP\tStarting REGISTER/SUBSCRIBE for binding refresh for " << address);
      // This local reference is dropped first; CreateTransport then keeps the handler's own
      // transport if it is still open, or opens a new one to the same address.
      transport = nullptr;
      if (handler->CreateTransport(address)) {
        transport = handler->GetTransport();
        // Old transactions are dropped so that only the new request is pending on the handler.
        handler->RemoveAllTransactions();
        PSafePtr<SIPTransaction> request(handler->CreateTransaction(*transport));
        request->SetAutoDelete();
        if (request->Start())
          handler->AppendTransaction(request);
        else {
          PTRACE(1, "SIP\tCould not start REGISTER/SUBSCRIBE for binding refresh");
          // A refresh that cannot start marks the handler for removal on the next pass.
          handler->SetExpire(-1);
        }
      }
      else {
        PTRACE(1, "SIP\tCould not start REGISTER/SUBSCRIBE for binding refresh: Transport creation failed");
        handler->SetExpire(-1);
      }
    }
    else if (transport == nullptr || (handler->HasExpired() && !awaitingAnswer))
      handler->SetExpire(-1);
    // Back to a plain reference so the handler is unlocked before the next one is handled and
    // before any removal.
    handler.SetSafetyMode(ModeReference);
  }

  for (const PSafePtr<SIPInfo> & handler : removals) {
    handlers.Remove(handler);
    handler->AbandonWait();
  }
}

// Uses the same stop checks as the registration thread, and also ends once the NAT binding method
// is set to none.
void SIPEndPoint::NATBindingRefresh(PThread &, int)
{
  PTRACE(5, "SIP\tNAT Binding refresh thread started.");
  while (natBindingStop == 0) {
    natBindingWakeUp.Wait();
    if (natBindingStop != 0)
      break;
    PSafePtr<SIPEndPoint> self(this);
    if (running == 0) {
      PTRACE(2, "SIP\tSipEndpoint was closed already, NAT Binding timer ignored.");
      break;
    }
    if (natBindingMethod == NoNATBinding)
      break;
    SendNATKeepAlives();
  }
  PTRACE(5, "SIP\tNAT Binding refresh thread finished.");
}

// Sends one keep-alive per registered handler whose expiry is longer than the NAT binding timeout.
// For example, with a 30 s timeout a 3600 s registration gets keep-alives, while a 20 s one, which
// re-registers sooner anyway, does not.
void SIPEndPoint::SendNATKeepAlives()
{
  static const BYTE EmptyRequest[] = {'\r', '\n'};
  const PInt64 periodSeconds = GetNATBindingTimeout().GetSeconds();

  std::vector<PSafePtr<SIPInfo>> copy;
  for (RegistrationList::LockedIterator it(handlers); it != handlers.End(); ++it)
    copy.push_back(*it);

  for (const PSafePtr<SIPInfo> & handler : copy) {
    if (handler == nullptr || !handler->IsRegistered() || handler->GetExpire() <= periodSeconds)
      continue;
    PSafePtr<TelTransport> transport = handler->GetTransport();
    // The transport is pointed back at the handler's target before writing; a closed transport or
    // a failed retarget skips the handler.
    if (transport == nullptr || !transport->IsOpen() || !transport->SetRemoteAddress(handler->GetTargetAddress()))
      continue;

    bool written = false;
    // OPTIONS mode writes a request to the target host, empty-request mode writes a bare CRLF, and
    // any other method sends nothing.
    if (natBindingMethod == OptionsNATBinding) {
      PSafePtr<SIPOptions> options(new SIPOptions(*this, *transport, SIPURL("sip:" + handler->GetTargetURL().GetHostName())));
      options->SetAutoDelete();
      written = options->Write(*transport, transport->GetLocalAddress());
      // Never started: it holds the references of a transaction to release.
      options->SetTerminated(SIPTransaction::Terminated_Success);
    }
    else if (natBindingMethod == EmptyRequestNATBinding)
      written = transport->WritePDU(PBYTEArray(EmptyRequest, sizeof(EmptyRequest)));
    else
      continue;
    // A failed write closes the transport, so the next registration pass sees it closed and forces
    // a refresh.
    if (!written)
      transport->Close();
  }
}
