/*
 * Tests skinned tab controls on a skinned dialog: tabs, page and background drawn on each side,
 * the background handed to a child laid over the tab, and owner-drawn tabs left plain. SetUp
 * builds the dialog and finds its skin object. MakeTab builds a two-tab control owned by that
 * object and attaches the TabLook skin. TabPixel and TabCorner read screen colours at points in
 * the tab's client coordinates.
 */
#include "skin/windows/window_test.h"

#include "skin/ctrl/skin_tab.h"
#include "skin/data/skin_data_man.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Cells of the test skin's picture: the background, normal and selected tab
// faces and the page.
const COLORREF Background = RGB(200, 200, 0), NormalFace = RGB(0, 0, 100), SelectedFace = RGB(0, 75, 0),
               Page = RGB(0, 0, 200);

class SkinnedTab : public SkinnedTest
{
  protected:
    void SetUp() override
    {
      SkinnedTest::SetUp();
      // Registers the common tab control class so WC_TABCONTROLW windows can be created.
      INITCOMMONCONTROLSEX classes = { sizeof classes, ICC_TAB_CLASSES };
      InitCommonControlsEx(&classes);
      dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 300, 220));
      ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
      // The dialog's skin object becomes the owner of each CSkinTab the tests build.
      owner = SkinGetWndMan().FindSkinWnd(dialog);
      ASSERT_NE(nullptr, owner);
    }

    // A tab control with two tabs, the second selected, skinned; null when
    // it stayed unskinned.
    CSkinTab * MakeTab(DWORD style)
    {
      tab = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, 220, 160, dialog,
                            reinterpret_cast<HMENU>(INT_PTR(1200)), GetModuleHandleW(nullptr), nullptr);
      for (int index = 0; index < 2; ++index) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t *>(index == 0 ? L"One" : L"Two");
        SendMessageW(tab, TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
      }
      // With index 1 selected, tab 0 is drawn with the normal face and tab 1 with the selected
      // one.
      SendMessageW(tab, TCM_SETCURSEL, 1, 0);
      auto * control = new CSkinTab(owner);
      // The skin object is registered with the manager before Attach. When Attach gives null, it
      // is removed again, so FindSkinWnd then finds nothing for the tab.
      SkinGetWndMan().AddWindow(control, tab);
      control->SetSkinData(SkinGetWndMan().GetSkinDataMan()->FindObject("TabLook"));
      if (control->Attach(tab) == nullptr) {
        SkinGetWndMan().RemoveWindow(tab, false);
        return nullptr;
      }
      RedrawWindow(tab, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      PumpPending();
      return control;
    }

    COLORREF TabPixel(int x, int y)
    {
      POINT point = { x, y };
      ClientToScreen(tab, &point);
      return ScreenPixel(point);
    }
    // A corner of a tab, clear of its text.
    COLORREF TabCorner(int index)
    {
      RECT rect = {};
      // TCM_GETITEMRECT gives the item's rectangle in the tab's client coordinates, which TabPixel
      // maps to the screen.
      SendMessageW(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect));
      return TabPixel(rect.left + 2, rect.top + 2);
    }

    HWND dialog = nullptr;
    HWND tab = nullptr;
    CSkinWnd * owner = nullptr;
};

TEST_F(SkinnedTab, DrawsTabsPageAndBackgroundOnEverySide)
{
  struct Case { DWORD style; int side; };
  // The vertical cases add TCS_MULTILINE, because the tab control needs it with TCS_VERTICAL.
  for (Case one : { Case{ 0, CSkinTab::Top }, Case{ TCS_BOTTOM, CSkinTab::Bottom },
                    Case{ TCS_VERTICAL | TCS_MULTILINE, CSkinTab::Left },
                    Case{ TCS_VERTICAL | TCS_RIGHT | TCS_MULTILINE, CSkinTab::Right } }) {
    SCOPED_TRACE(one.style);
    CSkinTab * control = MakeTab(one.style);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(one.side, control->GetSide());
    EXPECT_EQ(NormalFace, TabCorner(0));
    EXPECT_EQ(SelectedFace, TabCorner(1));
    RECT client = {};
    GetClientRect(tab, &client);
    // The page colour is checked at the centre of the page rectangle the control computes for this
    // side.
    RECT page = control->GetPageRect(client, one.side);
    EXPECT_EQ(Page, TabPixel((page.left + page.right) / 2, (page.top + page.bottom) / 2));
    if (one.side == CSkinTab::Top) {
      EXPECT_EQ(Background, TabPixel(client.right - 3, 3)) << "beside the row of tabs";
    }
    // Each case unregisters and destroys its tab, so the next MakeTab replaces the tab member with
    // a fresh control.
    SkinGetWndMan().RemoveWindow(tab, false);
    DestroyWindow(tab);
  }
}

TEST_F(SkinnedTab, ControlOnTheTabGetsExactlyTheTabsPixelsUnderIt)
{
  ASSERT_NE(nullptr, MakeTab(0));
  RECT first = {};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // Over the first tab's corner and the page below it.
  POINT origin = { first.left, first.top };
  // The first tab's corner is mapped to dialog coordinates, so the 40x60 label covers that corner
  // and reaches down onto the page.
  MapWindowPoints(tab, dialog, &origin, 1);
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, origin.x, origin.y, 40, 60, dialog, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // A screen-compatible bitmap the size of the label receives what the tab paints for the child.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 60);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // The tab answers 1 and fills the DC with its own pixels, offset to the label. Each DC pixel
  // then equals the screen pixel at the same offset from the first tab's corner.
  EXPECT_EQ(1, SendMessageW(tab, SkinMsgChildBackground, reinterpret_cast<WPARAM>(dc),
                            reinterpret_cast<LPARAM>(label)));
  for (POINT at : { POINT{ 2, 2 }, POINT{ 20, 50 }, POINT{ 39, 59 } })
    EXPECT_EQ(TabPixel(first.left + at.x, first.top + at.y), GetPixel(dc, at.x, at.y)) << at.x << "," << at.y;
  EXPECT_EQ(NormalFace, GetPixel(dc, 2, 2));
  EXPECT_EQ(Page, GetPixel(dc, 20, 50));
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(label);
  SkinGetWndMan().RemoveWindow(tab, false);
}

TEST_F(SkinnedTab, OwnerDrawnTabControlStaysPlain)
{
  // Attach refuses an owner-drawn tab control, so MakeTab returns null and no skin object remains
  // for it.
  EXPECT_EQ(nullptr, MakeTab(TCS_OWNERDRAWFIXED));
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(tab));
}

} // namespace
