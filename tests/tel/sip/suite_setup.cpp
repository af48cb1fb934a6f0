#include "common/test_main.h"
#include "tel/codec/RegisterCodecs.h"

// As the program does at start-up: the media formats SDP is matched against.
static const TestSuiteSetUp registerCodecs(&TelRegisterCodecs);
