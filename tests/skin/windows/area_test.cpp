/*
 * Checks skinned frame areas against a skin built in memory. SetUp assembles an application
 * object, a 20 by 10 picture and a "Frame" object with three caption texts and a system-menu
 * button. It then installs the skin, attaches it to a framed test dialog and keeps the dialog's
 * skinned window object. Tests work either through that object's areas or through loose areas made
 * by PlainArea, whose data the fixture owns so that it outlives each area. The tests cover
 * caption-text takeover, region cutting by combine mode 4, dropping areas on null data, visibility
 * by the owner's state, anchoring on resize, mouse and tooltip reporting, the system-menu button
 * and tooltip ownership.
 */
#include "skin/windows/window_test.h"

#include "skin/data/area_data.h"
#include "skin/data/resource_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/caption_button.h"
#include "skin/wnd/caption_static.h"
#include "skin/wnd/skin_area.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_tooltip.h"
#include "skin/wnd/skin_wnd.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A popup with caption, system menu and modal frame, so the test dialog has a caption and frame
// for the skinned frame object to take over.
const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// Copies the name into the data's name field and hands back the same pointer, so an object can be
// made, named and passed on in one expression.
template <typename T>
T * Named(T * data, const char * name)
{
  strcpy(data->name, name);
  return data;
}

// A skin made in memory: a frame "Frame" whose caption texts are a title
// (role 1), an owner-drawn part (role 11) and a part that replaces the
// frame's outline under it with its own picture's (combine mode 4).
class CaptionParts : public SkinnedTest
{
  protected:
    // Order matters here. Every object, the image and the frame's children go into the skin, and
    // CreateResources runs before SetSkin takes the skin over. The dialog is attached by name only
    // afterwards. The frame redraw and pump then let the caption parts paint, and the owner-drawn
    // part's draw request reaches the dialog before any test looks.
    void SetUp() override
    {
      SkinnedTest::SetUp();
      auto skin = std::make_unique<CSkinDataMan>();
      auto * application = Named(new CApplicationSkinData, "Application");
      skin->AddObject(std::unique_ptr<CSkinData>(application));
      // "half.bmp": 20 by 10, its left half in the key colour.
      auto * image = Named(new CImageSkinData, "half.bmp");
      // Columns 0 to 9 get the key colour and columns 10 to 19 another colour; the Cut part below
      // takes the whole 20 by 10 picture as its source.
      image->image.Create(20, 10, 24, CDibImage::TypeBMP);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
          image->image.SetPixelColor(x, y, x < 10 ? RGBQUAD{ 255, 0, 255, 0 } : RGBQUAD{ 0, 0, 200, 0 });
      skin->AddImage(std::unique_ptr<CImageSkinData>(image));
      frame = Named(new CFrameWndSkinData, "Frame");
      skin->AddObject(std::unique_ptr<CSkinData>(frame));
      AddCaptionText("Title", CCaptionStaticSkinData::WindowText, RECT{ 90, 5, 170, 25 }, 2);
      // Area 77 is the item id the tests expect on this part's WM_DRAWITEM.
      AddCaptionText("Drawn", CCaptionStaticSkinData::OwnerDraw, RECT{ 10, 5, 40, 25 }, 2)->areaId = 77;
      // The system-menu button covers 50..66 by 5..21; its press handling is checked in the
      // system-menu test.
      auto * menuButton = Named(new CCaptionButtonSkinData, "Menu");
      menuButton->action = CCaptionButtonSkinData::SystemMenuPictures;
      menuButton->rect = RECT{ 50, 5, 66, 21 };
      menuButton->areaId = 88;
      frame->AddChild(std::unique_ptr<CSkinData>(menuButton));
      // Role 0 with combine mode 4 over the top-right corner, 180..200 by 0..10, the same size as
      // its picture, so each picture column maps onto one window column.
      CCaptionStaticSkinData * cut = AddCaptionText("Cut", 0, RECT{ 180, 0, 200, 10 }, 4);
      strcpy(cut->image.name, "half.bmp");
      cut->image.source = RECT{ 0, 0, 20, 10 };
      skin->CreateResources();
      // SetSkin takes ownership of the skin; the frame pointer kept above still points to an
      // object inside it.
      ASSERT_EQ(1, SkinGetWndMan().SetSkin(std::move(skin)));
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Frame"));
      RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      PumpPending();
      // The dialog's skinned window object, through which the tests read areas and hit tests.
      object = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, object);
    }

    // Makes one caption text with the role in textSource, its rectangle and its combine mode in
    // regionMode, and gives it to the frame as a child. It returns the raw pointer so SetUp can
    // set a picture or area id afterwards.
    CCaptionStaticSkinData * AddCaptionText(const char * name, uint32_t role, RECT rect, uint32_t combine)
    {
      auto * text = Named(new CCaptionStaticSkinData, name);
      text->textSource = role;
      text->rect = rect;
      text->regionMode = combine;
      frame->AddChild(std::unique_ptr<CSkinData>(text));
      return text;
    }

    // An area of kind 22 over the dialog's frame, from data kept here.
    std::unique_ptr<CSkinArea> PlainArea(RECT rect, uint32_t anchor, uint32_t visibility)
    {
      // The data goes into areaData before the area is made, so it stays alive after the returned
      // area is destroyed; each area starts at its design rectangle and belongs to the dialog's
      // object.
      auto * data = Named(new CAreaSkinData(SkinKindArea), "Plain");
      areaData.emplace_back(data);
      data->rect = rect;
      data->anchor = anchor;
      data->visibility = visibility;
      // The tests look for 3000 as the wParam of the messages this area sends to its owner.
      data->areaId = 3000;
      return std::make_unique<CSkinArea>(rect.left, rect.top, rect.right, rect.bottom, object, data);
    }

    CFrameWndSkinData * frame = nullptr;
    HWND dialog = nullptr;
    CSkinWnd * object = nullptr;
    // Owns the data of each PlainArea made during a test.
    std::vector<std::unique_ptr<CAreaSkinData>> areaData;
};

