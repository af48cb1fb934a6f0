/*
 * Tests the carrier that moves messages from any thread onto a window's thread, using a real
 * hidden window whose thread runs its own message loop. The window procedure sends each
 * GuiMessageId message back into the carrier's ProcessMessage, with the MessageWindow object as
 * the target. The first test has four producer threads alternate PostMsg and SendMsg. It then
 * waits until every message is deleted and checks the log for thread, target, per-producer order
 * and processing-then-delete pairing. The second test closes the window first and expects both
 * calls to fail and delete their message. Carrier() may only be used once the constructor has
 * returned, because the carrier is created after the window handle is known.
 */
#include "pbaseex/MsgQueue/msgqueuetomfc.h"

#include "pbase/runtime/sync_test_threads.h"
#include "pbase/services/recording_message.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <thread>

using synctest::WaitUntil;

namespace {

// The message number the main dialog uses for its carrier.
const UINT GuiMessageId = WM_USER + 100;

// A real, hidden top-level window with its own thread and message loop. Its
// handler for GuiMessageId hands the message to the carrier with the window
// as target, as the main dialog does.
class MessageWindow : public PObject
{
  PCLASSINFO(MessageWindow, PObject)

  public:
    MessageWindow()
    {
      // The promise lives on the constructor's stack and is captured by reference. This works only
      // because the constructor waits on its future before going on. Run sets the value exactly
      // once, right after CreateWindowExA.
      std::promise<HWND> created;
      std::future<HWND> handle = created.get_future();
      thread = std::thread([this, &created] { Run(created); });
      // Without this bound, a window thread that never reports its handle would hang the test.
      // Here the test aborts instead.
      if (handle.wait_for(synctest::Deadline) != std::future_status::ready)
        synctest::AbortOnDeadlock("window creation");
      window = handle.get();
      // The carrier gets the finished handle and the message number the window procedure listens
      // for, so its messages land in WindowProcedure's GuiMessageId case.
      carrier.reset(new PMsgQueueToMFC(window, GuiMessageId));
    }

    ~MessageWindow() override { Close(); }

    // Destroys the window and ends its thread.
    void Close()
    {
      // After the first Close the thread has been joined and is no longer joinable. That makes the
      // destructor's later call a no-op, which is what lets a test close the window early.
      if (!thread.joinable())
        return;
      // WM_CLOSE reaches DefWindowProcA, which destroys the window. WM_DESTROY then posts the quit
      // message that ends Run's loop, so the join below can finish.
      PostMessageA(window, WM_CLOSE, 0, 0);
      synctest::Worker joiner([this] { thread.join(); }, "window thread");
    }

    PMsgQueueToMFC & Carrier() { return *carrier; }
    HWND Handle() const { return window; }
    DWORD ThreadId() const { return threadId; }

  private:
    // The window must be created on this thread, because Win32 delivers a window's messages to the
    // loop of the thread that created it. threadId is stored first so the tests can compare it
    // with the thread that processed each message.
    void Run(std::promise<HWND> & created)
    {
      threadId = GetCurrentThreadId();
      // Passing this as the creation parameter is how WindowProcedure later finds the object.
      HWND handle = CreateWindowExA(0, ClassName(), "MsgQueue test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), this);
      created.set_value(handle);
      // A null handle is still handed back through the promise, so the constructor returns and the
      // test's ASSERT_NE reports the failure.
      if (handle == nullptr)
        return;

      MSG msg;
      // GetMessageA returns 0 for WM_QUIT and -1 on error, so testing for > 0 ends the loop in
      // both cases.
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }

    static const char * ClassName()
    {
      // The lambda runs once per process on the first call, so the class is registered only once
      // even though each test builds a new window.
      static const char * name = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &WindowProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "PBaseMsgQueueTestWindow";
        RegisterClassA(&windowClass);
        return windowClass.lpszClassName;
      }();
      return name;
    }

