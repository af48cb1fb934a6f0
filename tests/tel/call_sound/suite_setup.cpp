#include "common/test_main.h"
#include "tel/call/call_doubles.h"
#include "tel/codec/RegisterCodecs.h"

// As the program does at start-up: formats and transcoders first; then the
// tests' own sound driver beside the real ones.
static const TestSuiteSetUp registerCodecs(&TelRegisterCodecs);
static const TestSuiteSetUp registerSound(&TestSound::Register);