TEST_F(CaptionParts, TitlePartTakesOverTheCaptionText)
{
  // A role-1 part is present, so the object reports no caption text of its own; the four areas are
  // the four frame children added in SetUp.
  EXPECT_EQ(0, object->HasCaptionText());
  EXPECT_EQ(4u, object->GetAreas().size());
  EXPECT_TRUE(WasReceived(WM_DRAWITEM, 77)) << "the owner draws role 11";
  // The handler is a lambda without captures, so the drawn item id is passed out through a static.
  static UINT item = 0;
  OnReceived = [](HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_DRAWITEM)
      item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam)->itemID;
  };
  RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(UINT(-1), item);
  // (100, 10) lies inside the Title part's 90..170 by 5..25, so the hit test reports the caption.
  POINT onTitle = { 100, 10 };
  EXPECT_EQ(HTCAPTION, object->HitTestAreas(onTitle));
}

TEST_F(CaptionParts, CombineModeFourReplacesTheFrameOutline)
{
  // An empty region for GetWindowRgn to copy the dialog's region into; ERROR would mean the window
  // has none.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(ERROR, GetWindowRgn(dialog, region));
  // Worked: x 185 is column 5 of the 20-wide part, which falls in the key-coloured left half, so
  // it is cut. x 195 is column 15 and is kept. y 15 lies below the part's bottom at 10, where the
  // frame's own outline applies.
  EXPECT_FALSE(PtInRegion(region, 185, 5)) << "the part's key pixels cut the frame";
  EXPECT_TRUE(PtInRegion(region, 195, 5));
  EXPECT_TRUE(PtInRegion(region, 185, 15)) << "below the part the frame stays";
  DeleteObject(region);
}

TEST_F(CaptionParts, NullSkinDataDropsTheAreasButKeepsTheFrame)
{
  // The top-right frame piece is compared before and after, as frame data that does not come from
  // the areas.
  RECT before = object->GetFrameRect(CSkinWnd::TopRight);
  object->SetSkinData(nullptr);
  EXPECT_TRUE(object->GetAreas().empty());
  RECT after = object->GetFrameRect(CSkinWnd::TopRight);
  EXPECT_TRUE(EqualRect(&before, &after));
  // Puts the frame data back so the object leaves the test as SetUp made it.
  object->SetSkinData(frame);
}

