// Test helper: what a test program prints when it crashes, or when its exit
// does not finish, so that a failure seen once in a CI log can be placed.
// Code addresses are printed with the base of the image holding them; the
// test executables load at their preferred base, so
//   addr2line -fCie <executable> <address>
// names the function and line.
#pragma once

// An unhandled exception prints its code and address, then the return
// addresses left on the faulting thread's stack; the process then ends as
// it would have without the trace.
void InstallCrashTrace();

// Once the tests have run: if the process is still alive after the time-out,
// prints where every other thread stands and ends the process with a failure
// status instead of leaving it to the runner's much longer time-out.
void StartExitWatchdog(unsigned timeoutMs);
