// The main window's web services against the tests' HTTP server: the
// balance, rate and nonce threads started by the initialisation and woken
// by the registration and call states, their bounded shut-down, the popup
// menu of the settings and the update question.
#include "app/app_test_support.h"

#include "app/StatusTexts.h"
#include "gui/ExternalPrograms.h"
#include "gui/RefreshShared.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"
#include "skin/lib/skin_lib.h"
#include "tel/sipcall/baresip_client.h"
#include "winframe/trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

namespace app_test {
namespace {

void Set(const char * section, const std::string & key, const std::string & value)
{
  SetSetting(section, key.c_str(), value.c_str());
}

// The numbers the rate thread refused to ask about, counted from its trace
// while a test hands the trace to it.
std::atomic<int> refusedNumbers{0};

void CountRefusedNumbers(unsigned, const std::string & line)
{
  if (line.find("No RateUrl request") != std::string::npos)
    ++refusedNumbers;
}

class RecordingShell : public ShellOpener
{
  public:
    bool Open(const std::wstring & address) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      opened.push_back(address);
      return true;
    }

    std::vector<std::wstring> Opened()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return opened;
    }

  private:
    std::mutex mutex;
    std::vector<std::wstring> opened;
};

class WebServices : public MainWindowTest
{
  protected:
    void SetUp() override
    {
      const char * peer = std::getenv("PBASE_TEST_HTTP");
      if (peer == nullptr || *peer == '\0')
        GTEST_SKIP() << "PBASE_TEST_HTTP is not set: start tests/peers/http_server.py --port N "
                        "and set PBASE_TEST_HTTP=127.0.0.1:N";
      server = peer;
      static int tests = 0;
      token = "w" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++tests);
      SetShellOpener(&shell);
    }

    void TearDown() override { SetShellOpener(nullptr); }

    // A page of the server that answers the text and records the request
    // under this test.
    std::string Page(const std::string & answer, const std::string & name = "p") const
    {
      std::string encoded;
      for (const unsigned char c : answer) {
        char hex[4];
        snprintf(hex, sizeof(hex), "%%%02X", c);
        encoded += isalnum(c) ? std::string(1, char(c)) : std::string(hex);
      }
      return "/say/" + token + "/" + name + "?" + encoded;
    }

    std::string Url(const std::string & path) const { return "http://" + server + path; }

    // The request lines the server recorded for this test.
    std::vector<std::string> RequestLines() const
    {
      WebAddress address = ParseServerEntry(server);
      address.path = "/recorded/" + token;
      std::string body;
      RefreshShared reader(nullptr, nullptr);
      EXPECT_TRUE(reader.Fetch(address, std::wstring(), body));
      std::vector<std::string> lines;
      size_t at = 0;
      for (size_t end; (end = body.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = body.substr(at, end - at);
        if (line.rfind("GET ", 0) == 0)
          lines.push_back(line);
      }
      return lines;
    }

    void Register() { window->SetRegistrationState(MyTelManager::Registered, false, true, 0); }

    // The status line's place in the window's picture.
    RECT StatusLineRect() const
    {
      RECT rect = {};
      ::GetWindowRect(GetDlgItem(window->GetSafeHwnd(), IDC_STATUS_LINE), &rect);
      return rect;
    }

    // How many pixels of the screen area differ from its first pixel: text
    // drawn there makes them many.
    static int InkIn(const RECT & rect)
    {
      HDC screen = GetDC(nullptr);
      const COLORREF ground = GetPixel(screen, rect.left + 1, rect.top + 1);
      int ink = 0;
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
          ink += GetPixel(screen, x, y) != ground ? 1 : 0;
      ReleaseDC(nullptr, screen);
      return ink;
    }

    std::string server;
    std::string token;
    RecordingShell shell;
};

