/*
 * Checks CHyperLink alone and on the skinned setup sheet: which texts it opens and with what
 * scheme, its underlined copy of the parent font, its normal, hover and visited colours, its
 * cursor, and the click report to its parent. LinkDialog builds a dialog from an in-memory
 * template, subclasses its static control and records any ClickReport message. Colours are checked
 * two ways: through the parent's WM_CTLCOLORSTATIC answer, and by counting screen pixels inside
 * the link's rectangle, because painting can lag behind the state. The skinned fixture starts the
 * skin library, loads the built-in skin and makes its Dialog look the default before each test,
 * and undoes this afterwards.
 */
#include "setup/setup_test_support.h"

#include "gui/HyperLink.h"
#include "gui/SetupIds.h"
#include "gui/SetupSheet.h"

#include "skin/lib/skin_lib.h"
#include "winframe/dialog.h"
#include "winframe/dialog_template.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <map>

namespace {

const int LinkId = 100;

DialogTemplate MakeTemplate()
{
  // A 120 by 40 popup with one static control at (10, 10), 80 by 10, whose text is the address the
  // link opens.
  DialogTemplate t(WS_POPUP | WS_VISIBLE, 120, 40, L"Link");
  t.Control(LinkId, L"STATIC", L"varnel.test", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 80, 10);
  return t;
}

class LinkDialog : public CDialog
{
  public:
    explicit LinkDialog(const DLGTEMPLATE * t) : CDialog(t) { }
    bool OnInitDialog() override
    {
      // Takes over the template's static control, which exists by the time OnInitDialog runs.
      link.SubclassDlgItem(LinkId, this);
      return CDialog::OnInitDialog();
    }
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result) override
    {
      // Records the id the link sends with its click report; every message still reaches the base
      // handler.
      if (message == CHyperLink::ClickReport)
        reported = int(wParam);
      return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
    CHyperLink link;
    int reported = 0;
};

COLORREF TextColourOf(CHyperLink & link)
{
  HDC dc = GetDC(link);
  // Asks the parent which colour it would paint the link with: the parent's WM_CTLCOLORSTATIC
  // handler sets the text colour on the DC passed in, which is read back.
  SendMessageW(GetParent(link), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link.m_hWnd));
  COLORREF colour = GetTextColor(dc);
  ReleaseDC(link, dc);
  return colour;
}

// The screen's pixels in the rectangle, counted by colour.
std::map<COLORREF, int> ScreenColours(const RECT & rect)
{
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Copies the screen area into an off-screen canvas and tallies each pixel, so the result
  // reflects what was actually drawn.
  Canvas copy(width, height, 0);
  HDC screen = GetDC(nullptr);
  BitBlt(copy.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  std::map<COLORREF, int> counts;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      ++counts[copy.Pixel(x, y)];
  return counts;
}

int PixelsOf(const std::map<COLORREF, int> & colours, COLORREF colour)
{
  auto found = colours.find(colour);
  // A colour absent from the area counts as 0.
  return found != colours.end() ? found->second : 0;
}

// The link's text shows in this colour (no letter of the others).
bool ShowsIn(const RECT & link, COLORREF colour)
{
  const std::map<COLORREF, int> colours = ScreenColours(link);
  int others = 0;
  for (COLORREF other : { CHyperLink::LinkColour, CHyperLink::HoverColour, CHyperLink::VisitedColour })
    others += other != colour ? PixelsOf(colours, other) : 0;
  // At least 20 pixels of the wanted colour rule out a stray pixel, and none of the other two link
  // colours rules out a link caught halfway through repainting.
  return PixelsOf(colours, colour) >= 20 && others == 0;
}

} // namespace

TEST(HyperLinkTest, AddressesGetAWebSchemeAndOthersAreRefused)
{
  RecordingLaunchers launchers;
  CHyperLink link;
  struct Case
  {
    const wchar_t * text;
    bool opened;
    const wchar_t * address;
  };
  const Case cases[] = {
    { L"www.varnel.test", true, L"http://www.varnel.test" },
    { L"https://varnel.test/a", true, L"https://varnel.test/a" },
    { L"HTTP://VARNEL.TEST", true, L"HTTP://VARNEL.TEST" },
    { L"file:///c:/windows/notepad.exe", false, nullptr },
    { L"ftp://varnel.test", false, nullptr },
    { L"", false, nullptr },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(std::string(test.text, test.text + wcslen(test.text)));
    // Counted against the running total, since one recorder serves every case.
    const size_t before = launchers.Opened().size();
    EXPECT_EQ(test.opened, link.OpenUrl(test.text));
    if (test.opened) {
      ASSERT_EQ(before + 1, launchers.Opened().size());
      EXPECT_EQ(test.address, launchers.Opened().back());
    } else {
      EXPECT_EQ(before, launchers.Opened().size());
    }
  }
}