    static LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
    {
      // WM_NCCREATE is the message that carries the CREATESTRUCTA. Messages that arrive before it
      // read a null self, but only the default branch sees them.
      if (message == WM_NCCREATE) {
        auto create = reinterpret_cast<CREATESTRUCTA *>(lParam);
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      }
      auto self = reinterpret_cast<MessageWindow *>(GetWindowLongPtrA(handle, GWLP_USERDATA));
      switch (message) {
        case GuiMessageId:
          // This runs on the window thread with the MessageWindow as target, which is exactly what
          // the first test checks for each processing.
          self->carrier->ProcessMessage(wParam, lParam, self);
          return 0;
        case WM_DESTROY:
          PostQuitMessage(0);
          return 0;
        default:
          return DefWindowProcA(handle, message, wParam, lParam);
      }
    }

    std::thread thread;
    HWND window = nullptr;
    // The window thread writes this value and the test thread reads it.
    std::atomic<DWORD> threadId{0};
    std::unique_ptr<PMsgQueueToMFC> carrier;
};

} // namespace


TEST(PMsgQueueToMFCWindow, MessagesFromManyThreadsRunOnTheWindowThreadAndAreDeleted)
{
  const int Producers = 4;
  const int PerProducer = 100;
  MessageLog log;
  MessageWindow window;
  ASSERT_NE(window.Handle(), nullptr);

  // Counts calls where PostMsg or SendMsg returned false.
  std::atomic<int> refused{0};
  {
    // The block bounds the producers' lifetime, so the checks below run only after the vector of
    // Workers has been destroyed.
    std::vector<std::unique_ptr<synctest::Worker>> producers;
    for (int p = 0; p < Producers; ++p) {
      producers.push_back(std::make_unique<synctest::Worker>([&, p] {
        for (int i = 0; i < PerProducer; ++i) {
          auto msg = new RecordingMessage(std::to_string(p) + "/" + std::to_string(i), log);
          // Even i posts and odd i sends, so each producer makes 50 of each kind.
          const bool posted = i % 2 == 0 ? window.Carrier().PostMsg(msg) : window.Carrier().SendMsg(msg);
          if (!posted)
            ++refused;
        }
      }, "producer"));
    }
  }
  EXPECT_EQ(refused, 0);
  // 4 producers times 100 messages gives 400 deletions to wait for.
  WaitUntil([&] { return log.DeletedCount() == size_t(Producers * PerProducer); }, "window messages");
  ASSERT_EQ(log.ProcessedCount(), size_t(Producers * PerProducer));

  // One poster's messages arrive in its order; each is deleted right after
  // its processing, on the window's thread, with the window as target.
  std::map<int, int> next;
  for (const MessageLog::Processing & processing : log.Processings()) {
    EXPECT_EQ(processing.threadId, window.ThreadId());
    EXPECT_EQ(processing.target, &window);
    // A name such as "2/7" gives producer 2 here, because stoi stops at '/'. The part after '/'
    // must equal that producer's running count, so 2/7 must come right after 2/6.
    const int producer = std::stoi(processing.name);
    EXPECT_EQ(std::stoi(processing.name.substr(processing.name.find('/') + 1)), next[producer]++);
  }
  const std::vector<std::string> events = log.Events();
  // Events are read in pairs: a processing entry whose name starts at offset 8, then its delete,
  // so "delete " + name must follow each processing.
  for (size_t i = 0; i + 1 < events.size(); i += 2)
    EXPECT_EQ(events[i + 1], "delete " + events[i].substr(8));
}


TEST(PMsgQueueToMFCWindow, PostToAGoneWindowFailsAndDeletesTheMessage)
{
  MessageLog log;
  MessageWindow window;
  // Close joins the window thread, so the handle is already invalid when the carrier is used.
  window.Close();
  ASSERT_FALSE(IsWindow(window.Handle()));

  EXPECT_FALSE(window.Carrier().PostMsg(new RecordingMessage("late", log)));
  EXPECT_FALSE(window.Carrier().SendMsg(new RecordingMessage("later", log)));
  // Both refused messages are deleted in call order, and neither is processed.
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"delete late", "delete later"}));
}
