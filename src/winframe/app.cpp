/*
 * Keeps one application object per process in an atomic pointer that the Afx functions read, and
 * drives its life. AfxWinMain fills in the instance and command line and calls InitApplication and
 * InitInstance. It then either runs the message loop or tears the application down, and at the end
 * releases the thread's temporary windows. Run's exit code comes from WM_QUIT and is handed back
 * through ExitInstance.
 */
#include "winframe/app.h"

#include "winframe/window_registry.h"
#include "winframe/wnd.h"

#include <atomic>

namespace {

std::atomic<CWinApp *> currentApp{nullptr};

// The executable's file name without folder or extension, e.g. C:\Tools\demo.exe gives demo.
std::wstring ExecutableTitle()
{
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring title(path);
  const size_t slash = title.find_last_of(L"\\/");
  if (slash != std::wstring::npos)
    title.erase(0, slash + 1);
  const size_t dot = title.find_last_of(L'.');
  if (dot != std::wstring::npos)
    title.erase(dot);
  return title;
}

} // namespace

CWinApp::CWinApp(const wchar_t * name)
  : appName(name != nullptr ? name : ExecutableTitle())
{
  m_pszAppName = appName.c_str();
  m_hInstance = GetModuleHandleW(nullptr);
  // A later construction replaces the current application.
  currentApp = this;
}


CWinApp::~CWinApp()
{
  CWinApp * self = this;
  // Clears the pointer only if it still points here, so destroying an older application does not
  // unset a newer one.
  currentApp.compare_exchange_strong(self, nullptr);
}


int CWinApp::ExitInstance()
{
  return exitCode;
}


int CWinApp::Run()
{
  MSG msg;
  for (;;) {
    // When the queue is empty the thread is about to block in GetMessage, so temporary window
    // objects are released first.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
      winframe::ReleaseTemporaryWindows();
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // On a GetMessage error the loop stops with exitCode left at 0.
    if (got == -1)
      break;
    if (got == 0) {
      exitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (!PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return ExitInstance();
}


bool CWinApp::PreTranslateMessage(MSG * msg)
{
  return AfxPreTranslateMessage(msg);
}


void CWinApp::OnHelp()
{
  CWnd * target = CWnd::FromHandlePermanent(GetActiveWindow());
  if (target == nullptr)
    target = m_pMainWnd;
  if (target != nullptr)
    target->WinHelp(0, HELP_CONTEXT);
}


CWinApp * AfxGetApp()
{
  return currentApp;
}


CWnd * AfxGetMainWnd()
{
  CWinApp * app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}


const wchar_t * AfxGetAppName()
{
  CWinApp * app = AfxGetApp();
  return app != nullptr ? app->m_pszAppName : L"";
}


HINSTANCE AfxGetInstanceHandle()
{
  CWinApp * app = AfxGetApp();
  // Falls back to the executable's module when no application exists or its handle is null.
  return app != nullptr && app->m_hInstance != nullptr ? app->m_hInstance : GetModuleHandleW(nullptr);
}


HINSTANCE AfxGetResourceHandle()
{
  return AfxGetInstanceHandle();
}


bool AfxWinInit(HINSTANCE instance, HINSTANCE, const wchar_t * commandLine, int show)
{
  CWinApp * app = AfxGetApp();
  if (app == nullptr)
    return false;
  if (instance != nullptr)
    app->m_hInstance = instance;
  app->m_lpCmdLine = commandLine != nullptr ? commandLine : L"";
  app->m_nCmdShow = show;
  return true;
}


void AfxWinTerm()
{
  winframe::ReleaseTemporaryWindows();
}


int AfxWinMain(HINSTANCE instance, HINSTANCE previous, const wchar_t * commandLine, int show)
{
  int result = -1;
  CWinApp * app = AfxGetApp();
  if (app != nullptr && AfxWinInit(instance, previous, commandLine, show) && app->InitApplication()) {
    if (app->InitInstance())
      result = app->Run();
    else {
      // A main window made before InitInstance failed is destroyed so that it does not outlive the
      // failed start-up.
      if (app->m_pMainWnd != nullptr)
        app->m_pMainWnd->DestroyWindow();
      result = app->ExitInstance();
    }
  }
  AfxWinTerm();
  return result;
}


int AfxMessageBox(const wchar_t * text, UINT type)
{
  HWND owner = GetActiveWindow();
  if (owner == nullptr) {
    CWnd * main = AfxGetMainWnd();
    owner = main != nullptr ? main->m_hWnd : nullptr;
  }
  return MessageBoxW(owner, text, AfxGetAppName(), type);
}
