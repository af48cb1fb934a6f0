// Test double of the codec engine's echo canceller: records every operation
// with its configuration and frames, fails a chosen operation with a chosen
// status, "cancels" by subtracting the far frame from the near frame (so a
// test sees which far audio met which near audio), counts its processor
// selections, and allocates aligned blocks that can be made to fail.
#pragma once

#include "pbase/audio/aecengine.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct EcCall
{
  std::string operation;
  EcConfig config;
  bool withHandle;
  std::vector<short> nearEnd;
  std::vector<short> farEnd;
};

class AecEngineDouble
{
  public:
    static AecEngineDouble & Instance();

    // Binds the double as the engine.
    static void Bind();

    // Forgets calls, failures and allocation counts (not live blocks or
    // the selection count).
    void Reset();

    std::vector<std::string> Operations() const;
    std::vector<EcCall> CallsOf(const std::string & operation) const;

    std::vector<EcCall> calls;
    std::map<std::string, int> failures;   // operation → status it answers
    std::set<int> failingAllocations;      // 1-based, counted from Reset
    int allocations;
    int liveBlocks;
    int bankCount;
    int bankSize;
    int selectCalls;

  private:
    AecEngineDouble();
};
