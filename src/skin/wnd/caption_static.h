// A caption text part: an area that paints a text over its picture, acts as
// the caption or a sizing edge in hit tests, and adds its outline to the
// window region.
#pragma once

#include "skin/wnd/skin_area.h"

class CCaptionStaticSkinData;

class CSkinCaptionStatic : public CSkinArea
{
  public:
    using CSkinArea::CSkinArea;

    void Paint(HDC dc) override;
    // Inside its outline; visibility is not asked.
    bool HitTest(int x, int y) override;
    void Layout(int left, int top, int right, int bottom) override;

    // The outline at the current rectangle (owned by the caller).
    HRGN GetRegion();
    int GetHitCode() const;
    // Combines the outline into a frame's window region by the combine mode.
    void CombineRegion(HRGN windowRegion);
    uint32_t GetCombineMode() const;

  private:
    const CCaptionStaticSkinData * StaticData() const;
};
