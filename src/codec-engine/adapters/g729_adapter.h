// The G.729 codec adapters behind the adapter interface, with voice
// activity detection, discontinuous transmission and comfort noise:
// "DSP_G729A_FP", the reduced-complexity coder at 8 kbit/s, and
// "DSP_G729I_FP", the full coder at 11800, 8000 and 6400 bit/s (the bit rate
// of each speech record chooses the encoder's mode; its decoder takes the
// frames of every rate). Decode refuses (CodecNoOperation) a frame type
// outside -1..4 and a payload shorter than its frame type's frame, reading
// nothing of it.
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

// The output size after the operation's checks, with the rate's frameBytes;
// a decoder with VAD counts three frames per two input bytes.
int32_t G729OutputSize(const CodecOptions * options, int32_t frameBytes, int32_t inputBytes, int32_t * outputBytes);

int32_t G729ICodecGetInfo(CodecHandle handle, CodecInfo * info);
int32_t G729ICodecGetBankSizes(const CodecOptions * options, CodecMemoryBank * banks);
int32_t G729ICodecInit(const CodecOptions * options, CodecMemoryBank * banks, CodecHandle * handle);
int32_t G729ICodecReinit(const CodecModes * modes, CodecHandle handle);
int32_t G729ICodecControl(const CodecModes * modes, CodecHandle handle);
int32_t G729ICodecEncode(CodecHandle handle, CodecSpeech * speech, CodecBitstream * bitstream);
int32_t G729ICodecDecode(CodecHandle handle, CodecBitstream * bitstream, CodecSpeech * speech);
int32_t G729ICodecGetOutputSize(const CodecOptions * options, int32_t bitRate, int32_t inputBytes,
                                int32_t * outputBytes);

extern const CodecFunctionTable G729ICodecTable;

#ifdef __cplusplus
}
#endif
