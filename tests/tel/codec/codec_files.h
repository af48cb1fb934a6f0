// Test helpers of the codec suite: the corpus and the native reference that
// the suite's fixture writes (native/native.sh), payload frames, and files.
#pragma once

#include "common/test_paths.h"
#include "tel/rtp/RTP_DataFrame.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The signals every codec is compared on.
const char * const CorpusNames[] = { "speech", "sweep", "dtmf", "square", "pink", "silence" };

// A file of the reference directory, as the host names it and as Wine does
// (its drive Z: is the host's root).
inline std::string ReferenceHostPath(const std::string & name)
{
  return std::string(TEL_CODEC_REFERENCE) + "/" + name;
}

inline std::string ReferencePath(const std::string & name)
{
  return "Z:" + ReferenceHostPath(name);
}

// The file's contents as values of the type; empty when it cannot be read.
template <typename T>
std::vector<T> ReadValues(const std::string & path)
{
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<T> values(bytes.size() / sizeof(T));
  if (!values.empty())
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  return values;
}

inline std::vector<short> CorpusSamples(const std::string & name)
{
  return ReadValues<short>(ReferencePath("corpus-" + name + ".raw"));
}

inline RTP_DataFrame PayloadFrame(const BYTE * bytes, size_t size, int payloadType)
{
  RTP_DataFrame frame(static_cast<PINDEX>(size));
  frame.SetPayloadType(payloadType);
  if (size > 0)
    std::memcpy(frame.GetPayloadPtr(), bytes, size);
  return frame;
}

inline RTP_DataFrame PayloadFrame(const std::vector<BYTE> & payload, int payloadType)
{
  return PayloadFrame(payload.data(), payload.size(), payloadType);
}

inline std::vector<BYTE> Payload(const RTP_DataFrame & frame)
{
  const BYTE * bytes = frame.GetPayloadPtr();
  return std::vector<BYTE>(bytes, bytes + frame.GetPayloadSize());
}