TEST_F(WebServices, OnlyTheConfiguredThreadsStart)
{
  Open();
  EXPECT_TRUE(window->GetWebServices().GetThreadNames().empty());
  ASSERT_TRUE(Close());

  // Without a balance server of its own the registrar serves the balance.
  Set("Main", "BalancePage", Page("1"));
  Set("Main", "RateUrl", Url(Page("1")));
  Set("Main", "NonceUrl", Url(Page("1")));
  Open();
  const std::vector<PString> names = window->GetWebServices().GetThreadNames();
  ASSERT_EQ(3u, names.size());
  EXPECT_EQ(PString("BalanceRefresh"), names[0]);
  EXPECT_EQ(PString("RateRefresh"), names[1]);
  EXPECT_EQ(PString("NonceRefresh"), names[2]);
}

TEST_F(WebServices, FirstRegistrationAtTheRegistrarShowsTheBalanceInTheStatusLine)
{
  if (Registrar().empty())
    GTEST_SKIP() << "PBASE_TEST_SIP is not set: no registrar";
  Set("SIP", "SipRegistrarAddress", Registrar());
  Set("SIP", "SipProxyAddress", Registrar());
  Set("Main", "BalanceServer", server);
  Set("Main", "BalancePage", Page("Your balance: EUR 12.50", "balance"));
  Set("Main", "BalancePattern", "balance:");
  Settings::Instance()->SetAccount("1000");
  Settings::Instance()->SetAccountPassword("pw1000");
  Open();
  const RECT statusLine = StatusLineRect();
  std::wstring expected = Tr(L"Main::Status", ToCString(Settings::Instance()->GetBalanceFormat()));
  ReplaceAll(expected, L"{PREFIX}", Tr(L"Balance::Prefixes", L"EUR"));
  ReplaceAll(expected, L"{BALANCE}", CNubicoDlg::FormatBalance(12.5));
  ASSERT_TRUE(PumpUntil([&] { return Text(IDC_STATUS_LINE).find(expected) != std::wstring::npos; }))
    << ToPString(Text(IDC_STATUS_LINE));
  PumpFor(300);
  Shoot("main_balance");
  EXPECT_GT(InkIn(statusLine), 20);
  // The first registration polls once; a refreshed one does not.
  window->SetRegistrationState(MyTelManager::Registered, true, true, 0);
  PumpFor(300);
  const std::vector<std::string> lines = RequestLines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("GET /say/" + token + "/balance?"));

  // Unregistered before the window closes: the engine's shut-down does not
  // wait for a transaction still open.
  window->GetEngine().PostRequest(new SIPUnRegisterMsg(Settings::Instance()->GetSipRegistrarAddress(), "1000", 0));
  EXPECT_TRUE(PumpUntil([this] { return window->GetEngine().GetRegistrationState() == MyTelManager::NotRegistered; }));
}

