#include "common/test_main.h"
#include "tel/codec/RegisterCodecs.h"

// As the program does at start-up: formats and transcoders first.
static const TestSuiteSetUp registerCodecs(&TelRegisterCodecs);
