// The sheet's "About" tab: the application's icon, company, name and
// version, a contact text and a link to the maker's web site, all branded
// through the settings.
#pragma once

#include "gui/CustomBitmap.h"
#include "gui/HyperLink.h"
#include "gui/SetupPage.h"

class CAboutSetupPage : public CSetupPage
{
  public:
    static constexpr wchar_t Version[] = L"2.4.517";

    explicit CAboutSetupPage(PhoneWindow * mainWindow);

    // Shows the icon over its placeholder.
    void LoadSettings() override;
    void SaveSettings() override { }
    // The application line and the contact text translated afresh; the
    // link text as stored.
    LRESULT OnRetranslate(WPARAM, LPARAM) override;

    CHyperLink & Link() { return link; }
    CCustomBitmap & Icon() { return icon; }

  protected:
    void DoDataExchange(CDataExchange * exchange) override;

  private:
    CHyperLink link;
    CCustomBitmap icon;
};
