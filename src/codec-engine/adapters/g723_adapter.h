// The "DSP_G723.1" codec adapter: G.723.1 encoding and decoding at 6.3 and
// 5.3 kbit/s behind the adapter interface. An encoder's rate follows each
// speech record, a decoder's each bitstream record.
#pragma once

#include "codec-engine/adapters/codec_adapter.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const CodecFunctionTable G723CodecTable;

#ifdef __cplusplus
}
#endif
