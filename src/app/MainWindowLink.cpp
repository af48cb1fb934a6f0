/*
 * Forwards each PhoneWindow request to the main window it was made with. GetWindow yields the
 * window only while it has a handle. The engine wrapper is made on the first GetEngine call and
 * kept after that. Help runs the window's WinHelp with data 0.
 */
#include "app/MainWindowLink.h"

#include "app/NubicoDlg.h"

MainWindowLink::MainWindowLink(CNubicoDlg & window)
  : window(window)
{
}


MainWindowLink::~MainWindowLink() = default;


CWnd * MainWindowLink::GetWindow()
{
  return window.GetSafeHwnd() != nullptr ? &window : nullptr;
}


SetupEngine * MainWindowLink::GetEngine()
{
  if (engine == nullptr)
    engine.reset(new EngineSetupLink(window.GetEngine()));
  return engine.get();
}


void MainWindowLink::SelectSoundDevices()
{
  window.SelectSoundDevices();
}


void MainWindowLink::MakeCall(const PString & number)
{
  window.MakeCall(number);
}


void MainWindowLink::LoadContacts()
{
  window.LoadContacts();
}


void MainWindowLink::OnSetup()
{
  window.OnSetup();
}


PString MainWindowLink::TrackPopupMenu(int x, int y)
{
  return window.TrackPopupMenu(x, y);
}


void MainWindowLink::ClearHistory()
{
  window.ClearHistory();
}


void MainWindowLink::RunHelp()
{
  window.WinHelp(0);
}
