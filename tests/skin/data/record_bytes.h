// Builds skin records byte by byte, as files of older formats hold them.
#pragma once

#include "skin/data/memory_stream.h"
#include "skin/data/skin_format.h"

#include <cstring>
#include <string>
#include <vector>

class RecordBytes
{
  public:
    RecordBytes & U32(uint32_t value) { return Raw(&value, 4); }
    RecordBytes & Text(const std::string & text, size_t size = SkinTextSize)
    {
      std::vector<uint8_t> field(size, 0);
      memcpy(field.data(), text.data(), text.size() < size ? text.size() : size);
      return Raw(field.data(), size);
    }
    RecordBytes & Zeros(size_t count)
    {
      bytes.insert(bytes.end(), count, 0);
      return *this;
    }
    RecordBytes & Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
      return U32(uint32_t(left)).U32(uint32_t(top)).U32(uint32_t(right)).U32(uint32_t(bottom));
    }
    RecordBytes & Raw(const void * data, size_t size)
    {
      bytes.insert(bytes.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
      return *this;
    }
    // The common record of a format: name, colours, text, value, and from
    // 1.8 on a rectangle and placement flag; no children.
    RecordBytes & Common(const std::string & name, int minor, uint32_t color1 = 1, uint32_t color2 = 2)
    {
      Text(name).U32(color1).U32(color2).U32(3).Text("").U32(0);
      if (minor >= 8)
        Rect(5, 6, 7, 8).U32(1);
      return U32(0);
    }

    size_t Size() const { return bytes.size(); }
    const std::vector<uint8_t> & Data() const { return bytes; }

  private:
    std::vector<uint8_t> bytes;
};

// Sets the engine's format version for one test.
class FormatVersion
{
  public:
    explicit FormatVersion(int minor) { SkinSetFormatVersion(1, uint8_t(minor)); }
    ~FormatVersion() { SkinSetFormatVersion(SkinCurrentMajor, SkinCurrentMinor); }
};
