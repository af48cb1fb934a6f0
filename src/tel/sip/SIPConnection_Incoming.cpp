// Messages of the call as they arrive: queued, handled one at a time in
// arrival order by the connection's job, and each request answered.
#include "tel/sip/SIPConnection.h"

#include "pbase/core/trace.h"
#include "pbaseex/Job/job.h"
#include "pbaseex/Job/jobthreadspool.h"
#include "tel/call.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/sip/pdu/SIPTransaction.h"

namespace {

// The User-Agent text with its product and version apart.
PString ApplicationOf(const SIP_PDU & pdu)
{
  // The User-Agent header is returned with its first slash turned into a tab, so "name/1.0"
  // becomes "name\t1.0". Text without a slash comes back unchanged.
  PString text = pdu.GetMIME().GetUserAgent();
  const PINDEX slash = text.Find('/');
  if (slash != PMaxIndex)
    text[slash] = '\t';
  return text;
}

// The text with the first occurrence of the part taken out.
PString Without(const PString & text, const PString & part)
{
  // Only the first match is cut out. For example, "<sip:a@b>;tag=x" without ";tag=x" gives
  // "<sip:a@b>". Text that lacks the part is returned as it is.
  const PINDEX at = text.Find(part);
  return at == PMaxIndex ? text : text.Left(at) + text.Mid(at + part.GetLength());
}

}  // namespace


// The full From text is kept as the address, and its user@host part serves as the display name.
void SIPConnection::SetRemoteParty(const PString & address, const SIP_PDU & pdu)
{
  SetRemotePartyAddress(address);
  SetRemotePartyName(SIPURL(address).GetUserHost());
  SetRemoteApplication(ApplicationOf(pdu));
}

// Queue ------------------------------------------------------------------------

void SIPConnection::QueuePDU(SIP_PDU & pdu)
{
  // Until the connection is released, every PDU is queued and handled on a pool job. jobRunning is
  // read and set under pendingLock, and the job clears it under the same lock, so only one job is
  // submitted at a time. AddReference keeps the connection alive while that job runs.
  if (GetPhase() < ReleasedPhase) {
    PTRACE(4, "SIP\tQueueing PDU: " << pdu);
    pendingPDUs.Enqueue(&pdu);
    PScopedLock lock(pendingLock);
    if (!jobRunning && AddReference()) {
      jobRunning = true;
      PSafePtr<Job> job(new SimpleClassJob<SIPConnection>(this, &SIPConnection::HandlePendingPDUs));
      job->SetAutoDelete();
      job->SetName("SIP Handle PDU");
      JobThreadsPool::Instance()->Submit(job);
    }
    return;
  }
  // After release, only responses (method NumMethods) are still handled, here on the caller's
  // thread, so that open transactions can finish. Requests are dropped.
  if (pdu.GetMethod() == SIP_PDU::NumMethods) {
    PTRACE(4, "SIP\tProcessing PDU: " << pdu);
    OnReceivedPDU(pdu);
  }
  else
    PTRACE(4, "SIP\tIgnoring PDU: " << pdu);
}

// The queue is drained until empty, so PDUs that arrive while the job runs are handled by the same
// job in order. The closing RemoveReference balances the AddReference in QueuePDU.
void SIPConnection::HandlePendingPDUs()
{
  for (;;) {
    PSafePtr<SIP_PDU> pdu;
    {
      PScopedLock lock(pendingLock);
      // The empty check and the clearing of jobRunning share one locked step. Without that,
      // QueuePDU could see jobRunning still set just after the job had decided to stop, and its
      // PDU would then wait with no job to handle it.
      pdu = pendingPDUs.Dequeue(ModeReference);
      if (pdu == nullptr) {
        jobRunning = false;
        break;
      }
    }
    // The PDU is handled outside the lock, so new PDUs can be queued meanwhile.
    OnReceivedPDU(*pdu);
  }
  RemoveReference();
}

