// The "Other" and "About" tabs, and the pages the sheet holds but does not
// show, each run in a test sheet of its own.
#include "setup/setup_test_support.h"

#include "gui/AboutSetupPage.h"
#include "gui/AudioSetupPage.h"
#include "gui/HeldSetupPages.h"
#include "gui/OtherSetupPage.h"
#include "gui/SetupIds.h"
#include "phone/AutoRun.h"
#include "phone/Settings.h"

#include "pbase/core/thread/process.h"
#include "tel/connection.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

using Calls = std::vector<std::string>;

class PageTest : public SettingsTest
{
  protected:
    // One player and one recorder, so the audio page lists a default entry and then Out A.
    PageTest() : window(&engine)
    {
      engine.players = PStringArray(1, std::vector<const char *>{ "Out A" }.data());
      engine.recorders = PStringArray(1, std::vector<const char *>{ "In A" }.data());
      engine.currentPlayer = "Out A";
      engine.currentRecorder = "In A";
    }

    // Runs a sheet with the one page; change sees the page before OK.
    void Apply(CPropertyPage & page, const std::function<void(HWND)> & change = nullptr)
    {
      // The sheet is local, so each Apply builds and destroys its own sheet; the tests construct a
      // new page object for each run.
      engine.Clear();
      CPropertySheet sheet(L"Test");
      sheet.AddPage(&page);
      RunSheet(sheet, { [&](HWND sheetWindow) {
        if (change)
          change(PropSheet_GetCurrentPageHwnd(sheetWindow));
        ClickControl(SheetButton(sheetWindow, IDOK));
      } });
    }

    RecordingEngine engine;
    RecordingPhoneWindow window;
};

bool Checked(HWND page, int id)
{
  // Only BST_CHECKED counts; an indeterminate box reads as false.
  return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

} // namespace

TEST_F(PageTest, OtherPageLoadsAndStoresItsChoices)
{
  COtherSetupPage page(&window);
  Apply(page, [](HWND p) {
    // A fresh store: updates hidden without an address, "Ask for action",
    // the codec group shown with low bandwidth.
    EXPECT_FALSE(IsShown(p, IDC_OTHER_CHECK_UPDATE));
    EXPECT_TRUE(Checked(p, IDC_OTHER_EXIT_ASK));
    EXPECT_TRUE(IsShown(p, IDC_OTHER_CODEC_GROUP));
    EXPECT_TRUE(Checked(p, IDC_OTHER_LOW_BANDWIDTH));
    ClickControl(GetDlgItem(p, IDC_OTHER_EXIT_CLOSE));
    ClickControl(GetDlgItem(p, IDC_OTHER_HIGH_BANDWIDTH));
  });
  Settings & store = *Settings::Instance();
  // Choosing Close turns off both the minimise warning and minimise-on-close, high bandwidth turns
  // the low-bandwidth codec off, and update checking stays on. Only the codec-order request
  // reaches the engine.
  EXPECT_FALSE(store.GetWarnAboutMinimize());
  EXPECT_FALSE(store.GetMinimizeInsteadClosing());
  EXPECT_FALSE(store.GetUseLowBandwidthCodec());
  EXPECT_TRUE(store.GetCheckForUpdate());
  EXPECT_EQ(Calls{ "codec-order" }, engine.Calls());

  // "Ask for action" keeps the minimise choice as it was.
  Store().SetBoolean("Main", "MinimizeInsteadClosing", true);
  // An update address makes the update box visible.
  Store().SetString("Main", "CheckForUpdateUrl", "http://127.0.0.1/update");
  COtherSetupPage again(&window);
  Apply(again, [](HWND p) {
    EXPECT_TRUE(IsShown(p, IDC_OTHER_CHECK_UPDATE));
    EXPECT_TRUE(Checked(p, IDC_OTHER_EXIT_MINIMIZE));
    EXPECT_TRUE(Checked(p, IDC_OTHER_HIGH_BANDWIDTH));
    ClickControl(GetDlgItem(p, IDC_OTHER_EXIT_ASK));
  });
  // Ask turns the warning back on and leaves minimise-on-close as stored, true.
  EXPECT_TRUE(store.GetWarnAboutMinimize());
  EXPECT_TRUE(store.GetMinimizeInsteadClosing());
}

