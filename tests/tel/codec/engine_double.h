// Test double of the codec engine: adapters registered as "DSP_G723.1",
// "DSP_G729A_FP" and "DSP_G726" that record every call with its records,
// fail a chosen operation with a chosen status and produce frames of chosen
// lengths, and a processor-copy selection that counts its calls.
#pragma once

#include "pbase/core/object.h"
#include "tel/codec/CodecEngine.h"

#include <map>
#include <string>
#include <vector>

struct AdapterCall
{
  std::string adapter;
  std::string operation;
  CodecOptions options;
  CodecSpeech speech;          // as the operation was given it
  CodecBitstream bitstream;    // as the operation was given it
  std::vector<BYTE> input;     // the bytes it was given to code
  std::vector<CodecMemoryBank> banks;
};

class EngineDouble
{
  public:
    static EngineDouble & Instance();

    // Binds the double as the codec engine.
    static void Bind();

    // Forgets calls, failures and lengths (not the selection count).
    void Reset();

    std::vector<AdapterCall> CallsOf(const std::string & operation) const;

    std::vector<AdapterCall> calls;
    std::map<std::string, int> failures;   // operation → status it answers
    int bankCount;
    int bankAlignment;
    int encodedBytes;                      // per Encode; -1: the adapter's frame
    int decodedBytes;                      // per Decode; -1: the adapter's frame
    int maxOutputBytes;                    // from GetOutputSize; -1: the frame
    int selectCalls;

  private:
    EngineDouble();
};
