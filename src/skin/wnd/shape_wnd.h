// Windows without a standard frame whose outline and look come from the
// skin: a fixed window the size and shape of one picture, and a resizeable
// one drawn from the nine parts of a window skin object.
#pragma once

#include "skin/wnd/skin_wnd.h"

class CBitmapDC;
class CShapeWndSkinData;

// SetLayeredWindowAttributes when the system offers it (looked up at
// start-up), else null.
typedef BOOL(WINAPI * SkinLayeredFunction)(HWND, COLORREF, BYTE, DWORD);
SkinLayeredFunction SkinGetLayeredFunction();
void SkinSetLayeredFunction(SkinLayeredFunction function);

class CSkinShapeWndBase : public CSkinWnd
{
  public:
    CSkinShapeWndBase();
    ~CSkinShapeWndBase() override;

    CSkinData * SetSkinData(CSkinData * data) override;
    void Detach() override;
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void RedrawNonClientRect(const RECT * rect) override;

    virtual void ApplyShape() = 0;
    virtual void RenderBackground(int width, int height) = 0;
    virtual int HitTestBody(int x, int y) = 0;

    // 1 when the background was painted.
    int PaintBackground(HDC dc);

  protected:
    // A new background buffer of the size, compatible with the window.
    CBitmapDC * NewBuffer(int width, int height);
    void RenderForClient();

    LONG savedStyle;
    LONG savedExStyle;
    CBitmapDC * background;
};

class CSkinShapeWnd : public CSkinShapeWndBase
{
  public:
    CSkinShapeWnd();

    WNDPROC Attach(HWND window) override;
    HRGN CreateWindowRegion() override;
    void ApplyShape() override;
    void RenderBackground(int width, int height) override;
    int HitTestBody(int x, int y) override;

    bool CanDrag() const { return drag != 0; }

  private:
    const CShapeWndSkinData * ShapeData() const;

    int32_t drag;
};

class CSkinResizeShapeWnd : public CSkinShapeWndBase
{
  public:
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void ApplyShape() override;
    void RenderBackground(int width, int height) override;
    int HitTestBody(int x, int y) override;

  private:
    void OnPaint();
    void RedrawCaptionArea();
};
