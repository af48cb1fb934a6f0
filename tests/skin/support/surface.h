// An off-screen drawing surface of the skin tests: filled with one colour,
// drawn on, and read back pixel by pixel or as an image.
#pragma once

#include "skin/draw/bitmap_dc.h"
#include "skin/image/dib_image.h"

class Surface
{
  public:
    Surface(int width, int height, COLORREF fill)
      : screen(GetDC(nullptr)), bitmap(screen, width, height), width(width), height(height)
    {
      RECT all = { 0, 0, width, height };
      HBRUSH brush = CreateSolidBrush(fill);
      FillRect(bitmap, &all, brush);
      DeleteObject(brush);
    }
    ~Surface() { ReleaseDC(nullptr, screen); }

    Surface(const Surface &) = delete;
    Surface & operator=(const Surface &) = delete;

    HDC Dc() const { return bitmap; }
    // Pixel colour at (x, y) counted from the top.
    COLORREF At(int x, int y) const { return GetPixel(bitmap, x, y); }
    // How many pixels have the colour.
    int Count(COLORREF color) const
    {
      int count = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          count += At(x, y) == color ? 1 : 0;
      return count;
    }
    CDibImage Picture() const
    {
      CDibImage image;
      HBITMAP copy = CreateCompatibleBitmap(screen, width, height);
      HDC dc = CreateCompatibleDC(screen);
      HGDIOBJ old = SelectObject(dc, copy);
      BitBlt(dc, 0, 0, width, height, bitmap, 0, 0, SRCCOPY);
      SelectObject(dc, old);
      DeleteDC(dc);
      image.CreateFromHBITMAP(copy);
      DeleteObject(copy);
      return image;
    }

  private:
    HDC screen;
    CBitmapDC bitmap;
    int width;
    int height;
};
