// The sheet's first tab, "Settings": the account and its password, keeping
// them on this computer, NAT traversal, the sound devices and echo
// cancellation, and the logon status. Apply writes the store and brings the
// running engine up to date at once.
#pragma once

#include "gui/SetupPage.h"

class CLightSetupPage : public CSetupPage
{
  public:
    explicit CLightSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override;
    // The engine's registration state as text.
    void UpdateLogonStatus();

  private:
    void SetTexts();
    // Moves the login field and its label down by 13 pixels.
    void MoveLoginDown();
    // NAT, tunnel, account, proxy and registration, with a SIP endpoint.
    void ApplyAccount(SetupEngine & engine);
};