void SIPConnection::OnReceivedPDU(SIP_PDU & pdu)
{
  PTRACE(4, "SIP\tHandling PDU " << pdu);
  switch (pdu.GetMethod()) {
    case SIP_PDU::Method_INVITE:  OnReceivedINVITE(pdu); break;
    case SIP_PDU::Method_ACK:     OnReceivedACK(pdu); break;
    case SIP_PDU::Method_OPTIONS: OnReceivedOPTIONS(pdu); break;
    case SIP_PDU::Method_BYE:     OnReceivedBYE(pdu); break;
    case SIP_PDU::Method_CANCEL:  OnReceivedCANCEL(pdu); break;
    case SIP_PDU::Method_NOTIFY:  OnReceivedNOTIFY(pdu); break;
    case SIP_PDU::Method_REFER:   OnReceivedREFER(pdu); break;
    case SIP_PDU::Method_INFO:    OnReceivedINFO(pdu); break;
    case SIP_PDU::Method_PING:    OnReceivedPING(pdu); break;
    case SIP_PDU::NumMethods: {
      // A response goes to the open transaction with the same key. A response without a matching
      // transaction is dropped.
      PSafePtr<SIPTransaction> transaction = transactions.GetAt(pdu.GetTransactionKey(), ModeReadOnly);
      if (transaction != nullptr)
        transaction->OnReceivedResponse(pdu);
      break;
    }
    default:   // REGISTER, SUBSCRIBE, MESSAGE
      break;
  }
}

// INVITE -----------------------------------------------------------------------

void SIPConnection::OnReceivedINVITE(SIP_PDU & request)
{
  // A repeated INVITE, which has the same CSeq as the stored one, is answered with 100 and not
  // handled again.
  if (receivedInvite != nullptr && request.GetMIME().GetCSeq() == receivedInvite->GetMIME().GetCSeq()) {
    PTRACE(2, "SIP\tIgnoring duplicate INVITE from " << request.GetURI());
    receivedInvite->GetMIME().SetTo(receivedInvite->GetMIME().GetTo() + ";tag=" + GetTag());
    SendResponse(request, 100);
    return;
  }

  // An INVITE counts as a re-INVITE only in the established phase, and only on a connection that
  // either placed the call or has already taken an INVITE.
  const bool isReinvite = GetPhase() == EstablishedPhase && (IsOriginating() || receivedInvite != nullptr);
  if (isReinvite)
    PTRACE(2, "SIP\tReceived re-INVITE from " << request.GetURI() << " for " << *this);

  // The copy replaces any earlier stored INVITE. Responses are built from it, which is why its To
  // header is rewritten below.
  SIP_PDU * copy = new SIP_PDU(request);
  copy->SetAutoDelete();
  receivedInvite = copy;

  // On a connection that placed the call, a fresh INVITE that carries the Call-ID of this
  // connection's own first INVITE is refused with 500.
  if (!isReinvite && IsOriginating()) {
    PSafePtr<SIPTransaction> first = invitations.GetAt(0, ModeReference);
    if (first != nullptr && request.GetMIME().GetCallID() == first->GetMIME().GetCallID()) {
      SendInviteResponse(500, receivedInvite);
      return;
    }
  }
  // Until the call is established, releasing a new incoming call answers this INVITE instead of
  // sending BYE.
  if (!isReinvite)
    releaseMethod = ReleaseWithResponse;

  SIPMIMEInfo & mime = receivedInvite->GetMIME();
  SetRemoteParty(mime.GetFrom(), *receivedInvite);
  // Our tag is added to the To address, and the stored copy carries it, so every response to this
  // INVITE names the same dialog.
  const PString local = mime.GetTo() + ";tag=" + GetTag();
  SetLocalPartyAddress(local);
  mime.SetTo(local);
  calledAddress = receivedInvite->GetURI().GetUserHost();
  calledUser = receivedInvite->GetURI().GetUserName();

  // The Contact header becomes the target of later requests. Without a Contact, the previous
  // target is kept and only adjusted.
  const PString contact = mime.GetContact();
  if (!contact.IsEmpty())
    targetAddress = SIPURL(contact);
  targetAddress.AdjustForRequestURI();
  PTRACE(4, "SIP\tSet targetAddress to " << targetAddress);

  // A re-INVITE whose SDP has the same version as the stored remote SDP changes nothing. It gets
  // our last local SDP back with no renegotiation.
  if (isReinvite && request.GetSDP() != nullptr && request.GetSDP()->IsSameVersion(remoteSDP)) {
    SendInviteOK(localSDP);
    receivedInvite = nullptr;
    return;
  }
  // The remote SDP is stored before any handling, because stream opening reads its directions.
  if (request.GetSDP() != nullptr)
    remoteSDP = *request.GetSDP();
  SendInviteResponse(100, receivedInvite);

  if (isReinvite)
    OnReceivedReINVITE(*receivedInvite);
  else
    OnReceivedNewINVITE(*receivedInvite);
}

