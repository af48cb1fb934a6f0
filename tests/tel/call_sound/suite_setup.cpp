#include "common/test_main.h"
#include "tel/call/call_doubles.h"

// As the program does at start-up: the tests' own sound driver beside the
// real ones (formats and transcoders are registered before main).
static const TestSuiteSetUp registerSound(&TestSound::Register);
