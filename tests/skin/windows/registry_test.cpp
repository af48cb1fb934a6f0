#include "skin/windows/window_test.h"

#include "skin/data/skin_data.h"
#include "skin/lib/skin_lib.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/support/skin_test_support.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_wnd.h"

#include <string>

namespace {

const DWORD FramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

class SkinChange : public SkinnedTest
{
  protected:
    // The window test skin changed by a shell filter over its source, packed
    // into a file; its Windows path.
    static std::wstring VariantSkin(const std::string & name, const std::string & filter)
    {
      std::string folder = MakeWorkFolder(name);
      std::string source = std::string(SKIN_FIXTURES) + "/windows";
      std::string packed = folder + "/" + name + ".smf";
      EXPECT_EQ(0, RunOnHost("cp " + Quoted(source) + "/*.bmp " + Quoted(folder) + " && " + filter + " < " +
                             Quoted(source + "/skin.txt") + " > " + Quoted(folder + "/skin.txt") + " && " +
                             SKIN_PACKER + " pack " + Quoted(folder) + " " + Quoted(packed)));
      std::string path = WindowsPath(packed);
      return std::wstring(path.begin(), path.end());
    }
};

TEST_F(SkinChange, ReskinsEveryWindowAndDropsThoseWithoutData)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
  HWND shaped = Track(CreateTestWindow(WS_POPUP, 400, 100, 100, 100));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  ASSERT_EQ(1, SkinNotifyRegister(dialog, 0));

  // The top edge takes the picture of the top-right corner.
  std::wstring recoloured =
    VariantSkin("recoloured", "sed -e 's/part1 \"frame.bmp\" 10 0 20 30 2/part1 \"frame.bmp\" 20 0 30 30 2/' "
                              "-e 's/part10 \"frame.bmp\" 40 0 50 30 2/part10 \"frame.bmp\" 50 0 60 30 2/'");
  ASSERT_EQ(1, SkinOpenFile(recoloured.c_str()));
  EXPECT_EQ(2u, SkinGetWndMan().GetWindowCount());
  EXPECT_EQ(2, CountReceived(SkinMsgSkinChanged)) << "once at registration, once after the change";
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(SkinGetWndMan().GetSkinDataMan(), object->GetSkinData()->GetOwner());
  RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  int shade = object->IsActive() ? 1 : 2;
  EXPECT_EQ(RGB(0, 150 / shade, 0), ScreenPixel(ScreenPoint(dialog, 130, 4)));

  // A skin without shaped-window objects unskins the shaped window.
  std::wstring unshaped = VariantSkin("unshaped", "awk '/^object ShapeWnd/{skip=1} !skip{print} skip&&/^end$/{skip=0}'");
  ASSERT_EQ(1, SkinOpenFile(unshaped.c_str()));
  EXPECT_EQ(1u, SkinGetWndMan().GetWindowCount());
  EXPECT_EQ(nullptr, SkinGetWndMan().FindSkinWnd(shaped));
  EXPECT_EQ(nullptr, GetPropW(shaped, L"OBJECT"));
  EXPECT_NE(nullptr, SkinGetWndMan().FindSkinWnd(dialog));
  EXPECT_EQ(3, CountReceived(SkinMsgSkinChanged));
  SkinNotifyUnregister(dialog);
}

TEST_F(SkinChange, ObjectOfTheSameKindStandsInForAMissingName)
{
  HWND shaped = Track(CreateTestWindow(WS_POPUP, 400, 100, 100, 100));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  std::wstring renamed = VariantSkin("renamed", "sed -e 's/\"MainShapeWindow\"/\"OtherShape\"/' -e 's/alpha 255/alpha 128/'");
  ASSERT_EQ(1, SkinOpenFile(renamed.c_str()));
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(shaped);
  ASSERT_NE(nullptr, object);
  EXPECT_STREQ("OtherShape", object->GetSkinName());
  // Translucent now: layered, with the skin's alpha (invisible without a
  // compositor, so only the window's attributes are checked).
  EXPECT_NE(0, GetWindowLongW(shaped, GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(shaped, &key, &alpha, &flags));
  EXPECT_EQ(128, alpha);
  EXPECT_EQ(DWORD(LWA_COLORKEY | LWA_ALPHA), flags);
}

TEST_F(SkinChange, SkinWithoutApplicationObjectGivesNoRegions)
{
  HWND dialog = Track(CreateTestDialog(FramedStyle, 100, 100, 256, 118));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  std::wstring plain =
    VariantSkin("noapplication", "awk '/^object Application/{skip=1} !skip{print} skip&&/^end$/{skip=0}'");
  ASSERT_EQ(1, SkinOpenFile(plain.c_str()));
  CSkinWnd * object = SkinGetWndMan().FindSkinWnd(dialog);
  ASSERT_NE(nullptr, object);
  EXPECT_EQ(0, object->GetRegionFlag());
  EXPECT_EQ(COLORREF(0xFF00FF), object->GetKeyColor());
  EXPECT_EQ(nullptr, object->CreateWindowRegion());
}

TEST(SkinRegistry, KnowsTheKindsOfWindowClasses)
{
  CSkinWndMan & registry = SkinGetWndMan();
  EXPECT_EQ(uint32_t(SkinKindEdit), registry.GetClassKind("Edit"));
  EXPECT_EQ(uint32_t(SkinKindControlBar), registry.GetClassKind("AfxControlBar70sud"));
  EXPECT_EQ(uint32_t(SkinKindLinkWnd), registry.GetClassKind("Link Window"));
  EXPECT_EQ(0u, registry.GetClassKind("#32770"));
  EXPECT_EQ(0u, registry.GetClassKind(nullptr));
}

TEST_F(SkinChange, WindowsOfEndedThreadsAreForgotten)
{
  // A skinned window whose thread ends dies without WM_NCDESTROY.
  HWND orphan = nullptr;
  HANDLE thread = CreateThread(nullptr, 0, [](void * out) -> DWORD {
    HWND window = CreateTestWindow(WS_POPUP, 10, 10, 50, 50);
    SkinGetWndMan().AttachShapeWnd(window, "MainShapeWindow");
    *static_cast<HWND *>(out) = window;
    return 0;
  }, &orphan, 0, nullptr);
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  ASSERT_NE(nullptr, orphan);
  EXPECT_FALSE(IsWindow(orphan));
  ASSERT_EQ(1, SkinOpenResource(GetModuleHandleW(nullptr), L"SKIN", L"SKINCRAFT"));
  EXPECT_EQ(0u, SkinGetWndMan().GetWindowCount());
}

} // namespace
