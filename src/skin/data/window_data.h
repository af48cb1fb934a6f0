// Skin data of window-like objects: the nine-rectangle frame of windows,
// frame windows, resizeable shapes, popup menus and tooltips, and the data
// of shaped windows.
#pragma once

#include "skin/data/area_data.h"
#include "skin/data/skin_data.h"

#include <string>

class CWndSkinData : public CSkinData
{
  public:
    enum { FrameRects = 9, ImageParts = 18 };

    explicit CWndSkinData(uint32_t kind);
    ~CWndSkinData() override;

    void FreeResources() override;
    void CreateResources() override;
    // Resizes the frame to a client area of the rectangle's size; the
    // object's own rectangle stays.
    void SetBounds(const RECT & bounds) override;
    void Describe(SkinFields & fields) override;

    RECT GetFrameSize() const;
    RECT GetFrameRect(int index) const { return frameRects[index]; }
    SkinImagePart GetImagePart(int index) const { return imageParts[index]; }
    const SkinPartResource & GetPartResource(int index) const { return partResources[index]; }

    // 0 top-left corner, 1 top edge, 2 top-right corner, 3 left edge,
    // 4 centre, 5 right edge, 6 bottom-left, 7 bottom edge, 8 bottom-right.
    RECT frameRects[FrameRects];
    // 0 to 8 paint the rectangles of an active window, 9 to 17 inactive.
    SkinImagePart imageParts[ImageParts];
    COLORREF activeFrameColor;
    COLORREF inactiveFrameColor;
    COLORREF backgroundColor;
    SkinFont captionFont;
    uint32_t windowValue1;
    uint32_t windowValue2;
    SkinTextStyle captionStyle;
    SkinImageFrame frameImage1;
    SkinImageFrame frameImage2;

  protected:
    void SetFrameRects(int32_t width, int32_t height, int32_t top, int32_t side, int32_t bottom,
                       int32_t cornerLeft, int32_t cornerRight);
    void AfterLoad(int minor) override;

  private:
    SkinPartResource partResources[ImageParts];
};

class CFrameWndSkinData : public CWndSkinData
{
  public:
    CFrameWndSkinData();
    void Describe(SkinFields & fields) override;

    CMenuBarSkinData menuBar;
    uint32_t clientBackground;    // non-zero paints the client from the centre part
    SkinImagePart mdiClientImage;
};

class CResizeableShapeWndSkinData : public CWndSkinData
{
  public:
    CResizeableShapeWndSkinData() : CWndSkinData(SkinKindResizeableShapeWnd) { }
};

class CPopupMenuSkinData : public CWndSkinData
{
  public:
    CPopupMenuSkinData();
    void Describe(SkinFields & fields) override;

    uint8_t blocks[3][16];
    COLORREF fillColor;
    uint32_t value;
    SkinImageFrame separator;
    SkinImageFrame highlight;       // its margins also place icon and check mark
    SkinImagePart subMenuArrow;
    SkinImagePart checkMark;
};

class CTooltipSkinData : public CWndSkinData
{
  public:
    CTooltipSkinData();
    void Describe(SkinFields & fields) override;

    uint32_t initialDelay;        // milliseconds
    uint32_t displayTime;         // milliseconds
    uint32_t tipPlacement;
    std::string styleSheet;       // bytes as stored; c_str() ends them
};

class CShapeWndSkinData : public CSkinData
{
  public:
    CShapeWndSkinData();
    void Describe(SkinFields & fields) override;

    SkinImagePart picture;        // the window takes its source size
    uint8_t blocks[2][16];
    uint8_t alpha;                // other than 255: layered with this alpha
    COLORREF layeredKey;
    uint32_t taskBar;             // zero: a tool window off the task bar
};
