// Small uncompressed AVI clips for the animation tests: 24-bit frames, frame
// n one flat colour. Plain C++ without the system's headers, so that the
// build machine's own tool can write the clip the test program links as a
// resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace avi_clip {

struct Rgb
{
  uint8_t red, green, blue;
};

// The colour of frame n: far from each other and from the test skin's.
inline Rgb FrameColor(int n)
{
  return Rgb{ uint8_t(40 + 23 * n), uint8_t(220 - 17 * n), uint8_t(90 + 37 * (n % 4)) };
}

class Writer
{
  public:
    void Tag(const char * tag) { bytes.insert(bytes.end(), tag, tag + 4); }
    void Word32(uint32_t value)
    {
      for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
    }
    void Word16(uint16_t value)
    {
      bytes.push_back(uint8_t(value));
      bytes.push_back(uint8_t(value >> 8));
    }
    // Starts a chunk (or list) whose size is filled in by End.
    size_t Begin(const char * tag)
    {
      Tag(tag);
      Word32(0);
      return bytes.size();
    }
    void End(size_t start)
    {
      uint32_t size = uint32_t(bytes.size() - start);
      for (int i = 0; i < 4; ++i)
        bytes[start - 4 + i] = uint8_t(size >> (8 * i));
      if (size & 1)
        bytes.push_back(0);
    }

    std::vector<uint8_t> bytes;
};

// A clip of the given size, frame count and frames per second.
inline std::vector<uint8_t> Make(int width, int height, int frames, int fps)
{
  uint32_t rowSize = uint32_t((width * 3 + 3) & ~3), frameSize = rowSize * uint32_t(height);
  Writer out;
  size_t riff = out.Begin("RIFF");
  out.Tag("AVI ");
  size_t headers = out.Begin("LIST");
  out.Tag("hdrl");
  size_t main = out.Begin("avih");
  uint32_t mainHeader[14] = { uint32_t(1000000 / fps), frameSize * uint32_t(fps), 0, 0x10, uint32_t(frames), 0, 1,
                              frameSize, uint32_t(width), uint32_t(height), 0, 0, 0, 0 };
  for (uint32_t value : mainHeader)
    out.Word32(value);
  out.End(main);
  size_t streamList = out.Begin("LIST");
  out.Tag("strl");
  size_t streamHeader = out.Begin("strh");
  out.Tag("vids");
  out.Tag("DIB ");
  uint32_t header[8] = { 0, 0, 0, 1, uint32_t(fps), 0, uint32_t(frames), frameSize };
  for (uint32_t value : header)
    out.Word32(value);
  out.Word32(0xFFFFFFFF);  // quality
  out.Word32(0);           // sample size
  out.Word16(0);
  out.Word16(0);
  out.Word16(uint16_t(width));
  out.Word16(uint16_t(height));
  out.End(streamHeader);
  size_t format = out.Begin("strf");
  uint32_t info[10] = { 40, uint32_t(width), uint32_t(height), 0, 0, frameSize, 0, 0, 0, 0 };
  info[3] = 1 | (24u << 16);  // planes, bits per pixel
  for (uint32_t value : info)
    out.Word32(value);
  out.End(format);
  out.End(streamList);
  out.End(headers);
  size_t movie = out.Begin("LIST");
  size_t movieTag = out.bytes.size();
  out.Tag("movi");
  std::vector<uint32_t> offsets;
  for (int n = 0; n < frames; ++n) {
    offsets.push_back(uint32_t(out.bytes.size() - movieTag));
    size_t chunk = out.Begin("00db");
    Rgb color = FrameColor(n);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        out.bytes.push_back(color.blue);
        out.bytes.push_back(color.green);
        out.bytes.push_back(color.red);
      }
      for (uint32_t pad = uint32_t(width * 3); pad < rowSize; ++pad)
        out.bytes.push_back(0);
    }
    out.End(chunk);
  }
  out.End(movie);
  size_t index = out.Begin("idx1");
  for (uint32_t offset : offsets) {
    out.Tag("00db");
    out.Word32(0x10);  // key frame
    out.Word32(offset);
    out.Word32(frameSize);
  }
  out.End(index);
  out.End(riff);
  return out.bytes;
}

} // namespace avi_clip
