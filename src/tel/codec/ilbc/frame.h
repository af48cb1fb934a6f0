// How an iLBC frame is laid out: the mode's sizes, and the order in which
// the codebook codes the residual around the start state.
#pragma once

#include "tel/codec/ilbc/codebook.h"
#include "tel/codec/ilbc/ilbc.h"

#include <algorithm>
#include <cstring>

namespace ilbc {

// False, with the info cleared, for a mode other than 20 or 30.
bool SetModeInfo(ILbcModeInfo & info, int mode);

inline bool IsValidMode(const ILbcModeInfo & info)
{
  return info.mode == 20 || info.mode == 30;
}

// First sample of the start block and of the state within the frame.
inline int BlockStart(int startBlock)
{
  return (startBlock - 1) * kSubLength;
}

inline int StateStart(const ILbcModeInfo & info, int startBlock, bool stateFirst)
{
  return BlockStart(startBlock) + (stateFirst ? 0 : kStateBlockLength - info.stateLength);
}

// Visits the parts of the frame the codebook codes, in coding order, after
// the start state has been decoded into decoded[]: the rest of the start
// block, the subframes after the block forwards in time, then those before
// it backwards in time (time-reversed, so that each part follows its
// memory). For each part,
//   code(layout, memory, subblock, subframe, position, reversed, excitation)
// writes the part's decoded excitation; subblock is -1 for the rest of the
// start block, subframe names the weighting filter, and the part's samples
// run from position forwards, or backwards when reversed. The excitation is
// then stored into decoded[] and the memory.
template <class Coder>
void WalkCodebookParts(const ILbcModeInfo & info, int startBlock, bool stateFirst, float * decoded, Coder code)
{
  const int blockStart = BlockStart(startBlock);
  const int stateStart = StateStart(info, startBlock, stateFirst);
  const int stateLength = info.stateLength;
  float memory[kCodebookMemory] = {};
  float excitation[kSubLength];

  // The rest of the start block, with the state alone as memory.
  const CodebookLayout stateLayout(kStateCodebookMemory, kStateBlockLength - stateLength);
  float * stateMemory = memory + kCodebookMemory - kStateCodebookMemory;
  if (stateFirst) {
    std::memcpy(memory + kCodebookMemory - stateLength, decoded + stateStart, stateLength * sizeof(float));
    const int position = stateStart + stateLength;
    code(stateLayout, stateMemory, -1, startBlock, position, false, excitation);
    std::memcpy(decoded + position, excitation, stateLayout.vectorLength * sizeof(float));
  }
  else {
    for (int k = 0; k < stateLength; ++k)
      memory[kCodebookMemory - 1 - k] = decoded[stateStart + k];
    const int position = stateStart - 1;
    code(stateLayout, stateMemory, -1, startBlock - 1, position, true, excitation);
    for (int k = 0; k < stateLayout.vectorLength; ++k)
      decoded[position - k] = excitation[k];
  }

  const CodebookLayout layout(kCodebookMemory, kSubLength);
  const auto remember = [&] {
    std::memmove(memory, memory + kSubLength, (kCodebookMemory - kSubLength) * sizeof(float));
    std::memcpy(memory + kCodebookMemory - kSubLength, excitation, kSubLength * sizeof(float));
  };
  int subblock = 0;

  std::fill(memory, memory + kCodebookMemory, 0.0f);
  std::memcpy(memory + kCodebookMemory - kStateBlockLength, decoded + blockStart, kStateBlockLength * sizeof(float));
  for (int subframe = startBlock + 1; subframe < info.subframes; ++subframe, ++subblock) {
    const int position = subframe * kSubLength;
    code(layout, memory, subblock, subframe, position, false, excitation);
    std::memcpy(decoded + position, excitation, kSubLength * sizeof(float));
    remember();
  }

  if (startBlock < 2)
    return;
  std::fill(memory, memory + kCodebookMemory, 0.0f);
  const int available = std::min<int>(kCodebookMemory, info.blockLength - blockStart);
  for (int k = 0; k < available; ++k)
    memory[kCodebookMemory - 1 - k] = decoded[blockStart + k];
  for (int subframe = startBlock - 2; subframe >= 0; --subframe, ++subblock) {
    const int position = subframe * kSubLength + kSubLength - 1;
    code(layout, memory, subblock, subframe, position, true, excitation);
    for (int k = 0; k < kSubLength; ++k)
      decoded[position - k] = excitation[k];
    remember();
  }
}

} // namespace ilbc
