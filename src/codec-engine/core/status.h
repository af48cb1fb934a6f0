// Status of the codec engine's operations.
#pragma once

#include <stdint.h>

// Every engine operation returns a signed 32-bit status: 0 for success,
// negative for a refused call, positive for a warning. Primitives test their
// pointers before their lengths and their lengths before anything else, and
// write nothing unless the status is EngineOk.
enum EngineStatus
{
  EngineOk = 0,
  EngineBadLength = -6,         // a length below 1, or one too large
  EngineBadCode = -7,           // a method, code or mode outside its values
  EngineNullPointer = -8,
  EngineOutOfMemory = -9,
  EngineDivisionByZero = -10,
  EngineBadPitchLag = -11,      // a pitch lag or fraction outside its range
  EngineBadScale = -13,         // a scale or shift out of range
  EngineBadOrder = -15,         // a transform order out of range
  EngineBadScalingFlag = -16,
  EngineBadTag = -17,           // a record whose tag does not match the operation
  EngineBadFilterOrder = -25,   // an IIR order below 1
  EngineBadPhase = -30,         // a sampling phase outside [0, factor)
  EngineBadFactor = -31,        // a sampling factor below 1
  EngineNegativeShift = -32,

  EngineNegativeInput = 3,      // some square-root input was below zero; all were done

  EngineUnstableFilter = 12,    // an unstable LPC filter or a saturated synthesis output

  // Processor queries.
  EngineNotGenuineIntel = 20,   // no CPUID, or another vendor than "GenuineIntel"
  EngineUnknownCpuCode = 21,
  EngineNoCpuId = 36
};
