// A flat copy of one level of a menu: the popup menu window lays out, paints,
// hit-tests and navigates it. Sub-menus stay menu handles and are copied
// only when their own window opens.
#pragma once

#include "pbase/core/platform.h"

#include <cstdint>
#include <string>
#include <vector>

class CPopupMenuItem
{
  public:
    // The item at a position of a menu.
    CPopupMenuItem(HMENU menu, int position);
    virtual ~CPopupMenuItem();

    bool IsEnabled() const { return (state & (MF_GRAYED | MF_DISABLED)) == 0; }
    bool IsSeparator() const { return (state & MF_SEPARATOR) != 0; }
    bool IsChecked() const { return (state & MF_CHECKED) != 0; }

    uint32_t hot;             // 1 while the item is its window's highlighted item
    std::wstring text;        // "&" markers and the tab before the shortcut included
    uint32_t commandId;       // -1 for an item that opens a sub-menu
    int32_t position;
    uint32_t mnemonic;        // upper-cased, 0 for none
    uint32_t state;           // GetMenuState by position
    HMENU subMenu;
    HMENU menu;
};

class CPopupMenu
{
  public:
    CPopupMenu();
    virtual ~CPopupMenu();

    CPopupMenu(const CPopupMenu &) = delete;
    CPopupMenu & operator=(const CPopupMenu &) = delete;

    void Load(HMENU source);
    // The model takes the item over.
    void Append(CPopupMenuItem * item);
    void Clear();

    HMENU GetMenu() const { return menu; }
    const std::vector<CPopupMenuItem *> & GetItems() const { return items; }
    int GetCount() const { return int(items.size()); }

  private:
    HMENU menu;
    std::vector<CPopupMenuItem *> items;
};

// The upper-cased character after the first single "&" of a text ("&&" is a
// literal ampersand); 0 when there is none.
uint32_t SkinFindMnemonic(const wchar_t * text);
