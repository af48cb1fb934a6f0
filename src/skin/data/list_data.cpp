/*
 * Describes the fields of the scrolling-area, tree, combo box, scroll bar, slider, spin and
 * progress-bar records to a SkinFields visitor. The same walk serves both reading and writing, so
 * the order of calls here is the order of fields in the file. Each Describe first walks its base's
 * record, then its own fields, with later fields placed behind Since checks. The constructors seed
 * colours from system colours. The AfterLoad overrides run after a record is read (through
 * ReadFields) and rewrite colours for records of old minor versions. DescribeScrollState builds
 * the dotted keys for each look of a scroll bar.
 */
#include "skin/data/list_data.h"

#include "skin/data/skin_fields.h"
#include "skin/data/skin_gdi.h"

#include <string>

namespace {

// Walks one scroll-bar look under a prefix such as "horizontal0", producing keys like
// "horizontal0.firstArrow" and "horizontal0.thumbInset3". The fields go in a fixed order: the
// arrows, the track, four insets, then the thumb.
void DescribeScrollState(SkinFields & fields, const std::string & key, SkinScrollBarState & state)
{
  fields.Part((key + ".firstArrow").c_str(), state.firstArrow);
  fields.Part((key + ".secondArrow").c_str(), state.secondArrow);
  fields.Part((key + ".track").c_str(), state.track);
  for (int i = 0; i < 4; ++i)
    fields.Int((key + ".thumbInset" + std::to_string(i)).c_str(), state.thumbInsets[i]);
  fields.Frame((key + ".thumb").c_str(), state.thumb);
}

} // namespace

CScrollControlSkinData::CScrollControlSkinData(uint32_t kind)
  : CControlSkinData(kind), backgroundImage{}
{
  // Replaces the colour defaults the base constructor set. These are also the values AfterLoad
  // restores for old records.
  color1 = SkinSystemColor(COLOR_WINDOW);
  color2 = SkinSystemColor(COLOR_WINDOWTEXT);
  color3 = SkinSystemColor(COLOR_BTNFACE);
}

void CScrollControlSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Part("backgroundImage", backgroundImage);
}

void CScrollControlSkinData::AfterLoad(int minor)
{
  CControlSkinData::AfterLoad(minor);
  // For records of minor 10 or below, the three colours just read are thrown away and reset to the
  // system colours.
  if (minor <= 10) {
    color1 = SkinSystemColor(COLOR_WINDOW);
    color2 = SkinSystemColor(COLOR_WINDOWTEXT);
    color3 = SkinSystemColor(COLOR_BTNFACE);
  }
}

CTreeCtrlSkinData::CTreeCtrlSkinData()
  : CScrollControlSkinData(SkinKindTreeView), frame1{}, frame2{},
    selectionColor(SkinSystemColor(COLOR_HIGHLIGHT)), inactiveSelectionColor(SkinSystemColor(COLOR_INACTIVECAPTION)),
    selectedStyle(SkinDefaultTextStyle(SkinSystemColor(COLOR_HIGHLIGHTTEXT))), itemStyle(SkinDefaultTextStyle()),
    keptParts{}, lineColor(0)
{
}

void CTreeCtrlSkinData::Describe(SkinFields & fields)
{
  CScrollControlSkinData::Describe(fields);
  // The frames, selection colours and styles are walked only when Since(12) holds. Otherwise they
  // keep the constructor's defaults: system highlight colours and default text styles.
  if (fields.Since(12)) {
    fields.Frame("frame1", frame1);
    fields.Frame("frame2", frame2);
    fields.Color("selectionColor", selectionColor);
    fields.Color("inactiveSelectionColor", inactiveSelectionColor);
    fields.Style("selectedStyle", selectedStyle);
    fields.Style("itemStyle", itemStyle);
  }
  // The four kept parts and the line colour are walked only when Since(15) holds. Otherwise
  // keptParts stays zeroed and lineColor stays 0.
  if (fields.Since(15)) {
    fields.Array("keptPart", keptParts);
    fields.Color("lineColor", lineColor);
  }
}