TEST(HyperLinkTest, LightsUnderTheMouseAndOpensItsTextOnClick)
{
  RecordingLaunchers launchers;
  DialogTemplate t = MakeTemplate();
  LinkDialog dialog(t.Get());
  ASSERT_TRUE(dialog.CreateIndirect(t.Get()));
  CHyperLink & link = dialog.link;
  // A static control sends click notifications only with SS_NOTIFY.
  EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(link.SendMessage(WM_GETFONT)), sizeof(font), &font);
  EXPECT_TRUE(font.lfUnderline);
  LOGFONTW parentFont{};
  GetObjectW(reinterpret_cast<HFONT>(dialog.SendMessage(WM_GETFONT)), sizeof(parentFont), &parentFont);
  // The underlined font keeps the dialog font's face and height.
  EXPECT_STREQ(parentFont.lfFaceName, font.lfFaceName);
  EXPECT_EQ(parentFont.lfHeight, font.lfHeight);

  RECT rect{};
  link.GetWindowRect(&rect);
  // Moving well outside the rectangle makes sure the link starts unhovered.
  MoveMouseTo(POINT{ rect.right + 30, rect.bottom + 30 });
  EXPECT_EQ(CHyperLink::LinkColour, TextColourOf(link));
  EXPECT_TRUE(PumpUntil([&] { return ShowsIn(rect, CHyperLink::LinkColour); }));
  MoveMouseTo(POINT{ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
  // Hover follows mouse messages, so messages are pumped until the link notices.
  PumpUntil([&] { return link.IsHovered(); });
  EXPECT_EQ(CHyperLink::HoverColour, TextColourOf(link));
  EXPECT_TRUE(PumpUntil([&] { return ShowsIn(rect, CHyperLink::HoverColour); }));
  EXPECT_EQ(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(267)), GetCursor());
  MoveMouseTo(POINT{ rect.right + 30, rect.bottom + 30 });
  PumpUntil([&] { return !link.IsHovered(); });
  EXPECT_EQ(CHyperLink::LinkColour, TextColourOf(link));

  ClickControl(link);
  EXPECT_TRUE(link.IsVisited());
  EXPECT_EQ(std::vector<std::wstring>{ L"http://varnel.test" }, launchers.Opened());
  // Visited stays dark blue, under the mouse too.
  EXPECT_EQ(CHyperLink::VisitedColour, TextColourOf(link));
  MoveMouseTo(POINT{ rect.right + 30, rect.bottom + 30 });
  EXPECT_EQ(CHyperLink::VisitedColour, TextColourOf(link));
  dialog.DestroyWindow();
}

TEST(HyperLinkTest, ReportsTheClickToItsParentWhenAsked)
{
  RecordingLaunchers launchers;
  DialogTemplate t = MakeTemplate();
  LinkDialog dialog(t.Get());
  ASSERT_TRUE(dialog.CreateIndirect(t.Get()));
  // With notify-parent set, a click goes to the parent as ClickReport carrying the control id
  // instead of opening the address, and the link still counts as visited.
  dialog.link.SetNotifyParent(true);
  // Sends the STN_CLICKED notification a real click would produce.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(LinkId, STN_CLICKED), reinterpret_cast<LPARAM>(dialog.link.m_hWnd));
  EXPECT_EQ(LinkId, dialog.reported);
  EXPECT_TRUE(dialog.link.IsVisited());
  EXPECT_TRUE(launchers.Opened().empty());
  dialog.DestroyWindow();
}


namespace {

// The phone's setup sheet under its built-in skin, as the main window shows
// it: every new dialog takes the skin's dialog look.
class SkinnedSheetTest : public SettingsTest
{
  protected:
    // The sheet is built over the window and the window over the engine, so the fields are
    // declared in that order.
    SkinnedSheetTest() : window(&engine), sheet(&window) { }

    void SetUp() override
    {
      // Each skin call returns 1 on success; a failing ASSERT here ends the test before its body
      // runs.
      ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
      ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
      ASSERT_EQ(1, SkinSetDialogDefault(L"Dialog"));
    }

    void TearDown() override
    {
      // Undone after each test so later tests see unskinned dialogs.
      SkinClearDialogDefault();
      SkinLibShutdown();
    }

    RecordingEngine engine;
    RecordingPhoneWindow window;
    CSetupSheet sheet;
};

} // namespace

// The skin draws the About page, and the link on it keeps its own colours:
// blue, red under the mouse, dark blue once visited.
TEST_F(SkinnedSheetTest, TheAboutPageLinkLightsUnderTheMouse)
{
  RecordingLaunchers launchers;
  // The first step opens the About tab; the second runs once it is shown.
  RunSheet(sheet, { [](HWND window) { ClickTab(window, 2); },
                    [&](HWND window) {
                      HWND page = PropSheet_GetCurrentPageHwnd(window);
                      HWND link = GetDlgItem(page, IDC_ABOUT_LINK);
                      RECT rect{};
                      GetWindowRect(link, &rect);
                      const POINT away{ rect.right + 30, rect.bottom + 30 };
                      MoveMouseTo(away);
                      EXPECT_TRUE(PumpUntil([&] { return ShowsIn(rect, CHyperLink::LinkColour); }));
                      // On the page's own background, as the skin draws it.
                      const std::map<COLORREF, int> colours = ScreenColours(rect);
                      // The most frequent colour in the link's rectangle is taken as the page
                      // background.
                      auto background = std::max_element(colours.begin(), colours.end(), [](auto & a, auto & b) {
                        return a.second < b.second;
                      });
                      // A strip 20 wide and 2 high just below the link holds 40 pixels, all of
                      // which must be that background, and it must differ from the system face
                      // colour, which shows the skin painted the page.
                      const RECT besideLink{ rect.left, rect.bottom, rect.left + 20, rect.bottom + 2 };
                      EXPECT_EQ(40, PixelsOf(ScreenColours(besideLink), background->first));
                      EXPECT_NE(GetSysColor(COLOR_3DFACE), background->first);

                      MoveMouseTo(POINT{ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
                      EXPECT_TRUE(PumpUntil([&] { return ShowsIn(rect, CHyperLink::HoverColour); }));
                      MoveMouseTo(away);
                      EXPECT_TRUE(PumpUntil([&] { return ShowsIn(rect, CHyperLink::LinkColour); }));

                      ClickControl(link);
                      // Only the click opens an address; hovering does not.
                      EXPECT_EQ(1u, launchers.Opened().size());
                      EXPECT_TRUE(PumpUntil([&] { return ShowsIn(rect, CHyperLink::VisitedColour); }));
                      ClickControl(SheetButton(window, IDCANCEL));
                    } });
}
