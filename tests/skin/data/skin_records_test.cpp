/*
 * Tests single records against their byte layouts in each format version. RecordBytes writes the
 * fields as a given minor version holds them, ReadExactly loads them under that version and
 * requires the whole buffer to be consumed, and SavedSize measures the current layout. Sizes are
 * summed field by field, so a layout change shows up as a size mismatch for the one kind it
 * touches.
 */
#include "skin/data/area_data.h"
#include "skin/data/bar_data.h"
#include "skin/data/list_data.h"
#include "skin/data/resource_data.h"
#include "skin/data/window_data.h"
#include "skin/data/record_bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads a record in a format version; the stream must be used up exactly.
template <typename Data>
void ReadExactly(Data & data, const RecordBytes & bytes, int minor, const char * what = "")
{
  // The version holder resets the engine to the current format when it goes out of scope, so a
  // failed expectation cannot carry the old version into later tests.
  FormatVersion version(minor);
  CMemoryStream stream(bytes.Data().data(), uint32_t(bytes.Size()));
  EXPECT_TRUE(data.Load(stream)) << what;
  // Checks the stream position, not just success, so a reader that skips or over-reads a field is
  // caught.
  EXPECT_EQ(bytes.Size(), stream.GetPosition()) << what;
}

// Saved size of an object in the current format, its kind code included.
size_t SavedSize(const CSkinData & data)
{
  CMemoryStream stream;
  EXPECT_TRUE(data.Save(stream));
  return stream.GetSize();
}

// Size of a common record of the current format without children, plus the
// kind code a writer puts first.
const size_t Common = 4 + 51 + 12 + 51 + 4 + 16 + 4 + 4;
// Control fields shared by the control kinds: 184 bytes in the current format. Formats 1.10 to
// 1.17 lack the last 20, and older ones lack 4 more, as the versioned-tail test lays out.
const size_t ControlBase = 64 + 88 + 4 + 4 + 4 + 20;

// Each kind's saved size must equal Common (146 bytes) plus its own fields; for a Button that is
// 146 + 184 + 720 + 50 + 4 + 4 = 1108.
TEST(SkinRecords, CurrentLayoutSizes)
{
  struct Case { uint32_t kind; size_t kindFields; };
  const Case cases[] = {
    { SkinKindFrameWnd, 1296 + 144 + 64 + 20 + 16 + 176 + (Common + 72 + 8 + 4 + 51 + 64 + 48 + 4 + 88 + 16 + 4 + 88 + 864 + 88) + 4 + 72 },
    { SkinKindShapeWnd, 72 + 32 + 1 + 4 + 4 },
    { SkinKindButton, ControlBase + 720 + 50 + 4 + 4 },
    { SkinKindCheckBox, ControlBase + 1344 + 50 + 4 + 50 },
    { SkinKindGroupBox, ControlBase + 88 + 4 + 16 + 4 },
    { SkinKindStatic, ControlBase + 4 + 16 + 51 + 16 },
    { SkinKindEdit, ControlBase + 72 },
    { SkinKindTreeView, ControlBase + 72 + 88 + 88 + 8 + 32 + 288 + 4 },
    { SkinKindComboBoxEx, ControlBase + 352 + 16 },
    { SkinKindScrollBar, ControlBase + 1280 + 72 + 20 + 1280 },
    { SkinKindSlider, ControlBase + 88 + 4 + 16 + 88 + 4 + 88 },
    { SkinKindSpin, ControlBase + 1152 },
    { SkinKindProgressBar, ControlBase + 88 + 12 },
    { SkinKindTab, ControlBase + 480 + 88 + 4 },
    { SkinKindToolBar, ControlBase + 440 },
    { SkinKindControlBar, ControlBase },
    { SkinKindStatusBar, ControlBase + 160 },
    { SkinKindRebar, ControlBase + 104 },
    { SkinKindHeader, ControlBase + 104 },
    { SkinKindDateTime, ControlBase + 264 + 176 + 4 },
    { SkinKindMonthCalendar, ControlBase + 528 + 16 },
    { SkinKindAnimate, ControlBase + 72 },
    { SkinKindApplication, 153 + 4 + 102 },
    { SkinKindImageList, 16 + 72 },
    { SkinKindSysColorTable, 400 },
    { SkinKindCaptionStatic, 72 + 8 + 4 + 51 + 4 + 20 + 4 + 64 + 16 + 51 + 8 },
    { SkinKindPopupMenu, 1296 + 144 + 64 + 20 + 16 + 176 + 48 + 8 + 176 + 144 },
    { SkinKindTooltip, 1296 + 144 + 64 + 20 + 16 + 176 + 16 },
    { SkinKindResizeableShapeWnd, 1296 + 144 + 64 + 20 + 16 + 176 },
    { SkinKindCustom, ControlBase + 51 + 4 },
  };
  for (const Case & test : cases) {
    // Objects are made as the top-level loader would make them, so the caption button, refused
    // there, is measured separately below.
    std::unique_ptr<CSkinData> data = SkinCreateData(test.kind, SkinPlace::TopLevel);
    ASSERT_TRUE(data) << test.kind;
    EXPECT_EQ(Common + test.kindFields, SavedSize(*data)) << "kind " << test.kind;
  }
  CCaptionButtonSkinData button;
  EXPECT_EQ(Common + 72 + 8 + 4 + 51 + 216 + 8, SavedSize(button));
}

