// The "Audio" page, held by the sheet but never shown: the sound devices,
// echo cancellation and the echo canceller's buffer times.
#pragma once

#include "gui/SetupPage.h"

class CAudioSetupPage : public CSetupPage
{
  public:
    // Added to a non-zero minimum that is not below the maximum.
    static constexpr UINT EchoBufferSpan = 60;

    explicit CAudioSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override;

    // Milliseconds, 0 for the default; the jitter fields are hidden and
    // exchange 0.
    UINT m_minJitter = 0;
    UINT m_maxJitter = 0;
    UINT m_minEchoBuffer = 0;
    UINT m_maxEchoBuffer = 0;

  protected:
    void DoDataExchange(CDataExchange * exchange) override;

  private:
    void SetTexts();
};
