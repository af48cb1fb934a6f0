// The iLBC speech coder (Internet Low Bitrate Codec) in its floating-point
// form: 8000 Hz speech in frames of 20 ms (38 bytes, 15.2 kbit/s) or 30 ms
// (50 bytes, 13.33 kbit/s). Every frame is coded on its own apart from the
// LSF interpolation, so a lost frame disturbs little more than itself; the
// decoder conceals lost frames and enhances the pitch structure of voiced
// speech.
#pragma once

#include "tel/codec/ilbc/constants.h"

// What a mode fixes.
struct ILbcModeInfo
{
  int mode;                 // 20 or 30 (ms)
  int blockLength;          // samples per frame
  int subframes;            // 40-sample subframes per frame
  int analysisSubframes;    // subframes coded outside the start block
  int bytesPerFrame;
  int wordsPerFrame;        // 16-bit words per frame
  int lpcSets;              // LSF sets per frame
  int stateLength;          // samples of the start state
  const unsigned char (*bitClasses)[3];   // bits of each parameter per class
};

struct ILbcEncoderState
{
  ILbcModeInfo info;
  float analysisMemory[ilbc::kOrder];      // last input samples of the analysis filter
  float previousLsf[ilbc::kOrder];         // the previous frame's last LSF set
  float previousQuantizedLsf[ilbc::kOrder];
  float lpcBuffer[ilbc::kLpcBufferLength]; // look-back of the LPC windows
  float highPassMemory[4];
};

struct ILbcDecoderState
{
  ILbcModeInfo info;
  float synthesisMemory[ilbc::kOrder];
  float previousQuantizedLsf[ilbc::kOrder];
  float previousFilters[ilbc::kMaxSubframes * (ilbc::kOrder + 1)];  // the last frame's synthesis filters
  float highPassMemory[4];

  // Concealment.
  int lastLag;                  // the enhancer's pitch at the end of the last frame
  int previousLag;              // the pitch lag of the concealment
  float periodicity;            // how periodic the last good residual was
  int consecutiveLost;          // frames concealed in a row
  int previousLost;             // whether the last frame was concealed
  float previousLpc[ilbc::kOrder + 1];
  float previousResidual[ilbc::kMaxBlockLength];
  unsigned noiseSeed;

  // Enhancer.
  int useEnhancer;
  float enhancerBuffer[ilbc::kEnhancerBufferLength];   // residual history
  float enhancerPeriod[ilbc::kEnhancerBlocks];          // pitch of each 80-sample block
};

// Prepares the state for mode 20 or 30 and answers the bytes per frame; any
// other mode leaves the state unusable and answers 0.
int ILbcInitEncoder(ILbcEncoderState * state, int mode);

// Prepares the state for mode 20 or 30, with or without the enhancer, and
// answers the samples per frame; any other mode leaves the state unusable
// and answers 0.
int ILbcInitDecoder(ILbcDecoderState * state, int mode, int useEnhancer);

// Codes one frame of samples (16-bit range) into bytesPerFrame bytes. A state
// that is not initialised writes nothing.
void ILbcEncode(unsigned char * bytes, const float * block, ILbcEncoderState * state);

// Decodes one frame of bytesPerFrame bytes into blockLength samples.
// decodeMode 1 decodes the bytes; 0 conceals a lost frame (the bytes are
// not read). A frame that cannot be valid (start block out of range, the
// empty-frame flag in its last bit, an index beyond its codebook) is
// concealed as well. A state that is not initialised writes silence.
void ILbcDecode(float * block, const unsigned char * bytes, ILbcDecoderState * state, int decodeMode);

// A decoded sample as a 16-bit sample: limited to -32768 to 32767, then
// truncated toward zero.
short ILbcSampleFromFloat(float value);
