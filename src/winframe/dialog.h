// Dialogs from templates, modeless or run modally by the layer's own loop:
// the owner is disabled, PreTranslateMessage sees every message before the
// dialog manager does, and the loop ends on EndDialog, on the window's
// destruction or on WM_QUIT (which it posts again).
#pragma once

#include "winframe/wnd.h"

class CDialog : public CWnd
{
  public:
    CDialog() = default;
    // A template of the application's resources. Without a parent, a modal
    // dialog is owned by the application's main window.
    explicit CDialog(UINT templateId, CWnd * parent = nullptr);
    // A template in memory, kept by the caller while the dialog exists.
    explicit CDialog(const DLGTEMPLATE * dialogTemplate, CWnd * parent = nullptr);

    // IDOK, IDCANCEL or what EndDialog gave; -1 when the dialog could not be
    // made, was destroyed without EndDialog or the loop met WM_QUIT.
    virtual INT_PTR DoModal();
    // Modeless.
    virtual bool Create(UINT templateId, CWnd * parent = nullptr);
    bool CreateIndirect(const DLGTEMPLATE * dialogTemplate, CWnd * parent = nullptr);

    // After the controls exist: members to controls. True lets the dialog
    // manager put the focus on the first control.
    virtual bool OnInitDialog();
    // Controls to members, then EndDialog(IDOK) unless that failed.
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    // Keyboard messages go to IsDialogMessage.
    bool PreTranslateMessage(MSG * msg) override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result) override;

  protected:
    const DLGTEMPLATE * LoadTemplate() const;

    DECLARE_MESSAGE_MAP()

  private:
    bool CreateFromTemplate(const DLGTEMPLATE * dialogTemplate, HWND parent);

    UINT templateId = 0;
    const DLGTEMPLATE * indirectTemplate = nullptr;
    CWnd * parentWindow = nullptr;
    bool runningModal = false;
};

// The top-level window that owns a modal window of the given parent: the
// parent's, else the main window's; null when there is none.
HWND AfxModalOwner(CWnd * parent);
