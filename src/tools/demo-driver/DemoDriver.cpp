// The README demo's driver: starts the phone program of a folder, answers
// its login dialog with the demo account, dials a number with the skin's
// Call key, ends the call with its Cancel key after a while, and closes the
// phone with the close message another program would send. The phone runs
// with its loopback-only option. All input goes through SendInput with the
// phone's window in the foreground; what the phone shows is read from its
// window. Given a picture folder it saves pictures of the window there as
// BMP files.
//   VarnelDemoDriver <phone folder> <account> <password> <number> <call seconds> [<picture folder>]
// A line "quit" on standard input ends the run early: the phone gets the
// close message, which ends its call and unregisters.
#include "skin/lib/skin_lib.h"
#include "tools/demo-driver/ProcessWindow.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace {

const wchar_t MainWindowTitle[] = L"Varnel Phone";
const wchar_t LoginTitle[] = L"Login";
const wchar_t CommandWindowClass[] = L"QuorbellApi";
// The main window's text fields and the login dialog's fields.
const int StatusLineId = 50100;
const int DetailedStatusId = 50101;
const int NumberBoxId = 50050;
const int AccountId = 1060;
const int PasswordId = 209;

std::atomic<bool> quitAsked(false);

struct Stopped
{
};

std::wstring Wide(const char * text)
{
  return std::wstring(text, text + strlen(text));
}

std::string Narrow(const std::wstring & text)
{
  return std::string(text.begin(), text.end());
}

void Say(const std::string & line)
{
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Waits for the condition; false after the time. A "quit" ends the run.
bool WaitFor(const std::function<bool()> & condition, int milliseconds)
{
  for (const DWORD start = GetTickCount(); !condition();) {
    if (quitAsked)
      throw Stopped();
    if (GetTickCount() - start > static_cast<DWORD>(milliseconds))
      return false;
    Sleep(50);
  }
  return true;
}

void Pause(int milliseconds)
{
  WaitFor([] { return false; }, milliseconds);
}

// A control's text, asked of the window's own thread.
std::wstring TextOf(HWND window, int id)
{
  wchar_t text[256] = {};
  DWORD_PTR length = 0;
  const HWND control = GetDlgItem(window, id);
  if (control != nullptr)
    SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
  return text;
}

void BringForward(HWND window)
{
  SetForegroundWindow(window);
  WaitFor([window] { return GetForegroundWindow() == window; }, 2000);
}

void ClickAt(POINT at)
{
  for (DWORD buttons : { DWORD(0), DWORD(MOUSEEVENTF_LEFTDOWN), DWORD(MOUSEEVENTF_LEFTUP) }) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    SendInput(1, &input, sizeof input);
    Sleep(50);
  }
}

