/*
 * Replaces the interface and host-lookup services for the object's lifetime. The constructor
 * installs this object as both and keeps what each Install returned; the destructor installs those
 * back in reverse order. Read reports one interface, and both host lookups fail with
 * WSAHOST_NOT_FOUND.
 */
#include "headless/LoopbackNetwork.h"

LoopbackNetwork::LoopbackNetwork()
  : previousInterfaces(TelInterfaces::Install(this))
  , previousServices(PIPCacheServices::Install(this))
{
}


LoopbackNetwork::~LoopbackNetwork()
{
  PIPCacheServices::Install(previousServices);
  TelInterfaces::Install(previousInterfaces);
}


bool LoopbackNetwork::Read(PIPSocket::InterfaceTable & table) const
{
  table.Append(new PIPSocket::InterfaceEntry("lo", PIPSocket::Address("127.0.0.1"), PIPSocket::Address("255.0.0.0"),
                                             PString()));
  return true;
}


const hostent * LoopbackNetwork::GetHostByName(const char *, int & error) const
{
  error = WSAHOST_NOT_FOUND;
  return nullptr;
}


const hostent * LoopbackNetwork::GetHostByAddr(const PIPSocket::Address &, int & error) const
{
  error = WSAHOST_NOT_FOUND;
  return nullptr;
}
