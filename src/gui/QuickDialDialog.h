// The quick-dial window: a small modeless window beside the main window
// with one button per entry (the first titles of the quick-dial section);
// a click dials the entry's number, "Edit" opens the editor.
#pragma once

#include "gui/PhoneWindow.h"
#include "winframe/dialog.h"

class CQuickDialDialog : public CDialog
{
  public:
    static constexpr UINT RetranslateMessage = WM_USER + 1381;
    // The entry buttons in the order the entries fill them.
    static const int EntryButtons[13];

    CQuickDialDialog(PhoneWindow & mainWindow, CWnd * parent = nullptr);

    // Creates the window with its translated texts and fills the buttons.
    bool Create(UINT templateId, CWnd * parent = nullptr) override;
    // Entry titles as captions; buttons beyond the entries are emptied.
    void LoadButtons();

    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnRetranslate(WPARAM, LPARAM);

  protected:
    // The editor, run modally without a parent.
    virtual void RunEditor();

    DECLARE_MESSAGE_MAP()

  private:
    void SetTexts();
    void Dial(int button);
    void Edit();

    PhoneWindow & mainWindow;
};
