#include "setup/setup_test_support.h"

#include "gui/HyperLink.h"

#include "winframe/dialog.h"
#include "winframe/dialog_template.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

namespace {

const int LinkId = 100;

DialogTemplate MakeTemplate()
{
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
      link.SubclassDlgItem(LinkId, this);
      return CDialog::OnInitDialog();
    }
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result) override
    {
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
  SendMessageW(GetParent(link), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link.m_hWnd));
  COLORREF colour = GetTextColor(dc);
  ReleaseDC(link, dc);
  return colour;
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
  EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(link.SendMessage(WM_GETFONT)), sizeof(font), &font);
  EXPECT_TRUE(font.lfUnderline);
  LOGFONTW parentFont{};
  GetObjectW(reinterpret_cast<HFONT>(dialog.SendMessage(WM_GETFONT)), sizeof(parentFont), &parentFont);
  EXPECT_STREQ(parentFont.lfFaceName, font.lfFaceName);
  EXPECT_EQ(parentFont.lfHeight, font.lfHeight);

  RECT rect{};
  link.GetWindowRect(&rect);
  MoveMouseTo(POINT{ rect.left - 20, rect.top - 20 });
  EXPECT_EQ(CHyperLink::LinkColour, TextColourOf(link));
  MoveMouseTo(POINT{ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
  PumpUntil([&] { return link.IsHovered(); });
  EXPECT_EQ(CHyperLink::HoverColour, TextColourOf(link));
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
  dialog.link.SetNotifyParent(true);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(LinkId, STN_CLICKED), reinterpret_cast<LPARAM>(dialog.link.m_hWnd));
  EXPECT_EQ(LinkId, dialog.reported);
  EXPECT_TRUE(dialog.link.IsVisited());
  EXPECT_TRUE(launchers.Opened().empty());
  dialog.DestroyWindow();
}