TEST_F(WebServices, RealCallShowsTheCreditTimeAndItsEndPollsTheBalanceAgain)
{
  if (Registrar().empty() || BaresipControl().empty())
    GTEST_SKIP() << "the peers are not running: run the suite through scripts/test.sh";
  BaresipClient baresip;
  ASSERT_TRUE(baresip.Connect(BaresipControl()) && baresip.Command("answermode", "manual").ok);
  baresip.Command("hangup");
  baresip.ClearEvents();
  const auto pumpUntilEvent = [&baresip](const char * type) {
    return PumpUntil([&] { return baresip.WaitForEvent(type, nullptr, std::chrono::milliseconds(10)); });
  };
  Set("SIP", "SipRegistrarAddress", Registrar());
  Set("SIP", "SipProxyAddress", Registrar());
  Set("Main", "BalanceServer", server);
  Set("Main", "BalancePage", Page("Balance: 10.00", "balance"));
  Set("Main", "BalancePattern", "Balance:");
  Set("Main", "RateUrl", Url("/say/" + token + "/rate/{NUMBER}?0.50"));
  Settings::Instance()->SetAccount("1000");
  Settings::Instance()->SetAccountPassword("pw1000");
  Open();
  ASSERT_TRUE(PumpUntil([this] { return Text(IDC_STATUS_LINE).find(L"10.00") != std::wstring::npos; }))
    << ToPString(Text(IDC_STATUS_LINE));

  window->MakeCall("1001");
  ASSERT_TRUE(pumpUntilEvent("CALL_INCOMING")) << baresip.PendingEvents();
  ASSERT_TRUE(baresip.Command("accept").ok);
  ASSERT_TRUE(PumpUntil([this] { return window->IsRateValid(); }));
  // Past three seconds the call time shows, and below it the credit time.
  ASSERT_TRUE(PumpUntil([this] { return Text(IDC_DETAILED_STATUS).find(L"Credit Time: ") != std::wstring::npos; }))
    << ToPString(Text(IDC_DETAILED_STATUS));
  PumpFor(300);
  Shoot("main_credit_time");

  window->OnCancelButton();
  EXPECT_TRUE(pumpUntilEvent("CALL_CLOSED"));
  // The call's end starts the short series: its first poll comes at once.
  const auto balancePolls = [this] {
    size_t polls = 0;
    for (const std::string & line : RequestLines())
      polls += line.find("/balance?") != std::string::npos ? 1 : 0;
    return polls;
  };
  EXPECT_TRUE(PumpUntil([&] { return balancePolls() == 2; }));
  const std::vector<std::string> lines = RequestLines();
  EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [this](const std::string & line) {
              return line.find("GET /say/" + token + "/rate/1001?") == 0;
            }));

  window->GetEngine().PostRequest(new SIPUnRegisterMsg(Settings::Instance()->GetSipRegistrarAddress(), "1000", 0));
  EXPECT_TRUE(PumpUntil([this] { return window->GetEngine().GetRegistrationState() == MyTelManager::NotRegistered; }));
}

TEST_F(WebServices, ConnectedCallAsksTheRateOfTheDialledNumber)
{
  Set("Main", "RateUrl", Url("/say/" + token + "/rate/{NUMBER}?0.25"));
  Open();
  // Only dial characters are sent: the blank makes this number no request.
  // The rate thread reads the number when it wakes: the next number waits
  // until it has refused this one.
  refusedNumbers = 0;
  winframe::SetTraceSink(&CountRefusedNumbers);
  window->SetDialledNumber("+49 30*1#");
  window->OnGuiMessage(GuiCallStateMessage(PString(), MyTelManager::CallConnected, "x", 0, 0, PString()));
  EXPECT_TRUE(PumpUntil([] { return refusedNumbers == 1; }));
  winframe::SetTraceSink(nullptr);
  window->SetDialledNumber("+4930*1#");
  window->OnGuiMessage(GuiCallStateMessage(PString(), MyTelManager::CallConnected, "x", 0, 0, PString()));
  ASSERT_TRUE(PumpUntil([&] { return window->IsRateValid(); }));
  EXPECT_DOUBLE_EQ(0.25, window->GetRate());
  const std::vector<std::string> lines = RequestLines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("GET /say/" + token + "/rate/%2B4930%2A1%23?0.25 ")) << lines[0];
}

TEST_F(WebServices, RegistrationChangesFetchTheNonceForTheAddresses)
{
  Set("Main", "NonceUrl", Url(Page("<p>nonce: <b>c0ffee42</b></p>", "nonce")));
  Set("Main", "NoncePattern", "NONCE:");
  Settings::Instance()->SetNonce(PString());
  Open();
  window->SetRegistrationState(MyTelManager::Registering, false, true, 0);
  ASSERT_TRUE(PumpUntil([] { return Settings::Instance()->GetNonce() == "c0ffee42"; }));
  // Not registered: woken, but no fetch.
  window->SetRegistrationState(MyTelManager::NotRegistered, false, true, 0);
  PumpFor(300);
  EXPECT_EQ(1u, RequestLines().size());
}