TEST_F(CaptionParts, AreasShowByTheOwnersState)
{
  // Each row gives a visibility code and whether an area with it should show while the dialog is
  // normal and while it is minimized.
  struct Case { uint32_t visibility; bool normal; bool iconic; };
  const Case cases[] = {
    { 0, true, true }, { 1, false, true }, { 2, true, false }, { 3, false, false }, { 4, true, true },
    { 7, true, true }, { 8, false, false }, { 9, true, false }, { 10, false, false }, { 42, false, false },
  };
  for (const Case & c : cases) {
    std::unique_ptr<CSkinArea> area = PlainArea(RECT{ 10, 40, 30, 60 }, 0, c.visibility);
    EXPECT_EQ(c.normal, area->IsVisible()) << c.visibility;
    // (15, 45) lies inside the area's 10..30 by 40..60, so hit testing is expected to follow
    // visibility.
    EXPECT_EQ(c.normal, area->HitTest(15, 45)) << c.visibility;
  }
  ShowWindow(dialog, SW_MINIMIZE);
  PumpPending();
  // The areas below are made after minimizing, and their visibility is expected to follow the
  // minimized column.
  ASSERT_TRUE(IsIconic(dialog));
  for (const Case & c : cases)
    EXPECT_EQ(c.iconic, PlainArea(RECT{ 10, 40, 30, 60 }, 0, c.visibility)->IsVisible()) << c.visibility;
  // Restores the dialog so the fixture's tear-down finds it in its normal state.
  ShowWindow(dialog, SW_RESTORE);
}

TEST_F(CaptionParts, AreasKeepTheirDistanceToAnchoredEdges)
{
  // The design is 276 by 160; the window grows by 100 both ways.
  struct Case { uint32_t anchor; int left, top; };
  const Case cases[] = {
    { 0, 10, 40 }, { 3, 10, 40 }, { 7, 10, 40 }, { 2, 10, 140 }, { 8, 10, 140 }, { 4, 110, 40 }, { 6, 110, 40 },
    { 5, 110, 140 },
  };
  // Worked: anchor 5 keeps the distance to the right and bottom edges, so left becomes 10 + 100 =
  // 110 and top 40 + 100 = 140, while anchors 0, 3 and 7 keep the design position.
  for (const Case & c : cases) {
    std::unique_ptr<CSkinArea> area = PlainArea(RECT{ 10, 40, 30, 60 }, c.anchor, 0);
    area->Layout(0, 0, 376, 260);
    EXPECT_EQ(c.left, area->GetRect().left) << c.anchor;
    EXPECT_EQ(c.top, area->GetRect().top) << c.anchor;
    EXPECT_EQ(20, area->GetRect().right - area->GetRect().left) << "areas never grow";
  }
}

TEST_F(CaptionParts, PlainAreasReportEveryMouseEventToTheOwner)
{
  std::unique_ptr<CSkinArea> area = PlainArea(RECT{ 10, 40, 30, 60 }, 0, 0);
  // The move at (5, 35) lies outside the area's top-left corner (10, 40) and is still reported,
  // with coordinates relative to that corner.
  area->OnMouseEvent(WM_MOUSEMOVE, 5, 35);
  area->OnMouseEvent(WM_RBUTTONUP, 15, 45);
  ASSERT_TRUE(WasReceived(SkinMsgAreaMouseMove, 3000));
  for (const Received & received : ReceivedMessages()) {
    if (received.message == SkinMsgAreaMouseMove && received.wParam == 3000) {
      // Casting each word to short turns the stored 16-bit value back into -5.
      EXPECT_EQ(-5, short(LOWORD(received.lParam)));
      EXPECT_EQ(-5, short(HIWORD(received.lParam)));
    }
  }
  EXPECT_TRUE(WasReceived(SkinMsgAreaRButtonUp, 3000));
}