void ClickControl(HWND window, int id)
{
  RECT rect = {};
  GetWindowRect(GetDlgItem(window, id), &rect);
  ClickAt({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
}

// Clicks the middle of the skin's key on the main window.
bool ClickKey(HWND window, const wchar_t * key)
{
  RECT place = {}, frame = {};
  if (SkinObjectRect(SkinObjectFind(key), &place, nullptr) != 1)
    return false;
  BringForward(window);
  GetWindowRect(window, &frame);
  ClickAt({ frame.left + (place.left + place.right) / 2, frame.top + (place.top + place.bottom) / 2 });
  return true;
}

void PressKey(WORD key)
{
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = key;
  inputs[1] = inputs[0];
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}

void Type(const std::string & text)
{
  for (const char c : text) {
    PressKey(static_cast<WORD>(VkKeyScanA(c) & 0xff));
    Sleep(30);
  }
}

// Saves the window's picture from the screen as FOLDER\NAME.bmp (24 bits).
void SavePicture(HWND window, const std::wstring & folder, const char * name)
{
  if (folder.empty())
    return;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  RECT rect = {};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int stride = (width * 3 + 3) & ~3;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(copy, old);
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::string pixels(static_cast<size_t>(stride) * height, '\0');
  GetDIBits(copy, bitmap, 0, height, &pixels[0], reinterpret_cast<BITMAPINFO *>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file = {};
  file.bfType = 0x4d42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  const std::wstring path = folder + L"\\" + Wide(name) + L".bmp";
  FILE * out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr)
    return;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  std::fclose(out);
  Say(std::string("picture: ") + name);
}

class Demo
{
  public:
    Demo(const std::wstring & folder, std::string account, std::string password, std::string number,
         int callSeconds, std::wstring pictures)
      : folder(folder), account(std::move(account)), password(std::move(password)), number(std::move(number)),
        callSeconds(callSeconds), pictures(std::move(pictures))
    {
    }

    ~Demo()
    {
      if (process.hProcess == nullptr)
        return;
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }

    bool Start()
    {
      STARTUPINFOW startup = {};
      startup.cb = sizeof(startup);
      const std::wstring program = folder + L"\\Varnel.exe";
      // The built-in skin tells where the keys are.
      const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (image == nullptr || SkinLibStartup(GetModuleHandleW(nullptr)) != 1 ||
          SkinOpenResource(image, L"SKIN", L"SKINCRAFT") != 1) {
        Say("driver: the phone's built-in skin could not be read");
        return false;
      }
      // The provider runs on this machine: the phone keeps to loopback.
      std::wstring command = L"\"" + program + L"\" --loopback";
      return CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                            &process) != FALSE;
    }

    // The whole demo; false when a step did not come.
    bool Run()
    {
      HWND login = nullptr;
      if (!WaitFor([&] { return (login = FindWindowOf(process.dwProcessId, nullptr, LoginTitle)) != nullptr; }, 30000))
        return Fail("the login dialog did not come");
      Say("driver: login dialog: typing account " + account + " and its password");
      BringForward(login);
      ClickControl(login, AccountId);
      Type(account);
      ClickControl(login, PasswordId);
      Type(password);
      PressKey(VK_RETURN);

      const std::wstring online = L"On-line (" + Wide(account.c_str()) + L")";
      if (!WaitFor([&] { return (window = FindWindowOf(process.dwProcessId, nullptr, MainWindowTitle)) != nullptr; },
                   20000))
        return Fail("the main window did not come");
      if (!WaitFor([&] { return TextOf(window, StatusLineId).find(online) == 0; }, 20000))
        return Fail("not registered: " + Narrow(TextOf(window, StatusLineId)));
      // The balance follows the registration from the provider's web service.
      WaitFor([&] { return TextOf(window, StatusLineId) != online; }, 5000);
      Say("status: " + Narrow(TextOf(window, StatusLineId)));
      SavePicture(window, pictures, "registered");

      BringForward(window);
      ClickControl(window, NumberBoxId);
      Type(number);
      WaitFor([&] { return TextOf(window, NumberBoxId) == Wide(number.c_str()); }, 2000);
      Say("driver: typed " + Narrow(TextOf(window, NumberBoxId)) + ", pressing Call");
      if (!ClickKey(window, L"ButtonCall"))
        return Fail("the skin has no Call key");
      const std::wstring talking = L"Talking to " + Wide(number.c_str());
      if (!WaitFor([&] { return TextOf(window, DetailedStatusId).find(talking) == 0; }, 20000))
        return Fail("the call did not connect: " + Narrow(TextOf(window, DetailedStatusId)));
      inCall = true;
      Say("call: Connected");
      Pause(callSeconds * 1000);
      Say("display: " + Narrow(TextOf(window, DetailedStatusId)));
      SavePicture(window, pictures, "connected");
      HangUp();
      Pause(1000);
      SavePicture(window, pictures, "ended");
      return true;
    }

    // Ends the call with the skin's Cancel key.
    void HangUp()
    {
      if (!inCall)
        return;
      inCall = false;
      Say("driver: pressing Cancel");
      ClickKey(window, L"ButtonHangup");
      WaitFor([&] { return TextOf(window, DetailedStatusId).find(L"Talking") != 0; }, 10000);
      Say("call: Disconnected");
    }

    // The close message to the phone's command window; true when the phone
    // ended through its exit path.
    bool Close()
    {
      quitAsked = false;
      HWND commands = nullptr;
      WaitFor([&] { return (commands = FindWindowOf(process.dwProcessId, CommandWindowClass, nullptr)) != nullptr; },
              10000);
      if (commands == nullptr || !PostMessageW(commands, RegisterWindowMessageW(L"Varnel_Close"), 0, 0))
        Say("driver: the phone's command window was not found");
      else
        Say("driver: close message sent");
      if (WaitForSingleObject(process.hProcess, 25000) == WAIT_OBJECT_0) {
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        Say("driver: the phone exited with code " + std::to_string(code));
        return code == 0;
      }
      Say("driver: the phone did not exit; ending it");
      TerminateProcess(process.hProcess, 1);
      return false;
    }

  private:
    bool Fail(const std::string & why)
    {
      Say("driver: " + why);
      return false;
    }

    std::wstring folder;
    std::string account, password, number;
    int callSeconds;
    std::wstring pictures;
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    bool inCall = false;
};

} // namespace

int main(int argc, char ** argv)
{
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: VarnelDemoDriver <phone folder> <account> <password> <number> <call seconds> [<picture folder>]\n");
    return 2;
  }
  Demo demo(Wide(argv[1]), argv[2], argv[3], argv[4], std::atoi(argv[5]), argc > 6 ? Wide(argv[6]) : std::wstring());
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line))
      if (line.rfind("quit", 0) == 0)
        quitAsked = true;
  }).detach();
  if (!demo.Start()) {
    Say("driver: the phone could not be started");
    return 1;
  }
  bool done = false;
  try {
    done = demo.Run();
  } catch (const Stopped &) {
    Say("driver: stopping");
    quitAsked = false;
    try {
      demo.HangUp();
      Pause(1000);
    } catch (const Stopped &) {
    }
  }
  const bool closed = demo.Close();
  // Wine's helper processes may hold this output open: the reader stops here.
  Say("driver: done");
  return done && closed ? 0 : 1;
}