// Caption buttons are accepted only as children, and frame windows and image lists only at the top
// level. The listed codes are refused at the top level, and each refusal yields a null object.
TEST(SkinRecords, KindsAcceptedByPlace)
{
  EXPECT_FALSE(SkinCreateData(SkinKindCaptionButton, SkinPlace::TopLevel));
  EXPECT_TRUE(SkinCreateData(SkinKindCaptionButton, SkinPlace::Child));
  EXPECT_FALSE(SkinCreateData(SkinKindFrameWnd, SkinPlace::Child));
  EXPECT_FALSE(SkinCreateData(SkinKindImageList, SkinPlace::Child));
  for (uint32_t kind : { 18u, 19u, 20u, 21u, 22u, 32u, 34u, 41u, 43u, 46u, 99u })
    EXPECT_FALSE(SkinCreateData(kind, SkinPlace::TopLevel)) << kind;
}

// A 1.7 record stops after the value and child count, so the loaded object keeps default bounds
// with left 0, right 60 and bottom 30, and placement 0.
TEST(SkinRecords, CommonRecordOfOldFormatHasNoRectangle)
{
  CSkinData data(SkinKindStatic);
  RecordBytes bytes;
  bytes.Common("Old", 7);
  ReadExactly(data, bytes, 7);
  EXPECT_STREQ("Old", data.GetName());
  EXPECT_EQ(0, data.rect.left);
  EXPECT_EQ(60, data.rect.right);
  EXPECT_EQ(30, data.rect.bottom);
  EXPECT_EQ(0u, data.placement);
}

TEST(SkinRecords, ChildrenOfKindsNotAcceptedConsumeOnlyTheirCode)
{
  CSkinData parent(SkinKindStatic);
  RecordBytes bytes;
  // Written by hand instead of with Common so that the child count can be 3; the word before the
  // count is the placement.
  bytes.Text("Parent").U32(1).U32(2).U32(3).Text("").U32(0).Rect(0, 0, 1, 1).U32(0);
  bytes.U32(3);                   // three children
  // A frame window is not a child kind, so only its 4-byte code is consumed and no record follows
  // it.
  bytes.U32(SkinKindFrameWnd);    // not a child kind: its code alone
  // Both buttons are named Close. The first has area 1028 and action 1, the second area 9 and
  // action 0, so the checks show which one was kept.
  bytes.U32(SkinKindCaptionButton).Common("Close", 18).Zeros(72).U32(6).U32(1028).U32(0).Text("");
  bytes.Zeros(216).U32(1).U32(0);
  bytes.U32(SkinKindCaptionButton).Common("Close", 18).Zeros(72).U32(0).U32(9).U32(0).Text("");
  bytes.Zeros(216).U32(0).U32(0);
  ReadExactly(parent, bytes, 18);
  ASSERT_EQ(1u, parent.GetChildren().size());
  auto * button = dynamic_cast<CCaptionButtonSkinData *>(parent.FindChildByName("Close"));
  ASSERT_NE(nullptr, button);
  EXPECT_EQ(1028u, button->areaId);   // the second of the same name is dropped
  EXPECT_EQ(1u, button->action);
}

