// Linear prediction of the iLBC coder: analysis, line spectral frequencies
// (LSF, radians) and their split vector quantisation, and the per-subframe
// filters interpolated from the LSF sets of a frame.
#pragma once

namespace ilbc {

// LPC polynomial (11 coefficients, bandwidth-expanded for synthesis) of 240
// samples seen through the window.
void AnalyseWindow(const float * samples, const float * window, float * a);

// Levinson-Durbin recursion: autocorrelation r[0..10] to a[0..10].
void LevinsonDurbin(const float * r, float * a);

// LPC polynomial to its 10 LSFs (ascending) and back.
void LpcToLsf(const float * a, float * lsf);
void LsfToLpc(const float * lsf, float * a);

// Orders the LSFs with a minimum distance and keeps them inside the band,
// so that the filter they describe is stable.
void StabilizeLsf(float * lsf);

// One LSF set to the nearest vector of each split (three indices) and the
// stabilised quantised set; and the dequantisation of the indices.
void QuantizeLsf(const float * lsf, int * indices, float * quantized);
void DequantizeLsf(const int * indices, float * lsf);

// The filter of every subframe of a frame, interpolated between the
// previous frame's last LSF set and this frame's sets (one set for 20 ms
// frames, two for 30 ms), bandwidth-expanded by the chirp (1: as the LSFs
// give it): subframes x 11 coefficients.
void SubframeFilters(const float * previousLsf, const float * lsfSets, int subframes,
                     int setCount, float * filters, float chirp = 1.0f);

} // namespace ilbc