CComboBoxSkinData::CComboBoxSkinData(uint32_t kind)
  : CControlSkinData(kind), button{}, focusColor(SkinSystemColor(COLOR_HIGHLIGHT)),
    focusTextColor(SkinSystemColor(COLOR_HIGHLIGHTTEXT)), disabledBackground(SkinSystemColor(COLOR_BTNFACE)),
    disabledText(SkinSystemColor(COLOR_GRAYTEXT))
{
  // Overrides the base's color1 and color2. color3 keeps the base default.
  color1 = SkinSystemColor(COLOR_WINDOW);
  color2 = SkinSystemColor(COLOR_WINDOWTEXT);
}

void CComboBoxSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Array("button", button);
  fields.Color("focusColor", focusColor);
  // The disabled and focus-text colours are present only when Since(11) holds. For older records,
  // AfterLoad derives the disabled pair.
  if (fields.Since(11)) {
    fields.Color("disabledBackground", disabledBackground);
    fields.Color("disabledText", disabledText);
    fields.Color("focusTextColor", focusTextColor);
  }
}

// Moves old records to the newer colour layout. Take minor 9: the color1 and color2 that were read
// become disabledBackground and disabledText, and color1 and color2 become WINDOW and WINDOWTEXT.
// At minor 8 or below, the pair is first set to BTNFACE and BTNTEXT, so those become the disabled
// colours. At minor 11 or above, nothing changes.
void CComboBoxSkinData::AfterLoad(int minor)
{
  CControlSkinData::AfterLoad(minor);
  if (minor > 10)
    return;
  if (minor <= 8) {
    color1 = SkinSystemColor(COLOR_BTNFACE);
    color2 = SkinSystemColor(COLOR_BTNTEXT);
  }
  // This copy must happen before color1 and color2 are reset below, or the disabled colours would
  // get the window colours instead.
  disabledBackground = color1;
  disabledText = color2;
  color1 = SkinSystemColor(COLOR_WINDOW);
  color2 = SkinSystemColor(COLOR_WINDOWTEXT);
}

CScrollBarSkinData::CScrollBarSkinData()
  : CControlSkinData(SkinKindScrollBar), horizontal{}, sizeBox{}, values{ 0, 100, 10, 1, 10 }, vertical{}
{
}

void CScrollBarSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  // The horizontal looks come first, then the size box and value0 to value4. The vertical looks,
  // added later, come last.
  for (int i = 0; i < Looks; ++i)
    DescribeScrollState(fields, "horizontal" + std::to_string(i), horizontal[i]);
  fields.Part("sizeBox", sizeBox);
  for (int i = 0; i < 5; ++i)
    fields.UInt(("value" + std::to_string(i)).c_str(), values[i]);
  // Before this version, the vertical looks stay zero-initialised.
  if (fields.Since(12))
    for (int i = 0; i < Looks; ++i)
      DescribeScrollState(fields, "vertical" + std::to_string(i), vertical[i]);
}

CSliderSkinData::CSliderSkinData()
  : CControlSkinData(SkinKindSlider), thumb{}, value(0), values{}, channel{}, sliderFlag(0), thumb2{}
{
}

void CSliderSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Frame("thumb", thumb);
  fields.UInt("value", value);
  for (int i = 0; i < 4; ++i)
    fields.Int(("values" + std::to_string(i)).c_str(), values[i]);
  fields.Frame("channel", channel);
  // sliderFlag and thumb2 are walked only when Since(9) holds. Otherwise they stay 0 and zeroed.
  if (fields.Since(9)) {
    fields.UInt("sliderFlag", sliderFlag);
    fields.Frame("thumb2", thumb2);
  }
}

CSpinSkinData::CSpinSkinData()
  : CControlSkinData(SkinKindSpin), states{}
{
}

void CSpinSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  // Newer records hold 8 spin states and older ones hold 4. When 4 are read, states 4 to 7 keep
  // their zeroed defaults.
  int count = fields.Since(13) ? States : OldStates;
  for (int i = 0; i < count; ++i) {
    std::string key = "state" + std::to_string(i);
    fields.Part((key + ".firstArrow").c_str(), states[i].firstArrow);
    fields.Part((key + ".secondArrow").c_str(), states[i].secondArrow);
  }
}

CProgressBarSkinData::CProgressBarSkinData()
  : CControlSkinData(SkinKindProgressBar), bar{}, values{}
{
}

void CProgressBarSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Frame("bar", bar);
  // Writes the three values as keys value0, value1 and value2.
  for (int i = 0; i < 3; ++i)
    fields.UInt(("value" + std::to_string(i)).c_str(), values[i]);
}
