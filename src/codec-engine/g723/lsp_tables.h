// Constant tables of the G.723.1 LSP quantiser, shared by its search and
// LSP decoding.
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
  G723LspCodebookValues = G723LspCodebookEntries * G723LspOrder
};

// Long-term mean LSP vector; also the previous LSPs a coder starts from.
extern const int16_t G723LspMeanVector[G723LspOrder];

// Per band: first LSP element, element count.
extern const int16_t G723LspBands[G723LspBandCount][2];

// Prediction residuals of the three split-vector codebooks.
extern const int16_t G723LspCodebooks[G723LspCodebookValues];

#ifdef __cplusplus
}
#endif
