// Skin data of areas, the rectangles of a window's frame that show a picture
// and report mouse events: caption buttons, caption texts and the menu bar.
#pragma once

#include "skin/data/skin_data.h"

class CAreaSkinData : public CSkinData
{
  public:
    explicit CAreaSkinData(uint32_t kind);
    void Describe(SkinFields & fields) override;

    uint32_t anchor;          // 2, 8 follow the bottom; 4, 6 the right; 5 both
    SkinImagePart image;
    uint32_t areaId;          // reported with mouse messages; a button's command
    uint32_t visibility;      // 0 always ... 9 neither minimised nor maximised
    char text[SkinTextSize];
};

class CCaptionButtonSkinData : public CAreaSkinData
{
  public:
    enum Action : uint32_t { PostCommand = 0, Close = 1, SystemMenu = 2, Maximize = 3, Minimize = 4,
                             SystemMenuPictures = 5 };

    CCaptionButtonSkinData();
    void Describe(SkinFields & fields) override;

    SkinImagePart hoverImage;
    SkinImagePart pressedImage;
    SkinImagePart disabledImage;
    uint32_t action;
    uint32_t toggle;
};

class CCaptionStaticSkinData : public CAreaSkinData
{
  public:
    enum TextSource : uint32_t { FixedText = 0, WindowText = 1, OwnerDraw = 11 };

    CCaptionStaticSkinData();
    ~CCaptionStaticSkinData() override;

    void FreeResources() override;
    void CreateResources() override;
    void Describe(SkinFields & fields) override;

    const SkinPartResource & GetPartResource() const { return partResource; }

    uint32_t textSource;
    uint32_t leftStays;
    uint32_t topStays;
    uint32_t rightFollows;
    uint32_t bottomFollows;
    uint32_t keptValue;
    uint32_t regionMode;      // 0 and, 1 diff, 2 or, 3 xor, 4 replace the rectangle
    SkinFont font;
    SkinTextStyle style;
    char fixedText[SkinTextSize];
    uint32_t horizontalAlign; // 0 left, 1 centre, 2 right
    uint32_t verticalAlign;   // 0 top, 1 centre, 2 bottom

  private:
    SkinPartResource partResource;
};

class CMenuBarSkinData : public CAreaSkinData
{
  public:
    CMenuBarSkinData();
    void Describe(SkinFields & fields) override;

    SkinFont font;
    SkinTextStyle normalStyle;
    SkinTextStyle disabledStyle;
    SkinTextStyle hotStyle;
    COLORREF hotFill;
    SkinImageFrame hotFrame;
    SkinTextStyle pressedStyle;
    COLORREF pressedFill;
    SkinImageFrame pressedFrame;
    // Four MDI child buttons, three looks each (normal, hover, pressed).
    SkinImagePart mdiButtons[12];
    SkinImageFrame background;
};
