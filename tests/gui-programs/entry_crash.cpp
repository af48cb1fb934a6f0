// A program on the GUI's start routine whose application crashes in its
// start-up ("crash") or ends normally with exit code 7 ("normal"), for the
// program entry's tests.
#include "gui/ProgramEntry.h"
#include "phone/CrashReporter.h"
#include "winframe/app.h"

#include <cwchar>

namespace {

class TestApp : public CWinApp
{
  public:
    bool InitInstance() override
    {
      if (wcsstr(GetCommandLineW(), L"crash") != nullptr) {
        volatile int * volatile target = nullptr;
        *target = 1;
      }
      return false;
    }

    int ExitInstance() override { return 7; }
};

TestApp app;

} // namespace

int main()
{
  InstallCrashHandler();
  return ProtectedAfxWinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), SW_SHOWNORMAL);
}
