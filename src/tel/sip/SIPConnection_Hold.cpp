// Hold, transfer and user input of the SIP leg.
#include "tel/sip/SIPConnection.h"

bool SIPConnection::IsConnectionOnHold()
{
  return localHold != 0;
}
