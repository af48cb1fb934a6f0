/*
 * Tests a message-map window layer against real windows on the test thread. It covers attaching
 * the object before the first message, dispatch through chained base-class maps, command ranges
 * and notification codes, reflection of notifications to controls, pre-translation from the target
 * window up to its parents, temporary objects for bare handles, and subclassing alongside another
 * subclasser in every order. Messages go through synchronous sends, and the handlers record what
 * they saw in vectors or counters that the tests compare. The only state shared between tests is
 * originalSeen and ForeignSubclass::instance, and each test resets or reassigns them before use.
 */
#include "winframe/window_test_support.h"

#include "winframe/app.h"
#include "winframe/wnd.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <string>
#include <thread>
#include <vector>

namespace {

const UINT PingMessage = WM_APP + 1;
const UINT OverriddenMessage = WM_APP + 2;
// This runs during static initialisation; the same string yields the same identifier within the
// session, and ON_REGISTERED_MESSAGE matches against this value.
const UINT RegisteredPing = RegisterWindowMessageW(L"WinframeTestPing");

// A top-level window whose map covers each kind of entry; its base class
// has a map of its own that the derived one chains to.
class BaseWindow : public CWnd
{
  public:
    // Records handler hits in order of arrival; tests clear it after creation because OnCreate
    // also appends "create".
    std::vector<std::string> calls;

