// Test helper: a spoken sentence made by the host's espeak-ng and sox.
#pragma once

#include <vector>

// About seven seconds of speech at 8000 Hz, 16-bit mono; the same samples
// every run (sox dithers with a fixed seed), empty when the host programs
// are missing (a test failure says so).
std::vector<short> SpokenSentence();
