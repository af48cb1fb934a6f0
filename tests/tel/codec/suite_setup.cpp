#include "common/test_main.h"
#include "tel/codec/engine_double.h"

// As the program does at start-up: the codec engine (here its double) binds
// itself before any transcoder exists.
static const TestSuiteSetUp bindEngine(&EngineDouble::Bind);
