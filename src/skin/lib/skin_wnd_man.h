// The engine's one registry: the current skin, the skinned-window object of
// every skinned window, and the window classes the engine can skin. A skin
// change re-skins every registered window in one place. Lock order: the
// registry lock, then a skin's lock.
#pragma once

#include "pbase/core/platform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CSkinData;
class CSkinDataMan;
class CSkinWnd;

class CSkinWndMan
{
  public:
    CSkinWndMan();
    ~CSkinWndMan();

    CSkinWndMan(const CSkinWndMan &) = delete;
    CSkinWndMan & operator=(const CSkinWndMan &) = delete;

    CSkinDataMan * GetSkinDataMan() const { return skin.get(); }
    CSkinWnd * FindSkinWnd(HWND window);
    // The nearest registered frame or shape window at or above the window.
    CSkinWnd * FindFrameSkinWnd(HWND window);
    // The skin kind of a window class name, or 0.
    uint32_t GetClassKind(const char * className) const;

    int AttachShapeWnd(HWND window, const char * name);
    int AttachDialog(HWND window, const char * name);
    // Skins a frame window (and its MDI client) from a frame-window object,
    // the first one when no name is given.
    int AttachFrameWnd(HWND window, const char * name);
    // Skins a tool bar that stands outside any skinned window with the
    // skin's tool-bar object.
    int AttachToolBar(HWND window);
    int AddWindow(CSkinWnd * object, HWND window);
    void RegisterWindow(CSkinWnd * object, HWND window);
    int RemoveWindow(HWND window, bool destroying);
    // Makes the skin current (taking it) and re-skins every window; 0
    // without a skin.
    int SetSkin(std::unique_ptr<CSkinDataMan> newSkin);
    void DeleteWindows();
    void Reset();

    // Window handle to message number, sent after every skin change.
    void SetNotification(HWND window, UINT message);
    void RemoveNotification(HWND window);

    size_t GetWindowCount();

  private:
    // Registers, skins and subclasses a new object; 0 (object deleted) on
    // failure. Called under the lock.
    int Adopt(std::unique_ptr<CSkinWnd> object, HWND window, CSkinData * data);
    void DropDeadWindows();
    // Whether the window has no object yet (its dead namesakes dropped).
    // Called under the lock.
    bool IsNewWindow(HWND window);

    std::recursive_mutex lock;
    std::map<HWND, CSkinWnd *> windows;
    std::map<std::string, uint32_t> classes;
    std::unique_ptr<CSkinDataMan> skin;
    std::map<HWND, UINT> notifications;
};

// The process-wide registry.
CSkinWndMan & SkinGetWndMan();
