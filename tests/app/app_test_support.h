// What the main-window tests share: a work folder as the program folder
// (its "skins" folder holds the plain test skin), the settings store emptied
// for each test, a main window whose questions are answered by the test,
// and a message pump that runs until a condition holds.
#pragma once

#include "app/NubicoDlg.h"
#include "common/wait_until.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app_test {

// Writes one key of the settings store.
void SetSetting(const char * section, const char * key, const PString & value);
PString GetSetting(const char * section, const char * key);

// The registrar and baresip's command port of the run, empty without them.
std::string Registrar();
std::string BaresipControl();

// Saves a window's picture as NAME.png among the screenshots.
void ShootWindow(HWND window, const char * name);

// Runs the thread's messages (through the window's pre-translation, as its
// modal loop would) until the condition holds; false after the time.
bool PumpUntil(const std::function<bool()> & condition, int milliseconds = WaitLimitMs);
// Runs the pending messages for the time.
void PumpFor(int milliseconds);

// Saves the screen's rectangle as NAME.png among the screenshots.
void ShootScreen(const char * name, const RECT & rect);

// The main window with the test answering its questions.
class TestWindow : public CNubicoDlg
{
  public:
    int accountQuestions = 0;
    std::vector<std::wstring> questions;
    int answer = IDNO;
    bool minimize = true;
    int minimizeQuestions = 0;
    // The questions are shown as the phone shows them (and answered by
    // ShootAndAnswerNextDialog) instead of being answered at once.
    bool showQuestions = false;

  protected:
    void AskForAccount() override { ++accountQuestions; }
    int AskYesNo(const std::wstring & text) override
    {
      questions.push_back(text);
      return showQuestions ? CNubicoDlg::AskYesNo(text) : answer;
    }
    bool AskMinimize() override
    {
      ++minimizeQuestions;
      return showQuestions ? CNubicoDlg::AskMinimize() : minimize;
    }

  public:
    // The new-version questions, each as caption, '|' and text; answered
    // with updateAnswer, or by the real message box when realUpdateBox.
    std::vector<std::wstring> updateQuestions;
    int updateAnswer = IDNO;
    bool realUpdateBox = false;
    int boxAnswer = 0;

  protected:
    int AskUpdate(const std::wstring & text, const std::wstring & caption) override
    {
      updateQuestions.push_back(caption + L"|" + text);
      boxAnswer = realUpdateBox ? CNubicoDlg::AskUpdate(text, caption) : updateAnswer;
      return boxAnswer;
    }
};

// Once a dialog other than the main window is up on this thread (a
// question), saves its picture as NAME.png and ends it with the button.
// Both watch through a thread timer, whose identifier they return: the test
// kills it when it is done, whether or not the window came.
UINT_PTR ShootAndAnswerNextDialog(HWND mainWindow, const char * name, int button);
// Once a popup menu is open, saves its picture as NAME.png and closes it.
UINT_PTR ShootAndCloseNextMenu(const char * name);

// A fresh store for each test; the window made by Open and ended (through
// the exit path when it still runs) at the end.
class MainWindowTest : public ::testing::Test
{
  protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Creates the window (its initialisation runs).
    void Open();
    // The exit path, then the pump until the window is gone.
    bool Close();

    std::wstring Text(int id) const;
    bool Visible(int id) const;
    // Saves the window's picture as NAME.png among the screenshots.
    void Shoot(const char * name) const;

    std::unique_ptr<TestWindow> window;
};

} // namespace app_test
