// A child control that shows a picture with one colour see-through,
// centred in it, or a text when it has no picture.
#pragma once

#include "gui/TransparentBitmap.h"

#include "winframe/wnd.h"

#include <string>

class CCustomBitmap : public CWnd
{
  public:
    // Registers the window class "CustomBitmap" on first use.
    explicit CCustomBitmap(const wchar_t * text = L"");

    // A child of class "CustomBitmap" with the control identifier 1.
    bool Create(CWnd * parent, const RECT & rect, bool visible);

    // A colour of 0 takes the colour of the picture's pixel at (0, 0). Each
    // invalidates the control when the load succeeds, and only then.
    bool LoadBitmapFile(const wchar_t * path, COLORREF transparent);
    bool LoadBitmapResource(UINT resourceId, COLORREF transparent);
    bool LoadIconResource(UINT resourceId, int width, int height);

    const CTransparentBitmap & GetImage() const { return image; }

  protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC * dc);
    DECLARE_MESSAGE_MAP()

  private:
    bool Loaded(bool succeeded);
    void DrawText();

    CTransparentBitmap image;
    std::wstring text;
};
