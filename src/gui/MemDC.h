// An off-screen surface for a rectangle of another device context, drawn
// in that context's coordinates; the owner copies it to the target. (No
// window of the phone prints, so there is no printing case.)
#pragma once

#include "winframe/gdi.h"

class CMemDC : public CDC
{
  public:
    // An empty rectangle takes the target's clip box.
    CMemDC(CDC * target, const CRect & rect);
    ~CMemDC() override;

    const CRect & GetRect() const { return rect; }

  private:
    CBitmap bitmap;
    HGDIOBJ displaced = nullptr;
    CRect rect;
};
