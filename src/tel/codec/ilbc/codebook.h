// The adaptive codebook of the iLBC coder. Its vectors come from the
// residual already decoded (the memory): first the plain section, each
// vector a stretch of the memory one sample further back than the last, and
// for 40-sample targets also the augmented vectors of lags 20 to 39, which
// repeat the memory's last lag samples; then the same again over the memory
// passed through the expansion filter. A target is coded in three stages,
// each a vector and a gain.
#pragma once

#include "tel/codec/ilbc/constants.h"

namespace ilbc {

struct CodebookLayout
{
  CodebookLayout(int memoryLength, int vectorLength);

  int memoryLength;
  int vectorLength;
  int plain;       // plain vectors of a section
  int augmented;   // augmented vectors of a section
  int section;     // vectors of a section
  int size;        // vectors of the codebook
};

// Vector and gain index of each stage. Gains of later stages are relative
// to the previous stage's gain.
struct CodebookChoice
{
  int index[kStages];
  int gain[kStages];
};

// A stage whose index bits cannot address the whole codebook sends the
// position of its vector among the augmented vectors and the first plain
// vectors of each section, as many as the bits allow. Both answer -1 for an
// index that the bits or the codebook cannot hold.
int CodedIndex(const CodebookLayout & layout, int index, int indexBits);
int CodebookIndex(const CodebookLayout & layout, int codedIndex, int indexBits);

// The gains of the three stages.
void DequantizeGains(const int * gainIndices, float * gains);

// The sum of the stages' vectors times their gains.
void ConstructExcitation(const CodebookLayout & layout, const float * memory,
                         const CodebookChoice & choice, float * excitation);

// Codes the target over the memory. The search compares memory and target
// through the perceptual weighting filter; searchRange limits the plain
// vectors of each section searched per stage, indexBits the vectors a stage
// can send.
void SearchCodebook(const CodebookLayout & layout, const float * memory, const float * target,
                    const float * weightingFilter, const int * searchRange, const int * indexBits,
                    CodebookChoice & choice);

} // namespace ilbc