// A 1.7 caption button carries its own rectangle after its first 72 bytes and a toggle as its last
// word. From 1.10 the rectangle comes from the common record, and the last two words read as
// action and visibility.
TEST(SkinRecords, AreaFieldsFollowTheFormat)
{
  CCaptionButtonSkinData old;
  RecordBytes v7;
  v7.Common("B", 7).Zeros(72).Rect(10, 11, 12, 13).U32(5).U32(50031).Zeros(216).U32(0).U32(1);
  ReadExactly(old, v7, 7, "1.7");
  EXPECT_EQ(10, old.rect.left);
  EXPECT_EQ(13, old.rect.bottom);
  EXPECT_EQ(50031u, old.areaId);
  EXPECT_EQ(1u, old.toggle);

  CCaptionButtonSkinData v10data;
  RecordBytes v10;
  v10.Common("B", 10).Zeros(72).U32(5).U32(7).Zeros(216).U32(2).U32(0);
  ReadExactly(v10data, v10, 10, "1.10");
  EXPECT_EQ(5, v10data.rect.left);
  EXPECT_EQ(0u, v10data.visibility);
  EXPECT_EQ(2u, v10data.action);
}

// At 1.5 the 16 style bytes are still consumed, since ReadExactly requires it, but the caption
// style keeps flags 0x8004 and ignores the written red. At 1.9 the written style is taken.
TEST(SkinRecords, WindowTextStyleIsReadOnlyFromFormat19)
{
  for (int minor : { 5, 9 }) {
    CWndSkinData data(SkinKindResizeableShapeWnd);
    RecordBytes bytes;
    // 1296 + 144 + 64 + 20 bytes of window fields come before the caption style in both versions.
    bytes.Common("W", minor).Zeros(1296 + 144 + 64 + 20);
    SkinTextStyle style = {};
    style.red = 200;
    style.flags = 1;
    bytes.Raw(&style, sizeof style);
    ReadExactly(data, bytes, minor);
    if (minor == 5)
      EXPECT_EQ(0x8004u, data.captionStyle.flags);
    else
      EXPECT_EQ(200, data.captionStyle.red);
  }
}

// Bounds of 400x300 place the frame pieces 10 across and 30 down. Piece 4 spans 10,30 to 410,330,
// and piece 8 starts at its lower right and is 10 wide and 12 high, giving a frame 420 wide. The
// common rectangle keeps its default right of 60.
TEST(SkinRecords, WindowBoundsMoveTheFrame)
{
  CWndSkinData data(SkinKindResizeableShapeWnd);
  data.SetBounds(RECT{ 0, 0, 400, 300 });
  RECT centre = data.GetFrameRect(4), corner = data.GetFrameRect(8);
  EXPECT_EQ(10, centre.left);
  EXPECT_EQ(30, centre.top);
  EXPECT_EQ(410, centre.right);
  EXPECT_EQ(330, centre.bottom);
  EXPECT_EQ(410, corner.left);
  EXPECT_EQ(330, corner.top);
  EXPECT_EQ(420, corner.right);
  EXPECT_EQ(342, corner.bottom);
  EXPECT_EQ(420, data.GetFrameSize().right);
  EXPECT_EQ(60, data.rect.right);
}

// A 1.6 button has no control base: after the common record come 720 bytes, a 50-byte text,
// value1, a font, value2 and a last word.
TEST(SkinRecords, OldButtonHasNoControlBase)
{
  CButtonSkinData data;
  RecordBytes bytes;
  bytes.Common("Btn", 6).Zeros(720).Text("", 50).U32(9);
  SkinFont font = SkinDefaultFont("Tahoma");
  font.color = 0x000080;
  bytes.Raw(&font, sizeof font).U32(4).U32(1000);
  ReadExactly(data, bytes, 6);
  EXPECT_STREQ("Tahoma", data.font.faceName);
  EXPECT_EQ(9u, data.value1);
  EXPECT_EQ(4u, data.value2);
  EXPECT_EQ(0u, data.background.source.right);
  // Old formats draw every state's text in the font's colour.
  EXPECT_EQ(0x80, data.states[CButtonSkinData::Hover].style.red);
  EXPECT_EQ(0x8004u, data.states[0].style.flags);
}

// In 1.6 the control base holds a rectangle and the word 77, but neither is kept: controlId stays
// 0 and the bounds keep their default right of 60.
TEST(SkinRecords, ControlBaseOfFormat16DropsItsId)
{
  CStaticSkinData data;
  RecordBytes bytes;
  bytes.Common("S", 6).Zeros(64 + 88).Rect(1, 2, 3, 4).U32(77).U32(0).Zeros(16).Text("");
  ReadExactly(data, bytes, 6);
  EXPECT_EQ(0u, data.controlId);
  EXPECT_EQ(60, data.rect.right);

  CStaticSkinData v15;
  RecordBytes bytes15;
  // In 1.15 the same 77 is kept as controlId, the word after the skipped 4 bytes sets fontFlag,
  // and the disabled style stays all zero.
  bytes15.Common("S", 15).Zeros(64 + 88).U32(77).Zeros(4).U32(1).U32(1).Zeros(16).Text("");
  ReadExactly(v15, bytes15, 15);
  EXPECT_EQ(77u, v15.controlId);
  EXPECT_EQ(1u, v15.fontFlag);
  EXPECT_EQ(0u, v15.disabledStyle.flags);
  EXPECT_EQ(0, v15.disabledStyle.red);
}

