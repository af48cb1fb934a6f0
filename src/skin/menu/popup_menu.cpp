/*
 * Builds the flat menu model. Load reads each item of one menu level, by position, into a
 * CPopupMenuItem that captures the item's text, command, state, mnemonic and sub-menu handle at
 * that moment. The model owns those items and deletes them in Clear, which Load and the destructor
 * both call first.
 */
#include "skin/menu/popup_menu.h"

#include "skin/menu/menu_tracking.h"

#include <cwctype>

CPopupMenuItem::CPopupMenuItem(HMENU source, int index)
  : hot(0), text(SkinGetMenuItemInfo(source, UINT(index), TRUE)), commandId(GetMenuItemID(source, index)),
    position(index), mnemonic(SkinFindMnemonic(text.c_str())),
    state(GetMenuState(source, UINT(index), MF_BYPOSITION)), subMenu(GetSubMenu(source, index)), menu(source)
{
}

CPopupMenuItem::~CPopupMenuItem() = default;

CPopupMenu::CPopupMenu() : menu(nullptr)
{
}

CPopupMenu::~CPopupMenu()
{
  Clear();
}

void CPopupMenu::Load(HMENU source)
{
  Clear();
  menu = source;
  int count = GetMenuItemCount(source);
  for (int index = 0; index < count; ++index)
    Append(new CPopupMenuItem(source, index));
}

void CPopupMenu::Append(CPopupMenuItem * item)
{
  items.push_back(item);
}

void CPopupMenu::Clear()
{
  for (CPopupMenuItem * item : items)
    delete item;
  items.clear();
  menu = nullptr;
}

// "&&" skips both characters; the first other "&" yields the next character upper-cased, and a
// trailing "&" yields 0. For "Save &&&As" the result is "A".
uint32_t SkinFindMnemonic(const wchar_t * text)
{
  for (const wchar_t * at = text; at != nullptr && *at != L'\0'; ++at) {
    if (*at != L'&')
      continue;
    if (at[1] == L'&') {
      ++at;
      continue;
    }
    return at[1] == L'\0' ? 0 : uint32_t(towupper(at[1]));
  }
  return 0;
}
