// Property sheets over the common-controls sheet. DoModal runs the sheet
// modeless inside the layer's own modal loop, so that pre-translation (and
// every hook of the thread) sees its messages like any dialog's.
#pragma once

#include "winframe/dialog.h"

#include <string>
#include <vector>

#include <commctrl.h>

class CPropertyPage : public CDialog
{
  public:
    // A template of the application's resources; the caption resource
    // (0: none) names the tab instead of the template's caption.
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);
    // A template in memory, kept by the caller while the page exists.
    explicit CPropertyPage(const DLGTEMPLATE * dialogTemplate);

    // Enables or disables the sheet's Apply button for this page.
    void SetModified(bool changed = true);

    // The sheet's notifications. True lets the page be shown or left.
    virtual bool OnSetActive() { return true; }
    // Controls to members; false keeps the page.
    virtual bool OnKillActive() { return UpdateData(true); }
    // OK or Apply on a page whose window exists: OnOK, true.
    virtual bool OnApply();
    virtual void OnReset() { OnCancel(); }
    // Nothing: the sheet, not the page, ends.
    void OnOK() override { }
    void OnCancel() override { }
    virtual bool OnQueryCancel() { return true; }

    bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT * result) override;
    // The sheet's pre-translation handles the keys of its pages.
    bool PreTranslateMessage(MSG *) override { return false; }

    PROPSHEETPAGEW m_psp{};

  private:
    void InitPage();
    static UINT CALLBACK PageCallback(HWND window, UINT message, PROPSHEETPAGEW * page);
};

class CPropertySheet : public CWnd
{
  public:
    CPropertySheet(UINT captionId, CWnd * parent = nullptr, UINT selectPage = 0);
    CPropertySheet(const wchar_t * caption, CWnd * parent = nullptr, UINT selectPage = 0);

    void AddPage(CPropertyPage * page);
    int GetPageCount() const { return static_cast<int>(pages.size()); }
    CPropertyPage * GetPage(int index) const;
    // -1 for a page that is not in the sheet.
    int GetPageIndex(const CPropertyPage * page) const;
    int GetActiveIndex() const;
    bool SetActivePage(int index);
    // style PSH_PROPTITLE puts "Properties for" before the text.
    void SetTitle(const wchar_t * text, UINT style = 0);
    // The sheet's tab control, or null.
    CWnd * GetTabControl() const;

    // IDOK when the sheet ended with changes applied by OK, else IDCANCEL;
    // -1 when it could not be made.
    virtual INT_PTR DoModal();
    // After the common-controls sheet has initialised itself; returns its
    // answer.
    virtual bool OnInitDialog();

    bool PreTranslateMessage(MSG * msg) override;
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result) override;
    // Ends the loop once the sheet asks to be closed.
    bool ContinueModal() override;

  private:
    std::wstring caption;
    UINT captionId = 0;
    CWnd * parentWindow;
    UINT startPage;
    DWORD titleStyle = 0;
    std::vector<CPropertyPage *> pages;
};
