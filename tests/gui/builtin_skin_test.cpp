/*
 * Checks the skin packed into the test program's resources. Before each test the fixture finds the
 * resource "SKIN" of type "SKINCRAFT", wraps its bytes in a memory stream and has the data manager
 * load it. The tests then compare the header's version and object count, the ordered top-level
 * objects with their kinds, the main window's children with their rectangles and ids, and pixels
 * of the face pictures. The last test opens the same resource through the skin library's functions
 * instead of a data manager of its own.
 */
#include "skin/data/area_data.h"
#include "skin/data/control_data.h"
#include "skin/data/memory_stream.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/lib/skin_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The built-in skin of the program's resources, read by the data manager.
class BuiltinSkinTest : public ::testing::Test
{
  protected:
    // An ASSERT failing here ends the test before its body runs.
    void SetUp() override
    {
      HRSRC resource = FindResourceW(nullptr, L"SKIN", L"SKINCRAFT");
      ASSERT_NE(nullptr, resource);
      // LoadResource and LockResource give the bytes in place; they stay valid while the module is
      // loaded, which outlasts the load.
      const void * bytes = LockResource(LoadResource(nullptr, resource));
      CMemoryStream packed(bytes, SizeofResource(nullptr, resource));
      ASSERT_TRUE(skin.LoadFromStream(packed));
    }

    CSkinDataMan skin;
};

// All four edges as one text, so a failure shows the whole rectangle, e.g. "0 0 350 280".
std::string RectText(const RECT & rect)
{
  return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) + " " +
         std::to_string(rect.bottom);
}

// A pixel counted from the picture's top (the rows are stored bottom-up).
COLORREF Colour(const CDibImage * picture, int x, int y)
{
  // Flips the row: in a 280-row picture, y = 0 reads stored row 279.
  RGBQUAD pixel = picture->GetPixelColor(x, int(picture->GetHeight()) - 1 - y);
  return RGB(pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue);
}

} // namespace

TEST_F(BuiltinSkinTest, HoldsItsObjectsInOrderWithTenImagesAndNoSounds)
{
  EXPECT_EQ(1, skin.GetHeader().major);
  EXPECT_EQ(18, skin.GetHeader().minor);
  EXPECT_EQ(18u, skin.GetHeader().objectCount);
  // The 18 top-level objects, as many as the header counts, in the order GetObjects yields them,
  // which is by name here.
  const std::vector<std::pair<std::string, uint32_t>> expected = {
    { "Application", 25 }, { "Button", 4 },         { "CheckBox", 5 },       { "ComboBox", 6 },  { "Dialog", 1 },
    { "Edit", 7 },         { "GroupBox", 8 },       { "Header", 37 },        { "ListBox", 9 },   { "ListCtrl", 28 },
    { "MainShapeWindow", 2 }, { "Radio", 11 },      { "ScrollBar", 12 },     { "ScrollControl", 26 },
    { "Slider", 13 },      { "Static", 14 },        { "Tab", 16 },           { "TreeCtrl", 29 },
  };
  std::vector<std::pair<std::string, uint32_t>> objects;
  for (const auto & object : skin.GetObjects())
    objects.emplace_back(object.first, object.second->GetKind());
  // Comparing whole vectors checks the names, the kinds and their order at once.
  EXPECT_EQ(expected, objects);
  EXPECT_EQ(10u, skin.GetImages().size());
  EXPECT_TRUE(skin.GetSounds().empty());

  CSkinData * dialog = skin.FindObject("Dialog");
  ASSERT_EQ(1u, dialog->GetChildren().size());
  // FindObject also reaches a child object by its name, not only top-level ones.
  auto * close = dynamic_cast<CCaptionButtonSkinData *>(skin.FindObject("DialogCLose"));
  ASSERT_NE(nullptr, close);
  EXPECT_EQ(1u, close->action);
  EXPECT_EQ(6u, close->anchor);
  EXPECT_EQ(1028u, close->areaId);
}

