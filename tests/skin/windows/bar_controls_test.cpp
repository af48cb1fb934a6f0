/*
 * Checks that a header, a rebar and a link control inside a skinned dialog draw from the test
 * skin. SetUp attaches the "Dialog" object to a framed test dialog and keeps its skinned window
 * object as owner. Each test creates the common control and fills it. Adopt then registers a
 * skinned wrapper, hands it a named skin object, attaches it and repaints. Colours are read off
 * the screen at points taken from the control's own item rectangles, and each test removes its
 * window from the manager before returning.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/skin_header.h"
#include "skin/ctrl/skin_link_wnd.h"
#include "skin/ctrl/skin_rebar.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Cells of the test skin's picture: the background, header items and bands.
const COLORREF Background = RGB(200, 200, 0), ItemFace = RGB(0, 0, 100), BandFace = RGB(0, 75, 0),
               IconColor = RGB(255, 0, 0);

class BarControls : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      // The list-view classes include the header control and the cool classes the rebar; both must
      // be registered before Child creates them.
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_LISTVIEW_CLASSES | ICC_COOL_CLASSES };
      InitCommonControlsEx(&classes);
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 300, 200));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
    }

    HWND Child(const wchar_t * className, DWORD style, int height)
    {
      // Id 1300, placed at 10,10 and 240 wide; the height depends on the control.
      return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, 240, height, dialog,
                             reinterpret_cast<HMENU>(INT_PTR(1300)), GetModuleHandleW(nullptr), nullptr);
    }

    // Registers the wrapper with the manager before giving it the named skin object and attaching
    // it. It then repaints synchronously and pumps, so the screen shows the skinned drawing. A
    // null Attach fails the test.
    template <class Control>
    void Adopt(HWND child, const char * look)
    {
      auto * control = new Control(owner);
      SkinGetWndMan().AddWindow(control, child);
      control->SetSkinData(SkinGetWndMan().GetSkinDataMan()->FindObject(look));
      ASSERT_NE(nullptr, control->Attach(child));
      RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      PumpPending();
    }

    // Reads the screen, not the window, so the dialog must be uncovered when it is called.
    static COLORREF Pixel(HWND window, int x, int y)
    {
      POINT point = { x, y };
      ClientToScreen(window, &point);
      return ScreenPixel(point);
    }

    HWND dialog = nullptr;
    CSkinWnd * owner = nullptr;
};

TEST_F(BarControls, HeaderDrawsItemsFromTheSkinAndAnIconAtTheTextPosition)
{
  HWND header = Child(WC_HEADERW, 0, 24);
  // Builds a one-image list from a 16 by 16 bitmap filled with IconColor. The bitmap is selected
  // out of the memory DC before ImageList_Add, and the list keeps its own copy, so the bitmap and
  // DC are released at once.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP icon = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ previous = SelectObject(dc, icon);
  RECT all = { 0, 0, 16, 16 };
  HBRUSH red = CreateSolidBrush(IconColor);
  FillRect(dc, &all, red);
  SelectObject(dc, previous);
  ImageList_Add(images, icon, nullptr);
  DeleteObject(red);
  DeleteObject(icon);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  for (int index = 0; index < 2; ++index) {
    HDITEMW item = {};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
    item.cxy = 80;
    item.pszText = const_cast<wchar_t *>(L"Name");
    // The first item shows only text and the second only the image, so the second item's icon sits
    // where text would start.
    item.fmt = index == 0 ? HDF_LEFT | HDF_STRING : HDF_LEFT | HDF_IMAGE;
    item.iImage = 0;
    SendMessageW(header, HDM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  }
  Adopt<CSkinHeader>(header, "HeaderLook");

  RECT first = {}, second = {};
  SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(ItemFace, Pixel(header, first.right - 3, first.top + 2));
  // Two 80-wide items end at x 160 in the 240-wide header, so x 236 is bare background.
  EXPECT_EQ(Background, Pixel(header, 236, 12)) << "past the last item";
  // The icon starts at the text position: the item's left plus the
  // background's left margin, at the item's top.
  EXPECT_EQ(IconColor, Pixel(header, second.left + 2, second.top));
  // Worked: red from left+2 to left+17 is 16 pixels, the icon's width, while left+1 is still the
  // item face, so the margin is 2 pixels.
  EXPECT_EQ(IconColor, Pixel(header, second.left + 17, second.top + 15));
  EXPECT_EQ(ItemFace, Pixel(header, second.left + 1, second.top + 1));
  SkinGetWndMan().RemoveWindow(header, false);
  // The list is destroyed only after the header is removed from the manager, since the header
  // still refers to it until then.
  ImageList_Destroy(images);
}

TEST_F(BarControls, RebarDrawsItsBandsFromTheSkin)
{
  HWND rebar = Child(REBARCLASSNAMEW, CCS_NORESIZE | CCS_NODIVIDER | RBS_VARHEIGHT, 40);
  REBARBANDINFOW band = {};
  // Uses the V3 structure size, which covers every field set here.
  band.cbSize = REBARBANDINFOW_V3_SIZE;
  band.fMask = RBBIM_TEXT | RBBIM_SIZE | RBBIM_CHILDSIZE | RBBIM_STYLE;
  band.fStyle = RBBS_NOGRIPPER;
  band.lpText = const_cast<wchar_t *>(L"Band");
  band.cx = 120;
  band.cyMinChild = 24;
  // WPARAM(-1) appends the band at the end.
  SendMessageW(rebar, RB_INSERTBANDW, WPARAM(-1), reinterpret_cast<LPARAM>(&band));
  Adopt<CSkinRebar>(rebar, "RebarLook");

  RECT rect = {};
  ASSERT_TRUE(SendMessageW(rebar, RB_GETRECT, 0, reinterpret_cast<LPARAM>(&rect)));
  // Both samples lie just inside the band rectangle, near its top-right and bottom-left corners.
  EXPECT_EQ(BandFace, Pixel(rebar, rect.right - 3, rect.top + 2));
  EXPECT_EQ(BandFace, Pixel(rebar, rect.left + 1, rect.bottom - 2));
  SkinGetWndMan().RemoveWindow(rebar, false);
}

// The link draws itself; only its window colour gives way to the skin.
TEST_F(BarControls, LinkShowsTheSkinBackgroundBehindItsText)
{
  INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_LINK_CLASS };
  InitCommonControlsEx(&classes);
  HWND link = CreateWindowExW(0, WC_LINK, L"<a>Go</a>", WS_CHILD | WS_VISIBLE, 10, 10, 120, 24, dialog, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, link);
  Adopt<CSkinLinkWnd>(link, "LinkLook");
  // (116, 20) lies past the short link text in the 120 by 24 window, so the skin's background
  // shows there.
  EXPECT_EQ(RGB(0, 0, 200), Pixel(link, 116, 20));
  bool drawn = false;
  // Scans the left 40 by 24 pixels for any colour other than the background, where the link's own
  // text is drawn.
  for (int x = 0; x < 40 && !drawn; ++x)
    for (int y = 0; y < 24 && !drawn; ++y)
      drawn = Pixel(link, x, y) != RGB(0, 0, 200);
  EXPECT_TRUE(drawn) << "the link's own text is drawn";
  SkinGetWndMan().RemoveWindow(link, false);
}

} // namespace
