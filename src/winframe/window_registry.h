// The layer's bookkeeping of windows, shared by its window, dialog and sheet
// classes: the procedure every attached window runs through, the creation
// hook that attaches a window while it is being created, and the
// temporary objects of FromHandle.
#pragma once

#include "pbase/core/platform.h"

class CWnd;

namespace winframe {

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keeps the thread's creation hook installed while it lives.
class HookScope
{
  public:
    HookScope();
    ~HookScope();
    HookScope(const HookScope &) = delete;
    HookScope & operator=(const HookScope &) = delete;
};

// The next window that the thread creates while a HookScope lives is
// attached to the object before its first message.
void ArmCreation(CWnd * window);
void DisarmCreation(CWnd * window);

// A HookScope with the object armed for the window made inside it.
class CreationScope
{
  public:
    explicit CreationScope(CWnd * window);
    ~CreationScope();

  private:
    HookScope hook;
    CWnd * window;
    CWnd * previous;
};

// Deletes the thread's temporary objects (at idle time).
void ReleaseTemporaryWindows();

// The layer's private doors into CWnd.
class WindowAccess
{
  public:
    // Attaches and hooks a window that is being created; false when it
    // already has an object.
    static bool AttachDuringCreate(CWnd & object, HWND window);
    static LRESULT Dispatch(CWnd & object, UINT message, WPARAM wParam, LPARAM lParam);
};

} // namespace winframe
