// The start state of an iLBC frame: the residual of the 57 or 58 samples
// with the most energy, all-pass filtered and quantised sample by sample
// with a scale for the whole state. The rest of the frame's residual is
// coded from it by the adaptive codebook.
#pragma once

namespace ilbc {

// The two-subframe block (start index 1 to subframes - 1) of the highest
// weighted residual energy.
int ChooseStartBlock(const float * residual, int subframes);

// Whether the state is the first (true) or the last samples of the block.
bool StateIsFirst(const float * blockResidual, int stateLength);

// Quantises the state residual with the start block's synthesis filter;
// the noise is shaped by the weighting filters of the block's two
// subframes (weighting points at both), switching where the second
// subframe begins within the state.
void EncodeStartState(const float * residual, const float * synthesisFilter,
                      const float * weightingFilters, int stateLength, bool stateFirst,
                      int & scaleIndex, int * sampleIndices);

// The state residual the indices describe.
void DecodeStartState(int scaleIndex, const int * sampleIndices, const float * synthesisFilter,
                      int stateLength, float * residual);

} // namespace ilbc
