// Codes of the G.723.1 speech primitives beyond the engine's common ones.
#pragma once

enum G723SpeechCode
{
  G723LspUnstable = 13,      // LSPs still closer than the minimum distance
  G723NegativeEnergy = -5,   // a negative input energy
  G723BadPulseCount = -5,    // a multipulse count other than 5 or 6
  // Rate codes of the adaptive codebook and the pitch post-filter.
  G723RateCode53 = 2,
  G723RateCode63 = 4
};