  protected:
    // Returns 11, a value no derived handler uses, so the test can tell that the base map
    // answered.
    LRESULT OnPing(WPARAM wParam, LPARAM) { calls.push_back("base ping " + std::to_string(wParam)); return 11; }
    LRESULT OnOverridden(WPARAM, LPARAM) { calls.push_back("base overridden"); return 1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
  ON_MESSAGE(PingMessage, OnPing)
  ON_MESSAGE(OverriddenMessage, OnOverridden)
END_MESSAGE_MAP()

class TestWindow : public BaseWindow
{
  public:
    bool Make()
    {
      return CreateEx(0, L"STATIC", L"test", WS_OVERLAPPEDWINDOW, CRect(10, 10, 310, 210), nullptr, 0);
    }

    HWND createdWith = nullptr;
    bool destroyed = false;
    NMHDR lastNotify{};

  protected:
    int OnCreate(LPCREATESTRUCTW create)
    {
      // Records m_hWnd while WM_CREATE is handled; the first test checks that it already equals
      // the final handle, which shows the object was attached before this message.
      createdWith = m_hWnd;
      calls.push_back("create");
      return CWnd::OnCreate(create);
    }
    void OnDestroy() { destroyed = true; CWnd::OnDestroy(); }
    // The derived map also lists OverriddenMessage, so the lookup finds this entry before the base
    // one and the send returns 2 instead of 1.
    LRESULT OnOverridden(WPARAM, LPARAM) { calls.push_back("derived overridden"); return 2; }
    LRESULT OnRegistered(WPARAM, LPARAM lParam) { calls.push_back("registered " + std::to_string(lParam)); return 3; }
    void OnDigit(UINT id) { calls.push_back("digit " + std::to_string(id)); }
    void OnSingle() { calls.push_back("single"); }
    void OnFocusOfBox() { calls.push_back("box focus"); }
    // Copies the header so the test can read idFrom after the send; the value written to result
    // becomes the return value of the send.
    void OnListNotify(NMHDR * header, LRESULT * result)
    {
      lastNotify = *header;
      *result = 77;
    }
    DECLARE_MESSAGE_MAP()
};

// ON_COMMAND_RANGE passes the command id, so one handler serves 50000 through 50009 inclusive.
// ON_CBN_SETFOCUS and ON_NOTIFY need both the code and the identifier to match.
BEGIN_MESSAGE_MAP(TestWindow, BaseWindow)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_MESSAGE(OverriddenMessage, OnOverridden)
  ON_REGISTERED_MESSAGE(RegisteredPing, OnRegistered)
  ON_COMMAND_RANGE(50000, 50009, OnDigit)
  ON_COMMAND(50020, OnSingle)
  ON_CBN_SETFOCUS(50050, OnFocusOfBox)
  ON_NOTIFY(NM_CLICK, 600, OnListNotify)
END_MESSAGE_MAP()

LRESULT SendCommand(CWnd & window, WORD id, WORD code, HWND control)
{
  // MAKEWPARAM puts the id in the low word and the notification code in the high word; a null
  // control stands for a menu (code 0) or an accelerator (code 1).
  return window.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

TEST(WindowTest, CreationAttachesTheObjectBeforeTheFirstMessage)
{
  TestWindow window;
  ASSERT_TRUE(window.Make());
  EXPECT_EQ(window.createdWith, window.m_hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(window.m_hWnd), &window);

  // The handle is saved because DestroyWindow clears m_hWnd, and the lookup afterwards must show
  // that the map entry for the handle is gone.
  const HWND handle = window.m_hWnd;
  EXPECT_TRUE(window.DestroyWindow());
  EXPECT_TRUE(window.destroyed);
  EXPECT_EQ(window.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(handle), nullptr);
}

TEST(WindowTest, MessageMapsDispatchThroughTheChainOfBaseClasses)
{
  TestWindow window;
  ASSERT_TRUE(window.Make());
  window.calls.clear();

  EXPECT_EQ(window.SendMessage(PingMessage, 5), 11);             // only in the base map
  EXPECT_EQ(window.SendMessage(OverriddenMessage), 2);           // the derived entry wins
  // The registered handler records lParam, so 9 appears in its log line.
  EXPECT_EQ(window.SendMessage(RegisteredPing, 0, 9), 3);
  EXPECT_EQ(window.SendMessage(WM_APP + 99), 0);                 // no entry: default handling
  // "create" was cleared earlier, and the unmapped WM_APP + 99 adds nothing.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"base ping 5", "derived overridden", "registered 9"}));
}

TEST(WindowTest, CommandsMatchRangesCodesAndIdentifiers)
{
  TestWindow window;
  ASSERT_TRUE(window.Make());
  CWnd button;
  // The button's id 50003 lies inside the range, so its BN_CLICKED has to reach OnDigit.
  ASSERT_TRUE(button.Create(L"BUTTON", L"b", BS_PUSHBUTTON, CRect(0, 0, 20, 20), &window, 50003));
  window.calls.clear();

  struct Case
  {
    WORD id;
    WORD code;
    bool fromControl;
  };
  // Traced against the map: cases 1 to 3 call OnDigit, case 4 has the wrong code, case 5 is out of
  // range, case 6 hits the single command, case 7 matches CBN_SETFOCUS and case 8 has the wrong
  // code. That gives the five expected entries.
  const Case cases[] = {
    {50000, 0, false},          // first of the range, from a menu
    {50009, 1, false},          // last of the range, from an accelerator
    {50003, BN_CLICKED, true},  // a click of a button in the range
    {50003, BN_SETFOCUS, true}, // another notification: not a command
    {50010, 0, false},          // beyond the range
    {50020, 0, false},
    {50050, CBN_SETFOCUS, true},
    {50050, CBN_KILLFOCUS, true},
  };
  // Each send is synchronous, so calls fills in the order of the cases.
  for (const Case & c : cases)
    SendCommand(window, c.id, c.code, c.fromControl ? button.m_hWnd : nullptr);

  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"digit 50000", "digit 50009", "digit 50003", "single", "box focus"}));
}

TEST(WindowTest, NotificationsReachTheEntryOfTheirCodeAndIdentifier)
{
  TestWindow window;
  ASSERT_TRUE(window.Make());

  // The fields are hwndFrom, idFrom and code; NM_CLICK is a negative constant, hence the cast.
  NMHDR header{nullptr, 600, static_cast<UINT>(NM_CLICK)};
  EXPECT_EQ(window.SendMessage(WM_NOTIFY, 600, reinterpret_cast<LPARAM>(&header)), 77);
  EXPECT_EQ(window.lastNotify.idFrom, 600u);

  NMHDR other{nullptr, 601, static_cast<UINT>(NM_CLICK)};
  // Reset so that a handler call for 601 would show up as a nonzero idFrom.
  window.lastNotify = NMHDR{};
  EXPECT_EQ(window.SendMessage(WM_NOTIFY, 601, reinterpret_cast<LPARAM>(&other)), 0);
  EXPECT_EQ(window.lastNotify.idFrom, 0u);
}

// A control that handles its own click and colour, as a link control does.
class ReflectingStatic : public CWnd
{
  public:
    int clicks = 0;
    // The test compares the return of the colour message with this brush.
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));

  protected:
    void OnClicked() { ++clicks; }
    // Called for WM_CTLCOLORSTATIC that the parent reflects to this control. Setting red text on
    // the parent's DC lets the test prove that the same DC was passed through.
    HBRUSH CtlColor(CDC * dc, UINT kind)
    {
      EXPECT_EQ(kind, static_cast<UINT>(CTLCOLOR_STATIC));
      dc->SetTextColor(RGB(255, 0, 0));
      return brush;
    }
    DECLARE_MESSAGE_MAP()
};

