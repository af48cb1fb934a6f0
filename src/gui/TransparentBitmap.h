// A picture drawn with one colour see-through, by the two-pass mask method:
// the mask is built once per load, so that every paint costs two blits.
#pragma once

#include "winframe/gdi.h"

class CTransparentBitmap
{
  public:
    // Where Load takes the picture from.
    enum Kind
    {
      BitmapFile = 0,
      BitmapResource = 1,
      IconFile = 2,
      IconResource = 3
    };

    CTransparentBitmap() = default;
    CTransparentBitmap(const CTransparentBitmap &) = delete;
    CTransparentBitmap & operator=(const CTransparentBitmap &) = delete;
    virtual ~CTransparentBitmap() = default;

    // The transparent colour is the given one or, when that is 0, the
    // colour of the picture's pixel at (x, y): black can only be chosen by a
    // point. Icons are loaded at the size and only their colour bitmap is
    // used. False when the picture could not be loaded; the old picture is
    // gone then.
    bool Load(int kind, UINT resourceId, const wchar_t * fileName, COLORREF transparent, int x, int y,
              int iconWidth = 0, int iconHeight = 0);
    bool LoadFromFile(const wchar_t * fileName, COLORREF transparent, int x, int y);
    bool LoadFromResource(UINT resourceId, COLORREF transparent, int x, int y);
    bool LoadIconResource(UINT resourceId, int width, int height, COLORREF transparent, int x, int y);

    // Draws the part of the picture that starts at the source point, of the
    // rectangle's size, at the rectangle. The destination's text and
    // background colours must be black and white (their defaults).
    void Draw(CDC * destination, const CRect & rect, CPoint source);

    bool IsEmpty() const { return empty; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

  private:
    HBITMAP LoadPicture(int kind, UINT resourceId, const wchar_t * fileName, int iconWidth, int iconHeight);

    CBitmap picture;
    CBitmap mask;
    bool empty = true;
    int width = 0;
    int height = 0;
};
