// The "DSP_G723.1" codec adapter: G.723.1 encoding and decoding at 6.3 and
// 5.3 kbit/s behind the adapter interface. An encoder's rate follows each
// speech record, a decoder's each bitstream record.
#pragma once

#include "codec-engine/adapters/codec_adapter.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t G723CodecGetInfo(CodecHandle handle, CodecInfo * info);
int32_t G723CodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks);
int32_t G723CodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle);
int32_t G723CodecReinit(const CodecModes * modes, CodecHandle handle);
int32_t G723CodecControl(const CodecModes * modes, CodecHandle handle);
int32_t G723CodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream);
int32_t G723CodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech);
int32_t G723CodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                               int32_t * outputBytes);

extern const CodecFunctionTable G723CodecTable;

#ifdef __cplusplus
}
#endif