TEST_F(WebServices, ServerThatNeverAnswersDoesNotHoldTheShutDownBeyondItsBound)
{
  Set("Main", "BalanceServer", server);
  Set("Main", "BalancePage", "/slow");
  Open();
  Register();
  PumpFor(300);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Close());
  // Each thread is waited for at most 5 s; a request the system does not end
  // on closing its handle is left to its thread. The server would hold the
  // request for a minute; the rest of the closing takes seconds when the
  // machine is slow.
  EXPECT_LT(std::chrono::steady_clock::now() - start, WaitLimit);
}

TEST_F(WebServices, PopupMenuIsBuiltFromTheSettingsAndRebuiltOnRetranslation)
{
  const char * const values[] = { " Home page =  http://127.0.0.1/home ", "-", "Settings=cmd:settings", " = = ",
                                  "-=-", "no action here", "=cmd:menu", "", "Beyond the gap=cmd:login" };
  for (size_t n = 0; n < sizeof(values) / sizeof(values[0]); ++n)
    Set("PopupMenu", std::to_string(n + 1), values[n]);
  Open();

  struct Item
  {
    UINT id;
    std::wstring text;
    bool separator;
  };
  const auto items = [this] {
    std::vector<Item> found;
    const HMENU menu = window->GetPopupMenu().GetMenu();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[64] = {};
      MENUITEMINFOW info = {};
      info.cbSize = sizeof info;
      info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = 63;
      GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
      found.push_back({ info.wID, text, (info.fType & MFT_SEPARATOR) != 0 });
    }
    return found;
  };
  std::vector<Item> menu = items();
  ASSERT_EQ(5u, menu.size());
  EXPECT_EQ(1u, menu[0].id);
  EXPECT_EQ(L"Home page", menu[0].text);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_EQ(3u, menu[2].id);
  EXPECT_EQ(L"Settings", menu[2].text);
  EXPECT_TRUE(menu[3].separator);
  EXPECT_EQ(7u, menu[4].id);
  EXPECT_EQ(L"", menu[4].text);
  EXPECT_EQ(PString("http://127.0.0.1/home"), window->GetPopupAction(1));
  EXPECT_EQ(PString(), window->GetPopupAction(2));
  EXPECT_EQ(PString("cmd:settings"), window->GetPopupAction(3));
  EXPECT_EQ(PString(), window->GetPopupAction(6));
  EXPECT_EQ(PString("cmd:menu"), window->GetPopupAction(7));
  EXPECT_EQ(PString(), window->GetPopupAction(9));

  Set("PopupMenu", "2", "");
  window->Retranslate();
  menu = items();
  ASSERT_EQ(1u, menu.size());
  EXPECT_EQ(L"Home page", menu[0].text);
  EXPECT_EQ(PString(), window->GetPopupAction(3));
}

// Chooses the first entry of the open skin menu, after a picture of the
// window with the menu.
HWND menuOwner = nullptr;
bool menuShot = false;

