/*
 * Keeps NAT methods in a safe list in the order they were added and hands out the first available
 * one. Port ranges are passed on to each method in the list.
 */
#include "pbase/network/stun/natstrategy.h"

#include "pbase/core/trace.h"

void PNatStrategy::AddMethod(PSafePtr<PNatMethod> method)
{
  natMethods.Append(method);
}

PSafePtr<PNatMethod> PNatStrategy::GetMethod()
{
  int count = 0;
  // The locked iterator keeps the list steady while it is walked, even if other threads add or
  // remove methods.
  for (PSafeList<PNatMethod>::LockedIterator it(natMethods); it != natMethods.End(); ++it, ++count) {
    const PSafePtr<PNatMethod> method = *it;
    if (method == nullptr)
      continue;  // being removed
    PTRACE(6, "Nat Method " << count << " " << method->GetName()
              << " Ready: " << (method->IsAvailable() ? 1 : 0));
    // IsAvailable can run a method's NAT tests, so this walk may wait on network traffic. It is
    // also called once for the trace above.
    if (method->IsAvailable())
      return method;
  }

  PTRACE(6, "No NAT Methods!");
  return PSafePtr<PNatMethod>();
}

void PNatStrategy::SetPortRanges(WORD portBase, WORD portMax, WORD portPairBase, WORD portPairMax)
{
  for (PSafeList<PNatMethod>::LockedIterator it(natMethods); it != natMethods.End(); ++it) {
    const PSafePtr<PNatMethod> method = *it;
    if (method != nullptr)
      method->SetPortRanges(portBase, portMax, portPairBase, portPairMax);
  }
}

void PNatStrategy::RemoveAllMethods()
{
  natMethods.RemoveAll(true);
}
