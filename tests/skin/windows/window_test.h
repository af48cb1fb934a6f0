// Helpers of the skinned-window tests: the engine started with the test
// skin, plain windows and dialogs that record the messages they receive,
// the mouse and keyboard driven through SendInput, and the screen read back.
#pragma once

#include "common/wait_until.h"
#include "pbase/core/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

struct Received
{
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Messages of interest that test windows and dialogs record.
std::vector<Received> & ReceivedMessages();
// How many recorded messages have this number (and wParam when given).
int CountReceived(UINT message, WPARAM wParam = WPARAM(-1));
bool WasReceived(UINT message, WPARAM wParam = WPARAM(-1));

// Handles messages until the condition holds or the time runs out.
bool PumpUntil(const std::function<bool()> & condition, int timeoutMs = WaitLimitMs);
// Handles the messages waiting now, and those they cause.
void PumpPending();

// The scroll messages a window received: code and position, and when each
// came. A loaded machine delivers timer messages late, never early: the
// times tell a repeat's pace where counts within a fixed wait cannot.
struct ScrollLog
{
  typedef std::chrono::steady_clock::time_point Time;

  std::vector<std::pair<WORD, int>> events;
  std::vector<Time> times;

  void Add(WPARAM wParam)
  {
    events.emplace_back(LOWORD(wParam), short(HIWORD(wParam)));
    times.push_back(std::chrono::steady_clock::now());
  }
  int Count(WORD code) const
  {
    int count = 0;
    for (const auto & event : events)
      count += event.first == code;
    return count;
  }
  // When each message of the code came, in order.
  std::vector<Time> Times(WORD code) const
  {
    std::vector<Time> found;
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i].first == code)
        found.push_back(times[i]);
    return found;
  }
};

// Milliseconds from one time to a later one.
inline long long MillisecondsBetween(ScrollLog::Time from, ScrollLog::Time to)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A visible top-level window of the recording class.
HWND CreateTestWindow(DWORD style, int x, int y, int width, int height, DWORD exStyle = 0);
// A modeless dialog of the recording dialog procedure with a client area of
// the size (dialog units are pixels in the template's font only roughly:
// the size is set in pixels after creation).
HWND CreateTestDialog(DWORD style, int x, int y, int clientWidth, int clientHeight);

// SendInput: the mouse to a screen point, buttons, keys.
void MoveMouse(POINT screen);
void ClickAt(POINT screen);
void PressKey(WORD key, bool release = true);
// A window point in screen coordinates.
POINT ScreenPoint(HWND window, int x, int y);
COLORREF ScreenPixel(POINT screen);
// Saves the screen's top-left area as a PNG of the build tree
// (tests/skin_screenshots/NAME.png) for a person to look at.
void SaveScreenshot(const char * name, int width, int height);

// The engine started for the thread with the test skin from the module's
// resource; shut down again after the test.
class SkinnedTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // Destroyed after the engine was shut down, and checked to have its own
    // procedure back.
    HWND Track(HWND window);

    std::vector<std::pair<HWND, LONG_PTR>> windows;
};

// Whether controls created in the skinned test windows get skinned controls
// of the engine (the recording procedures otherwise refuse them when asked
// before skinning): off unless a test turns it on, as most tests skin their
// controls themselves.
extern bool AutomaticControls;
// The recording procedures' answer to the pre-skin query of a control.
bool RefusesAutomaticControl(HWND parent, LPARAM control);

// The recording window procedures, for checks that a window has its own.
LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Called by both procedures for every message before it is recorded; a
// test may act on a message (destroy the window, ...).
extern std::function<void(HWND, UINT, WPARAM, LPARAM)> OnReceived;
