// The "DSP_G729A_FP" codec adapter: G.729 Annex A at 8 kbit/s with voice
// activity detection, discontinuous transmission and comfort noise, behind
// the adapter interface.
#pragma once

#include "codec-engine/adapters/codec_adapter.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t G729ACodecGetInfo(CodecHandle handle, CodecInfo * info);
int32_t G729ACodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks);
int32_t G729ACodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle);
int32_t G729ACodecReinit(const CodecModes * modes, CodecHandle handle);
int32_t G729ACodecControl(const CodecModes * modes, CodecHandle handle);
int32_t G729ACodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream);
int32_t G729ACodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech);
int32_t G729ACodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                                int32_t * outputBytes);

extern const CodecFunctionTable G729ACodecTable;

#ifdef __cplusplus
}
#endif
