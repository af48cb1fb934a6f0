// The skinned-window base: subclasses a window, keeps the skin object it is
// drawn from, the nine rectangles of its frame, the areas of its frame and
// its window region, and detaches again. Every skinned window, dialog,
// shaped window and control builds on it.
#pragma once

#include "skin/wnd/skin_object.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <vector>

class CSkinArea;
class CSkinDataMan;
class CWndSkinData;
struct SkinImageFrame;
struct SkinImagePart;

// Window property that leads from a subclassed window to its object.
extern const wchar_t SkinObjectProperty[];  // "OBJECT"

// The window procedure of every skinned window.
LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class CSkinWnd : public CSkinObject
{
  public:
    enum FrameRect { TopLeft, Top, TopRight, Left, Client, Right, BottomLeft, Bottom, BottomRight, FrameRects };

    // Command images of popup menus opened for the window.
    struct MenuImageTable
    {
      const int32_t * pairs;     // (command id, image index) pairs
      int32_t count;
      HIMAGELIST normal;
      HIMAGELIST highlighted;
      HIMAGELIST disabled;
    };

    CSkinWnd();
    ~CSkinWnd() override;

    void Paint(HDC dc) override;
    CSkinData * SetSkinData(CSkinData * data) override;
    virtual HMENU GetMenu();
    virtual BOOL SetMenu(HMENU menu);
    virtual LRESULT OnMenuKey(WPARAM key, LPARAM keyData);
    virtual int IsMDIClient();
    virtual LRESULT OnNcDestroy();
    virtual HWND GetActiveMDIChild(BOOL * maximized);
    virtual RECT * GetWindowRect(RECT * rect);
    virtual void DrawClient(HDC dc, bool active);
    virtual void DrawFrame(HDC dc, bool active);
    virtual void Detach();
    // Subclasses the window; the window's previous procedure, 0 on failure.
    virtual WNDPROC Attach(HWND window);
    virtual void OnShowWindow(WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual RECT * GetMenuBarRect(RECT * rect);
    virtual void DrawMenuBar(HDC dc);
    // The window region for the current size (owned by the caller), or null.
    virtual HRGN CreateWindowRegion();
    virtual void DrawCaptionText(HDC dc, bool active);
    virtual int IsMenuBarActive();
    virtual void RedrawNonClientRect(const RECT * rect);
    // Gives a descendant window (its own descendants first) the skinned
    // control of its kind with the child object of the skin object for its
    // id, else the skin's object of the kind; re-skins it when it has one,
    // removes it when the skin has no such object. 0 for a window of no kind.
    virtual int AttachChild(HWND child, CSkinData * data);
    void AttachChildren(HWND parent, CSkinData * data);
    // Detaches the controls of the window's descendants (and its own).
    void DetachChildren(HWND parent);
    void DetachChildTree(HWND child);
    // Moves the anchored controls for a new client size; how many moved.
    int AnchorChildren(const RECT & newSize);

    HWND GetHandle() const { return window; }
    // The engine's own windows learn their handle when they are created.
    void SetHandle(HWND handle) { window = handle; }
    WNDPROC GetSavedProc() const { return savedProc; }
    bool IsDestroyed() const { return destroyed != 0; }
    const RECT & GetFrameRect(int index) const { return frameRects[index]; }
    int HasCaptionText() const { return captionText; }
    COLORREF GetKeyColor() const { return keyColor; }
    int GetRegionFlag() const { return regionFlag; }
    HRGN GetWindowRegion() const { return windowRegion; }
    const std::vector<std::unique_ptr<CSkinArea>> & GetAreas() const { return areas; }
    const MenuImageTable & GetMenuImages() const { return menuImages; }
    CWndSkinData * GetWndSkinData() const;
    // A child object of the skin object of this kind and control id, or null.
    CSkinData * FindChildSkinData(uint32_t kind, uint32_t controlId) const;
    static CSkinData * FindChildSkinData(CSkinData * parent, uint32_t controlId, uint32_t kind);
    // The registered control attached through this window for a child, or null.
    CSkinWnd * FindChildControl(HWND child) const;

    // Geometry and window services.
    RECT GetWindowSize() const;
    void ScreenToWindow(POINT * point) const;
    void WindowToScreen(POINT * point) const;
    BOOL MoveWindow(const RECT * rect, BOOL repaint);
    LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL PostMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HDC GetWindowDC();
    int ReleaseDC(HDC dc);
    bool IsActive() const;
    bool IsModalFrameDialog() const;
    bool HasSizingBorder() const;
    bool HasSizeChanged() const;
    HWND GetRootWindow() const;
    void FitWindowToSkin();
    // The same for a client of the given size.
    void FitWindowToSkin(SIZE client);
    HWND FindBackgroundWindow() const;
    void DeleteAreas();
    void EraseChild(HWND child);

    // A message is being handled: the object and its areas stay alive until
    // the outermost one returns, whatever the handlers do to the window.
    void EnterMessage() { ++busy; }
    // True when the object asked to be deleted meanwhile and may go now.
    bool LeaveMessage();
    bool IsBusy() const { return busy > 0; }
    void DeleteWhenIdle() { deletePending = true; }

    // Areas.
    int RouteMouseToAreas(UINT message, int x, int y);
    int HitTestAreas(POINT point);
    void EnableCaptionButtons(LONG style);
    void PaintAreas(HDC dc);

    // Frame painting and regions.
    void LayoutFrame(int width, int height);
    void DrawFramePart(HDC dc, int index, bool active, bool rightToLeft);
    HRGN GetPartRegion(int index);
    int DrawIconicFrame(const SkinImageFrame & active, const SkinImageFrame & inactive);
    void NcPaint();
    int PaintChildBackground(HDC target, HWND child, HDC source);
    // The sizing code of a point on a sizable frame (5-pixel corner zones,
    // the top 5 rows of the top edge), HTCAPTION elsewhere in the caption
    // row; 0 off the frame.
    int HitTestSizingFrame(POINT point) const;
    bool InCaptionRow(POINT point) const;
    LRESULT OnCtlColorStatic(HDC dc, HWND control);

  protected:
    // Passes a message to the saved procedure while the style is replaced.
    LRESULT CallWithStyle(LONG style, UINT message, WPARAM wParam, LPARAM lParam);
    // The style without WS_SYSMENU, and WS_POPUP alone.
    LONG NoSystemMenuStyle() const;
    LONG PopupStyle() const;
    LRESULT CallSaved(UINT message, WPARAM wParam, LPARAM lParam);
    // Copies the frame's top band, edges and bottom row from a buffer.
    void CopyFrameFromBuffer(HDC target, HDC buffer);
    // Hands the window a new region (it owns it from then on).
    void SetRegion(HRGN region, bool redraw);
    // The minimum tracking size of the design frame, for WM_GETMINMAXINFO.
    POINT MinimumTrackSize() const;
    // Answers WM_GETMINMAXINFO with the work area and the frame's minimum,
    // merged with the window procedure's own answer.
    void MergeMinMaxInfo(MINMAXINFO * info, const MINMAXINFO & own) const;

    RECT frameRects[FrameRects];
    HWND window;
    WNDPROC savedProc;
    std::vector<std::unique_ptr<CSkinArea>> areas;
    std::map<HWND, CSkinWnd *> children;
    RECT lastWindowRect;
    int32_t destroyed;
    int32_t captionText;
    MenuImageTable menuImages;
    int32_t regionFlag;
    COLORREF keyColor;
    HRGN windowRegion;

  private:
    int busy = 0;
    bool deletePending = false;
    std::vector<std::unique_ptr<CSkinArea>> retiredAreas;
};

// A placed control's rectangle in an owner of the new client size, by the
// edges it follows; false when it follows none (or the owner is not a frame,
// popup menu or resizeable shaped window).
bool SkinComputeAnchoredRect(CSkinData * owner, CSkinData * control, const RECT & newSize, RECT * rect);

// The first usable of up to three parts (or framed images): the first when
// it shows a picture, else the third when the second does not and the
// third does, else the second.
void SkinChooseImagePart(SkinImagePart * out, const SkinImagePart * first, const SkinImagePart * second,
                         const SkinImagePart * third);
void SkinChooseFrameImage(SkinImageFrame * out, const SkinImageFrame * first, const SkinImageFrame * second,
                          const SkinImageFrame * third);
// The key-colour region of an image part placed in the rectangle (owned by
// the caller); the rectangle's region when the part has no picture.
HRGN SkinCreateImageRegion(CSkinDataMan * skin, const SkinImagePart & part, const RECT & rect);
