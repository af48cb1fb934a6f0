// Skin data of controls: the control base (font, background, control id)
// and the button family, statics and custom objects.
#pragma once

#include "skin/data/skin_data.h"

#include <vector>

class CControlSkinData : public CSkinData
{
  public:
    explicit CControlSkinData(uint32_t kind);
    ~CControlSkinData() override;

    void FreeResources() override;
    void CreateResources() override;
    void SetControlId(uint32_t id) override;
    void Describe(SkinFields & fields) override;

    HFONT GetFont() const { return fontHandle; }
    // The edges of its owner a placed control follows when the owner is
    // resized: four 32-bit flags at the start of the second reserved block.
    enum Edge { LeftEdge, TopEdge, RightEdge, BottomEdge };
    uint32_t GetEdgeFlag(Edge edge) const;
    void SetEdgeFlag(Edge edge, uint32_t value);

    SkinFont font;
    SkinImageFrame background;
    uint32_t controlId;        // the dialog control a child object applies to
    uint8_t reserved1[4];
    uint32_t fontFlag;         // non-zero gives a bound control this font
    uint8_t reserved2[20];

  protected:
    // The control base alone, for kinds whose old records lack it.
    void DescribeBase(SkinFields & fields);
    void AfterLoad(int minor) override;

  private:
    HFONT fontHandle;
};

// A face and its text: one state of a push button or a tab.
struct SkinStateRecord
{
  SkinImageFrame face;
  SkinTextStyle style;
  uint8_t kept[16];
};
static_assert(sizeof(SkinStateRecord) == 120, "a state record is 120 bytes");

// Describes state records keyed "state0.face", "state0.style", ...
void SkinDescribeStates(SkinFields & fields, SkinStateRecord * states, int count);

// A check box or radio look: background, indicator and text.
struct SkinCheckState
{
  SkinImageFrame background;
  SkinImagePart box;
  SkinTextStyle style;
  uint8_t kept[16];
};
static_assert(sizeof(SkinCheckState) == 192, "a check state record is 192 bytes");

class CButtonSkinData : public CControlSkinData
{
  public:
    // The push button's state records, in file order.
    enum State { Normal, Pressed, Default, Focused, Hover, Disabled, States };

    CButtonSkinData();
    void Describe(SkinFields & fields) override;

    SkinStateRecord states[States];
    char text[50];
    uint32_t value1;
    uint32_t value2;

  protected:
    void AfterLoad(int minor) override;
};

class CCheckBoxSkinData : public CControlSkinData
{
  public:
    // R0 normal, R1 checked, R2 disabled (a fallback only), R3 disabled
    // unchecked, R4 disabled checked, R5 hot unchecked, R6 hot checked.
    enum { States = 7 };

    explicit CCheckBoxSkinData(uint32_t kind = SkinKindCheckBox);
    void Describe(SkinFields & fields) override;

    SkinCheckState states[States];
    char text[50];
    uint32_t transparent;     // the background shows through the key colour
    char pushLikeName[50];    // the button object of a push-like control

  protected:
    void AfterLoad(int minor) override;
};

class CRadioSkinData : public CCheckBoxSkinData
{
  public:
    CRadioSkinData() : CCheckBoxSkinData(SkinKindRadio) { }
};

class CGroupBoxSkinData : public CControlSkinData
{
  public:
    CGroupBoxSkinData();
    void Describe(SkinFields & fields) override;

    // The control's background frame is the border.
    SkinImageFrame titleFrame;
    COLORREF titleFill;
    SkinTextStyle titleStyle;
    uint32_t titleTransparent;

  protected:
    void AfterLoad(int minor) override;
};

class CStaticSkinData : public CControlSkinData
{
  public:
    CStaticSkinData();
    void Describe(SkinFields & fields) override;

    uint32_t parentBackground;  // non-zero: the parent paints the background
    SkinTextStyle style;
    char text[SkinTextSize];
    SkinTextStyle disabledStyle;

  protected:
    void AfterLoad(int minor) override;
};

class CCustomSkinData : public CControlSkinData
{
  public:
    CCustomSkinData();
    void Describe(SkinFields & fields) override;
    // The first property of the name, case ignored.
    const SkinPropertyValue * FindProperty(const char * propertyName) const override;
    void ClearProperties() { properties.clear(); }

    char title[SkinTextSize];
    std::vector<SkinProperty> properties;
};
