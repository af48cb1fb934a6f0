#include "tel/sip/SIPConnection.h"

#include "tel/sip/SIPEndPoint.h"
#include "tel/sip/pdu/SIPRequests.h"
#include "tel/sip/pdu/SIPTransaction.h"

SIPConnection::SIPConnection(SIPEndPoint & ep, const PString & token)
  : endpoint(ep)
  , callToken(token)
  , authentication(PString(), PString())
{
}

unsigned SIPConnection::GetNextCSeq()
{
  return endpoint.GetNextCSeq();
}

bool SIPConnection::SendPDU(SIP_PDU & pdu, const TelTransportAddress &)
{
  TelTransport * transport = pdu.GetTransport();
  return transport != nullptr && pdu.Write(*transport, pdu.GetInterfaceAddress());
}

SDPSessionDescription * SIPConnection::BuildSDP(RTP_SessionDictionary &, unsigned)
{
  return nullptr;
}

void SIPConnection::OnCreatingINVITE(SIPInvite &)
{
}

void SIPConnection::SendACK(SIPTransaction & invite, SIP_PDU & response)
{
  const bool success = response.GetStatusCode() / 100 == 2;
  PSafePtr<SIPAck> ack(success ? new SIPAck(invite) : new SIPAck(endpoint, invite, response));
  ack->SetAutoDelete();
  if (success)
    SendPDU(*ack, ack->GetSendAddress(*this));
  else
    ack->Write(invite.GetTransport(), invite.GetInterfaceAddress());
}

void SIPConnection::QueuePDU(SIP_PDU &)
{
}

PSafePtr<SIPTransaction> SIPConnection::GetTransaction(const PString &)
{
  return PSafePtr<SIPTransaction>();
}

void SIPConnection::OnStartTransaction(SIPTransaction &)
{
}

void SIPConnection::OnReceivedResponse(SIPTransaction &, SIP_PDU &)
{
}

void SIPConnection::OnTransactionCompleted(SIPTransaction &)
{
}

void SIPConnection::OnTransactionFailed(SIPTransaction &)
{
}
