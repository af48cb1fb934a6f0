/*
 * Drives the first page of CSetupSheet over a recording engine and window and checks what pressing
 * OK sends and stores. Apply clears the engine's log, opens the sheet, lets a test change the
 * page's controls and clicks OK; Requests then collects the stun, unregister and register calls
 * grouped in that order of kind. The fixture gives the engine two players and one recorder and
 * stores a registrar, a proxy and both ports, so every register string ends in 15070. Cases cover
 * re-registration after account, password and NAT changes, trimming, proxy address rules, device
 * lists, the layout with the password hidden and the logon status.
 */
#include "setup/setup_test_support.h"

#include "gui/SetupIds.h"
#include "gui/SetupSheet.h"
#include "phone/Settings.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

using Calls = std::vector<std::string>;

// The first page of a sheet over a recording engine; each run opens the
// sheet, lets the test change the page and presses OK.
class LightSetupPageTest : public SettingsTest
{
  protected:
    LightSetupPageTest() : window(&engine), sheet(&window)
    {
      // Out B as current player lets the device test find a stored device that the engine lists.
      engine.players = PStringArray(2, std::vector<const char *>{ "Out A", "Out B" }.data());
      engine.recorders = PStringArray(1, std::vector<const char *>{ "In A" }.data());
      engine.currentPlayer = "Out B";
      engine.currentRecorder = "In A";
      Store().SetString("SIP", "SipRegistrarAddress", "127.0.0.1");
      Store().SetString("SIP", "SipProxyAddress", "127.0.0.1");
      Store().SetInteger("SIP", "SipProxyPort", 5060);
      // This port becomes the last field of each register and unregister request.
      Store().SetInteger("SIP", "SipRegistrarPort", 15070);
    }

    // Runs the page; change sees the page's window before OK is clicked.
    void Apply(const std::function<void(HWND page)> & change = nullptr)
    {
      engine.Clear();
      RunSheet(sheet, { [&](HWND window) {
        HWND page = PropSheet_GetCurrentPageHwnd(window);
        if (change)
          change(page);
        ClickControl(SheetButton(window, IDOK));
      } });
    }

    Calls Requests() const
    {
      Calls requests;
      // Grouped by kind, not by time, so a stun request always comes first when present.
      for (const char * kind : { "stun:", "unregister:", "register:" }) {
        for (const std::string & call : engine.Calls(kind))
          requests.push_back(call);
      }
      return requests;
    }

    RecordingEngine engine;
    RecordingPhoneWindow window;
    CSetupSheet sheet;
};

void Type(HWND page, int id, const wchar_t * text)
{
  SetDlgItemTextW(page, id, text);
}

} // namespace

TEST_F(LightSetupPageTest, RegistrationFollowsWhatChanged)
{
  Settings::Instance()->SetAccount("1000");
  Settings::Instance()->SetAccountPassword("pw1000");
  struct Case
  {
    const char * what;
    unsigned registrations;
    std::function<void(HWND)> change;
    Calls requests;
  };
  // A registered engine is unregistered before registering again whenever account, password or NAT
  // changes, and is left alone otherwise; an unregistered one just registers. Ticking NAT sends
  // the default STUN list, and clearing it sends an empty stun request.
  const Case cases[] = {
    { "not registered, unchanged", 0, nullptr, { "register:127.0.0.1|1000|1000|pw1000||15070" } },
    { "registered, unchanged", 1, nullptr, {} },
    { "registered, new password", 1, [](HWND page) { Type(page, IDC_SETUP_PASSWORD, L"wrong"); },
      { "unregister:127.0.0.1|1000|15070", "register:127.0.0.1|1000|1000|wrong||15070" } },
    { "registered, new account", 1, [](HWND page) { Type(page, IDC_SETUP_ACCOUNT, L"1001"); },
      { "unregister:127.0.0.1|1000|15070", "register:127.0.0.1|1001|1001|pw1000||15070" } },
    { "not registered, new account", 0, [](HWND page) { Type(page, IDC_SETUP_ACCOUNT, L"1001"); },
      { "register:127.0.0.1|1001|1001|pw1000||15070" } },
    { "registered, NAT ticked", 1, [](HWND page) { ClickControl(GetDlgItem(page, IDC_SETUP_NAT)); },
      { std::string("stun:") + Settings::DefaultStunServers, "unregister:127.0.0.1|1000|15070",
        "register:127.0.0.1|1000|1000|pw1000||15070" } },
    { "registered, NAT cleared", 1, [](HWND page) { ClickControl(GetDlgItem(page, IDC_SETUP_NAT)); },
      { "stun:", "unregister:127.0.0.1|1000|15070", "register:127.0.0.1|1000|1000|pw1000||15070" } },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.what);
    // The NAT cases depend on order: the first click turns NAT on and stores it, so the second
    // click clears it.
    engine.registrations = test.registrations;
    Apply(test.change);
    EXPECT_EQ(test.requests, Requests());
    // Proxy, devices and echo canceller follow every Apply.
    EXPECT_EQ(1u, engine.Calls("proxy:").size());
    EXPECT_EQ(1u, engine.Calls("echo:").size());
    EXPECT_EQ(Calls{ "select-devices" }, window.calls);
    window.calls.clear();
    // Reset after each case because an applied change is stored and would carry into the next.
    Settings::Instance()->SetAccount("1000");
    Settings::Instance()->SetAccountPassword("pw1000");
  }
  EXPECT_EQ(0, Settings::Instance()->GetNatSupport());
}

