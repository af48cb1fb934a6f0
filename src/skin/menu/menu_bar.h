// The menu bar of a skinned frame window: the window's top-level menu items
// laid out in rows below the caption band, highlighted by the mouse and the
// keys, their sub-menus opened as skinned popup menus; and the four buttons
// of a maximised MDI child (its system menu, minimise, restore, close).
#pragma once

#include "skin/wnd/skin_area.h"

#include <string>
#include <vector>

class CMenuBarSkinData;
class CSkinDataMan;
class CSkinPopupMenuWnd;
struct SkinImagePart;

class CSkinMenuItem : public CSkinArea
{
  public:
    enum State : int32_t { Normal = 0, Hot = 1, Open = 2 };

    CSkinMenuItem(CSkinWnd * owner, CSkinData * data);
    ~CSkinMenuItem() override;

    void Paint(HDC dc) override;
    bool IsEnabled() const;
    bool HasSubMenu() const { return subMenu != nullptr; }
    // Opens the sub-menu below the item; for a right-to-left owner the
    // popup's right edge is x.
    void OpenPopup(int x, bool rightToLeft);
    void ClosePopup();
    void SetRect(const RECT & place) { rect = place; }
    SIZE Measure(HDC dc, bool withEnd) const;

    std::wstring text;
    uint32_t commandId;
    int32_t position;
    HMENU subMenu;
    HMENU menu;
    int32_t state;
    uint32_t mnemonic;
    CSkinPopupMenuWnd * popup;

  private:
    const CMenuBarSkinData * BarData() const;
};

class CMDIButton
{
  public:
    enum State : int32_t { Normal = 0, Hover = 1, Pressed = 2 };

    CMDIButton();
    virtual ~CMDIButton();

    void SetImages(CSkinDataMan * skin, const SkinImagePart * normal, const SkinImagePart * hover,
                   const SkinImagePart * pressed);
    void Paint(HDC dc);
    bool HitTest(int x, int y) const;

    const SkinImagePart * images[3];
    RECT rect;
    int32_t state;
    CSkinDataMan * skin;
};

class CSkinMenuBar : public CSkinArea
{
  public:
    enum Button { SystemMenuButton, MinimizeButton, RestoreButton, CloseButton, Buttons };

    explicit CSkinMenuBar(CSkinWnd * owner);
    ~CSkinMenuBar() override;

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    virtual void LayoutItems();

    int SetMenu(HMENU source);
    HMENU GetMenu() const { return menu; }
    // Forgets the menu without giving it back.
    void DropMenu();
    RECT GetRect();
    int CalcHeight(int width);
    void Redraw();
    bool ShowMdiButtons() const;
    bool IsMenuOpen() const { return openItem != nullptr; }
    bool IsHot() const { return hotItem != nullptr; }
    void CloseMenu();
    // True when the point is on the item whose menu was closed last; the
    // press that closed a menu from its own title must not open it again.
    bool TakeClosedItemAt(int x, int y);
    int OnKey(WPARAM key);
    void SelectItem(CSkinMenuItem * item);
    // Makes the item the highlighted one without opening it.
    void Highlight(CSkinMenuItem * item);
    void OpenItemByKey(CSkinMenuItem * item);
    void OnHoverTimer();

    const std::vector<CSkinMenuItem *> & GetItems() const { return items; }
    CSkinMenuItem * GetHotItem() const { return hotItem; }
    CSkinMenuItem * GetOpenItem() const { return openItem; }
    const CMDIButton & GetButton(int index) const { return *buttons[index]; }

  private:
    const CMenuBarSkinData * BarData() const;
    void DeleteItems();
    // The first enabled item under a window point.
    CSkinMenuItem * ItemAt(int x, int y) const;
    int IndexOf(const CSkinMenuItem * item) const;
    // Closes an item's popup and repaints the owner where it was.
    void ClosePopupOf(CSkinMenuItem * item);
    // The x handed to OpenPopup for the owner's layout.
    int PopupAnchor(const CSkinMenuItem * item) const;
    void StartHoverTimer();
    void StopHoverTimer();
    static void CALLBACK HoverTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    HMENU menu;
    std::vector<CSkinMenuItem *> items;
    CMDIButton * buttons[Buttons];
    CSkinMenuItem * hotItem;
    CSkinMenuItem * openItem;
    CSkinMenuItem * closedItem = nullptr;
};
