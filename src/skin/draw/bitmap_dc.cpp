/*
 * Owns a memory DC and its compatible bitmap, either of which may be null when creation fails; the
 * previous object is selected back before deletion so the bitmap is no longer held by the DC.
 */
#include "skin/draw/bitmap_dc.h"

CBitmapDC::CBitmapDC(HDC reference, int width, int height)
  : dc(CreateCompatibleDC(reference)), bitmap(CreateCompatibleBitmap(reference, width, height)), previous(nullptr)
{
  if (dc != nullptr && bitmap != nullptr)
    previous = SelectObject(dc, bitmap);
}

CBitmapDC::~CBitmapDC()
{
  if (dc != nullptr && previous != nullptr)
    SelectObject(dc, previous);
  if (bitmap != nullptr)
    DeleteObject(bitmap);
  if (dc != nullptr)
    DeleteDC(dc);
}

HBITMAP CBitmapDC::DetachBitmap()
{
  HBITMAP detached = bitmap;
  if (dc != nullptr) {
    if (previous != nullptr)
      SelectObject(dc, previous);
    bitmap = nullptr;
    DeleteDC(dc);
    dc = nullptr;
  }
  return detached;
}