TEST_F(LightSetupPageTest, AnOddNatValueShowsUntickedAndIsStoredAsOff)
{
  Store().SetInteger("Main", "NatSupport", 5);
  engine.registrations = 0;
  // A stored 5 is neither on nor off, so the box shows unchecked, and OK stores 0 and sends an
  // empty stun request.
  Apply([](HWND page) { EXPECT_EQ(UINT(BST_UNCHECKED), IsDlgButtonChecked(page, IDC_SETUP_NAT)); });
  EXPECT_EQ(0, Settings::Instance()->GetNatSupport());
  EXPECT_EQ(Calls{ "stun:" }, engine.Calls("stun:"));
}

TEST_F(LightSetupPageTest, AccountIsStoredTrimmedAndPasswordAsTyped)
{
  engine.registrations = 1;
  Settings::Instance()->SetAccount("1000");
  Settings::Instance()->SetAccountPassword("pw");
  Apply([](HWND page) {
    // The account loses its surrounding spaces while the password keeps them, in storage,
    // registration and proxy alike.
    Type(page, IDC_SETUP_ACCOUNT, L"  1001 ");
    Type(page, IDC_SETUP_PASSWORD, L" secret ");
  });
  EXPECT_EQ("1001", std::string(Settings::Instance()->GetAccount()));
  EXPECT_EQ(" secret ", std::string(Settings::Instance()->GetAccountPassword()));
  EXPECT_EQ((Calls{ "unregister:127.0.0.1|1000|15070", "register:127.0.0.1|1001|1001| secret ||15070" }), Requests());
  EXPECT_EQ(Calls{ "proxy:127.0.0.1|1001| secret " }, engine.Calls("proxy:"));
  // What was stored is what registers: the next Apply sees no change.
  Apply();
  EXPECT_EQ(Calls{}, Requests());
}

TEST_F(LightSetupPageTest, ProxyFollowsTheRegistrarAndPortSettings)
{
  Settings::Instance()->SetAccount("a");
  Settings::Instance()->SetAccountPassword("p");
  Store().SetInteger("SIP", "SipProxyPort", 5080);
  Apply();
  EXPECT_EQ(Calls{ "proxy:127.0.0.1:5080|a|p" }, engine.Calls("proxy:"));

  // A port in the proxy address wins over the port setting.
  Store().SetString("SIP", "SipProxyAddress", "127.0.0.1:15070");
  Apply();
  EXPECT_EQ(Calls{ "proxy:127.0.0.1:15070|a|p" }, engine.Calls("proxy:"));

  // With two registrars separated by a semicolon, no proxy request is sent.
  Store().SetString("SIP", "SipRegistrarAddress", "127.0.0.1;127.0.0.2");
  Apply();
  EXPECT_EQ(Calls{}, engine.Calls("proxy:"));
}

