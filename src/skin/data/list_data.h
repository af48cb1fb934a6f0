// Skin data of scrolling, list and range controls: edits, list boxes, list
// and tree views, combo boxes, scroll bars, sliders, spins and progress bars.
#pragma once

#include "skin/data/control_data.h"

class CScrollControlSkinData : public CControlSkinData
{
  public:
    // Kind 7, 9, 26, 28, 30 or (for tree views) 29.
    explicit CScrollControlSkinData(uint32_t kind);
    void Describe(SkinFields & fields) override;

    SkinImagePart backgroundImage;

  protected:
    void AfterLoad(int minor) override;
};

class CTreeCtrlSkinData : public CScrollControlSkinData
{
  public:
    CTreeCtrlSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame frame1;
    SkinImageFrame frame2;
    COLORREF selectionColor;
    COLORREF inactiveSelectionColor;
    SkinTextStyle selectedStyle;
    SkinTextStyle itemStyle;
    SkinImagePart keptParts[4];
    COLORREF lineColor;
};

class CComboBoxSkinData : public CControlSkinData
{
  public:
    // The drop-down button's looks.
    enum Look { Normal, Pressed, Hover, Disabled, Looks };

    // Kind 6 or 33.
    explicit CComboBoxSkinData(uint32_t kind);
    void Describe(SkinFields & fields) override;

    SkinImageFrame button[Looks];
    COLORREF focusColor;
    COLORREF focusTextColor;
    COLORREF disabledBackground;
    COLORREF disabledText;

  protected:
    void AfterLoad(int minor) override;
};

// One look of a scroll bar.
struct SkinScrollBarState
{
  SkinImagePart firstArrow;   // left or up
  SkinImagePart secondArrow;  // right or down
  SkinImagePart track;
  int32_t thumbInsets[4];     // left, top, right, bottom
  SkinImageFrame thumb;
};
static_assert(sizeof(SkinScrollBarState) == 320, "a scroll-bar state record is 320 bytes");

class CScrollBarSkinData : public CControlSkinData
{
  public:
    enum Look { Normal, Pressed, Hover, Disabled, Looks };

    CScrollBarSkinData();
    void Describe(SkinFields & fields) override;

    SkinScrollBarState horizontal[Looks];
    SkinImagePart sizeBox;
    uint32_t values[5];
    SkinScrollBarState vertical[Looks];
};

class CSliderSkinData : public CControlSkinData
{
  public:
    CSliderSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame thumb;
    uint32_t value;
    int32_t values[4];
    SkinImageFrame channel;
    uint32_t sliderFlag;
    SkinImageFrame thumb2;
};

// The two arrows of one spin look.
struct SkinSpinState
{
  SkinImagePart firstArrow;
  SkinImagePart secondArrow;
};
static_assert(sizeof(SkinSpinState) == 144, "a spin state record is 144 bytes");

class CSpinSkinData : public CControlSkinData
{
  public:
    enum { States = 8, OldStates = 4 };

    CSpinSkinData();
    void Describe(SkinFields & fields) override;

    SkinSpinState states[States];
};

class CProgressBarSkinData : public CControlSkinData
{
  public:
    CProgressBarSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame bar;
    uint32_t values[3];
};
