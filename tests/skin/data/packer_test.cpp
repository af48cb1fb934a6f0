// The skin packer makes skins from sources; the engine loads every kind of
// object from them and saves them back byte for byte; the packer turns what
// the engine saved back into the same sources.
#include "skin/support/skin_test_support.h"

#include "common/test_paths.h"
#include "skin/data/area_data.h"
#include "skin/data/control_data.h"
#include "skin/data/memory_stream.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The every-kind source with its images made here (no binaries are kept
// with the sources).
std::string EveryKindSource()
{
  // Each call makes its own work folder, and the fixture text and two generated images go into it.
  std::string folder = MakeWorkFolder("every_kind");
  // Copies the every-kind fixture, then generates a 32x16 BMP3 gradient and a 16x8 true-colour TGA
  // beside it; the test later reads back the widths 32 and 16.
  EXPECT_EQ(0, RunOnHost("cp " + Quoted(std::string(SKIN_FIXTURES) + "/every_kind/skin.txt") + " " +
                         Quoted(folder) + " && cd " + Quoted(folder) + " && " + ImageConvert +
                         " -size 32x16 gradient:red-blue BMP3:main.bmp && " + ImageConvert +
                         " -size 16x8 gradient:green-yellow -type truecolor controls.tga"));
  return folder;
}

// Builds a shell command for the packer; the path is quoted so that paths with spaces survive the
// shell.
std::string Packer(const std::string & arguments)
{
  return Quoted(SKIN_PACKER) + " " + arguments;
}

// Packs the fixture, checks the loaded skin, then requires two round trips to reproduce the packed
// bytes: the engine's own save, and the packer's unpack followed by a new pack.
TEST(SkinPacker, PackedSkinLoadsEveryKindAndSavesBackExactly)
{
  std::string source = EveryKindSource();
  std::string packed = source + "/skin.smf";
  std::string output;
  ASSERT_EQ(0, RunOnHost(Packer("pack " + Quoted(source) + " " + Quoted(packed)), &output)) << output;

  CSkinDataMan skin;
  ASSERT_TRUE(skin.LoadFromFile(WindowsPath(packed).c_str())) << skin.GetError();
  // Kind codes that must each occur at least once among the top-level objects; any object of the
  // kind satisfies the check, and more than one is allowed.
  const uint32_t topKinds[] = { 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 23, 24, 25, 26, 27, 28, 29,
                                30, 31, 33, 35, 36, 37, 38, 39, 40, 42, 44, 45 };
  for (uint32_t kind : topKinds) {
    bool found = false;
    for (const auto & object : skin.GetObjects())
      found = found || object.second->GetKind() == kind;
    EXPECT_TRUE(found) << "kind " << kind;
  }
  // The picture width expected here is 32, the width given to main.bmp.
  auto * shape = dynamic_cast<CShapeWndSkinData *>(skin.FindObject("MainShapeWindow"));
  ASSERT_NE(nullptr, shape);
  EXPECT_EQ(32, shape->picture.source.right);
  auto * speaker = skin.FindObject("SpeakerObject");
  ASSERT_NE(nullptr, speaker);
  SkinImagePart part;
  uint32_t length = sizeof part;
  // GetProperty answers the byte length of the value it copied, 72 for an image part, and fills
  // the part whose name is checked next; the lookup name is given in lower case.
  EXPECT_EQ(72u, speaker->GetProperty("background", SkinPropertyValue::ImagePart, &part, &length));
  EXPECT_STREQ("main.bmp", part.name);
  auto * close = dynamic_cast<CCaptionButtonSkinData *>(skin.FindObject("DialogClose"));
  ASSERT_NE(nullptr, close);
  EXPECT_EQ(1028u, close->areaId);
  auto * frame = dynamic_cast<CFrameWndSkinData *>(skin.FindObject("Dialog"));
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(0x112233u, frame->menuBar.hotFill);
  ASSERT_NE(nullptr, skin.GetImage("controls.tga"));
  EXPECT_EQ(16u, skin.GetImage("controls.tga")->GetWidth());
  // Sounds are found through FindObject like any other object.
  EXPECT_EQ(uint32_t(SkinKindVoice), skin.FindObject("click")->GetKind());
  ASSERT_NE(nullptr, skin.GetSysColorTable());

  // Saved back byte for byte.
  CMemoryStream original;
  // The packed file is read raw, without loading, so the comparison is against exactly what the
  // packer wrote.
  ASSERT_TRUE(original.LoadFile(WindowsPath(packed).c_str()));
  CMemoryStream saved;
  ASSERT_TRUE(skin.SaveToStream(saved));
  // Sizes are compared first so that memcmp never reads past the shorter buffer.
  ASSERT_EQ(original.GetSize(), saved.GetSize());
  EXPECT_EQ(0, memcmp(original.GetData(), saved.GetData(), saved.GetSize()));

  // And the packer's dump of the engine's skin packs to the same bytes.
  std::string resaved = source + "/resaved.smf";
  ASSERT_TRUE(skin.SaveToFile(WindowsPath(resaved).c_str()));
  // One shell line unpacks the engine's file into dump, packs dump again and runs cmp on the
  // result and the first pack; a failure at any step makes the exit status nonzero.
  ASSERT_EQ(0, RunOnHost(Packer("unpack " + Quoted(resaved) + " " + Quoted(source + "/dump")) + " && " +
                         Packer("pack " + Quoted(source + "/dump") + " " + Quoted(source + "/again.smf")) +
                         " && cmp " + Quoted(packed) + " " + Quoted(source + "/again.smf"), &output)) << output;
}

// Each source breaks one rule: an unknown field, an object without end, a caption button at the
// top level, a non-numeric control id, and an image whose file the folder does not hold. Each must
// fail with exit status 1 and name skin.txt in its message.
TEST(SkinPacker, ReportsBadSources)
{
  std::string folder = MakeWorkFolder("bad_source");
  const char * sources[] = {
    "object Button \"B\"\n  nosuchfield 1\nend\n",
    "object Button \"B\"\n",
    "object CaptionButton \"B\"\nend\n",
    "object Button \"B\"\n  controlId many\nend\n",
    "image \"x.bmp\"\n  file 1 missing.bmp\nend\n",
  };
  for (const char * text : sources) {
    ASSERT_TRUE(WriteHostFile(folder + "/skin.txt", text, strlen(text)));
    std::string output;
    EXPECT_EQ(1, RunOnHost(Packer("pack " + Quoted(folder) + " " + Quoted(folder + "/out.smf")), &output)) << text;
    EXPECT_NE(std::string::npos, output.find("skin.txt")) << output;
  }
  std::string output;
  // Unpacking something that is not a packed skin, here the text source, fails with its own
  // message.
  EXPECT_EQ(1, RunOnHost(Packer("unpack " + Quoted(folder + "/skin.txt") + " " + Quoted(folder + "/d")), &output));
  EXPECT_NE(std::string::npos, output.find("does not unpack")) << output;
}

} // namespace
