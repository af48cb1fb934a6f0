// The phone's icon in the taskbar's notification area: clicks on it become
// commands for the main window, a right-click shows its menu, and the icon
// comes back when the taskbar is made anew; it can be animated through a
// list of icons. Also hides a window into the notification area and brings
// it back, with the system's caption animation.
#pragma once

#include "pbase/core/platform.h"

#include <shellapi.h>

#include <ctime>
#include <vector>

class CSystemTray
{
  public:
    // The tip holds at most this many characters, terminator included.
    static const int TipLength = 128;

    // Becomes the process's current tray object, which the hidden window
    // serves.
    CSystemTray();
    CSystemTray(const CSystemTray &) = delete;
    CSystemTray & operator=(const CSystemTray &) = delete;
    virtual ~CSystemTray();

    // Adds the icon: notifications go to the window as callbackMessage, and
    // the menu is the menu resource numbered by iconId in the module
    // (instance, or the executable). A longer tip is cut to 127 characters.
    // False when the system has no notification area or the icon could not
    // be added.
    bool Create(HINSTANCE instance, HWND notifyWindow, UINT callbackMessage, const wchar_t * tip, HICON icon,
                UINT iconId, bool hidden, const wchar_t * balloonText, const wchar_t * balloonTitle,
                DWORD balloonIconFlags, UINT balloonSeconds);
    // True when the icon is out of the notification area.
    bool RemoveIcon();

    // A callback message's parameters: the icon identifier and the mouse
    // message. 1 when it was for this icon and there is a target window.
    virtual LRESULT OnTrayNotification(WPARAM iconId, LPARAM mouseMessage);

    // Moves a window out of the taskbar into the notification area, and back.
    static void MinimiseToTray(HWND window);
    static void MaximiseFromTray(HWND window);

    HWND GetTargetWindow() const;
    UINT GetCallbackMessage() const { return data.uCallbackMessage; }
    bool IsShown() const { return shown; }
    bool IsHidden() const { return hidden; }
    bool IsRemoved() const { return removed; }
    HWND GetHiddenWindow() const { return hiddenWindow; }

    // The icons an animation steps through, in order; not owned.
    void SetIconList(const std::vector<HICON> & icons);
    // Shows the list's icons in turn, one more every delay, until the
    // seconds have passed; then the icon shown before comes back. False
    // without icons or without the hidden window, whose timer drives it.
    bool Animate(UINT delayMilliseconds, int seconds);
    // Ends a running animation at once and shows the icon it replaced.
    void StopAnimation();
    bool IsAnimating() const { return animationTimer != 0; }
    HICON GetIcon() const { return data.hIcon; }

    // The registered message by which the shell says the taskbar was made.
    static UINT TaskbarCreatedMessage();

    // The notification area's rectangle with the clock cut off: above the
    // clock's bottom on a vertical taskbar (the clock's bottom more than 5
    // pixels above the area's), left of the clock otherwise.
    static RECT CutOffClock(const RECT & area, const RECT & clock);

  protected:
    // The menu just before it is shown; the place to translate it.
    virtual void CustomizeMenu(HMENU) { }

  private:
    static LRESULT CALLBACK HiddenWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void AddIconAgain();
    void StepAnimation();
    // Puts the icon into the notification area in place of the one shown.
    void ShowIcon(HICON icon);
    // The menu resource numbered by the icon identifier; null when missing.
    HMENU LoadTrayMenu() const;

    NOTIFYICONDATAW data = {};
    HINSTANCE instance = nullptr;
    HWND hiddenWindow = nullptr;
    HWND targetWindow = nullptr;
    bool enabled = false;
    bool hidden = true;
    bool removed = true;
    bool shown = false;
    bool balloons = false;
    UINT creationFlags = 0;

    std::vector<HICON> animationIcons;
    size_t animationIndex = 0;
    UINT_PTR animationTimer = 0;
    __time64_t animationStart = 0;
    int animationSeconds = 0;
    HICON iconBeforeAnimation = nullptr;
};
