/*
 * Tests CMemoryStream, a growable byte buffer with a position that reads and writes share, and the
 * skin container functions built on it. SkinPackStream and SkinUnpackStream are checked for exact
 * round trips and for refusing a wrong stated size or cut data. The skin kind names and codes are
 * read from the stream.
 */
#include "skin/data/memory_stream.h"
#include "skin/data/skin_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(MemoryStream, GrowsByItsStepAndOverwritesInPlace)
{
  // 10240 is the growth step: the first append sizes the buffer exactly, and later growth adds the
  // step.
  CMemoryStream stream(10240);
  uint8_t bytes[11] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
  EXPECT_EQ(10u, stream.Append(bytes, 10));
  EXPECT_EQ(10u, stream.GetCapacity());
  EXPECT_EQ(1u, stream.Append(bytes + 10, 1));
  // 10 + 10240 = 10250 after the one byte that did not fit.
  EXPECT_EQ(10250u, stream.GetCapacity());
  EXPECT_EQ(11u, stream.GetSize());

  // A write in the middle overwrites and moves like a read.
  stream.Seek(2, CMemoryStream::FromStart);
  uint8_t patch[2] = { 99, 98 };
  stream.Append(patch, 2);
  // 2 + 2 = 4. The size stays 11 because the write stayed inside the data.
  EXPECT_EQ(4u, stream.GetPosition());
  EXPECT_EQ(11u, stream.GetSize());
  stream.Rewind();
  uint8_t back[20] = {};
  // A read returns only the 11 bytes there are, although 20 were asked for.
  EXPECT_EQ(11u, stream.Read(back, sizeof back));
  EXPECT_EQ(99, back[2]);
  EXPECT_EQ(5, back[4]);
  EXPECT_EQ(0u, stream.Read(back, 1));
}

TEST(MemoryStream, SeeksWithinItsSize)
{
  CMemoryStream stream("abcdef", 6);
  // Each seek is clamped to the data: 5 past the end stops at 6, and −3 from the start stops at 0.
  EXPECT_EQ(6u, stream.Seek(5, CMemoryStream::FromEnd));
  EXPECT_EQ(0u, stream.Seek(-3, CMemoryStream::FromStart));
  EXPECT_EQ(2u, stream.Seek(2, CMemoryStream::FromPosition));
  // −3 from the end of 6 bytes is position 3.
  EXPECT_EQ(3u, stream.Seek(-3, CMemoryStream::FromEnd));
  CMemoryStream empty;
  char byte;
  EXPECT_EQ(0u, empty.Read(&byte, 1));
  EXPECT_FALSE(empty.LoadFile("Z:/no/such/file.smf"));
}

std::vector<uint8_t> Packed(const std::vector<uint8_t> & unpacked)
{
  CMemoryStream source(unpacked.data(), uint32_t(unpacked.size()));
  CMemoryStream target;
  EXPECT_TRUE(SkinPackStream(source, target));
  return std::vector<uint8_t>(target.GetData(), target.GetData() + target.GetSize());
}

TEST(SkinContainer, PacksAndUnpacksExactly)
{
  std::vector<uint8_t> data(70000);
  // 100 of every 251 bytes are the same value and the rest vary, so the data has both runs and
  // noise.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t(i % 251 < 100 ? 7 : i * 31);
  std::vector<uint8_t> packed = Packed(data);
  CMemoryStream source(packed.data(), uint32_t(packed.size()));
  CMemoryStream target;
  ASSERT_TRUE(SkinUnpackStream(source, target));
  ASSERT_EQ(data.size(), target.GetSize());
  EXPECT_EQ(0, memcmp(data.data(), target.GetData(), data.size()));

  // An empty skin unpacks to an empty stream.
  std::vector<uint8_t> none = Packed({});
  CMemoryStream emptySource(none.data(), uint32_t(none.size()));
  CMemoryStream emptyTarget;
  EXPECT_TRUE(SkinUnpackStream(emptySource, emptyTarget));
  EXPECT_EQ(0u, emptyTarget.GetSize());
}

TEST(SkinContainer, RefusesAWrongSizeOrDamagedStream)
{
  std::vector<uint8_t> data(5000, 42);
  std::vector<uint8_t> packed = Packed(data);
  struct Case { const char * what; uint32_t statedSize; size_t cut; };
  const Case cases[] = {
    { "stated size too small", 4999, 0 },
    { "stated size too large", 5001, 0 },
    { "stated size absurd", 0xFFFFFFF0u, 0 },
    { "stream cut short", 5000, 3 },
  };
  for (const Case & test : cases) {
    std::vector<uint8_t> bytes = packed;
    // The first 4 bytes of the packed stream hold the stated size, which each case overwrites.
    memcpy(bytes.data(), &test.statedSize, 4);
    bytes.resize(bytes.size() - test.cut);
    CMemoryStream source(bytes.data(), uint32_t(bytes.size()));
    CMemoryStream target;
    EXPECT_FALSE(SkinUnpackStream(source, target)) << test.what;
  }
  // Two bytes are too few to hold a stated size.
  CMemoryStream tiny("ab", 2), target;
  EXPECT_FALSE(SkinUnpackStream(tiny, target));
}

TEST(SkinFormat, KindNamesAndCodes)
{
  EXPECT_STREQ("FrameWnd", SkinKindName(1));
  EXPECT_STREQ("SysColorTable", SkinKindName(44));
  // Names exist for kinds 1 to 44 only.
  EXPECT_EQ(nullptr, SkinKindName(45));
  EXPECT_EQ(nullptr, SkinKindName(100));
  CMemoryStream stream("\x07\0\0\0\x01\0", 6);
  EXPECT_EQ(7u, SkinReadKind(stream));
  // After the 4-byte kind 7, only 2 bytes remain, so a second read yields 0.
  EXPECT_EQ(0u, SkinReadKind(stream));
}

} // namespace
