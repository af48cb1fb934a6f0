// The ordered NAT traversal methods of the call manager: the first one that
// is available is used, and sockets are opened directly when none is.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/network/stun/natmethod.h"

class PNatStrategy : public PObject
{
  PCLASSINFO(PNatStrategy, PObject)

  public:
    PNatStrategy() = default;

    // Appends the method; the list takes it over and deletes it once it has
    // left the list and no safe pointer refers to it.
    void AddMethod(PSafePtr<PNatMethod> method);

    // The first available method in the order of adding, or an empty pointer.
    PSafePtr<PNatMethod> GetMethod();

    // Hands the ranges to every method.
    void SetPortRanges(WORD portBase, WORD portMax = 0, WORD portPairBase = 0, WORD portPairMax = 0);

    void RemoveAllMethods();

  private:
    PSafeList<PNatMethod> natMethods;
};