// With these entries the control handles its own click and colour. The test shows that the
// reflected click never reaches the parent's range handler.
BEGIN_MESSAGE_MAP(ReflectingStatic, CWnd)
  ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class ParentWindow : public CWnd
{
  public:
    std::vector<UINT> commands;

  protected:
    void OnControl(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

// The range covers both statics, yet only 701 arrives, because 700's click is taken by the
// reflecting control.
BEGIN_MESSAGE_MAP(ParentWindow, CWnd)
  ON_CONTROL_RANGE(STN_CLICKED, 700, 701, OnControl)
END_MESSAGE_MAP()

TEST(WindowTest, NotificationsAreReflectedToControlsThatHandleThem)
{
  ParentWindow parent;
  ASSERT_TRUE(parent.CreateEx(0, L"STATIC", L"parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  HWND linkHandle = CreateWindowExW(0, L"STATIC", L"link", WS_CHILD | SS_NOTIFY, 0, 0, 50, 20, parent.m_hWnd,
                                    reinterpret_cast<HMENU>(700), nullptr, nullptr);
  HWND plainHandle = CreateWindowExW(0, L"STATIC", L"plain", WS_CHILD | SS_NOTIFY, 0, 30, 50, 20, parent.m_hWnd,
                                     reinterpret_cast<HMENU>(701), nullptr, nullptr);
  ReflectingStatic link;
  // SubclassWindow attaches the object to a window created outside the layer, so reflection can
  // find it by its handle.
  ASSERT_TRUE(link.SubclassWindow(linkHandle));

  SendCommand(parent, 700, STN_CLICKED, linkHandle);
  SendCommand(parent, 701, STN_CLICKED, plainHandle);
  EXPECT_EQ(link.clicks, 1);
  EXPECT_EQ(parent.commands, std::vector<UINT>{701});

  // The colour message goes through the real painting path as well.
  HDC dc = GetDC(linkHandle);
  // The parent has no colour entry of its own; the brush it returns comes from the link's
  // CtlColor.
  EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(linkHandle)),
            reinterpret_cast<LRESULT>(link.brush));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
  ReleaseDC(linkHandle, dc);
}

// Pre-translation: the addressed window first, then its parents.
class RecordingWindow : public CWnd
{
  public:
    RecordingWindow(std::vector<std::string> & log, std::string name, bool consume)
      : log(log), name(std::move(name)), consume(consume)
    {
    }
    // Only the test message is logged, so other messages cannot mix in. Returning consume as true
    // stops the walk at this window.
    bool PreTranslateMessage(MSG * msg) override
    {
      if (msg->message == WM_APP + 20)
        log.push_back(name);
      return consume;
    }

  private:
    std::vector<std::string> & log;
    std::string name;
    bool consume;
};

TEST(WindowTest, PreTranslationWalksFromTheTargetUpToItsTopLevelWindow)
{
  // In the first run the child passes the message on and both windows log it; in the second the
  // child consumes it and the walk stops there.
  for (bool childConsumes : {false, true}) {
    std::vector<std::string> log;
    RecordingWindow top(log, "top", false);
    RecordingWindow child(log, "child", childConsumes);
    ASSERT_TRUE(top.CreateEx(0, L"STATIC", L"top", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(child.Create(L"STATIC", L"child", 0, CRect(0, 0, 10, 10), &top, 1));

    // The MSG fields are hwnd, message, wParam, lParam, time and pt; the message is addressed to
    // the child.
    MSG msg{child.m_hWnd, WM_APP + 20, 0, 0, 0, {0, 0}};
    EXPECT_EQ(AfxPreTranslateMessage(&msg), childConsumes);
    const std::vector<std::string> expected =
      childConsumes ? std::vector<std::string>{"child"} : std::vector<std::string>{"child", "top"};
    EXPECT_EQ(log, expected);
  }
}

TEST(WindowTest, TemporaryObjectsStandForWindowsWithoutAnObjectUntilIdleTime)
{
  HWND raw = CreateWindowExW(0, L"STATIC", L"raw text", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The handle has no object, so FromHandle supplies a temporary one. The second call returns the
  // same pointer, and it never counts as permanent.
  CWnd * temporary = CWnd::FromHandle(raw);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(CWnd::FromHandle(raw), temporary);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(temporary->GetWindowText(), L"raw text");

  // A permanent object replaces it; the window survives both.
  CWnd permanent;
  // Once attached, the permanent object takes precedence in FromHandle. Detach leaves the window
  // alive, so it is destroyed directly.
  ASSERT_TRUE(permanent.Attach(raw));
  EXPECT_EQ(CWnd::FromHandle(raw), &permanent);
  permanent.Detach();
  EXPECT_TRUE(IsWindow(raw));
  DestroyWindow(raw);
}

TEST(WindowTest, TemporaryObjectsOfAThreadGoWithTheThread)
{
  // The thread ends without an idle time: its objects are deleted as it
  // ends (the checking build reports a heap fault if that goes wrong).
  std::thread([] {
    HWND raw = CreateWindowExW(0, L"STATIC", L"thread text", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    CWnd * temporary = CWnd::FromHandle(raw);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(CWnd::FromHandle(raw), temporary);
    EXPECT_EQ(temporary->GetWindowText(), L"thread text");
  }).join();
}

// Another subclasser (as the skin engine) that follows the same rule as the
// layer: it puts back the procedure it replaced only while its own is
// current, and otherwise stays in the chain passing messages on until it is
// current again.
class ForeignSubclass
{
  public:
    // Installs Procedure and keeps the replaced procedure in next. The single static instance
    // means Procedure always serves the most recently constructed object.
    explicit ForeignSubclass(HWND window) : window(window)
    {
      instance = this;
      next = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
    }

    void Remove()
    {
      // Restores next only while Procedure is current; if another procedure was installed later,
      // restoring here would cut it out of the chain.
      if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == &Procedure)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
      removed = true;
    }

    int seen = 0;

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
      // Counts only while still subscribed, so foreign->seen stays at 1 after Remove.
      if (message == WM_APP + 30 && !instance->removed)
        ++instance->seen;
      const WNDPROC next = instance->next;
      // Deferred unhook: once removed, it restores next the first time Procedure is found current
      // while a message passes through.
      if (instance->removed && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == &Procedure)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
      return CallWindowProcW(next, window, message, wParam, lParam);
    }

    // A plain window procedure gets no object pointer, so it reaches its object through this
    // static.
    static ForeignSubclass * instance;
    HWND window;
    WNDPROC next = nullptr;
    bool removed = false;
};
ForeignSubclass * ForeignSubclass::instance = nullptr;

class CountingWindow : public CWnd
{
  public:
    int seen = 0;

  protected:
    // Default passes the message on to the replaced procedure, so the original procedure's count
    // still goes up.
    LRESULT OnCount(WPARAM, LPARAM) { ++seen; return Default(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingWindow, CWnd)
  ON_MESSAGE(WM_APP + 30, OnCount)
END_MESSAGE_MAP()

// The window's own procedure counts the test message, so every step shows
// whether messages still reach it.
int originalSeen = 0;
LRESULT CALLBACK OriginalProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_APP + 30)
    ++originalSeen;
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeOriginalWindow()
{
  // Registered once per process; every later call reuses the atom.
  static const ATOM atom = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &OriginalProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"WinframeOriginal";
    return RegisterClassW(&windowClass);
  }();
  // The atom is passed as the class name in the low word of the pointer.
  return CreateWindowExW(0, reinterpret_cast<const wchar_t *>(static_cast<ULONG_PTR>(atom)), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

WNDPROC ProcedureOf(HWND window)
{
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

TEST(WindowTest, SubclassingChainsWithAnotherSubclasserInEitherOrder)
{
  struct Order
  {
    bool layerFirst;   // the layer subclasses before the other one
    bool layerLeaves;  // the layer unsubclasses before the other one
  };
  // The trace label reads as two digits; for example "10" means the layer subclassed first and the
  // other subclasser left first.
  for (const Order order : {Order{true, true}, Order{true, false}, Order{false, true}, Order{false, false}}) {
    SCOPED_TRACE(std::to_string(order.layerFirst) + std::to_string(order.layerLeaves));
    originalSeen = 0;
    HWND window = MakeOriginalWindow();
    ASSERT_NE(window, nullptr);
    const WNDPROC original = ProcedureOf(window);

    CountingWindow layer;
    std::unique_ptr<ForeignSubclass> foreign;
    if (order.layerFirst) {
      ASSERT_TRUE(layer.SubclassWindow(window));
      foreign.reset(new ForeignSubclass(window));
    }
    else {
      foreign.reset(new ForeignSubclass(window));
      ASSERT_TRUE(layer.SubclassWindow(window));
    }
    // One message passes through both subclassers and the original procedure, so each count
    // becomes 1.
    SendMessageW(window, WM_APP + 30, 0, 0);
    EXPECT_EQ(layer.seen, 1);
    EXPECT_EQ(foreign->seen, 1);
    EXPECT_EQ(originalSeen, 1);

    // Both branches send exactly one message in between, so with the one before and the one after,
    // originalSeen reaches 3.
    if (order.layerLeaves) {
      EXPECT_EQ(layer.UnsubclassWindow(), window);
      SendMessageW(window, WM_APP + 30, 0, 0);
      foreign->Remove();
    }
    else {
      foreign->Remove();
      SendMessageW(window, WM_APP + 30, 0, 0);
      EXPECT_EQ(layer.UnsubclassWindow(), window);
    }
    SendMessageW(window, WM_APP + 30, 0, 0);
    // Each message reached the window's own procedure: no chain was cut.
    EXPECT_EQ(originalSeen, 3);
    // Once both have left and a message went by, the window's own
    // procedure is current again.
    SendMessageW(window, WM_APP + 30, 0, 0);
    EXPECT_EQ(ProcedureOf(window), original);
    EXPECT_EQ(originalSeen, 4);

    // The layer can subclass the window again afterwards.
    CountingWindow again;
    // Subclassing works again on the same window, and the new object's handler runs ahead of the
    // original procedure.
    ASSERT_TRUE(again.SubclassWindow(window));
    SendMessageW(window, WM_APP + 30, 0, 0);
    EXPECT_EQ(again.seen, 1);
    EXPECT_EQ(originalSeen, 5);
    again.UnsubclassWindow();
    DestroyWindow(window);
  }
}

TEST(WindowTest, ALeftoverProcedureOfTheLayerServesTheNextObject)
{
  originalSeen = 0;
  HWND window = MakeOriginalWindow();
  CountingWindow first;
  ASSERT_TRUE(first.SubclassWindow(window));
  ForeignSubclass foreign(window);
  // After this, a procedure of the layer stays behind the other subclasser in the chain.
  first.UnsubclassWindow(); // the other one stays in front

  CountingWindow second;
  ASSERT_TRUE(second.SubclassWindow(window));
  SendMessageW(window, WM_APP + 30, 0, 0);
  EXPECT_EQ(second.seen, 1);
  EXPECT_EQ(foreign.seen, 1);
  EXPECT_EQ(originalSeen, 1);
  foreign.Remove();
  DestroyWindow(window);
  // Destruction still detaches the second object, even though its procedure sat behind the other
  // subclasser.
  EXPECT_EQ(second.m_hWnd, nullptr);
}

class ThrowingWindow : public CWnd
{
  protected:
    LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ThrowingWindow, CWnd)
  ON_MESSAGE(WM_APP + 40, OnThrow)
END_MESSAGE_MAP()

TEST(WindowTest, AnExceptionOfAHandlerIsTracedAndDoesNotLeaveTheProcedure)
{
  // Clears the captured lines and routes the layer's trace into them for this test.
  TraceCapture trace;
  ThrowingWindow window;
  ASSERT_TRUE(window.CreateEx(0, L"STATIC", L"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The send returns 0 and the window survives, so the exception was caught inside the window
  // procedure and traced.
  EXPECT_EQ(window.SendMessage(WM_APP + 40), 0);
  EXPECT_TRUE(trace.Contains("handler failed"));
  EXPECT_TRUE(IsWindow(window.m_hWnd));
}

} // namespace
