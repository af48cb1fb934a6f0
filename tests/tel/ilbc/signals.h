// Test signals and measures for the iLBC tests.
#pragma once

#include <vector>

// A voiced, vowel-like signal in integer arithmetic only, so that it is the
// same on every machine: a pulse train with a slowly changing period and a
// little noise through two resonances.
std::vector<short> VoicedSignal(int samples);

// About seven seconds of espeak-ng speech at 8000 Hz, made once per run.
const std::vector<short> & Speech();

// Segmental SNR in dB of the decoded samples against the reference, over
// 80-sample segments whose RMS reaches 100, each limited to -10 ... 35 dB;
// the decoded samples lag the reference by delay.
double SegmentalSnr(const std::vector<short> & reference, const std::vector<short> & decoded, int delay);

// The reference as the coder's input and output high-pass filters leave
// it: the part of the signal the coder means to keep.
std::vector<short> ThroughCoderHighPass(const std::vector<short> & signal);
