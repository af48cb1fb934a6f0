// The main window's tray icon: the tray menu in the user's language.
#pragma once

#include "gui/SystemTray.h"

class MySystemTray : public CSystemTray
{
  protected:
    void CustomizeMenu(HMENU menu) override;
};
