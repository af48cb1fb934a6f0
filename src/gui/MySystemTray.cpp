#include "gui/MySystemTray.h"

#include "gui/resource.h"
#include "phone/Translator.h"

void MySystemTray::CustomizeMenu(HMENU menu)
{
  const struct
  {
    UINT command;
    const wchar_t * text;
  } items[] = { { ID_TRAY_SHOW, L"Show" }, { ID_TRAY_SETTINGS, L"Settings" }, { ID_TRAY_EXIT, L"Exit" } };
  for (const auto & item : items) {
    std::wstring text = Translator::Instance()->Translate(L"Menu::Tray", item.text);
    // Only the text changes: the item keeps its identifier and its state
    // (the default item stays bold).
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<wchar_t *>(text.c_str());
    SetMenuItemInfoW(menu, item.command, FALSE, &info);
  }
}
