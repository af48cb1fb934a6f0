#include "common/test_main.h"
#include "tel/codec/RegisterCodecs.h"
#include "tel/codec/engine_double.h"

// As the program does at start-up: formats and transcoders first, then the
// codec engine (here its double) binds itself before any transcoder exists.
static const TestSuiteSetUp registerCodecs(&TelRegisterCodecs);
static const TestSuiteSetUp bindEngine(&EngineDouble::Bind);
