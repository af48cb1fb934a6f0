// Skin data of bars, tabs, headers, calendars and animation controls.
#pragma once

#include "skin/data/control_data.h"

// Tab looks: one state record for each State value, a frame for the pane, and a transparency flag
// that is read from format 9 onwards.
class CTabSkinData : public CControlSkinData
{
  public:
    // States equals 4 and sizes the states array, so a new state must go before it.
    enum State { Normal, Selected, Disabled, Highlighted, States };

    CTabSkinData();
    void Describe(SkinFields & fields) override;

    SkinStateRecord states[States];
    SkinImageFrame pane;
    uint32_t transparent;
};

// Tool bar looks as five frames, which Describe keys frame0 to frame4.
class CToolBarSkinData : public CControlSkinData
{
  public:
    CToolBarSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame frames[5];
};

// Adds nothing to the control base except its kind.
class CControlBarSkinData : public CControlSkinData
{
  public:
    CControlBarSkinData() : CControlSkinData(SkinKindControlBar) { }
};

class CStatusBarSkinData : public CControlSkinData
{
  public:
    CStatusBarSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame barBackground;
    SkinImagePart image;
};

class CRebarSkinData : public CControlSkinData
{
  public:
    CRebarSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame band;
    SkinTextStyle bandStyle;
};

class CHeaderSkinData : public CControlSkinData
{
  public:
    CHeaderSkinData();
    void Describe(SkinFields & fields) override;

    SkinTextStyle itemStyle;
    SkinImageFrame item;
};

class CDateTimeSkinData : public CControlSkinData
{
  public:
    // Buttons equals 3 and sizes dropButton: the normal, pressed and disabled drop-down faces.
    enum Button { DropNormal, DropPressed, DropDisabled, Buttons };

    CDateTimeSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame dropButton[Buttons];
    SkinImagePart enabledBackground;
    SkinTextStyle enabledStyle;
    SkinImagePart disabledBackground;
    SkinTextStyle disabledStyle;
    COLORREF disabledColor;
};

class CMonthCalSkinData : public CControlSkinData
{
  public:
    // Previous and next faces in normal, pressed and disabled looks; Buttons equals 6 and sizes
    // buttons.
    enum Button { PreviousNormal, PreviousPressed, NextNormal, NextPressed, PreviousDisabled, NextDisabled,
                  Buttons };

    CMonthCalSkinData();
    void Describe(SkinFields & fields) override;

    SkinImageFrame buttons[Buttons];
    // The constructor gives these four colours system defaults, and a loaded record replaces them.
    COLORREF monthBackground;
    COLORREF titleBackground;
    COLORREF titleText;
    COLORREF trailingText;
};

class CAnimateCtrlSkinData : public CControlSkinData
{
  public:
    CAnimateCtrlSkinData();
    void Describe(SkinFields & fields) override;

    SkinImagePart backgroundImage;
};