void CALLBACK ChooseFirstEntry(HWND, UINT, UINT_PTR timer, DWORD)
{
  const HWND popup = FindWindowW(SkinPopupMenuClass, nullptr);
  if (popup == nullptr || !IsWindowVisible(popup))
    return;
  KillTimer(nullptr, timer);
  RECT area = {}, menu = {};
  GetWindowRect(menuOwner, &area);
  GetWindowRect(popup, &menu);
  UnionRect(&area, &area, &menu);
  ShootScreen("main_popup_menu", area);
  menuShot = true;
  PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(WebServices, PopupMenuShowsAndGivesTheChosenAction)
{
  Set("PopupMenu", "1", "Balance history = http://127.0.0.1/history");
  Set("PopupMenu", "2", "-");
  Set("PopupMenu", "3", "Settings = cmd:settings");
  Open();
  PumpFor(300);
  menuOwner = window->GetSafeHwnd();
  menuShot = false;
  RECT place = {};
  window->GetWindowRect(&place);
  // A pointer left over the menu's place by an earlier test would light an
  // entry before the keys come.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  SetTimer(nullptr, 0, 100, &ChooseFirstEntry);
  const PString action = window->TrackPopupMenu(place.left + 40, place.top + 60);
  EXPECT_TRUE(menuShot);
  EXPECT_EQ(PString("http://127.0.0.1/history"), action);
}

class UpdateNotice : public WebServices
{
  protected:
    // Starts a window whose update check reads the version document.
    void OpenWithUpdate(const std::string & document)
    {
      Set("Main", "CheckForUpdate", "1");
      // The check puts its own query on the address: the document is its
      // last path segment.
      const std::string page = Page(document);
      Set("Main", "CheckForUpdateUrl", Url("/said/" + token + "/" + page.substr(page.find('?') + 1)));
      Open();
    }

    bool Asked() { return PumpUntil([this] { return !window->updateQuestions.empty(); }); }
};

TEST_F(UpdateNotice, NewVersionIsOfferedAndYesOpensTheDownload)
{
  const std::string download = "https://127.0.0.1/Varnel-9.1.exe";
  // The check's own result is answered No during the start: the answer Yes
  // goes to the same notice posted again.
  OpenWithUpdate("9.1|" + download + "|Faster dialling");
  ASSERT_TRUE(Asked());
  EXPECT_TRUE(shell.Opened().empty());
  window->updateAnswer = IDYES;
  window->OnGuiMessage(NewVersionAvailableMessage("9.1", download.c_str(), "Faster dialling"));
  ASSERT_EQ(2u, window->updateQuestions.size());
  ASSERT_TRUE(PumpUntil([this] { return !shell.Opened().empty(); }));
  EXPECT_EQ(std::wstring(download.begin(), download.end()), shell.Opened()[0]);
}

HWND questionOwner = nullptr;

// Pictures the update question once it shows and answers it No.
void CALLBACK AnswerUpdateQuestionNo(HWND, UINT, UINT_PTR timer, DWORD)
{
  HWND box = nullptr;
  while ((box = FindWindowExW(nullptr, box, L"#32770", L"Varnel Phone")) != nullptr)
    if (GetWindow(box, GW_OWNER) == questionOwner && IsWindowVisible(box))
      break;
  if (box == nullptr)
    return;
  KillTimer(nullptr, timer);
  ShootWindow(box, "update_question");
  PostMessageW(box, WM_COMMAND, IDNO, 0);
}

TEST_F(UpdateNotice, QuestionShowsLineBreaksAndNoOpensNothing)
{
  OpenWithUpdate("9.1|https://127.0.0.1/Varnel-9.1.exe|Faster dialling");
  window->realUpdateBox = true;
  // The real message box, pictured and answered No by a timer.
  questionOwner = window->GetSafeHwnd();
  SetTimer(nullptr, 0, 100, AnswerUpdateQuestionNo);
  ASSERT_TRUE(Asked());
  EXPECT_EQ(L"Varnel Phone|Update for Varnel Phone is available.\n\nLatest version:  9.1\nLocal version:    "
            L"2.4.517\n\nFaster dialling\n\nDo you want to update now?",
            window->updateQuestions[0]);
  EXPECT_EQ(IDNO, window->boxAnswer);
  PumpFor(300);
  EXPECT_TRUE(shell.Opened().empty());
}

TEST_F(UpdateNotice, DownloadElsewhereThanHttpsOnTheUpdateHostIsNotOffered)
{
  for (const char * download : { "http://127.0.0.1/Varnel-9.1.exe", "https://127.0.0.2/Varnel-9.1.exe" }) {
    OpenWithUpdate(std::string("9.1|") + download + "|");
    window->updateAnswer = IDYES;
    PumpUntil([this] { return RequestLines().size() == 1; });
    PumpFor(500);
    EXPECT_TRUE(window->updateQuestions.empty()) << download;
    ASSERT_TRUE(Close());
    token += "x";
  }
  // No newer version: no question either.
  OpenWithUpdate("2.4.517|https://127.0.0.1/Varnel.exe|");
  PumpUntil([this] { return RequestLines().size() == 1; });
  PumpFor(500);
  EXPECT_TRUE(window->updateQuestions.empty());
  EXPECT_TRUE(shell.Opened().empty());
}

} // namespace
} // namespace app_test