TEST_F(LightSetupPageTest, DeviceListsShowTheEnginesDevicesAndStoreTheChoice)
{
  Store().SetString("Audio", "SoundPlayDevice", "Out B");
  Store().SetString("Audio", "SoundRecordDevice", "In Z");
  Apply([](HWND page) {
    HWND play = GetDlgItem(page, IDC_SETUP_PLAY_DEVICE);
    // A default entry first, then the engine's two players, so Out B sits at index 2.
    ASSERT_EQ(3, ComboBox_GetCount(play));
    wchar_t text[64] = {};
    SendMessageW(play, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(L"Default Audio Device", text);
    // The stored device is the engine's: selected. The stored recorder is
    // not the engine's: the default entry.
    EXPECT_EQ(2, ComboBox_GetCurSel(play));
    EXPECT_EQ(0, ComboBox_GetCurSel(GetDlgItem(page, IDC_SETUP_RECORD_DEVICE)));
    EXPECT_EQ(L"Speaker:", TextOf(page, IDC_SETUP_PLAY_LABEL));
    // Index 1 picks Out A; the recorder stays on the default entry, which is sent as Default In
    // and stored as empty.
    ComboBox_SetCurSel(play, 1);
  });
  EXPECT_EQ((Calls{ "device:play:Out A", "device:record:Default In" }), engine.Calls("device:"));
  EXPECT_EQ("Out A", std::string(Settings::Instance()->GetSoundPlayDevice()));
  EXPECT_EQ("", std::string(Settings::Instance()->GetSoundRecordDevice()));
}

TEST_F(LightSetupPageTest, WithoutSipEndPointOnlyDevicesEchoAndRememberAreApplied)
{
  engine.sip = false;
  Settings::Instance()->SetAccount("1000");
  Apply([](HWND page) {
    Type(page, IDC_SETUP_ACCOUNT, L"1001");
    ClickControl(GetDlgItem(page, IDC_SETUP_ECHO));
    ClickControl(GetDlgItem(page, IDC_SETUP_REMEMBER));
  });
  // Without a SIP end point the typed account 1001 is not stored and nothing registers or reaches
  // the proxy, while echo and remember still apply.
  EXPECT_EQ("1000", std::string(Settings::Instance()->GetAccount()));
  EXPECT_EQ(Calls{}, Requests());
  EXPECT_EQ(Calls{}, engine.Calls("proxy:"));
  EXPECT_EQ(Calls{ "echo:0|0|0" }, engine.Calls("echo:"));
  EXPECT_FALSE(Settings::Instance()->GetEchoCancelation());
  EXPECT_FALSE(Settings::Instance()->GetRememberAccount());
}

TEST_F(LightSetupPageTest, HiddenPasswordMovesTheLoginDown)
{
  auto rectOf = [](HWND page, int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(page, id), &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
  };
  RECT shown{};
  Apply([&](HWND page) {
    EXPECT_TRUE(IsShown(page, IDC_SETUP_PASSWORD));
    EXPECT_FALSE(IsShown(page, IDC_LIGHT_PORT));
    // The account field's rectangle relative to the page, with the password row shown, for
    // comparison below.
    shown = rectOf(page, IDC_SETUP_ACCOUNT);
  });
  Store().SetBoolean("Main", "ShowSipPassword", false);
  Apply([&](HWND page) {
    EXPECT_FALSE(IsShown(page, IDC_SETUP_PASSWORD));
    EXPECT_FALSE(IsShown(page, IDC_LIGHT_PASSWORD_LABEL));
    // With the password row hidden the account field sits 13 pixels lower at the same left edge.
    EXPECT_EQ(shown.top + 13, rectOf(page, IDC_SETUP_ACCOUNT).top);
    EXPECT_EQ(shown.left, rectOf(page, IDC_SETUP_ACCOUNT).left);
  });
}

TEST_F(LightSetupPageTest, LogonStatusShowsTheEnginesState)
{
  engine.registrationState = 3;
  Apply([&](HWND page) {
    EXPECT_EQ(L"Registered", TextOf(page, IDC_SETUP_LOGON_STATUS));
    engine.registrationState = 1;
    // UpdateLogonStatus reads the engine's state again, so a change shows without reopening the
    // sheet.
    sheet.UpdateLogonStatus();
    EXPECT_EQ(L"Registering", TextOf(page, IDC_SETUP_LOGON_STATUS));
  });
}
