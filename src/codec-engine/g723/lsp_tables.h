// Constant tables of the G.723.1 LSPs: the quantiser's, shared by its search
// and LSP decoding, and those of the conversions between LPCs and LSPs.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  G723LspOrder = 10,
  G723LspBandCount = 3,
  G723LspCodebookEntries = 256,
  // Each band's entries follow one another; band b starts at 256 times its
  // first element and its entry i at that start plus i times its count.
  G723LspCodebookValues = G723LspCodebookEntries * G723LspOrder,
  G723CosineTableSize = 512
};

// Long-term mean LSP vector; also the previous LSPs a coder starts from.
extern const int16_t G723LspMeanVector[G723LspOrder];

// Per band: first LSP element, element count.
extern const int16_t G723LspBands[G723LspBandCount][2];

// Prediction residuals of the three split-vector codebooks.
extern const int16_t G723LspCodebooks[G723LspCodebookValues];

// Bandwidth expansion of the LPC-to-LSP conversion: round(32768 * 0.994^(k+1)).
extern const int16_t G723LspBandwidthTable[G723LspOrder];

// One period of the cosine in Q14: round(16384 * cos(2 pi j / 512)).
extern const int16_t G723CosineTable[G723CosineTableSize];

#ifdef __cplusplus
}
#endif
