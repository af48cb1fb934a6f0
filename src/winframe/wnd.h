// The window class of the layer: one CWnd object per window handle. A
// window made through the layer (or subclassed, or attached while it is
// being created) sends every message through the object's message map
// before the procedure it had before.
#pragma once

#include "winframe/gdi.h"
#include "winframe/geometry.h"
#include "winframe/message_map.h"

#include <string>

#include "pbase/core/platform.h"

class CDataExchange;

namespace winframe {
class WindowAccess;
}

// The application's help command.
const UINT ID_HELP = 0xE146;

class CWnd : public CCmdTarget
{
  public:
    CWnd() = default;
    CWnd(const CWnd &) = delete;
    CWnd & operator=(const CWnd &) = delete;
    // Destroys a window that is still attached to the object.
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object of a window: its own, or else a temporary one that lives
    // until the thread's message loop next runs out of messages (or the
    // thread ends). Null for a null handle.
    static CWnd * FromHandle(HWND window);
    // The window's own object, or null.
    static CWnd * FromHandlePermanent(HWND window);

    // Binds the object to a window without touching its procedure. False
    // when the handle is null or already has an object.
    bool Attach(HWND window);
    HWND Detach();

    // Attach, PreSubclassWindow, then the layer's procedure in front of the
    // window's own.
    bool SubclassWindow(HWND window);
    bool SubclassDlgItem(UINT id, CWnd * parent);
    // Takes the layer's procedure out again and detaches. When another
    // procedure has been put in front of the layer's meanwhile, the layer's
    // stays in the chain and passes every message on, so that the other
    // one's chain is not cut.
    HWND UnsubclassWindow();

    bool CreateEx(DWORD exStyle, const wchar_t * className, const wchar_t * windowName, DWORD style,
                  const RECT & rect, CWnd * parent, UINT id, void * param = nullptr);
    // A child window (WS_CHILD added).
    bool Create(const wchar_t * className, const wchar_t * windowName, DWORD style, const RECT & rect,
                CWnd * parent, UINT id);
    virtual bool DestroyWindow();

    // Called for a message of the thread's loop before it is dispatched,
    // from the addressed window up through its parents; true consumes it.
    virtual bool PreTranslateMessage(MSG * msg);
    // Every message of the window: the map first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The procedure the layer's stands in front of.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // True when the message was handled; *result is its result.
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result);
    // WM_COMMAND: the control's own reflected entry, this window's map, then
    // (menu and accelerator commands) the application's map.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT * result);
    // A message that the parent reflects to this control; true when the
    // control handled it.
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result);
    virtual void PreSubclassWindow() { }
    // After the window's last message; the object is no longer attached.
    virtual void PostNcDestroy() { }
    virtual void DoDataExchange(CDataExchange *) { }
    // The help of the window; the layer has no help file of its own.
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);

    // Runs DoDataExchange: controls to members when saving, members to
    // controls otherwise. False when a control held an invalid value.
    bool UpdateData(bool saveAndValidate = true);
    // The current message, handed to DefWindowProc unchanged.
    LRESULT Default();

    // A loop of the thread's messages that runs until EndModalLoop, the
    // window's destruction or WM_QUIT (posted again for the loops outside).
    int RunModalLoop();
    void EndModalLoop(int result);
    virtual bool ContinueModal();

    // Small wrappers of the system's window calls.
    CWnd * GetDlgItem(int id) const;
    void SetDlgItemText(int id, const wchar_t * text);
    std::wstring GetDlgItemText(int id) const;
    UINT IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, UINT check);
    void CheckRadioButton(int firstId, int lastId, int checkId);
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    int GetDlgCtrlID() const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetWindowText(const wchar_t * text);
    std::wstring GetWindowText() const;
    bool ShowWindow(int command);
    bool IsWindowVisible() const;
    bool IsWindowEnabled() const;
    bool EnableWindow(bool enable = true);
    bool IsIconic() const;
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    void MoveWindow(LPCRECT rect, bool repaint = true);
    bool SetWindowPos(const CWnd * insertAfter, int x, int y, int width, int height, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    CWnd * GetParent() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Changes the style; with flags, also SetWindowPos with them so that a
    // frame change shows.
    bool ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void Invalidate(bool erase = true);
    void InvalidateRect(LPCRECT rect, bool erase = true);
    bool RedrawWindow(LPCRECT rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void UpdateWindow();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure = nullptr);
    bool KillTimer(UINT_PTR id);
    void SetFont(CFont * font, bool redraw = true);
    HICON SetIcon(HICON icon, bool bigIcon);
    bool SetForegroundWindow();
    CWnd * SetFocus();
    int MessageBox(const wchar_t * text, const wchar_t * caption = nullptr, UINT type = MB_OK);

    HWND m_hWnd = nullptr;

  protected:
    struct ModalState
    {
      bool running = false;
      bool ended = false;
      int result = -1;
    };

    // Before a modal loop of the window: not ended, result -1.
    void ResetModalState() { modal = ModalState(); }

    // Default handling of the messages that maps route to members of these
    // names: each hands the current message to DefWindowProc.
    int OnCreate(LPCREATESTRUCTW create);
    void OnDestroy();
    void OnClose();
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnMove(int x, int y);
    void OnSysCommand(UINT id, LPARAM lParam);
    HCURSOR OnQueryDragIcon();
    void OnActivate(UINT state, CWnd * other, bool minimized);
    void OnVScroll(UINT code, UINT position, CWnd * scrollBar);
    void OnHScroll(UINT code, UINT position, CWnd * scrollBar);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd * window, UINT hitTest, UINT message);
    BOOL OnEraseBkgnd(CDC * dc);

    DECLARE_MESSAGE_MAP()

  private:
    friend class winframe::WindowAccess;

    // Puts the layer's procedure in front of the window's (or adopts the
    // layer's procedure that still stands in its chain).
    void HookWindowProcedure();
    void UnhookWindowProcedure();
    // Runs one message of the window through WindowProc.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void FinishNcDestroy();
    bool ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result);

    WNDPROC superProcedure = nullptr;
    bool temporary = false;
    ModalState modal;
};

// Calls PreTranslateMessage of the addressed window and its parents (up to
// its top-level window); true when one consumed the message.
bool AfxPreTranslateMessage(MSG * msg);
