// Registration control: the account registers with the first registrar of
// its list and falls over to the next one on failure; a timer registers
// again whenever the SIP endpoint holds no live registration.
#include "phone/engine/MyTelManager.h"

#include "phone/engine/GuiMessages.h"
#include "phone/engine/MySipEndPoint.h"
#include "phone/engine/PhoneApiMessages.h"
#include "phone/engine/StateTexts.h"

#include "pbase/core/trace.h"

namespace {

// The endpoint did not even start the request.
const int NotStarted = 606;

} // namespace


// Rewrites a registrar entry to the account's port. Port 0, or an entry already on that port (an
// entry without a colon counts as the default SIP port), comes back unchanged; otherwise the
// entry's port is dropped and the account's is added unless it is the default. With port 5080,
// 'host:7000' becomes 'host:5080'; with the default port it becomes 'host'.
PString MyTelManager::HostWithAccountPort(const PString & entry) const
{
  if (registrationPort == 0)
    return entry;
  const PINDEX colon = entry.Find(':');
  const unsigned ownPort = colon == PMaxIndex ? unsigned(SIPEndPoint::DefaultSignalPort)
                                              : unsigned(entry.Mid(colon + 1).AsInteger());
  if (ownPort == registrationPort)
    return entry;
  PString host = colon == PMaxIndex ? entry : entry.Left(colon);
  if (registrationPort != SIPEndPoint::DefaultSignalPort)
    host += ":" + PString(registrationPort);
  return host;
}


void MyTelManager::RegisterWithHost(MySipEndPoint & sip, const PString & host)
{
  // With more than one registrar, each host tried is also made the proxy. A Register that does not
  // start goes to the endpoint's failure handler with NotStarted and registering set to true.
  if (registrarHosts.GetSize() > 1)
    sip.SetProxy(host, authName, password);
  if (!sip.Register(host, userName, authName, password, realm, 0, false))
    sip.OnRegistrationFailed(host, userName, NotStarted, true);
}


void MyTelManager::Register(const PString & registrars, const PString & user, const PString & auth,
                            const PString & pass, const PString & realmText, unsigned port)
{
  PScopedLock lock(registrationLock);
  PSafePtr<MySipEndPoint> sip = GetSipEndPoint();
  if (sip == nullptr)
    return;

  // Without an authentication name nothing is stored and the state stays as it was; the window
  // only hears that a login is needed.
  if (auth.IsEmpty()) {
    PostToGui(new GuiRegistrationStateMessage(NotRegistered, false, true, StatusLoginFirst));
    return;
  }

  // The flags and the Registering state are set before the list is parsed. An empty list therefore
  // ends in the failure handler, with the whole text as host and the earlier credentials kept.
  registeringFlag = true;
  unregisteringFlag = false;
  SetRegistrationState(Registering, 200);

  sip->SetDefaultLocalPartyName(user);
  sip->SetDefaultDisplayName(user);
  SetDefaultUserName(user);
  SetDefaultDisplayName(user);

  registrarHosts = registrars.Split(";", false);
  registrarIndex = 0;
  if (registrarHosts.IsEmpty()) {
    sip->OnRegistrationFailed(registrars, user, NotStarted, true);
    return;
  }

  // These are kept for failover to later hosts and for Reregister, which rebuilds its request from
  // these fields.
  registrarList = registrars;
  userName = user;
  authName = auth;
  password = pass;
  realm = realmText;
  registrationPort = port;

  RegisterWithHost(*sip, HostWithAccountPort(registrarHosts[0]));
}


