#include "tel/sip/SIPConnection.h"

#include "tel/sip/SIPEndPoint.h"

SIPConnection::SIPConnection(SIPEndPoint & ep, const PString & token)
  : endpoint(ep)
  , callToken(token)
{
}

unsigned SIPConnection::GetNextCSeq()
{
  return endpoint.GetNextCSeq();
}