TEST(SkinRecords, OldComboBoxColoursMove)
{
  CComboBoxSkinData data(SkinKindComboBox);
  RecordBytes bytes;
  // In 1.9 the common record's two colours are read as the disabled background and text colours,
  // and the word after the 352 bytes becomes the focus colour. color1 then no longer holds the
  // written value.
  bytes.Common("C", 9, 0x00FF00, 0x0000FF).Zeros(64 + 88).U32(0).Zeros(4).Zeros(352).U32(0x123456);
  ReadExactly(data, bytes, 9);
  EXPECT_EQ(0x00FF00u, data.disabledBackground);
  EXPECT_EQ(0x0000FFu, data.disabledText);
  EXPECT_EQ(0x123456u, data.focusColor);
  EXPECT_NE(0x00FF00u, data.color1);
}

TEST(SkinRecords, VersionedTailsOfListAndBarKinds)
{
  const size_t base11 = 64 + 88 + 4 + 4 + 4;  // control base of formats 1.10 to 1.17
  struct Case { uint32_t kind; int minor; size_t fields; };
  const Case cases[] = {
    { SkinKindScrollBar, 11, 1280 + 72 + 20 },
    { SkinKindTreeView, 14, 72 + 88 + 88 + 8 + 32 },
    { SkinKindSpin, 12, 576 },
    { SkinKindTab, 8, 480 + 88 },
    { SkinKindSlider, 8, 88 + 4 + 16 + 88 },
    { SkinKindComboBox, 10, 352 + 4 },
  };
  for (const Case & test : cases) {
    std::unique_ptr<CSkinData> data = SkinCreateData(test.kind, SkinPlace::TopLevel);
    RecordBytes bytes;
    bytes.Common("X", test.minor);
    // Formats before 1.10 have a 160-byte control base, 4 shorter than in 1.10 to 1.17; the kind
    // fields follow as zeros and must be read to the end.
    size_t base = test.minor >= 10 ? base11 : 64 + 88 + 4 + 4;
    bytes.Zeros(base + test.fields);
    ReadExactly(*data, bytes, test.minor, SkinKindName(test.kind));
  }
}

TEST(SkinRecords, HeaderAndRebarPlaceTheirStyleAroundTheFrame)
{
  // The colour's low byte, 0x33, becomes red. Header writes its style before the frame image and
  // Rebar after it, and each must land in the right fields.
  SkinTextStyle style = SkinDefaultTextStyle(0x112233);
  SkinImageFrame frame = {};
  strcpy(frame.name, "bar.bmp");
  RecordBytes header, rebar;
  header.Common("H", 18).Zeros(ControlBase).Raw(&style, 16).Raw(&frame, 88);
  rebar.Common("R", 18).Zeros(ControlBase).Raw(&frame, 88).Raw(&style, 16);
  CHeaderSkinData headerData;
  CRebarSkinData rebarData;
  ReadExactly(headerData, header, 18);
  ReadExactly(rebarData, rebar, 18);
  EXPECT_STREQ("bar.bmp", headerData.item.name);
  EXPECT_EQ(0x33, headerData.itemStyle.red);
  EXPECT_STREQ("bar.bmp", rebarData.band.name);
  EXPECT_EQ(0x33, rebarData.bandStyle.red);
}

TEST(SkinRecords, ApplicationAndImageRecords)
{
  CApplicationSkinData application;
  RecordBytes v3;
  // A 1.3 application record has three texts and a flag after the common record; the third text
  // becomes skinName, and email stays empty.
  v3.Common("Application", 3).Text("me").Text("demo").Text("ShapeWindowDemo").U32(0);
  ReadExactly(application, v3, 3);
  EXPECT_STREQ("ShapeWindowDemo", application.skinName);
  EXPECT_EQ(0u, application.regionFlag);
  EXPECT_STREQ("", application.email);

  CImageSkinData image;
  RecordBytes empty;
  // An image record with a zero word and type 1 loads as no image but keeps its type, and it saves
  // as Common plus those 8 bytes.
  empty.Common("none.bmp", 18).U32(0).U32(1);
  ReadExactly(image, empty, 18);
  EXPECT_FALSE(image.image.IsValid());
  EXPECT_EQ(1u, image.image.GetType());
  EXPECT_EQ(Common + 8, SavedSize(image));
}

