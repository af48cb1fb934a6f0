/*
 * Builds and searches the iLBC adaptive codebook. Candidate vectors are cut from past excitation,
 * the memory, and from that memory run through a fixed expansion filter, and each of the two
 * sections holds plain and augmented vectors. SearchCodebook picks kStages pairs of vector and
 * quantised gain on weighted signals, with each stage coding what the stages before it left.
 * ConstructExcitation rebuilds the same sum from the chosen indices. CodedIndex and CodebookIndex
 * translate between codebook indices and the shorter indices that are sent when a stage's bits
 * cannot cover the whole codebook.
 */
#include "tel/codec/ilbc/codebook.h"

#include "tel/codec/ilbc/filters.h"

#include <cmath>
#include <cstring>

namespace ilbc {

namespace {

const float * const kGainLevels[kStages] = { kGainLevels5, kGainLevels4, kGainLevels3 };
// NearestGain scans exactly this many levels per stage, so these counts must match the sizes of
// the tables above.
const int kGainLevelCount[kStages] = { 32, 16, 8 };

// The memory through the expansion filter, its delay taken out; zeros
// stand outside the memory.
void ExpandMemory(const float * memory, int length, float * expanded)
{
  for (int i = 0; i < length; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < kCodebookFilterLength; ++k) {
      // Output i takes memory[i + delay - k] for each tap k. A tap that reaches past either end of
      // the memory adds nothing.
      const int j = i + kCodebookFilterDelay - k;
      if (j >= 0 && j < length)
        sum += kCodebookFilter[k] * memory[j];
    }
    expanded[i] = sum;
  }
}

// The vector of a section index over one section's memory.
void SectionVector(const CodebookLayout & layout, const float * memory, int index, float * vector)
{
  const int end = layout.memoryLength;
  const int length = layout.vectorLength;
  if (index < layout.plain) {
    // Plain index i is the vector that ends i samples before the end of the memory. With a memory
    // of 147 and a vector of 40 there are 108 plain vectors, and index 0 copies samples 107 to
    // 146.
    std::memcpy(vector, memory + end - length - index, length * sizeof(float));
    return;
  }

  // The last lag samples repeated; the last five samples of the first
  // period fade towards the period before, which smooths the repetition.
  const int lag = index - layout.plain + kSubLength / 2;
  const float * last = memory + end - lag;
  const float * before = memory + end - 2 * lag;
  // The fade weights run 0, 0.2, 0.4, 0.6 and 0.8 over five samples, which needs lag of at least
  // 5. The repetition reads before[j] up to j = length - 1, and that stays inside the memory only
  // while length is at most 2 * lag. Augmented vectors exist only when length is kSubLength and
  // lag starts at kSubLength / 2, which keeps that true.
  const int fadeStart = lag - 5;
  for (int j = 0; j < fadeStart; ++j)
    vector[j] = last[j];
  for (int j = fadeStart; j < lag; ++j) {
    const float alpha = 0.2f * (j - fadeStart);
    vector[j] = (1.0f - alpha) * last[j] + alpha * before[j];
  }
  for (int j = lag; j < length; ++j)
    vector[j] = before[j];
}

// Plain vectors of each section searched in a stage.
int PlainSearched(const CodebookLayout & layout, int range)
{
  // A range larger than the section's plain vectors is capped, so the search never reaches past
  // them.
  return range < layout.plain ? range : layout.plain;
}

// The indices a stage searches, in the order of their coded indices.
int StageCandidates(const CodebookLayout & layout, int range, int * candidates)
{
  int count = 0;
  const int plain = PlainSearched(layout, range);
  // Each section contributes its first searched plain indices and then all of its augmented ones,
  // and section 1's indices are offset by layout.section. A coded index is a position in this
  // list, so with p plain and a augmented per section, coded index p + a is section 1's first
  // vector.
  for (int section = 0; section < 2; ++section) {
    const int first = section * layout.section;
    for (int i = 0; i < plain; ++i)
      candidates[count++] = first + i;
    for (int i = 0; i < layout.augmented; ++i)
      candidates[count++] = first + layout.plain + i;
  }
  return count;
}

// Plain vectors per section that a restricted stage of these bits reaches.
int RestrictedRange(const CodebookLayout & layout, int indexBits)
{
  // Half of the coded indices go to each section, and the augmented vectors take their share
  // first. For example, 7 bits give 64 coded indices per section, of which 64 - augmented are
  // plain.
  return (1 << indexBits) / 2 - layout.augmented;
}

bool IsRestricted(const CodebookLayout & layout, int indexBits)
{
  return (1 << indexBits) < layout.size;
}

int NearestGain(float gain, float scale, int stage)
{
  const float * levels = kGainLevels[stage];
  int best = 0;
  float bestDistance = std::fabs(gain - scale * levels[0]);
  for (int i = 1; i < kGainLevelCount[stage]; ++i) {
    const float distance = std::fabs(gain - scale * levels[i]);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

float StageScale(int stage, float previousGain)
{
  if (stage == 0)
    return 1.0f;
  const float scale = std::fabs(previousGain);
  // Later stages scale their levels by the magnitude of the previous gain, held at or above
  // kMinGainScale so that a zero gain cannot zero every level after it.
  return scale < kMinGainScale ? kMinGainScale : scale;
}

} // namespace

CodebookLayout::CodebookLayout(int memory, int vector)
  : memoryLength(memory)
  , vectorLength(vector)
  , plain(memory - vector + 1)
  , augmented(vector == kSubLength ? kAugmentedVectors : 0)
  , section(plain + augmented)
  , size(2 * section)
{
}

int CodedIndex(const CodebookLayout & layout, int index, int indexBits)
{
  if (index < 0 || index >= layout.size)
    return -1;
  // An unrestricted stage sends the index itself if it fits in the bits. A restricted stage sends
  // the index's position in the candidate list, and -1 means that stage cannot reach the index.
  if (!IsRestricted(layout, indexBits))
    return index < (1 << indexBits) ? index : -1;

  int candidates[kMaxCodebookSize];
  const int count = StageCandidates(layout, RestrictedRange(layout, indexBits), candidates);
  for (int i = 0; i < count; ++i) {
    if (candidates[i] == index)
      return i;
  }
  return -1;
}

int CodebookIndex(const CodebookLayout & layout, int codedIndex, int indexBits)
{
  if (codedIndex < 0 || codedIndex >= (1 << indexBits))
    return -1;
  // This is the reverse mapping. A coded index past the end of the candidate list gives -1.
  if (!IsRestricted(layout, indexBits))
    return codedIndex < layout.size ? codedIndex : -1;

  int candidates[kMaxCodebookSize];
  const int count = StageCandidates(layout, RestrictedRange(layout, indexBits), candidates);
  return codedIndex < count ? candidates[codedIndex] : -1;
}

void DequantizeGains(const int * gainIndices, float * gains)
{
  float previous = 1.0f;
  for (int stage = 0; stage < kStages; ++stage) {
    // Each stage is scaled by the previous stage's dequantised gain, the same chain the search
    // follows. If stage 0's level is 0.8, for example, stage 1's levels are multiplied by 0.8.
    gains[stage] = StageScale(stage, previous) * kGainLevels[stage][gainIndices[stage]];
    previous = gains[stage];
  }
}

void ConstructExcitation(const CodebookLayout & layout, const float * memory,
                         const CodebookChoice & choice, float * excitation)
{
  float expanded[kCodebookMemory];
  ExpandMemory(memory, layout.memoryLength, expanded);
  float gains[kStages];
  DequantizeGains(choice.gain, gains);

  // The excitation is cleared first because the stages add into it.
  for (int j = 0; j < layout.vectorLength; ++j)
    excitation[j] = 0.0f;
  for (int stage = 0; stage < kStages; ++stage) {
    const int index = choice.index[stage];
    float vector[kSubLength];
    // Indices in the first section come from the raw memory. The rest come from the expanded
    // memory, with the section offset taken off.
    if (index < layout.section)
      SectionVector(layout, memory, index, vector);
    else
      SectionVector(layout, expanded, index - layout.section, vector);
    for (int j = 0; j < layout.vectorLength; ++j)
      excitation[j] += gains[stage] * vector[j];
  }
}

void SearchCodebook(const CodebookLayout & layout, const float * memory, const float * target,
                    const float * weightingFilter, const int * searchRange, const int * indexBits,
                    CodebookChoice & choice)
{
  // Memory and target through the weighting filter in one run, so that the
  // target carries on from the memory.
  const int memoryLength = layout.memoryLength;
  const int length = layout.vectorLength;
  // kOrder zeroed samples lie in front of the memory, so the filter, run in place from weighted +
  // kOrder, starts from a zero history.
  float weighted[kOrder + kCodebookMemory + kSubLength] = {};
  std::memcpy(weighted + kOrder, memory, memoryLength * sizeof(float));
  std::memcpy(weighted + kOrder + memoryLength, target, length * sizeof(float));
  AllPoleFilter(weighted + kOrder, memoryLength + length, weightingFilter, kOrder);
  const float * weightedMemory = weighted + kOrder;
  float * weightedTarget = weighted + kOrder + memoryLength;

  float expanded[kCodebookMemory];
  ExpandMemory(weightedMemory, memoryLength, expanded);
  const float * sections[2] = { weightedMemory, expanded };

  float vector[kSubLength];
  float energy[kMaxCodebookSize];
  // Vector energies are computed once and shared by every stage, because between stages only the
  // target changes, never the vectors.
  for (int index = 0; index < layout.size; ++index) {
    const int section = index / layout.section;
    SectionVector(layout, sections[section], index - section * layout.section, vector);
    energy[index] = Dot(vector, vector, length);
  }

  // Each stage takes the vector and quantised gain that remove the most
  // weighted error, then codes what is left.
  float previousGain = 1.0f;
  for (int stage = 0; stage < kStages; ++stage) {
    int candidates[kMaxCodebookSize];
    // A restricted stage's range comes from its bits; otherwise the caller's searchRange for that
    // stage is used.
    const int range = IsRestricted(layout, indexBits[stage])
                    ? RestrictedRange(layout, indexBits[stage]) : searchRange[stage];
    const int count = StageCandidates(layout, range, candidates);
    const float scale = StageScale(stage, previousGain);

    int bestIndex = candidates[0];
    int bestGain = NearestGain(0.0f, scale, stage);
    float bestMeasure = 0.0f;
    bool found = false;
    for (int c = 0; c < count; ++c) {
      const int index = candidates[c];
      const int section = index / layout.section;
      SectionVector(layout, sections[section], index - section * layout.section, vector);
      const float correlation = Dot(weightedTarget, vector, length);
      const float ideal = energy[index] > 0.0f ? correlation / energy[index] : 0.0f;
      const int gainIndex = NearestGain(ideal, scale, stage);
      const float gain = scale * kGainLevels[stage][gainIndex];
      // 2gc - g²E equals |t|² - |t - gv|², the drop in weighted error from removing g times the
      // vector. The first candidate is accepted even when its measure is negative, and on a tie
      // the earlier candidate stays.
      const float measure = 2.0f * gain * correlation - gain * gain * energy[index];
      if (!found || measure > bestMeasure) {
        found = true;
        bestMeasure = measure;
        bestIndex = index;
        bestGain = gainIndex;
      }
    }

    choice.index[stage] = bestIndex;
    choice.gain[stage] = bestGain;
    // The quantised gain both scales the next stage and is the amount subtracted here, which
    // matches what DequantizeGains rebuilds.
    previousGain = scale * kGainLevels[stage][bestGain];
    const int section = bestIndex / layout.section;
    SectionVector(layout, sections[section], bestIndex - section * layout.section, vector);
    for (int j = 0; j < length; ++j)
      weightedTarget[j] -= previousGain * vector[j];
  }
}

} // namespace ilbc
