// Action strings: what the web buttons, the popup menu's entries and the
// help key run. A verb prefix picks a built-in operation ("callto:",
// "call:", "exec:", "cmd:login", "cmd:settings", "cmd:menu",
// "cmd:clear-history"; "script:" does nothing); any other text is a web
// address for the shell. A text a verb handled never goes to the shell too.
#pragma once

#include "gui/PhoneWindow.h"

class CActionRunner
{
  public:
    explicit CActionRunner(PhoneWindow & mainWindow) : mainWindow(mainWindow) { }

    // Runs the action on the GUI thread.
    void ExecuteAction(const PString & action);

  private:
    void RunCommand(const PString & command);
    // The login dialog; a new or changed account registers again.
    void Login();
    void ShowMenu();

    PhoneWindow & mainWindow;
};