TEST(SkinRecords, CustomPropertiesAreFoundIgnoringCase)
{
  CCustomSkinData data;
  SkinImagePart part = {};
  strcpy(part.name, "track.bmp");
  part.source = RECT{ 0, 0, 10, 4 };
  RecordBytes bytes;
  // After the control base come a title, the property count 3, and each property written as a
  // code, a 31-byte name, a 51-byte field, a sized value and a sized text.
  bytes.Common("SpeakerObject", 18).Zeros(ControlBase).Text("title").U32(3);
  bytes.U32(3).Text("Background", 31).Text("", 51).U32(72).Raw(&part, 72).U32(0);
  bytes.U32(3).Text("Short", 31).Text("", 51).U32(4).U32(0).U32(0);
  bytes.U32(1).Text("Label", 31).Text("", 51).U32(0).U32(4).Raw("abcX", 4);
  ReadExactly(data, bytes, 18);
  ASSERT_EQ(3u, data.properties.size());

  SkinImagePart found = {};
  uint32_t length = sizeof found;
  EXPECT_EQ(72u, data.GetProperty("background", SkinPropertyValue::ImagePart, &found, &length));
  EXPECT_STREQ("track.bmp", found.name);
  length = sizeof found;
  // A 4-byte value is too short for an image part, and a text request does not match an image-part
  // property, so both answer 0; the name compare ignores case.
  EXPECT_EQ(0u, data.GetProperty("Short", SkinPropertyValue::ImagePart, &found, &length));
  EXPECT_EQ(0u, data.GetProperty("Background", SkinPropertyValue::Text, &found, &length));
  EXPECT_EQ(nullptr, data.FindProperty("Missing"));
  // The stored text keeps its bytes; its last one is forced to zero.
  EXPECT_STREQ("abc", data.properties[2].text.data());
}

// Each record claims more than it holds: fields missing after the common record, a 51-byte name
// with no terminator, and a child count of a million. Each load must fail instead of reading past
// the buffer.
TEST(SkinRecords, LyingRecordsAreRefused)
{
  struct Case { const char * what; RecordBytes bytes; };
  std::vector<Case> cases;
  {
    RecordBytes bytes;
    bytes.Common("X", 18);
    cases.push_back({ "cut before its fields", bytes });
  }
  {
    RecordBytes bytes;
    bytes.Text(std::string(51, 'n')).U32(1).U32(2).U32(3).Text("").U32(0).Rect(0, 0, 1, 1).U32(0).U32(0);
    bytes.Zeros(72 + 32 + 9);
    cases.push_back({ "a name without its end", bytes });
  }
  {
    RecordBytes bytes;
    bytes.Text("X").U32(1).U32(2).U32(3).Text("").U32(0).Rect(0, 0, 1, 1).U32(0).U32(1000000);
    bytes.Zeros(72 + 32 + 9);
    cases.push_back({ "more children than bytes", bytes });
  }
  for (Case & test : cases) {
    CShapeWndSkinData data;
    CMemoryStream stream(test.bytes.Data().data(), uint32_t(test.bytes.Size()));
    EXPECT_FALSE(data.Load(stream)) << test.what;
  }

  CTooltipSkinData tooltip;
  RecordBytes bytes;
  // A tooltip whose style-sheet length is 0xFFFFFF00 with only 3 bytes following must fail and
  // leave styleSheet empty.
  bytes.Common("T", 18).Zeros(1296 + 144 + 64 + 20 + 16 + 176).U32(1).U32(2).U32(3).U32(0xFFFFFF00u).Raw("css", 3);
  CMemoryStream stream(bytes.Data().data(), uint32_t(bytes.Size()));
  EXPECT_FALSE(tooltip.Load(stream));
  EXPECT_TRUE(tooltip.styleSheet.empty());
}

TEST(SkinRecords, NestingIsBounded)
{
  // 100 statics, each declaring one static child, nest 100 deep; the load must fail instead of
  // recursing without limit.
  RecordBytes bytes;
  for (int depth = 0; depth < 100; ++depth)
    bytes.Text("S").U32(1).U32(2).U32(3).Text("").U32(0).Rect(0, 0, 1, 1).U32(0).U32(1).U32(SkinKindStatic);
  CStaticSkinData data;
  CMemoryStream stream(bytes.Data().data(), uint32_t(bytes.Size()));
  EXPECT_FALSE(data.Load(stream));
}

} // namespace
