// The pages the setup sheet holds but does not show: SIP, network,
// language, skin and trace. Each is a complete page: a sheet that adds it
// loads and stores it like any other.
#pragma once

#include "gui/CustomBitmap.h"
#include "gui/SetupPage.h"

#include <string>

// Registrar and outbound proxy, their credentials and the DTMF send mode.
class CSipSetupPage : public CSetupPage
{
  public:
    explicit CSipSetupPage(PhoneWindow * mainWindow);

    bool OnInitDialog() override;
    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override;
    void UpdateLogonStatus();

  protected:
    void OnPageCommand(UINT id, UINT code) override;

  private:
    void EnableRegistrarFields(bool enable);
    void EnableProxyFields(bool enable);
    PString TrimmedText(int id) const;
    void ApplyRegistration(SetupEngine & engine, bool registered, bool useRegistrar, bool changed);
};

// NAT traversal through STUN and the STUN servers.
class CNetworkSetupPage : public CSetupPage
{
  public:
    explicit CNetworkSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override;

    std::wstring m_stunServer;

  protected:
    void DoDataExchange(CDataExchange * exchange) override;
    void OnPageCommand(UINT id, UINT code) override;

  private:
    void EnableNatControls(bool nat);
};

// The translator's languages.
class CLanguageSetupPage : public CSetupPage
{
  public:
    explicit CLanguageSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override { return 0; }
};

// The skin files in the folder "skins"; the choice applies at the next start.
class CSkinSetupPage : public CSetupPage
{
  public:
    explicit CSkinSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override;
    bool UpdatePreview() { return true; }

  protected:
    void OnPageCommand(UINT id, UINT code) override;

  private:
    CCustomBitmap preview;
};

// The trace output: loaded from the running trace, stored in the trace
// section and applied by the engine.
class CTraceSetupPage : public CSetupPage
{
  public:
    explicit CTraceSetupPage(PhoneWindow * mainWindow);

    void LoadSettings() override;
    void SaveSettings() override;
    LRESULT OnRetranslate(WPARAM, LPARAM) override { return 0; }

    int m_enable = 0;
    int m_level = 0;
    std::wstring m_file;
    int m_append = 0;
    // Thread address, date and time, thread names, level number, blocks,
    // timestamp, file and line.
    int m_options[7] = {};

  protected:
    void DoDataExchange(CDataExchange * exchange) override;
    void OnPageCommand(UINT id, UINT code) override;

  private:
    void EnableTraceControls(bool enable);
};

// The text of a list box entry.
std::wstring ListBoxText(CWnd & page, int id, int index);