TEST_F(CaptionParts, TooltipTextsComeFromTheOwnerFirst)
{
  std::unique_ptr<CSkinArea> area = PlainArea(RECT{ 10, 40, 30, 60 }, 0, 0);
  area->SetTooltipText(L"stored");
  // The stored text is used while the owner leaves the request unanswered.
  EXPECT_EQ(L"stored", area->GetTooltipText());
  // An owner that fills szText in the tooltip request takes precedence over the stored text.
  OnReceived = [](HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == SkinMsgAreaTooltipText)
      wcscpy(reinterpret_cast<NMTTDISPINFOW *>(lParam)->szText, L"from the owner");
  };
  EXPECT_EQ(L"from the owner", area->GetTooltipText());
  // An owner that names a module and a resource id instead, here one with no string behind it,
  // leads back to the stored text.
  OnReceived = [](HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == SkinMsgAreaTooltipText) {
      auto * info = reinterpret_cast<NMTTDISPINFOW *>(lParam);
      info->hinst = GetModuleHandleW(nullptr);
      info->lpszText = MAKEINTRESOURCEW(31999);
    }
  };
  EXPECT_EQ(L"stored", area->GetTooltipText()) << "a string resource that does not exist";
  area->SetTooltipText(nullptr);
  // Calls the base-class version directly, not through virtual dispatch, to read the stored text
  // without asking the owner; SetTooltipText(nullptr) left it empty.
  EXPECT_EQ(L"", area->CSkinObject::GetTooltipText());
}

TEST_F(CaptionParts, QuickSecondPressOnTheSystemMenuButtonCloses)
{
  // The handler is a lambda without captures, so the count lives in a static.
  static int menus = 0;
  SkinSetSystemMenuHandler([](HWND, POINT) { ++menus; });
  CSkinCaptionButton * button = nullptr;
  // Picks the area of caption-button kind; SetUp adds one, Menu.
  for (const auto & area : object->GetAreas())
    if (area->GetSkinKind() == SkinKindCaptionButton)
      button = static_cast<CSkinCaptionButton *>(area.get());
  ASSERT_NE(nullptr, button);
  // (55, 10) lies inside the Menu button's 50..66 by 5..21.
  button->OnLButtonDown(55, 10);
  EXPECT_EQ(1, menus);
  button->OnLButtonDown(55, 10);
  EXPECT_EQ(1, menus) << "a second press within 500 ms closes instead";
  // The close is expected to arrive through the message queue as a WM_SYSCOMMAND, so the queue is
  // pumped first.
  PumpPending();
  EXPECT_TRUE(WasReceived(WM_SYSCOMMAND, SC_CLOSE));
  // A right press opens the menu again, whatever the earlier left presses did.
  button->OnRButtonDown(55, 10);
  EXPECT_EQ(2, menus);
  SkinSetSystemMenuHandler(nullptr);
}

// A tooltip window standing in for the skinned one.
class FakeTooltip : public SkinTooltipWindow
{
  public:
    // Has no window of its own; it only records the owner it is given, the last text shown and how
    // many times it was hidden.
    HWND GetHandle() const override { return nullptr; }
    CSkinObject * GetOwner() const override { return owner; }
    void SetOwner(CSkinObject * object) override { owner = object; }
    CSkinData * SetSkinData(CSkinData *) override { return nullptr; }
    void ShowText(const std::wstring & text, const POINT *) override { shown = text; }
    void Hide() override { ++hidden; }

    CSkinObject * owner = nullptr;
    std::wstring shown;
    int hidden = 0;
};

TEST_F(CaptionParts, TooltipsShowOnlyTextAndHideOnlyForTheirOwner)
{
  FakeTooltip tooltip;
  // Installs the fake for the whole library; it is cleared at the end so nothing keeps pointing at
  // this local object.
  SkinSetTooltipWnd(&tooltip);
  std::unique_ptr<CSkinArea> silent = PlainArea(RECT{ 10, 40, 30, 60 }, 0, 0);
  silent->ShowTooltip();
  EXPECT_EQ(nullptr, tooltip.owner) << "an empty text is never shown";
  std::unique_ptr<CSkinArea> speaking = PlainArea(RECT{ 10, 40, 30, 60 }, 0, 0);
  speaking->SetTooltipText(L"Call");
  speaking->ShowTooltip();
  EXPECT_EQ(speaking.get(), tooltip.owner);
  EXPECT_EQ(L"Call", tooltip.shown);
  // A hide request from an area that does not own the tooltip is ignored while the other area is
  // speaking.
  silent->HideTooltip();
  EXPECT_EQ(0, tooltip.hidden);
  speaking->HideTooltip();
  EXPECT_EQ(1, tooltip.hidden);
  SkinSetTooltipWnd(nullptr);
}

} // namespace
