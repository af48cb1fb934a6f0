/*
 * Sets the defaults and the field descriptions of tab, tool bar, status bar, rebar, header,
 * date-time, month calendar and animation skin data. Each Describe runs the control base's
 * Describe first and then its own fields. Defaults that follow the system are taken from
 * SkinSystemColor once, in the constructor.
 */
#include "skin/data/bar_data.h"

#include "skin/data/skin_fields.h"
#include "skin/data/skin_gdi.h"

#include <cstring>
#include <string>

CTabSkinData::CTabSkinData()
  : CControlSkinData(SkinKindTab), states{}, pane{}, transparent(0)
{
}

void CTabSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  // Describes the four tab states, keyed state0 to state3.
  SkinDescribeStates(fields, states, States);
  fields.Frame("pane", pane);
  // Records older than 9 keep transparent at 0.
  if (fields.Since(9))
    fields.UInt("transparent", transparent);
}

CToolBarSkinData::CToolBarSkinData()
  : CControlSkinData(SkinKindToolBar), frames{}
{
}

void CToolBarSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  // The keys run from frame0 to frame4, one for each element of frames, so the bound must match
  // the array's size.
  for (int i = 0; i < 5; ++i)
    fields.Frame(("frame" + std::to_string(i)).c_str(), frames[i]);
}

CStatusBarSkinData::CStatusBarSkinData()
  : CControlSkinData(SkinKindStatusBar), barBackground{}, image{}
{
}

void CStatusBarSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Frame("barBackground", barBackground);
  fields.Part("image", image);
}

CRebarSkinData::CRebarSkinData()
  : CControlSkinData(SkinKindRebar), band{}, bandStyle{}
{
}

void CRebarSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Frame("band", band);
  fields.Style("bandStyle", bandStyle);
}

CHeaderSkinData::CHeaderSkinData()
  : CControlSkinData(SkinKindHeader), itemStyle{}, item{}
{
}

void CHeaderSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Style("itemStyle", itemStyle);
  fields.Frame("item", item);
}

CDateTimeSkinData::CDateTimeSkinData()
  : CControlSkinData(SkinKindDateTime), dropButton{}, enabledBackground{}, enabledStyle{}, disabledBackground{},
    disabledStyle{}, disabledColor(SkinSystemColor(COLOR_BTNFACE))
{
  // The base colour color1 becomes the window colour, and disabledColor takes the button-face
  // colour.
  color1 = SkinSystemColor(COLOR_WINDOW);
}

void CDateTimeSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Array("dropButton", dropButton);
  fields.Part("enabledBackground", enabledBackground);
  fields.Style("enabledStyle", enabledStyle);
  fields.Part("disabledBackground", disabledBackground);
  fields.Style("disabledStyle", disabledStyle);
  fields.Color("disabledColor", disabledColor);
}

CMonthCalSkinData::CMonthCalSkinData()
  : CControlSkinData(SkinKindMonthCalendar), buttons{}, monthBackground(SkinSystemColor(COLOR_WINDOW)),
    titleBackground(SkinSystemColor(COLOR_ACTIVECAPTION)), titleText(SkinSystemColor(COLOR_CAPTIONTEXT)),
    trailingText(SkinSystemColor(COLOR_GRAYTEXT))
{
  // color1 and color2 get the window background and window text colours.
  color1 = SkinSystemColor(COLOR_WINDOW);
  color2 = SkinSystemColor(COLOR_WINDOWTEXT);
}

void CMonthCalSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Array("button", buttons);
  fields.Color("monthBackground", monthBackground);
  fields.Color("titleBackground", titleBackground);
  fields.Color("titleText", titleText);
  fields.Color("trailingText", trailingText);
}

CAnimateCtrlSkinData::CAnimateCtrlSkinData()
  : CControlSkinData(SkinKindAnimate), backgroundImage{}
{
  // Presets the base's name field.
  strcpy(name, "AnimateCtrl32");
}

void CAnimateCtrlSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Part("backgroundImage", backgroundImage);
}