TEST_F(BuiltinSkinTest, TheMainWindowHasItsChildrenWhereThePhoneExpectsThem)
{
  auto * window = dynamic_cast<CShapeWndSkinData *>(skin.FindObject("MainShapeWindow"));
  ASSERT_NE(nullptr, window);
  EXPECT_EQ("0 0 350 280", RectText(window->picture.source));
  EXPECT_EQ(int32_t(SkinImagePart::Stretched), window->picture.mode);

  struct Child
  {
    const char * name;
    uint32_t kind;
    const char * rect;
    uint32_t id;  // control id, or area id of a caption button
    uint32_t action;
  };
  const Child children[] = {
    { "AppName", 14, "45 12 224 33", 50200, 0 },         { "StaticLong", 14, "44 80 222 118", 50101, 0 },
    { "StaticShort", 14, "33 257 318 272", 50100, 0 },   { "CallNumberComboBox", 6, "42 57 225 78", 50050, 0 },
    { "SpeakerObject", 100, "152 127 226 142", 257, 0 }, { "MicrophoneObject", 100, "57 127 133 142", 258, 0 },
    { "Button1", 3, "29 155 93 175", 50001, 0 },         { "Button0", 3, "102 230 166 250", 50000, 0 },
    { "Button9", 3, "175 205 239 225", 50009, 0 },       { "Button*", 3, "29 231 95 250", 50011, 0 },
    { "Button#", 3, "175 230 239 251", 50012, 0 },       { "ButtonHangup", 3, "249 88 307 124", 50030, 0 },
    { "ButtonCall", 3, "249 49 306 85", 50031, 0 },      { "ButtonConfig", 3, "245 153 320 177", 50032, 0 },
    { "ButtonBalance", 3, "244 229 318 252", 50033, 0 }, { "ButtonQuickDial", 3, "245 179 318 203", 50034, 0 },
    { "Button>", 3, "293 119 321 140", 50034, 0 },       { "ButtonLast", 3, "245 204 318 228", 50035, 0 },
    { "ButtonClear", 3, "265 118 291 140", 50036, 0 },   { "ButtonClose", 3, "283 1 305 24", 0, 1 },
    { "ButtonMinimize", 3, "259 1 279 25", 0, 4 },
  };
  // The window has 28 children; the table checks 21 of them by name.
  EXPECT_EQ(28u, window->GetChildren().size());
  for (const Child & expected : children) {
    SCOPED_TRACE(expected.name);
    CSkinData * child = skin.FindObject(expected.name);
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(expected.kind, child->GetKind());
    EXPECT_EQ(expected.rect, RectText(child->rect));
    // Caption buttons are checked for action, area id and images; every other child is read as
    // control data for its control id.
    if (auto * button = dynamic_cast<CCaptionButtonSkinData *>(child)) {
      EXPECT_EQ(expected.action, button->action);
      // Only buttons without a window action (0) have their area id compared; Close (1) and
      // Minimize (4) carry 0 in the table, which is not checked.
      if (expected.action == 0) {
        EXPECT_EQ(expected.id, button->areaId);
      }
      // Each look is cut from its full picture at the key's own place.
      EXPECT_EQ(expected.rect, RectText(button->image.source));
      EXPECT_EQ(expected.rect, RectText(button->hoverImage.source));
      EXPECT_EQ(expected.rect, RectText(button->pressedImage.source));
      EXPECT_STRNE("", child->text2);
    } else {
      EXPECT_EQ(expected.id, dynamic_cast<CControlSkinData *>(child)->controlId);
    }
  }
}

TEST_F(BuiltinSkinTest, TheFacesPicturesKeepTheKeyColourOutsideAndEachLookUnderItsKey)
{
  CDibImage * normal = skin.GetImage("normal.bmp");
  CDibImage * hover = skin.GetImage("hover.bmp");
  CDibImage * pressed = skin.GetImage("pressed.bmp");
  CDibImage * main = skin.GetImage("main.bmp");
  ASSERT_TRUE(normal != nullptr && hover != nullptr && pressed != nullptr && main != nullptr);
  // Each face picture is 350 × 280, the size of the main window's source rectangle "0 0 350 280".
  for (CDibImage * picture : { normal, hover, pressed, main }) {
    EXPECT_EQ(350u, picture->GetWidth());
    EXPECT_EQ(280u, picture->GetHeight());
    // The corners are outside the rounded body: the key colour, exactly.
    for (POINT corner : { POINT{ 0, 0 }, POINT{ 349, 0 }, POINT{ 0, 279 }, POINT{ 349, 279 }, POINT{ 3, 3 } })
      EXPECT_EQ(COLORREF(0xFF00FF), Colour(picture, corner.x, corner.y)) << corner.x << ", " << corner.y;
  }
  // Inside a key the three looks differ; between the keys they agree.
  POINT insideCall = { 277, 55 };
  // (277, 55) lies inside ButtonCall's rectangle 249 49 306 85.
  EXPECT_NE(Colour(normal, insideCall.x, insideCall.y), Colour(hover, insideCall.x, insideCall.y));
  EXPECT_NE(Colour(normal, insideCall.x, insideCall.y), Colour(pressed, insideCall.x, insideCall.y));
  POINT display = { 130, 100 };
  // (130, 100) lies inside StaticLong (44 80 222 118) and outside every key.
  EXPECT_EQ(Colour(normal, display.x, display.y), Colour(hover, display.x, display.y));
  EXPECT_EQ(Colour(normal, display.x, display.y), Colour(pressed, display.x, display.y));
}

// Uses the library's current skin; the speaker's rectangle must match what the data manager read,
// "152 127 226 142".
TEST(BuiltinSkinResourceTest, OpensAsTheCurrentSkin)
{
  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  EXPECT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
  CSkinData * speaker = SkinObjectFind(L"SpeakerObject");
  ASSERT_NE(nullptr, speaker);
  RECT rect = {};
  EXPECT_EQ(1, SkinObjectRect(speaker, &rect, nullptr));
  EXPECT_EQ("152 127 226 142", RectText(rect));
  // Shut down so that later tests start with no skin open.
  SkinLibShutdown();
}
