// The parameters of one iLBC frame and their bit layout: the bits of every
// parameter are spread over three classes (the most significant bits in the
// first), all bits of class 1 come first in parameter order, then those of
// class 2, then class 3, most significant bit first; the frame's last bit is
// the empty-frame flag.
#pragma once

#include "tel/codec/ilbc/codebook.h"
#include "tel/codec/ilbc/ilbc.h"

namespace ilbc {

struct FrameParameters
{
  int lsf[kMaxLpcSets * kLsfSplits];
  int startBlock;       // 1 to subframes - 1
  int stateFirst;       // 1: the state is the first samples of the block
  int stateScale;
  int state[kMaxStateLength];
  CodebookChoice extra;                          // the rest of the start block
  CodebookChoice subblocks[kMaxCodedSubblocks];  // in coding order, indices as sent
  int emptyFrame;
};

// Bits of the codebook index of a stage of the extra part (subblock -1) or
// of a subblock.
int CodebookIndexBits(const ILbcModeInfo & info, int subblock, int stage);

void PackFrame(const ILbcModeInfo & info, const FrameParameters & parameters, unsigned char * bytes);
void UnpackFrame(const ILbcModeInfo & info, const unsigned char * bytes, FrameParameters & parameters);

} // namespace ilbc
