#include "common/test_main.h"
#include "tel/call/call_doubles.h"

// The tests' own sound driver: the local leg's microphone plays a tone and its
// loudspeaker keeps what arrives.
static const TestSuiteSetUp registerSound(&TestSound::Register);
