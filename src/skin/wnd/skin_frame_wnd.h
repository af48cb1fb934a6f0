// Skinned frame windows: what a skinned dialog does, plus a skinned menu bar
// below the caption band, the frame's MDI client, and maximised MDI
// children whose frame lies outside the MDI client.
#pragma once

#include "skin/wnd/skin_dialog.h"

#include <memory>

class CSkinMenuBar;
class CSkinMDIClientWnd;

class CSkinFrameWnd : public CSkinDialog
{
  public:
    CSkinFrameWnd();
    ~CSkinFrameWnd() override;

    CSkinData * SetSkinData(CSkinData * data) override;
    HMENU GetMenu() override;
    BOOL SetMenu(HMENU menu) override;
    LRESULT OnMenuKey(WPARAM key, LPARAM keyData) override;
    HWND GetActiveMDIChild(BOOL * maximized) override;
    void Detach() override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    RECT * GetMenuBarRect(RECT * rect) override;
    void DrawMenuBar(HDC dc) override;
    HRGN CreateWindowRegion() override;
    int IsMenuBarActive() override;

    virtual void OnNcLButtonUp(int hitCode, int x, int y);
    virtual void OnNcLButtonDown(int hitCode, int x, int y);
    virtual int OnNcLButtonDblClk(int hitCode, int x, int y);
    virtual void OnNcMouseMove(int hitCode, int x, int y);
    virtual int NcHitTest(int x, int y);
    virtual void OnGetMinMaxInfo(MINMAXINFO * info);

    CSkinMenuBar & GetMenuBar() { return *menuBar; }
    bool IsMDIChild() const { return mdiChild != 0; }
    CSkinMDIClientWnd * GetMDIClient() const { return mdiClient; }
    // Forgets the MDI client's object when the registry drops it.
    void ForgetMDIClient() { mdiClient = nullptr; }

  private:
    bool ShowsMaximized() const;
    LRESULT CallNonClient(UINT message, WPARAM wParam, LPARAM lParam);
    void RedrawCaptionBand();
    void OnNcPaintFrame(HRGN update);
    // A menu the application set on the window meanwhile moves to the bar.
    void TakeOverWindowMenu();
    // A press outside an open menu-bar popup, at a screen point.
    void OnPopupClick(LPARAM screenPoint);
    // The maximised place of an MDI child in its MDI client.
    RECT MaximizedChildPlace() const;
    void AttachMDIClient();

    RECT menuBarRect;
    HMENU savedMenu;
    LONG nonClientStyle;
    int32_t mdiChild;
    std::unique_ptr<CSkinMenuBar> menuBar;
    SYSTEMTIME lastCaptionClick;
    CSkinMDIClientWnd * mdiClient;
};

// The MDI client of a skinned frame: its background from the frame's skin
// object, and the place of a destroyed child repainted.
class CSkinMDIClientWnd : public CSkinWnd
{
  public:
    explicit CSkinMDIClientWnd(CSkinFrameWnd * frame);
    ~CSkinMDIClientWnd() override;

    int IsMDIClient() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    CSkinFrameWnd * frame;
};