TEST_F(PageTest, OtherPageHidesTheCodecChoiceWhenBothOrdersAreEqual)
{
  // With equal orders the choice changes nothing, so the page neither stores UseLowBandwidthCodec
  // nor asks for a codec order.
  Store().SetString("Codecs", "CodecsOrderLowBandwidth", "G.711*");
  Store().SetString("Codecs", "CodecsOrderHighBandwidth", "G.711*");
  COtherSetupPage page(&window);
  Apply(page, [](HWND p) {
    for (int id : { IDC_OTHER_CODEC_GROUP, IDC_OTHER_LOW_BANDWIDTH, IDC_OTHER_HIGH_BANDWIDTH })
      EXPECT_FALSE(IsShown(p, id));
  });
  EXPECT_FALSE(Store().HasKey("Codecs", "UseLowBandwidthCodec"));
  EXPECT_EQ(Calls{}, engine.Calls("codec-order"));
}

TEST_F(PageTest, OtherPageAddsAndRemovesTheQuotedStartValue)
{
  const char RunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The Run value is named after the executable's title; any value left from an earlier run is
  // deleted so the box starts unticked.
  const std::string name(PProcess::Current().GetFile().GetTitle());
  RegDeleteValueA(key, name.c_str());

  COtherSetupPage page(&window);
  Apply(page, [](HWND p) { ClickControl(GetDlgItem(p, IDC_OTHER_AUTO_START)); });
  char data[MAX_PATH + 8] = {};
  DWORD size = sizeof(data);
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size));
  // The stored command is the executable's full path in quotes.
  EXPECT_EQ("\"" + std::string(PProcess::Current().GetFile()) + "\"", std::string(data));

  COtherSetupPage again(&window);
  Apply(again, [](HWND p) {
    EXPECT_TRUE(Checked(p, IDC_OTHER_AUTO_START));
    ClickControl(GetDlgItem(p, IDC_OTHER_AUTO_START));
  });
  // Unticking removes the value, so querying it fails.
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
}

TEST_F(PageTest, AboutPageShowsTheBrandAndItsLink)
{
  CAboutSetupPage page(&window);
  Apply(page, [&](HWND p) {
    EXPECT_EQ(L"Ostrik Varnel Phone 2.4.517", TextOf(p, IDC_ABOUT_APPLICATION));
    EXPECT_EQ(L"Visit our web-site for details.", TextOf(p, IDC_ABOUT_CONTACT));
    EXPECT_EQ(std::wstring(L"www.varnel.invalid"), TextOf(p, IDC_ABOUT_LINK));
    // The link is a child of the page itself.
    EXPECT_EQ(p, GetParent(page.Link().GetSafeHwnd()));
    ASSERT_NE(nullptr, page.Icon().GetSafeHwnd());
    EXPECT_EQ(48, page.Icon().GetImage().GetWidth());
    // Re-translation keeps a single icon window.
    SendMessageW(p, WM_USER + 1381, 0, 0);
    EXPECT_EQ(L"www.varnel.invalid", TextOf(p, IDC_ABOUT_LINK));
  });
  // The About page sends nothing to the engine.
  EXPECT_EQ(Calls{}, engine.Calls());
}

TEST_F(PageTest, AudioPageRaisesAMaximumNotAboveTheMinimum)
{
  struct Case
  {
    const wchar_t * minimum;
    const wchar_t * maximum;
    int storedMinimum;
    int storedMaximum;
  };
  // A non-zero maximum at or below the minimum becomes minimum + 60, so 200 and 100 store 200 and
  // 260; a zero maximum stays 0, and a maximum above the minimum is kept.
  const Case cases[] = {
    { L"200", L"100", 200, 260 }, { L"200", L"200", 200, 260 }, { L"0", L"100", 0, 100 }, { L"200", L"0", 200, 0 },
  };
  for (const Case & test : cases) {
    // A new page per case, each loading what the previous case stored.
    CAudioSetupPage page(&window);
    Apply(page, [&](HWND p) {
      SetDlgItemTextW(p, IDC_AUDIO_ECHO_MIN, test.minimum);
      SetDlgItemTextW(p, IDC_AUDIO_ECHO_MAX, test.maximum);
    });
    EXPECT_EQ(test.storedMinimum, Settings::Instance()->GetMinEchoBuffer());
    EXPECT_EQ(test.storedMaximum, Settings::Instance()->GetMaxEchoBuffer());
    EXPECT_EQ((Calls{ "echo:1|" + std::to_string(test.storedMinimum) + "|" + std::to_string(test.storedMaximum) }),
              engine.Calls("echo:"));
  }
}

