// The "Settings" window: a modal property sheet that holds nine pages and
// shows three of them as tabs, "Settings", "Other" and "About". The main
// window keeps one sheet for its whole life.
#pragma once

#include "gui/AboutSetupPage.h"
#include "gui/AudioSetupPage.h"
#include "gui/HeldSetupPages.h"
#include "gui/LightSetupPage.h"
#include "gui/OtherSetupPage.h"

class CSetupSheet : public CPropertySheet
{
  public:
    explicit CSetupSheet(PhoneWindow * mainWindow);

    // Runs the sheet modally unless its window is open already.
    void Open();
    bool IsOpen() const;
    // The registration state changed: the logon status of the pages that
    // have a window, while the sheet is shown.
    void UpdateLogonStatus();

    // Sets the text of the tab; false without a tab control.
    bool SetTabText(int index, const wchar_t * text);
    // Help inside the sheet runs the main window's help action.
    void WinHelp(DWORD_PTR data, UINT command) override;

    bool OnInitDialog() override;
    LRESULT OnRetranslate(WPARAM, LPARAM);

    // In construction order.
    CLightSetupPage m_lightPage;
    CAudioSetupPage m_audioPage;
    CSipSetupPage m_sipPage;
    CTraceSetupPage m_tracePage;
    CNetworkSetupPage m_networkPage;
    CSkinSetupPage m_skinPage;
    CAboutSetupPage m_aboutPage;
    CLanguageSetupPage m_languagePage;
    COtherSetupPage m_otherPage;

  protected:
    DECLARE_MESSAGE_MAP()

  private:
    PhoneWindow * mainWindow;
};
