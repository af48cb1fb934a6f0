/*
 * Tests the skin manager's whole-file load and save. A small skin is built in memory and saved,
 * then loaded, searched, saved again and compared. Its unpacked form is also edited by hand and
 * repacked, to test how loading treats duplicate names, bad headers, cuts and random damage.
 * SmallSkin, Unpacked and Packed convert between the saved form and the unpacked form whose header
 * and object table the tests edit. LoadError loads a buffer and checks the rules every load keeps,
 * success or not.
 */
#include "skin/data/bar_data.h"
#include "skin/data/control_data.h"
#include "skin/data/memory_stream.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Makes a default object of type Data with its name set; strcpy means the name must fit the
// object's name field.
template <typename Data>
std::unique_ptr<Data> Named(const char * name)
{
  auto data = std::make_unique<Data>();
  strcpy(data->name, name);
  return data;
}

// Copies the whole stream contents, whatever the stream's current position.
std::vector<uint8_t> Bytes(CMemoryStream & stream)
{
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A small skin: an application, a shaped window with a button child, a
// tool bar, a colour table, an image and a sound.
std::vector<uint8_t> SmallSkin()
{
  // The Static named X holds Button as its own child, so Button sits two levels under the shaped
  // window. The image is also named X, so FindObject must choose between them.
  CSkinDataMan skin;
  skin.AddObject(Named<CApplicationSkinData>("Application"));
  auto shape = Named<CShapeWndSkinData>("MainShapeWindow");
  auto deep = Named<CButtonSkinData>("Button");
  auto child = Named<CStaticSkinData>("X");
  child->AddChild(std::move(deep));
  shape->AddChild(std::move(child));
  skin.AddObject(std::move(shape));
  skin.AddObject(Named<CToolBarSkinData>("Bars"));
  auto table = Named<CSkinSysColorTable>("Colours");
  table->colors[5] = 0x123456;
  skin.AddObject(std::move(table));
  auto image = Named<CImageSkinData>("X");
  // A 4x3, 24-bit image whose pixel bytes are all 0x40, so the saved bytes are the same on every
  // run.
  image->image.Create(4, 3, 24, CDibImage::TypeBMP);
  memset(image->image.GetBits(), 0x40, image->image.GetHeader().biSizeImage);
  skin.AddImage(std::move(image));
  skin.AddSound(Named<CVoiceSkinData>("click"));
  CMemoryStream packed;
  EXPECT_TRUE(skin.SaveToStream(packed));
  return Bytes(packed);
}

// The unpacked bytes of a skin, and a skin packed from unpacked bytes.
std::vector<uint8_t> Unpacked(const std::vector<uint8_t> & packed)
{
  // Both helpers work through in-memory streams, report a failed conversion through EXPECT and
  // return whatever the target stream holds.
  CMemoryStream source(packed.data(), uint32_t(packed.size())), target;
  EXPECT_TRUE(SkinUnpackStream(source, target));
  return Bytes(target);
}

std::vector<uint8_t> Packed(const std::vector<uint8_t> & unpacked)
{
  CMemoryStream source(unpacked.data(), uint32_t(unpacked.size())), target;
  EXPECT_TRUE(SkinPackStream(source, target));
  return Bytes(target);
}

// Loads a buffer and checks rules that hold whether or not it succeeds: success exactly when the
// error is 0, the engine's global format version left at 18 whatever the file's version, and no
// objects kept after a failure.
int LoadError(const std::vector<uint8_t> & packed)
{
  CSkinDataMan skin;
  CMemoryStream stream(packed.data(), uint32_t(packed.size()));
  bool loaded = skin.LoadFromStream(stream);
  EXPECT_EQ(loaded, skin.GetError() == 0);
  EXPECT_EQ(18, SkinGetFormatVersion().minor);
  if (!loaded) {
    EXPECT_EQ(nullptr, skin.FindObject("Application"));
  }
  return skin.GetError();
}

TEST(SkinDataMan, LoadsAndFindsObjects)
{
  std::vector<uint8_t> packed = SmallSkin();
  CSkinDataMan skin;
  CMemoryStream stream(packed.data(), uint32_t(packed.size()));
  ASSERT_TRUE(skin.LoadFromStream(stream));
  EXPECT_EQ(18, skin.GetVersion().minor);
  EXPECT_EQ(18, SkinGetFormatVersion().minor);
  ASSERT_NE(nullptr, skin.FindObject("MainShapeWindow"));
  // A child is found before an image of the same name.
  ASSERT_NE(nullptr, skin.FindObject("X"));
  EXPECT_EQ(uint32_t(SkinKindStatic), skin.FindObject("X")->GetKind());
  EXPECT_EQ(uint32_t(SkinKindVoice), skin.FindObject("click")->GetKind());
  EXPECT_EQ(nullptr, skin.FindObject("nothing"));
  EXPECT_EQ(nullptr, skin.FindObject(nullptr));
  // "Button" by kind, deep in another object's children.
  CSkinData * button = skin.FindObjectByKind(SkinKindButton);
  ASSERT_NE(nullptr, button);
  EXPECT_STREQ("Button", button->GetName());
  // A control bar is looked up as a tool bar.
  ASSERT_NE(nullptr, skin.FindObjectByKind(SkinKindControlBar));
  EXPECT_STREQ("Bars", skin.FindObjectByKind(SkinKindControlBar)->GetName());
  EXPECT_EQ(nullptr, skin.FindObjectByKind(SkinKindTab));
  CDibImage * image = skin.GetImage("X");
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(4u, image->GetWidth());
  ASSERT_NE(nullptr, skin.GetSysColorTable());
  EXPECT_EQ(0x123456u, skin.GetSysColorTable()->GetColor(5));
  EXPECT_EQ(skin.GetSysColorTable()->GetColor(0), skin.GetSysColorTable()->GetColor(35));
}

// The bytes held in busy blocks of every heap of the process.
int64_t HeapBytesInUse()
{
  // Up to 64 heaps are walked; the loop's own bound of 64 also stops it should GetProcessHeaps
  // report more.
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  EXPECT_GE(64u, count);
  int64_t total = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    // Locking keeps other threads from changing the heap during the walk; a zeroed entry starts
    // HeapWalk at the first block.
    HeapLock(heaps[i]);
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
        total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

// Loads and frees 1000 skins and allows under 4096 bytes of net heap growth, so keeping 5 bytes or
// more per load (5000 in all) fails.
TEST(SkinDataMan, LoadingAndDroppingSkinsKeepsNoMemory)
{
  std::vector<uint8_t> packed = SmallSkin();
  // The manager lives in a unique_ptr so it is destroyed inside each call, before the next
  // measurement.
  auto loadAndDrop = [&packed]() {
    auto skin = std::make_unique<CSkinDataMan>();
    CMemoryStream stream(packed.data(), uint32_t(packed.size()));
    return skin->LoadFromStream(stream);
  };
  // The first load meets the runtime's and the system's one-time costs.
  ASSERT_TRUE(loadAndDrop());
  const int64_t before = HeapBytesInUse();
  int loaded = 0;
  for (int i = 0; i < 1000; ++i)
    loaded += loadAndDrop() ? 1 : 0;
  const int64_t kept = HeapBytesInUse() - before;
  EXPECT_EQ(1000, loaded);
  EXPECT_LT(kept, 4096) << "bytes kept by 1000 loads";
}

// Loading then saving must give back the exact bytes SmallSkin produced, packing included.
TEST(SkinDataMan, SavesWhatItLoadedByteForByte)
{
  std::vector<uint8_t> packed = SmallSkin();
  CSkinDataMan skin;
  CMemoryStream stream(packed.data(), uint32_t(packed.size()));
  ASSERT_TRUE(skin.LoadFromStream(stream));
  CMemoryStream saved;
  ASSERT_TRUE(skin.SaveToStream(saved));
  EXPECT_EQ(packed, Bytes(saved));
}

// Adds a Static named Bars after the tool bar of the same name and expects the later one to be the
// one found.
TEST(SkinDataMan, LaterObjectOfTheSameNameWins)
{
  std::vector<uint8_t> unpacked = Unpacked(SmallSkin());
  SkinFileHeader header;
  memcpy(&header, unpacked.data(), sizeof header);
  // Append a second, later "Bars" object (a static) to the object table.
  CStaticSkinData later;
  strcpy(later.name, "Bars");
  CMemoryStream record;
  later.Save(record);
  std::vector<uint8_t> bytes(unpacked.begin(), unpacked.begin() + sizeof header);
  // The image table starts right after the last object record, so its offset is found by loading
  // each object in turn.
  size_t tables = sizeof header;
  {
    // Walk the existing objects to find where the image table begins.
    CSkinDataMan probe;
    CMemoryStream walk(unpacked.data(), uint32_t(unpacked.size()));
    walk.Seek(sizeof header, CMemoryStream::FromStart);
    for (uint32_t i = 0; i < header.objectCount; ++i) {
      // Each record starts with its kind code; loading it advances the stream past exactly that
      // record.
      std::unique_ptr<CSkinData> object = SkinCreateData(SkinReadKind(walk), SkinPlace::TopLevel);
      ASSERT_TRUE(object->Load(walk));
    }
    tables = walk.GetPosition();
  }
  // The new record goes between the last object and the image table, and objectCount is raised by
  // one so the loader reads it.
  bytes.insert(bytes.end(), unpacked.begin() + sizeof header, unpacked.begin() + long(tables));
  bytes.insert(bytes.end(), record.GetData(), record.GetData() + record.GetSize());
  bytes.insert(bytes.end(), unpacked.begin() + long(tables), unpacked.end());
  uint32_t count = header.objectCount + 1;
  memcpy(bytes.data() + offsetof(SkinFileHeader, objectCount), &count, 4);

  std::vector<uint8_t> packed = Packed(bytes);
  CSkinDataMan skin;
  CMemoryStream stream(packed.data(), uint32_t(packed.size()));
  ASSERT_TRUE(skin.LoadFromStream(stream));
  EXPECT_EQ(uint32_t(SkinKindStatic), skin.FindObject("Bars")->GetKind());
}

// Error 7 comes from header changes: minor version 19 (above the current 18), a byte at offset 20
// of 0 or 2, or a changed signature byte. Error 6 comes from a cut inside the header or an empty
// buffer, 5 from a flipped first byte of the packed form, and 4 from a file that cannot be opened.
TEST(SkinDataMan, RefusesWhatIsNotASkin)
{
  std::vector<uint8_t> unpacked = Unpacked(SmallSkin());
  // Changes one header byte of the unpacked form and repacks it, so the damage reaches the header
  // checks rather than the unpacking.
  auto withHeader = [&](size_t offset, uint8_t value) {
    std::vector<uint8_t> bytes = unpacked;
    bytes[offset] = value;
    return Packed(bytes);
  };
  ASSERT_EQ(0, memcmp(unpacked.data(), SkinFileSignature, SkinFileSignatureLength));
  EXPECT_EQ(0, LoadError(withHeader(21, 0)));      // minor 0 is accepted
  EXPECT_EQ(7, LoadError(withHeader(21, 19)));
  EXPECT_EQ(7, LoadError(withHeader(20, 0)));
  EXPECT_EQ(7, LoadError(withHeader(20, 2)));
  EXPECT_EQ(7, LoadError(withHeader(3, 'x')));
  // Only the signature's 19 bytes count, not its terminator.
  EXPECT_EQ(0, LoadError(withHeader(SkinFileSignatureLength, 'x')));
  EXPECT_EQ(6, LoadError(Packed(std::vector<uint8_t>(unpacked.begin(), unpacked.begin() + 187))));
  EXPECT_EQ(6, LoadError(Packed({})));
  std::vector<uint8_t> packed = SmallSkin();
  packed[0] ^= 1;
  EXPECT_EQ(5, LoadError(packed));
  CSkinDataMan skin;
  EXPECT_FALSE(skin.LoadFromFile("Z:/no/such/skin.smf"));
  EXPECT_EQ(4, skin.GetError());
}

// Inserts a bare caption-button kind code ahead of the first object and counts it. That kind is
// not accepted at the top level, so the loader takes only its 4 bytes, and the remaining objects
// still load.
TEST(SkinDataMan, TopLevelCaptionButtonConsumesOnlyItsCode)
{
  std::vector<uint8_t> unpacked = Unpacked(SmallSkin());
  std::vector<uint8_t> bytes(unpacked.begin(), unpacked.begin() + sizeof(SkinFileHeader));
  uint32_t code = SkinKindCaptionButton;
  bytes.insert(bytes.end(), reinterpret_cast<uint8_t *>(&code), reinterpret_cast<uint8_t *>(&code) + 4);
  bytes.insert(bytes.end(), unpacked.begin() + sizeof(SkinFileHeader), unpacked.end());
  uint32_t count;
  memcpy(&count, bytes.data() + offsetof(SkinFileHeader, objectCount), 4);
  ++count;
  memcpy(bytes.data() + offsetof(SkinFileHeader, objectCount), &count, 4);
  EXPECT_EQ(0, LoadError(Packed(bytes)));
}

// Every cut of the unpacked skin, and bytes changed all over it: each load
// ends with a result and an error code, never past the buffer.
TEST(SkinDataMan, TruncatedAndMutatedSkinsAreRefusedCleanly)
{
  std::vector<uint8_t> unpacked = Unpacked(SmallSkin());
  // Every prefix of the unpacked bytes, from empty up to one byte short, is repacked and must fail
  // with 6 or 8.
  for (size_t cut = 0; cut < unpacked.size(); ++cut) {
    std::vector<uint8_t> bytes(unpacked.begin(), unpacked.begin() + long(cut));
    int error = LoadError(Packed(bytes));
    ASSERT_TRUE(error == 6 || error == 8) << "cut at " << cut << " gave " << error;
  }
  std::vector<uint8_t> packed = SmallSkin();
  // A fixed seed and a linear congruential step make the damage the same on every run; the shift
  // drops the low bits, which repeat quickly.
  uint32_t seed = 12345;
  auto next = [&]() { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  for (int round = 0; round < 600; ++round) {
    // One round in three damages the packed bytes past the first 4. The others damage the unpacked
    // bytes past the first 188 and repack them, so the damage reaches the record parsing.
    bool inPacked = round % 3 == 0;
    std::vector<uint8_t> bytes = inPacked ? packed : unpacked;
    int changes = 1 + int(next() % 4);
    for (int i = 0; i < changes; ++i) {
      size_t at = (inPacked ? 4 : 188) + next() % (bytes.size() - (inPacked ? 4 : 188));
      // One change in three writes 0xFF, which makes any count or length it lands in large; the
      // rest write a pseudo-random byte.
      bytes[at] = uint8_t(next() % 3 == 0 ? 0xFF : next());
    }
    int error = LoadError(inPacked ? bytes : Packed(bytes));
    // A changed byte may land in a field whose value does not matter, so success is allowed; any
    // failure must be one of 5 to 8.
    ASSERT_TRUE(error == 0 || (error >= 5 && error <= 8)) << "round " << round << " gave " << error;
  }
}

} // namespace
