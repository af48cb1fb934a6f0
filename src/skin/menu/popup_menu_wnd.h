// One level of a skinned popup menu in a window of the engine's own class,
// painted from the skin's popup-menu object. A sub-menu opens in a further
// window that the opening window owns, so an open menu is a chain of windows
// from the root to the innermost sub-menu. The caller runs the message loop;
// the window sets its done flag and, in the return mode, keeps the command.
#pragma once

#include "skin/data/window_data.h"
#include "skin/wnd/skin_wnd.h"

class CPopupMenu;
class CPopupMenuItem;

class CSkinPopupMenuWnd : public CSkinWnd
{
  public:
    // Where a chosen command goes.
    enum Mode : int32_t {
      MenuBarMode = 0,      // WM_COMMAND to the owner
      SystemMenuMode = 1,   // WM_SYSCOMMAND to the owner
      CommandMode = 2,      // WM_COMMAND to the owner
      ReturnMode = 3        // kept in the result, nothing posted
    };
    enum { SubMenuTimer = 1001, SubMenuDelay = 500 };
    // Button press results.
    enum Press { PressOutside = 0, PressChosen = 1, PressStayOpen = 2 };

    CSkinPopupMenuWnd(HWND owner, CSkinPopupMenuWnd * parent, int32_t mode);
    ~CSkinPopupMenuWnd() override;

    void Paint(HDC dc) override;
    LRESULT OnMenuKey(WPARAM key, LPARAM keyData) override;
    LRESULT OnNcDestroy() override;
    void OnShowWindow(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The skin object given, else the window's own defaults.
    CPopupMenuSkinData * GetPopupSkinData() const;
    void SetMenuImages(const MenuImageTable & table) { menuImages = table; }

    BOOL Create();
    BOOL Load(HMENU menu);
    int GetItemHeight();
    SIZE * CalcSize(SIZE * size);
    void ShowAt(const RECT & screen);
    void Close();
    CSkinPopupMenuWnd * GetRootMenu();
    CPopupMenuItem * GetItem(int index) const;
    RECT GetItemRect(int index) const;
    int HitTestItem(POINT client) const;
    void SendCommand(uint32_t command);
    void OpenSubMenu(CPopupMenuItem * item, const RECT & row);
    void CloseSubMenu();

    // The user's input.
    bool OnMouseMove(POINT client);
    void DropMouseHighlight();
    void OnSubMenuTimer();
    Press OnButtonDown(bool right, POINT client, uint32_t * command);
    void OnItemChosen(uint32_t command);
    void OnKeyDown(UINT key);
    void OnNcActivate(bool active);

    // Losing the activation no longer tells the owner.
    void StopNotifying() { notifyOwner = 0; }
    bool IsDone() const { return done != 0; }
    // The root was closed with Escape.
    bool WasEscaped() const { return escaped; }
    void SetDone() { done = 1; }
    uint32_t GetResult() const { return result; }
    int32_t GetMode() const { return mode; }
    HWND GetOwner() const { return owner; }
    HMENU GetMenuHandle() const { return menu; }
    CSkinPopupMenuWnd * GetParentMenu() const { return parent; }
    CSkinPopupMenuWnd * GetChildMenu() const { return child; }
    int GetHighlighted() const { return highlighted; }
    bool IsKeyboardHighlight() const { return keyboardHighlight != 0; }
    bool IsScrolling() const { return scrolling != 0; }
    int GetFirstVisible() const { return firstVisible; }
    int GetVisibleRows() const { return visibleRows; }
    const RECT & GetUpArrowRect() const { return upArrow; }
    const RECT & GetDownArrowRect() const { return downArrow; }
    int GetItemCount() const;

  private:
    bool IsRoot() const { return parent == nullptr; }
    // The frame's border widths and heights, sides swapped right-to-left.
    RECT BorderSizes() const;
    // The visible rows and the scroll arrows.
    void PaintRows(HDC dc);
    void DrawRow(HDC dc, CPopupMenuItem * item, RECT row);
    void DrawMarkPart(HDC dc, const SkinImagePart & part, const RECT & cell);
    void RepaintRow(int index);
    void RepaintAll();
    // Closes the child without telling the owner.
    void DropChild();
    void SelectForOwner(const CPopupMenuItem & item, bool byMouse);
    void SelectNothing();
    // The climb of a chosen command starts here.
    void ChooseByKey(const CPopupMenuItem & item);
    // An enabled item picked by its mnemonic: chosen, or its sub-menu opened.
    void PickByKey(int index);
    void MoveHighlight(int step);
    int FindMnemonic(UINT key) const;
    void NotifyClosed();

    int32_t notifyOwner;
    HMENU menu;
    CSkinPopupMenuWnd * parent;
    CSkinPopupMenuWnd * child;
    HWND owner;
    int32_t done;
    uint32_t result;
    int32_t capture;
    int32_t keyboardHighlight;
    RECT downArrow;
    RECT upArrow;
    int32_t itemHeight;
    int32_t scrolling;
    int32_t firstVisible;
    int32_t visibleRows;
    int32_t highlighted;
    int32_t mode;
    CPopupMenu * model;
    int32_t ownsModel;
    CPopupMenuSkinData defaultSkinData;
    HWND savedFocus;
    bool escaped = false;
};

// The window class of popup menus, registered once for the process.
BOOL SkinRegisterPopupMenuClass(HINSTANCE instance);
// A class of the engine's own windows, led to their objects by
// SkinObjectWindowProc.
BOOL SkinRegisterObjectClass(HINSTANCE instance, const wchar_t * name);
void SkinUnregisterPopupMenuClass(HINSTANCE instance);
// The window procedure of the engine's own window classes: leads through the
// window property "this" to the object.
LRESULT CALLBACK SkinObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The first window up the parent chain without WS_CHILD.
HWND SkinGetTopLevelParent(HWND window);
// The first accelerator of the table for the key whose modifiers are down;
// 1 with the entry copied out, 0 when none matches.
int SkinFindAccelerator(const ACCEL * table, int count, UINT key, ACCEL * entry);
