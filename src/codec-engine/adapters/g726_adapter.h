// The "DSP_G726" codec adapter: the engine's G.726 at 16, 24, 32 and
// 40 kbit/s behind the adapter interface, its code words packed as RTP
// carries them (eight code words to a group of b bytes, b the code-word
// width, the first code word in the low bits).
#pragma once

#include "codec-engine/adapters/codec_adapter.h"

#ifdef __cplusplus
extern "C" {
#endif

int32_t G726CodecGetInfo(CodecHandle handle, CodecInfo * info);
int32_t G726CodecGetBankCount(const CodecOptions * options, int32_t * count);
int32_t G726CodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks);
int32_t G726CodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle);
int32_t G726CodecReinit(const CodecModes * modes, CodecHandle handle);
int32_t G726CodecControl(const CodecModes * modes, CodecHandle handle);
int32_t G726CodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream);
int32_t G726CodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech);
int32_t G726CodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                               int32_t * outputBytes);

// The output size after the operation's checks: frameBytes is the rate's
// bytes per 10 ms frame.
int32_t G726OutputSize(const CodecOptions * options, int32_t frameBytes, int32_t inputBytes, int32_t * outputBytes);

extern const CodecFunctionTable G726CodecTable;

#ifdef __cplusplus
}
#endif
