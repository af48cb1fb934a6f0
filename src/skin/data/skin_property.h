// Named values carried by custom skin objects and read by the application.
#pragma once

#include <cstdint>
#include <vector>

// What a property lookup answers: the type and the bytes.
struct SkinPropertyValue
{
  enum Type : uint32_t { Text = 1, ImagePart = 3, Default = 100 };

  uint32_t type = Default;
  std::vector<uint8_t> data;

  uint32_t GetLength() const { return uint32_t(data.size()); }
};

struct SkinProperty : SkinPropertyValue
{
  // The text block as stored (its last byte is zero); empty without text.
  std::vector<char> text;
  char name[31] = {};
  char comment[51] = {};
};