TEST_F(PageTest, AudioPageAppliesDevicesOnlyWithASoundEndPoint)
{
  CAudioSetupPage page(&window);
  Apply(page, [](HWND p) {
    EXPECT_EQ(L"Microphone:", TextOf(p, IDC_SETUP_RECORD_LABEL));
    // Index 1 is Out A after the default entry; index 0 is the default recorder, sent as Default
    // In.
    ComboBox_SetCurSel(GetDlgItem(p, IDC_SETUP_PLAY_DEVICE), 1);
    ComboBox_SetCurSel(GetDlgItem(p, IDC_SETUP_RECORD_DEVICE), 0);
  });
  EXPECT_EQ((Calls{ "device:play:Out A", "device:record:Default In" }), engine.Calls("device:"));
  EXPECT_EQ(Calls{ "select-devices" }, window.calls);

  // Without a sound end point the device lists stay empty, nothing reaches the engine, and the
  // deleted echo setting is not written back.
  engine.sound = false;
  window.calls.clear();
  Store().DeleteKey("Audio", "EchoCancelation");
  CAudioSetupPage empty(&window);
  Apply(empty, [](HWND p) { EXPECT_EQ(0, ComboBox_GetCount(GetDlgItem(p, IDC_SETUP_PLAY_DEVICE))); });
  EXPECT_EQ(Calls{}, engine.Calls());
  EXPECT_FALSE(Store().HasKey("Audio", "EchoCancelation"));
}

TEST_F(PageTest, SipPageRegistersWithTheTypedRegistrar)
{
  Settings::Instance()->SetSipRegistrarLogin("1000");
  Settings::Instance()->SetSipRegistrarPassword("pw1000");
  Store().SetString("SIP", "SipRegistrarAddress", "127.0.0.1");
  engine.registrations = 1;
  CSipSetupPage page(&window);
  Apply(page, [](HWND p) {
    wchar_t entry[32] = {};
    GetWindowTextW(GetDlgItem(p, IDC_SIP_DTMF), entry, 32);
    // The DTMF box starts on RFC2833; entry 0 sends user input as tones.
    EXPECT_STREQ(L"RFC2833", entry);
    EXPECT_EQ(L"1000", TextOf(p, IDC_SIP_REGISTRAR_LOGIN));
    ComboBox_SetCurSel(GetDlgItem(p, IDC_SIP_DTMF), 0);
    // The SIP page stores the login with its spaces but registers with the trimmed 1001.
    SetDlgItemTextW(p, IDC_SIP_REGISTRAR_LOGIN, L" 1001 ");
  });
  EXPECT_EQ(Calls{ "dtmf:" + std::to_string(int(TelConnection::SendUserInputAsTone)) }, engine.Calls("dtmf:"));
  EXPECT_EQ(Calls{ "unregister:127.0.0.1|1000|0" }, engine.Calls("unregister:"));
  EXPECT_EQ(Calls{ "register:127.0.0.1|1001|1001|pw1000||0" }, engine.Calls("register:"));
  EXPECT_EQ(" 1001 ", std::string(Settings::Instance()->GetSipRegistrarLogin()));

  // Registrar unticked while registered: unregister only.
  CSipSetupPage off(&window);
  // Clearing the box also disables the registrar address field.
  Apply(off, [](HWND p) {
    ClickControl(GetDlgItem(p, IDC_SIP_USE_REGISTRAR));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_SIP_REGISTRAR)));
  });
  EXPECT_EQ(1u, engine.Calls("unregister:").size());
  EXPECT_EQ(0u, engine.Calls("register:").size());
}