// The remote formats are rebuilt from this offer alone. The answer is owned by unique_ptr and
// freed on every return path, including after SendInviteOK.
void SIPConnection::OnReceivedReINVITE(SIP_PDU & invite)
{
  remoteFormats.RemoveAll();
  SDPSessionDescription * answer = new SDPSessionDescription(GetLocalAddress());
  std::unique_ptr<SDPSessionDescription> owner(answer);

  const SDPSessionDescription * offer = invite.GetSDP();
  // A hold declares sendonly on every media the offer has (an audio-only
  // offer has no video section to declare it on).
  if (offer != nullptr && offer->GetDirection(1) == SDPMediaDescription::SendOnly &&
      (offer->GetMediaDescription(SDPMediaDescription::Video) == nullptr ||
       offer->GetDirection(2) == SDPMediaDescription::SendOnly)) {
    // remoteHold makes GetDirection answer recvonly from now on.
    PTRACE(3, "SIP\tRemote hold detected");
    remoteHold = 1;
    PauseMediaStreams(true);
    endpoint.OnHold(*this);
  }
  else if (remoteHold != 0) {
    // Any re-INVITE that does not declare hold ends a remote hold, even one without SDP.
    if (offer != nullptr)
      PTRACE(3, "SIP\tRemote retrieve from hold detected");
    else
      PTRACE(3, "SIP\tRemote retrieve from hold without SDP detected");
    remoteHold = 0;
    PauseMediaStreams(false);
    endpoint.OnHold(*this);
  }

  // Outside hold, the call's streams and our RTP sessions are dropped, so the media is rebuilt
  // from the new offer. During a hold they are kept.
  if (!IsConnectionOnHold()) {
    GetCall().RemoveMediaStreams();
    PScopedLock lock(mediaStreamMutex);
    rtpSessions.RemoveAll();
  }

  // offerFailed stays true when there is no offer or when none of audio, video and image could be
  // answered. For example, a re-INVITE without SDP gets our own offer built from sessions 1 to 3.
  bool offerFailed = true;
  if (offer != nullptr) {
    const bool audio = OnSendSDPMediaDescription(*offer, SDPMediaDescription::Audio, 1, *answer);
    const bool video = OnSendSDPMediaDescription(*offer, SDPMediaDescription::Video, 2, *answer);
    const bool image = OnSendSDPMediaDescription(*offer, SDPMediaDescription::Image, 3, *answer);
    offerFailed = !audio && !video && !image;
    if (!offerFailed)
      answer->AnswerInOfferOrder(*offer);
  }
  // An offer that ended the call gets no offer of ours in its place.
  if (GetPhase() >= ReleasingPhase)
    return;
  // If even our own offer has no media line, no 200 is sent.
  if (offerFailed) {
    PScopedLock lock(mediaStreamMutex);
    const bool audio = BuildSDP(answer, rtpSessions, 1);
    const bool video = BuildSDP(answer, rtpSessions, 2);
    const bool image = BuildSDP(answer, rtpSessions, 3);
    if (!audio && !video && !image)
      return;
  }
  SendInviteOK(*answer);
}

void SIPConnection::OnReceivedNewINVITE(SIP_PDU & invite)
{
  if (!OnIncomingConnection()) {
    PTRACE(2, "SIP\tOnIncomingConnection failed for INVITE from " << invite.GetURI() << " for " << *this);
    Release(EndedByLocalUser);
    return;
  }
  PTRACE(2, "SIP\tOnIncomingConnection succeeded for INVITE from " << invite.GetURI() << " for " << *this);
  // The phase is set to SetUp before the answer is asked for, because AnsweringCall acts only in
  // SetUp or Alerting.
  SetPhase(SetUpPhase);
  GetCall().OnSetUp(*this);
  AnsweringCall(OnAnswerCall(GetRemotePartyAddress()));
}

