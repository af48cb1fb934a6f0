// The application object and the program's life cycle: one CWinApp per
// process, run by AfxWinMain.
#pragma once

#include "winframe/message_map.h"

#include <stdexcept>
#include <string>

#include "pbase/core/platform.h"

class CWnd;

class CWinApp : public CCmdTarget
{
  public:
    // Becomes the process's application; the name defaults to the
    // executable's title.
    explicit CWinApp(const wchar_t * appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp &) = delete;
    CWinApp & operator=(const CWinApp &) = delete;

    virtual bool InitApplication() { return true; }
    virtual bool InitInstance() { return true; }
    // The process's exit code: WM_QUIT's when Run ended on it, else 0.
    virtual int ExitInstance();
    // The thread's message loop until WM_QUIT, then ExitInstance.
    virtual int Run();
    virtual bool PreTranslateMessage(MSG * msg);

    // The key under which the class library would keep profile values.
    void SetRegistryKey(const wchar_t * key) { registryKey = key; }
    const std::wstring & GetRegistryKey() const { return registryKey; }

    // The help command's handler: the active window's (or main window's)
    // WinHelp.
    void OnHelp();

    CWnd * m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    const wchar_t * m_lpCmdLine = L"";
    int m_nCmdShow = SW_SHOWNORMAL;
    const wchar_t * m_pszAppName = nullptr;

  private:
    std::wstring appName;
    std::wstring registryKey;
    int exitCode = 0;
};

CWinApp * AfxGetApp();
CWnd * AfxGetMainWnd();
const wchar_t * AfxGetAppName();
// The module that holds the program's resources (the executable).
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Prepares the layer for the application; false without an application.
bool AfxWinInit(HINSTANCE instance, HINSTANCE previous, const wchar_t * commandLine, int show);
// Releases what the layer holds for the thread.
void AfxWinTerm();
// The application's life: AfxWinInit, InitApplication, InitInstance, then
// Run (InitInstance true) or the main window's destruction and ExitInstance
// (false); AfxWinTerm. Returns the exit code, -1 when start-up failed.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, const wchar_t * commandLine, int show);

// A message box owned by the active window of the thread (or the main
// window), captioned with the application's name.
int AfxMessageBox(const wchar_t * text, UINT type = MB_OK);

// A system resource (a window class, a bitmap) that could not be made.
class CResourceException : public std::runtime_error
{
  public:
    CResourceException() : std::runtime_error("A system resource could not be made.") { }
};
