/*
 * Keeps a compatible bitmap for the rectangle; its window origin maps the target's coordinates
 * onto the bitmap.
 */
#include "gui/MemDC.h"

CMemDC::CMemDC(CDC * target, const CRect & area)
  : rect(area)
{
  CreateCompatibleDC(target);
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)
    target->GetClipBox(rect);
  bitmap.CreateCompatibleBitmap(*target, rect.Width(), rect.Height());
  displaced = SelectObject(&bitmap);
  SetWindowOrg(rect.left, rect.top);
}


CMemDC::~CMemDC()
{
  // Putting the displaced object back first lets the bitmap be deleted.
  SelectObject(displaced);
  bitmap.DeleteObject();
}
