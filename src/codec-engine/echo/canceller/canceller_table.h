// The echo canceller "RAV_UZ_OR" behind its table of operations, as the
// echo-canceller front end reaches it: the table checks configurations,
// builds a handle in the caller's four banks with the routine set of the
// chosen mode, turns the settings into control codes and converts frames
// between 16-bit samples and floats around the mode's frame routine.
#pragma once

#include "pbase/audio/aecengine.h"

#include <stdint.h>

// The table of operations, and each operation by name: the information
// record's size (80) and contents, the bank count (4) and sizes, building a
// handle in the banks, re-applying or changing settings (a settings record
// in the layout of the configuration's fields from adaptMode on), and one
// 80-sample frame.
const EcFunctionTable * EcCancellerTable();
int32_t EcGetInfoSize(int32_t * size);
int32_t EcGetInfo(EcHandle handle, EcInfo * info);
int32_t EcGetBankCount(const EcConfig * config, int32_t * count);
int32_t EcGetBankSizes(const EcConfig * config, EcMemoryBank * banks);
int32_t EcInit(const EcConfig * config, EcMemoryBank * banks, EcHandle * out);
int32_t EcReinit(const EcConfig * settingsRecord, EcHandle handle);
int32_t EcControl(const EcConfig * settingsRecord, EcHandle handle);
int32_t EcProcessFrame(EcHandle handle, const int16_t * near, const int16_t * far, int16_t * out);

// The binding the program hands to PAecBindEngine at start-up: the table,
// the engine's processor-copy selection and its 32-byte aligned allocator.
const PAecEngine * EcEngineBinding();

// The routine set a mode installs into the handle.
struct EcModeRoutines
{
  int32_t (*getFrameLength)(int32_t rate, int32_t ignored, int32_t * out);
  int32_t (*getSize)(int32_t rate, int32_t tailMs, int32_t * stateBytes, int32_t * sharedBytes,
                     int32_t * scratchBytes, int32_t extraBlocks);
  int32_t (*init)(void * state, void * bank1, int32_t rate, int32_t tailMs, int32_t extraBlocks);
  int32_t (*control)(void * state, int32_t code);
  int32_t (*getStatus)(void * state, int32_t * residual, int32_t * tone, int32_t * adapt,
                       int32_t * adaptMark, int32_t * subMode);
  int32_t (*getDelay)(int32_t * out);
  int32_t (*processFrame)(void * state, const float * far, const float * near, float * out);
  int32_t (*setResidualEnable)(void * state, int32_t value);
  int32_t (*setComfortNoise)(void * state, int32_t value);
  int32_t (*selectPreset)(void * state, int32_t preset, int32_t kind);
};

// The handle at the start of bank 0 (128 bytes with 32-bit pointers); the
// mode state follows it.
struct EcHandleRecord
{
  void * coreState;   // bank 3
  int32_t mode;
  int32_t sampleRate;
  int32_t bitsPerSample;
  int32_t channels;
  int32_t tailMs;
  int32_t adaptMode;
  int32_t resetFilters;
  int32_t comfortNoise;
  int32_t extraBlocks;
  int32_t residualEnable;
  int32_t preset;
  int32_t toneCheck;
  int32_t subMode;
  int32_t frameLength;
  int32_t presetKind;
  int32_t reserved;
  float reservedFloat;
  int32_t coreRate;
  EcModeRoutines routines;
  uint8_t reservedTail[12];
};

enum
{
  EcHandleBytes = 128
};

constexpr int32_t EcHandleSize()
{
  return sizeof(EcHandleRecord) <= size_t(EcHandleBytes)
           ? int32_t(EcHandleBytes)
           : int32_t((sizeof(EcHandleRecord) + 31) / 32 * 32);
}

// The mode state behind a handle.
inline void * EcModeState(EcHandleRecord * handle)
{
  return reinterpret_cast<uint8_t *>(handle) + EcHandleSize();
}