void MyTelManager::OnRegistrationFailed(const PString & host, const PString &, int code, bool registering)
{
  PScopedLock lock(registrationLock);
  PSafePtr<MySipEndPoint> sip = GetSipEndPoint();
  if (sip == nullptr)
    return;

  // Only a registration failure during a registration moves on. With three hosts, failures at 0
  // and 1 try hosts 1 and 2, and a failure at 2 takes the index to 3, the list size, and gives up.
  if (registeringFlag && registering) {
    ++registrarIndex;
    if (registrarIndex < registrarHosts.GetSize()) {
      const PString next = HostWithAccountPort(registrarHosts[registrarIndex]);
      PTRACE(3, "Registration failed with host '" << host << "', trying to register with '" << next << "'");
      RegisterWithHost(*sip, next);
      return;
    }

    registrarIndex = 0;
    // This is read before SetRegistrationState changes it, so the dropped-call message reports the
    // earlier registered flag.
    const bool wasRegistered = registered;
    SetRegistrationState(NotRegistered, code);
    if (!pendingNumber.IsEmpty()) {
      // The call that waited for the registration cannot be made.
      pendingNumber = PString();
      PostToGui(new GuiRegistrationStateMessage(NotRegistered, wasRegistered, true, StatusLoginFirst));
    }
    registeringFlag = false;
  }
  else if (unregisteringFlag && !registering)
    unregisteringFlag = false;
}


void MyTelManager::OnRegistered(const PString &, const PString &, bool registering)
{
  PScopedLock lock(registrationLock);
  if (GetSipEndPoint() == nullptr)
    return;

  // On success the pending number is sent as a MakeCall request through the request queue, not
  // dialled here, and then cleared. An unregistration counts only when Unregister has set its
  // flag.
  if (registering) {
    registeringFlag = false;
    unregisteringFlag = false;
    SetRegistrationState(Registered, 200);
    if (!pendingNumber.IsEmpty()) {
      PostRequest(new CallMsg(CallMsg::MakeCall, pendingNumber));
      pendingNumber = PString();
    }
  }
  else if (unregisteringFlag) {
    SetRegistrationState(NotRegistered, 200);
    unregisteringFlag = false;
  }
}


void MyTelManager::Unregister(const PString & registrar, const PString & user, unsigned)
{
  PSafePtr<MySipEndPoint> sip = GetSipEndPoint();
  if (sip == nullptr)
    return;
  unregisteringFlag = true;
  SetRegistrationState(Unregistering, 200);
  // A request that does not start is handled as a failed unregistration, which only clears
  // unregisteringFlag.
  if (!sip->Unregister(PString(), PString(), true))
    OnRegistrationFailed(registrar, user, NotStarted, false);
}


void MyTelManager::Reregister()
{
  if (registeringFlag)
    return;   // a registration through the host list is under way

  // The request is built under registrationLock, only when the endpoint holds no registration, and
  // it is posted after the lock is released. Processing it calls Register, which starts again from
  // the first host.
  PMessage * request = nullptr;
  {
    PScopedLock lock(registrationLock);
    PSafePtr<MySipEndPoint> sip = GetSipEndPoint();
    if (sip != nullptr && sip->CountRegistrations() == 0)
      request = new SIPRegisterMsg(registrarList, userName, authName, password, realm, registrationPort);
  }
  if (request != nullptr)
    PostRequest(request);
}


void MyTelManager::ReregisterTimerHandler(PTimer &, int)
{
  Reregister();
}


void MyTelManager::SetRegistrationState(int state, int code)
{
  const bool wasRegistered = registered;
  registrationState = state;
  PTRACE(3, "SetRegistrationState() State = " << state);

  // Only Registered and NotRegistered change the registered flag; Registering and Unregistering
  // keep it.
  if (state == Registered)
    registered = true;
  else if (state == NotRegistered)
    registered = false;

  // Registered restarts the regular period. NotRegistered with 400, 401, 403, 404, 405 or 407
  // starts the retry period. Any other code, such as 402, 408 or NotStarted's 606, leaves the
  // timer as it was.
  if (state == Registered)
    StartReregisterTimer(reregisterPeriod);
  else if (state == NotRegistered && code >= 400 && code <= 407 && code != 402 && code != 406)
    StartReregisterTimer(RejectedReregisterPeriod);

  PostToGui(new GuiRegistrationStateMessage(state, wasRegistered, true, code));
}


void MyTelManager::StartReregisterTimer(int seconds)
{
  // RunContinuous makes the timer fire every given number of seconds, replacing any earlier
  // period.
  reregisterTimer.RunContinuous(PTimeInterval(0, seconds));
}


void MyTelManager::StopReregisterTimer()
{
  if (reregisterTimer.IsRunning())
    reregisterTimer.Stop(true);
}
