#include "common/test_main.h"
#include "tel/call/call_doubles.h"

// As the program does at start-up: the tests' own sound driver (formats and
// transcoders are registered before main).
static const TestSuiteSetUp registerSound(&TestSound::Register);
