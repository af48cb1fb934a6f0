// A skinned header control: background and items drawn from the skin, each
// item's icon or text placed by its format.
#pragma once

#include "skin/ctrl/skin_control.h"

class CHeaderSkinData;

class CSkinHeader : public CSkinControl
{
  public:
    explicit CSkinHeader(CSkinWnd * owner);

    void Paint(HDC dc) override;
    // An item with an image list is drawn by its icon, else by its text.
    void DrawItem(HDC dc, const RECT & rect, const HDITEMW & item, HIMAGELIST images);

  private:
    CHeaderSkinData * GetHeaderData() const;
};