void SIPConnection::AnsweringCall(AnswerCallResponse response)
{
  // An answer that arrives in any other phase, for example after a release, is ignored.
  const Phases current = GetPhase();
  if (current != SetUpPhase && current != AlertingPhase)
    return;
  switch (response) {
    case AnswerCallNow:
    // A progress answer connects the call in the same way as an immediate answer.
    case AnswerCallProgress:
      SetConnected();
      break;
    case AnswerCallDenied:
      PTRACE(1, "SIP\tApplication has declined to answer incoming call");
      Release(EndedByAnswerDenied);
      break;
    case AnswerCallPending:
      SetAlerting(GetLocalPartyName(), false);
      break;
    case AnswerCallAlertWithMedia:
      SetAlerting(GetLocalPartyName(), true);
      break;
    default:   // deferred: the call layer answers later
      break;
  }
}

// Other requests ---------------------------------------------------------------

void SIPConnection::OnReceivedACK(SIP_PDU & request)
{
  PTRACE(2, "SIP\tACK received: " << GetPhase());
  // After the ACK the dialog is confirmed, so a later release sends BYE.
  releaseMethod = ReleaseWithBYE;
  // An ACK that carries SDP completes an offer that our 200 made.
  OnReceivedSDP(request);

  // An ACK in the established phase ends a re-INVITE, and the streams restart only if no hold
  // remains. An ACK in the connected phase establishes the call.
  if (GetPhase() == EstablishedPhase) {
    if (!IsConnectionOnHold()) {
      OnConnected();
      StartMediaStreams();
    }
  }
  else if (GetPhase() == ConnectedPhase) {
    SetPhase(EstablishedPhase);
    OnEstablished();
    StartMediaStreams();
  }
}

void SIPConnection::OnReceivedOPTIONS(SIP_PDU &)
{
  // OPTIONS gets no response at all.
  PTRACE(1, "SIP\tOPTIONS not yet supported");
}

void SIPConnection::OnReceivedNOTIFY(SIP_PDU & request)
{
  // A NOTIFY is accepted only while our own REFER is pending. It must carry the REFER's Call-ID
  // and an Event containing "refer" (case ignored), or it is answered 489.
  if (referTransaction == nullptr) {
    PTRACE(1, "SIP\tNOTIFY in a connection only supported for REFER requests");
    return;
  }
  const SIPMIMEInfo & mime = request.GetMIME();
  if (mime.GetCallID() != referTransaction->GetMIME().GetCallID() ||
      PCaselessString(mime.GetEvent()).Find("refer") == PMaxIndex) {
    SendResponse(request, 489);
    return;
  }
  SendResponse(request, 200);
  // Progress reports are just acknowledged. Only a terminated subscription waits out the REFER and
  // ends this leg with BYE as forwarded.
  if (PCaselessString(mime.GetSubscriptionState()).Find("terminated") == PMaxIndex)
    return;

  referTransaction->Wait();
  referTransaction = nullptr;
  if (GetPhase() < ReleasingPhase) {
    releaseMethod = ReleaseWithBYE;
    Release(EndedByCallForwarded);
  }
}

void SIPConnection::OnReceivedREFER(SIP_PDU & request)
{
  const PString referTo = request.GetMIME().GetReferTo();
  // A REFER without Refer-To is refused with 489.
  if (referTo.IsEmpty()) {
    SendResponse(request, 489);
    return;
  }
  SendResponse(request, 202);
  // The transfer replaces this leg, so its release sends no request of its own.
  releaseMethod = ReleaseWithNothing;

  // The NOTIFY goes before the transfer, which may release this connection
  // and its transport. It is started, not waited for: its answer is handled
  // by this connection's request job, the one running here.
  if (transport != nullptr) {
    PSafePtr<SIPTransaction> notify(new SIPReferNotify(*this, *transport, 202));
    notify->SetAutoDelete();
    if (!notify->Start())
      PTRACE(2, "SIP\tCould not send the NOTIFY of an accepted REFER");
  }
  endpoint.SetupTransfer(GetToken(), PString(), referTo, nullptr);
}

