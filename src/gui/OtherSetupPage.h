// The sheet's "Other" tab: start with Windows, update checks, starting
// minimised, what the exit button does, and the preferred codec order,
// which Apply hands to the running engine at once.
#pragma once

#include "gui/SetupPage.h"

class COtherSetupPage : public CSetupPage
{
  public:
    explicit COtherSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override;

  private:
    void SetTexts();
    // Both codec orders are the same: nothing to choose.
    static bool CodecOrdersEqual();
};
