// The main window as the setup sheet, its pages, the quick-dial window and
// the action strings see it, and its engine as the pages see it.
#pragma once

#include "gui/EngineSetupLink.h"
#include "gui/PhoneWindow.h"

#include <memory>

class CNubicoDlg;

class MainWindowLink : public PhoneWindow
{
  public:
    explicit MainWindowLink(CNubicoDlg & window);
    ~MainWindowLink() override;

    CWnd * GetWindow() override;
    SetupEngine * GetEngine() override;
    void SelectSoundDevices() override;
    void MakeCall(const PString & number) override;
    void LoadContacts() override;
    void OnSetup() override;
    PString TrackPopupMenu(int x, int y) override;
    void ClearHistory() override;
    void RunHelp() override;

  private:
    CNubicoDlg & window;
    // Made on first use: the window makes its engine after its members.
    std::unique_ptr<EngineSetupLink> engine;
};
