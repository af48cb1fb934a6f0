// Steps the G.729 encoder and decoder share: filters of the subframes, gain
// prediction and decoding, lag decoding, the fixed-codebook pulses, taming
// and comfort noise.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// a[i] * gamma^i, i = 0..order (powers by repeated multiplication).
void G729WeightLpc(const float * a, float gamma, float * out, int32_t order);
// res[n] = sum a[k] x[n - k], k = 0..10, n = 0..39; x holds 10 samples of
// history before it.
void G729Residual(const float * a, const float * x, float * res);
// The predicted code gain of a code vector and the past quantised energies.
float G729PredictCodeGain(const float * code, const float * pastEnergies);
// The past energies move by one and take 20 log10(gamma).
void G729UpdatePastEnergies(float * pastEnergies, float gamma);
// Rate indices: frame type - 2.
enum
{
  G729RateLow = 0,      // 6.4 kbit/s
  G729RateSpeech = 1,   // 8 kbit/s
  G729RateHigh = 2      // 11.8 kbit/s
};

// Gains of a subframe's index, 7 bits (8 and 11.8 kbit/s) or 6 bits (6.4
// kbit/s, whose code part counts as at least 0.2 in the energy update); the
// past energies are updated.
void G729DecodeGains(int32_t index, const float * code, float * gp, float * gc, int32_t rate, float * pastEnergies);
// Lag and fraction of a subframe's index at a rate; the result becomes the
// stored lag and fraction. bad takes the stored lag: at 11.8 kbit/s with
// the stored fraction, else with fraction 0, the stored lag then growing by
// one up to 143. The second subframe's index is relative to the first's
// lag (4 bits at 6.4 kbit/s, 5 bits else).
void G729DecodePitchLag(int32_t index, int32_t * storedLag, int32_t * lag, int32_t * fraction,
                        int32_t * storedFraction, int32_t subframe, int32_t bad, int32_t rate);
// The four signed pulses of a 13-bit positions word and a 4-bit sign word.
void G729CodeVector(int32_t positions, int32_t signs, float * code);
// The code vector's pulses filtered: the sum of h shifted to each non-zero
// position of code, times the code value there.
void G729FilteredCodevector(int32_t positions, const float * code, const float * h, float * z);
// The taming test of a lag and fraction, and the error update.
int32_t G729TamingTest(const float * errors, int32_t lag, int32_t fraction);
void G729TamingUpdate(float * errors, float gp, int32_t lag);
// 16-bit generator step seed = seed * 31821 + 13849.
int16_t G729Random(int16_t * seed);
// One Gaussian-like sample.
float G729GaussianNoise(int16_t * seed);
// The SID energy index of an energy, and its decoded value in dB.
int32_t G729QuantizeSidGain(float energy, float * db);
int32_t G729ComputeSidGain(const float * energies, int32_t count, float * db, int32_t * index);
// Two subframes of comfort-noise excitation of gain g; the adaptive part
// reads the history before excitation. With taming errors non-null the
// errors are updated (encoder); with a phase-dispersion record non-null
// (decoder) it records each subframe's adaptive gain and pulse gain
// (G729PhaseDispersionUpdate).
void G729CngExcitation(float g, float * excitation, int16_t * seed, float * tamingErrors, void * dispersion);

// Lag tracking of the full decoder kinds: with d = lag - previous lag, a
// lag within 4 of the previous one (or of its double or half) is kept and
// saved, the count rising to at most 7; a lag near neither resets the count
// and is saved; otherwise, while the count is above 0, the saved lag and
// fraction replace the current ones and the count drops by 1. The lag then
// becomes the previous lag.
void G729TrackPitch(int32_t * lag, int32_t * fraction, int32_t * previousLag, int32_t * stability,
                    int32_t * savedLag, int32_t * savedFraction);

#ifdef __cplusplus
}
#endif
