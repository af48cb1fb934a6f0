// The process object of a benchmark program: one for the whole program.
#pragma once

#include "pbase/core/thread/process.h"

class BenchmarkProcess : public PProcess
{
  PCLASSINFO(BenchmarkProcess, PProcess)

  public:
    explicit BenchmarkProcess(const char * name) : PProcess("Varnel", name, 1, 0, ReleaseCode, 0) { }
    void Main() override { }
};

// Builds the process object, first thing in main. It is a static: whatever
// the run makes later (singletons, statics made on first use) ends before it
// at exit, instead of asking for a process object that is already gone.
inline void StartBenchmarkProcess(const char * name)
{
  static BenchmarkProcess process(name);
}