void SIPConnection::OnReceivedINFO(SIP_PDU & request)
{
  const PCaselessString type = request.GetMIME().GetContentType();
  const PString body = request.GetEntityBody();
  // Each line of the body is "name=value", with names matched case-blind. For example,
  // "Signal=5\r\nDuration=160" gives tone '5' and duration 160. A duration of 0 becomes 100. A
  // body without Signal reports no tone but is still answered 200. An empty Signal value gives
  // tone 0.
  if (type == "application/dtmf-relay") {
    int tone = -1;
    int duration = -1;
    const PStringArray lines = body.Lines();
    for (PINDEX i = 0; i < lines.GetSize(); ++i) {
      const PINDEX equals = lines[i].Find('=');
      const PCaselessString name = (equals != PMaxIndex ? lines[i].Left(equals) : lines[i]).Trim();
      const PString value = equals != PMaxIndex ? lines[i].Mid(equals + 1).Trim() : PString();
      if (name == "signal")
        tone = value.IsEmpty() ? 0 : value[0];
      else if (name == "duration")
        duration = static_cast<int>(value.AsInteger());
    }
    if (tone != -1)
      OnUserInputTone(static_cast<char>(tone), static_cast<unsigned>(duration == 0 ? 100 : duration));
    SendResponse(request, 200);
  }
  else if (type == "application/dtmf") {
    // The whole trimmed body is passed on as a string.
    OnUserInputString(body.Trim());
    SendResponse(request, 200);
  }
  else
    SendResponse(request, 415);
}

void SIPConnection::OnReceivedPING(SIP_PDU & request)
{
  PTRACE(1, "SIP\tReceived PING");
  SendResponse(request, 200);
}

void SIPConnection::OnReceivedBYE(SIP_PDU & request)
{
  PTRACE(2, "SIP\tBYE received for call " << request.GetMIME().GetCallID());
  // A BYE is always answered 200, even on a connection already being released.
  SendResponse(request, 200);
  if (GetPhase() >= ReleasingPhase) {
    PTRACE(3, "SIP\tAlready released " << *this);
    return;
  }
  // The remote side has ended the dialog, so the release sends nothing.
  releaseMethod = ReleaseWithNothing;
  SetRemoteParty(request.GetMIME().GetFrom(), request);
  Release(EndedByRemoteUser);
}

void SIPConnection::OnReceivedCANCEL(SIP_PDU & request)
{
  // Our tag is removed from both To values, because the stored INVITE's To had it added while the
  // CANCEL carries the To that was sent.
  const PString tag = ";tag=" + GetTag();
  const SIPMIMEInfo & mime = request.GetMIME();
  const PString cancelTo = Without(mime.GetTo(), tag);
  const PString cancelFrom = mime.GetFrom();
  // Only the leading number of a CSeq is compared, so "7 CANCEL" matches "7 INVITE".
  const unsigned cancelCSeq = static_cast<unsigned>(mime.GetCSeq().AsUnsigned());

  PString reason;
  if (receivedInvite == nullptr)
    reason = "originalInvate == NULL";
  else {
    const SIPMIMEInfo & invite = receivedInvite->GetMIME();
    const PString inviteTo = Without(invite.GetTo(), tag);
    const unsigned inviteCSeq = static_cast<unsigned>(invite.GetCSeq().AsUnsigned());
    if (cancelTo != inviteTo)
      reason = "cancelTo != origTo ('" + cancelTo + "' != '" + inviteTo + "')";
    else if (cancelFrom != invite.GetFrom())
      reason = "cancelFrom != origFrom ('" + cancelFrom + "' != '" + invite.GetFrom() + "')";
    else if (cancelCSeq != inviteCSeq)
      reason = psprintf("cancelCSeq != origCSeq (%u != %u)", cancelCSeq, inviteCSeq);
  }

  // Any mismatch, or the lack of a stored INVITE, gets 481. A matching CANCEL gets 200, and it
  // ends only a call this connection did not place.
  if (!reason.IsEmpty()) {
    PTRACE(1, "SIP\tUnattached " << request << " received for " << *this << " " << reason);
    SendResponse(request, 481);
    return;
  }
  PTRACE(2, "SIP\tCancel received for " << *this);
  SendResponse(request, 200);
  if (!IsOriginating())
    Release(EndedByCallerAbort);
}