TEST_F(PageTest, NetworkPageStoresTheDefaultListForAnEmptyField)
{
  engine.registrations = 1;
  CNetworkSetupPage page(&window);
  Apply(page, [](HWND p) {
    // Default STUN is ticked at first, keeping the server field disabled until own servers are
    // chosen.
    EXPECT_TRUE(Checked(p, IDC_NETWORK_DEFAULT_STUN));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_NETWORK_STUN)));
    ClickControl(GetDlgItem(p, IDC_SETUP_NAT));
    ClickControl(GetDlgItem(p, IDC_NETWORK_OWN_STUN));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_NETWORK_STUN)));
  });
  // The own-server field was left empty, so the default list is stored and sent instead, and the
  // registered engine registers again.
  EXPECT_EQ(1, Settings::Instance()->GetNatSupport());
  EXPECT_EQ(std::string(Settings::DefaultStunServers), std::string(Settings::Instance()->GetSTUNServer()));
  EXPECT_EQ(Calls{ std::string("stun:") + Settings::DefaultStunServers }, engine.Calls("stun:"));
  EXPECT_EQ(1u, engine.Calls("register:").size());

  CNetworkSetupPage own(&window);
  // NAT stays on from the first run, so the typed server is stored and sent as is.
  Apply(own, [](HWND p) {
    ClickControl(GetDlgItem(p, IDC_NETWORK_OWN_STUN));
    SetDlgItemTextW(p, IDC_NETWORK_STUN, L"127.0.0.1:13478");
  });
  EXPECT_EQ("127.0.0.1:13478", std::string(Settings::Instance()->GetSTUNServer()));
  EXPECT_EQ(Calls{ "stun:127.0.0.1:13478" }, engine.Calls("stun:"));
}

TEST_F(PageTest, LanguageSkinAndTracePagesStoreTheirChoices)
{
  CLanguageSetupPage language(&window);
  // With no language files the list is empty and OK stores no Language key.
  Apply(language, [](HWND p) { EXPECT_EQ(0, ListBox_GetCount(GetDlgItem(p, IDC_LANGUAGE_LIST))); });
  EXPECT_FALSE(Store().HasKey("Main", "Language"));

  CreateDirectoryW(L"skins", nullptr);
  // Only the .smf files are listed, by name without extension and day before night, so notes.txt
  // is left out.
  for (const wchar_t * file : { L"skins\\night.smf", L"skins\\day.smf", L"skins\\notes.txt" })
    CloseHandle(CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  CSkinSetupPage skin(&window);
  Apply(skin, [](HWND p) {
    HWND list = GetDlgItem(p, IDC_SKIN_LIST);
    ASSERT_EQ(2, ListBox_GetCount(list));
    EXPECT_EQ(L"day", ListBoxText(*CWnd::FromHandle(p), IDC_SKIN_LIST, 0));
    EXPECT_EQ(L"night", ListBoxText(*CWnd::FromHandle(p), IDC_SKIN_LIST, 1));
    // Picks night, which OK stores as the skin name.
    ListBox_SetCurSel(list, 1);
  });
  // Removed before the checks so later tests find no skins folder.
  for (const wchar_t * file : { L"skins\\night.smf", L"skins\\day.smf", L"skins\\notes.txt" })
    DeleteFileW(file);
  RemoveDirectoryW(L"skins");
  EXPECT_EQ("night", std::string(Settings::Instance()->GetSkin()));

  CTraceSetupPage trace(&window);
  Apply(trace, [](HWND p) {
    EXPECT_EQ(L"trace.txt", TextOf(p, IDC_TRACE_FILE));
    // The trace file field is enabled only while tracing is ticked.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_TRACE_FILE)));
    ClickControl(GetDlgItem(p, IDC_TRACE_ENABLE));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_TRACE_FILE)));
    SetDlgItemTextW(p, IDC_TRACE_FILE, L"phone.log");
    SetDlgItemTextW(p, IDC_TRACE_LEVEL, L"4");
  });
  EXPECT_TRUE(Settings::Instance()->GetTraceEnable());
  EXPECT_EQ("phone.log", std::string(Settings::Instance()->GetTraceFile()));
  EXPECT_EQ(4, Settings::Instance()->GetTraceLevel());
  // Applying the trace page sends a single trace request to the engine.
  EXPECT_EQ(Calls{ "trace" }, engine.Calls());
}
