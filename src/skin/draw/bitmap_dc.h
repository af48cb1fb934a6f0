// A memory device context with a bitmap of its own: the surface of every
// off-screen drawing of the engine.
#pragma once

#include "pbase/core/platform.h"

class CBitmapDC
{
  public:
    // A bitmap compatible with the reference device, selected into a memory
    // device context compatible with it.
    CBitmapDC(HDC reference, int width, int height);
    virtual ~CBitmapDC();

    CBitmapDC(const CBitmapDC &) = delete;
    CBitmapDC & operator=(const CBitmapDC &) = delete;

    HDC GetDC() const { return dc; }
    operator HDC() const { return dc; }
    HBITMAP GetBitmap() const { return bitmap; }

    // Hands the bitmap to the caller and deletes the memory device context.
    HBITMAP DetachBitmap();

  private:
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};
