// Hold, transfer and user input of the SIP leg: hold and retrieve by a
// re-INVITE whose offer declares the direction, transfer by REFER, forward
// by a 302 answer, and DTMF as RFC 2833 events in the RTP stream or as INFO
// requests.
#include "tel/sip/SIPConnection.h"

#include "pbase/core/trace.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/sip/pdu/SIPTransaction.h"

bool SIPConnection::IsConnectionOnHold()
{
  return localHold != 0 || remoteHold != 0;
}

void SIPConnection::HoldConnection()
{
  if (localHold.exchange(1) != 0 || transport == nullptr)
    return;
  PTRACE(2, "SIP\tWill put connection on hold");
  SendHoldInvite(true);
}

void SIPConnection::RetrieveConnection()
{
  if (localHold.exchange(0) == 0 || transport == nullptr)
    return;
  PTRACE(2, "SIP\tWill retrieve connection from hold");
  SendHoldInvite(false);
}

void SIPConnection::SendHoldInvite(bool hold)
{
  // The offer declares the direction that the hold flags give, over the
  // call's own RTP sessions: the media keeps its ports across the hold.
  SIPInvite * invite = new SIPInvite(*this, *transport, rtpSessions);
  invite->SetAutoDelete();
  PSafePtr<SIPTransaction> held(invite);
  if (!held->Start())
    return;
  invitations.Append(invite);
  PauseMediaStreams(hold);
  endpoint.OnHold(*this);
}

bool SIPConnection::TransferConnection(const PString & remoteParty, const PString & referredBy)
{
  if (referTransaction != nullptr || transport == nullptr)
    return false;
  SIPRefer * refer = new SIPRefer(*this, *transport, remoteParty, referredBy);
  refer->SetAutoDelete();
  referTransaction = refer;
  referTransaction->Start();
  return true;
}

bool SIPConnection::ForwardCall(const PString & party)
{
  if (party.IsEmpty())
    return false;
  forwardParty = party;
  PTRACE(2, "SIP\tIncoming SIP connection will be forwarded to " << forwardParty);
  Release(EndedByCallForwarded);
  return true;
}

TelConnection::SendUserInputModes SIPConnection::GetRealSendUserInputMode() const
{
  switch (sendUserInputMode) {
    case SendUserInputAsString:
    case SendUserInputAsTone:
      return sendUserInputMode;
    default:
      return SendUserInputAsRFC2833;
  }
}

bool SIPConnection::SendUserInputTone(char tone, unsigned duration)
{
  const SendUserInputModes mode = GetRealSendUserInputMode();
  PTRACE(2, "SIP\tSendUserInputTime('" << tone << "', " << duration << "), using mode " << mode);

  if (mode != SendUserInputAsString && mode != SendUserInputAsTone)
    return TelConnection::SendUserInputTone(tone, duration);
  if (transport == nullptr)
    return false;

  SIPTransaction * info = new SIPTransaction(*this, *transport, SIP_PDU::Method_INFO);
  info->SetAutoDelete();
  PSafePtr<SIPTransaction> held(info);
  SIPMIMEInfo & mime = info->GetMIME();
  if (mode == SendUserInputAsTone) {
    mime.SetContentType("application/dtmf-relay");
    info->SetEntityBody(PString("Signal=") + tone + "\r\nDuration=" + PString(PString::Unsigned, duration) + "\r\n");
  }
  else {
    mime.SetContentType("application/dtmf");
    info->SetEntityBody(PString(tone));
  }
  info->Wait();
  return info->GetState() <= SIPTransaction::Terminated_Success;
}
